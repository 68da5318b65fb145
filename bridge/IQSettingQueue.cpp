/*
 * Keeps calls in ascending number order under one lock: push appends, take cuts off the front up
 * to a number, and putBack restores a taken batch ahead of newer calls.
 */
#include "IQSettingQueue.h"

#include <algorithm>

void IQSettingQueue::push(int what, int value, double real)
{
    std::lock_guard<std::mutex> lock(lock_);
    calls_.push_back({what, value, real, ++last_});
}

uint64_t IQSettingQueue::mark()
{
    std::lock_guard<std::mutex> lock(lock_);
    return last_;
}

std::vector<IQSettingQueue::Call> IQSettingQueue::take(uint64_t upTo)
{
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<Call> out;
    // Numbers ascend, so the last one alone tells whether everything goes; an empty queue also
    // ends here, before back() is evaluated.
    if (calls_.empty() || calls_.back().number <= upTo) {
        out.swap(calls_);
        return out;
    }
    const auto later = std::find_if(calls_.begin(), calls_.end(), [upTo](const Call& c) { return c.number > upTo; });
    out.assign(calls_.begin(), later);
    calls_.erase(calls_.begin(), later);
    return out;
}

void IQSettingQueue::putBack(std::vector<Call> calls)
{
    if (calls.empty())
        return;
    std::lock_guard<std::mutex> lock(lock_);
    calls.insert(calls.end(), calls_.begin(), calls_.end());
    calls_.swap(calls);
}

void IQSettingQueue::clear()
{
    std::lock_guard<std::mutex> lock(lock_);
    // last_ keeps counting, so numbers are not reused and earlier marks stay meaningful.
    calls_.clear();
}
