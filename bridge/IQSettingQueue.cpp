#include "IQSettingQueue.h"

void IQSettingQueue::push(int what, int value, double real)
{
    QMutexLocker lock(&lock_);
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
