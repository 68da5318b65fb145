#include "IQSettingQueue.h"

void IQSettingQueue::push(int what, int value, double real)
{
    std::lock_guard<std::mutex> lock(lock_);
    calls_.push_back({what, value, real});
}

std::vector<IQSettingQueue::Call> IQSettingQueue::take()
{
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<Call> out;
    out.swap(calls_);
    return out;
}

void IQSettingQueue::clear()
{
    std::lock_guard<std::mutex> lock(lock_);
    calls_.clear();
}
