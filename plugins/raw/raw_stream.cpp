#include "raw_stream.h"

#include <libraw/libraw.h>

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

RawReadStream::RawReadStream(char* data, size_t size)
    : LibRaw_buffer_datastream(data, size)
{
    // Saturating: no file is big enough to overflow, but the sum stays exact.
    const uint64_t perFile = uint64_t(size) > UINT64_MAX / kBudgetPerByte ? UINT64_MAX : uint64_t(size) * kBudgetPerByte;
    budget_ = perFile > UINT64_MAX - kBudgetFloor ? UINT64_MAX : perFile + kBudgetFloor;
    startCall();
}

void RawReadStream::startCall()
{
    spent_ = 0;
    calls_ = 0;
    stopped_ = false;
    deadline_ = std::chrono::steady_clock::now() + kCallTime;
    missing_.store(0, std::memory_order_relaxed);
    seekedPastEnd_.store(false, std::memory_order_relaxed);
}

bool RawReadStream::ranPastEnd() const
{
    return seekedPastEnd_.load(std::memory_order_relaxed) || missing_.load(std::memory_order_relaxed) > kReadAheadSlack;
}

void RawReadStream::noteMissing(uint64_t bytes)
{
    // Saturating, like the allowance.
    uint64_t before = missing_.load(std::memory_order_relaxed);
    uint64_t after = 0;
    do
        after = bytes > UINT64_MAX - before ? UINT64_MAX : before + bytes;
    while (!missing_.compare_exchange_weak(before, after, std::memory_order_relaxed));
}

bool RawReadStream::charge(uint64_t units)
{
    if (!stopped_) {
        spent_ = units > budget_ - std::min(spent_, budget_) ? budget_ + 1 : spent_ + units;
        // The clock is read every 1024 calls: character-wise decoders make one
        // call per byte, and a clock read costs more than the byte.
        if (spent_ > budget_ || ((++calls_ & 1023u) == 0 && std::chrono::steady_clock::now() > deadline_))
            stopped_ = true;
    }
    if (!stopped_)
        return true;
    if (!omp_in_parallel())
        throw LIBRAW_EXCEPTION_IO_CORRUPT;
    return false;
}

// The part of a read's buffer that the file did not fill is zeroed: several
// decoders go on with whatever the buffer held, so a damaged file would show
// leftover memory (parts of other pictures), different at every read.
static void zeroRest(void* ptr, uint64_t asked, uint64_t delivered)
{
    if (ptr && asked != UINT64_MAX && asked > delivered)
        std::memset(static_cast<char*>(ptr) + delivered, 0, size_t(asked - delivered));
}

int RawReadStream::read(void* ptr, size_t size, size_t count)
{
    uint64_t asked = 0;
    if (__builtin_mul_overflow(uint64_t(size), uint64_t(count), &asked))
        asked = UINT64_MAX;
    if (!charge(1)) {
        zeroRest(ptr, asked, 0);
        return 0;
    }
    const INT64 before = tell();
    const int got = LibRaw_buffer_datastream::read(ptr, size, count);
    const INT64 delivered = tell() - before;
    // The memory stream delivers less than asked only at the end of the file.
    if (asked > uint64_t(delivered)) {
        noteMissing(asked - uint64_t(delivered));
        zeroRest(ptr, asked, uint64_t(delivered));
    }
    if (delivered > 1 && !charge(uint64_t(delivered - 1)))
        return 0;
    return got;
}

int RawReadStream::seek(INT64 offset, int whence)
{
    if (!charge(1))
        return -1;
    // The memory stream stops a seek at the end of the file; the data asked
    // for are not there.
    const INT64 size = INT64(this->size());
    INT64 from = 0;
    if (whence == SEEK_CUR)
        from = tell();
    else if (whence == SEEK_END)
        from = size;
    INT64 target = 0;
    if ((whence == SEEK_SET || whence == SEEK_CUR || whence == SEEK_END)
        && (__builtin_add_overflow(from, offset, &target) || target > size))
        seekedPastEnd_.store(true, std::memory_order_relaxed);
    return LibRaw_buffer_datastream::seek(offset, whence);
}

int RawReadStream::get_char()
{
    if (!charge(1))
        return -1;
    const int c = LibRaw_buffer_datastream::get_char();
    if (c < 0)
        noteMissing(1);
    return c;
}

char* RawReadStream::gets(char* s, int size)
{
    if (!charge(std::max(size, 1)))
        return nullptr;
    return LibRaw_buffer_datastream::gets(s, size);
}

int RawReadStream::scanf_one(const char* format, void* value)
{
    if (!charge(1))
        return EOF;
    return LibRaw_buffer_datastream::scanf_one(format, value);
}

int RawReadStream::eof()
{
    if (!charge(1))
        return 1;
    return LibRaw_buffer_datastream::eof();
}
