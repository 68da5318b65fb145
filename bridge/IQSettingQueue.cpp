#include "IQSettingQueue.h"

void IQSettingQueue::push(int what, int value, double real)
{
    QMutexLocker lock(&lock_);
    if (!calls_.empty() && calls_.back().what == what)
        calls_.back() = {what, value, real};
    else
        calls_.push_back({what, value, real});
}

std::vector<IQSettingQueue::Call> IQSettingQueue::take()
{
    QMutexLocker lock(&lock_);
    std::vector<Call> out;
    out.swap(calls_);
    return out;
}

void IQSettingQueue::clear()
{
    QMutexLocker lock(&lock_);
    calls_.clear();
}
