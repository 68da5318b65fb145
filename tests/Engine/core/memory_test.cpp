#include "engine_core.h"
#include "engine_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

TEST(Memory, AllocFreeAndInjectedFailure)
{
    EXPECT_EQ(memAlloc(nullptr, -1), nullptr);
    void* zero = memAlloc(nullptr, 0);
    EXPECT_NE(zero, nullptr) << "a zero size still yields a block";
    memFree(nullptr, zero);
    memFree(nullptr, nullptr);

    memTestFailAfter(1);
    void* a = memAlloc(nullptr, 16);
    void* b = memAlloc(nullptr, 16);
    void* c = memAlloc(nullptr, 16);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    memFree(nullptr, a);
    memFree(nullptr, c);
    memTestFailAfter(-1);
}

// Zeroed blocks: all zeros even where the heap returns a dirtied block, the
// same size rules and injected failures as memAlloc, freed by memFree.
TEST(Memory, AllocZeroed)
{
    const int64_t before = memTestOutstanding();
    EXPECT_EQ(memAllocZeroed(nullptr, -1), nullptr);
    void* zero = memAllocZeroed(nullptr, 0);
    EXPECT_NE(zero, nullptr);
    memFree(nullptr, zero);
    for (int32_t n : {1, 37, 4096, 300000, 3 << 20}) {
        void* dirty = memAlloc(nullptr, n);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0x5A, size_t(n));
        memFree(nullptr, dirty);
        const uint8_t* p = static_cast<const uint8_t*>(memAllocZeroed(nullptr, n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::count(p, p + n, uint8_t(0)), n) << n;
        memFree(nullptr, const_cast<uint8_t*>(p));
    }
    memTestFailAfter(0);
    EXPECT_EQ(memAllocZeroed(nullptr, 16), nullptr);
    memTestFailAfter(-1);
    EXPECT_EQ(memTestOutstanding(), before);
}

// Freed large zeroed blocks are kept: a later request of up to their size
// (and at least half of it) gets one back cleared; at most 96 MB stay idle,
// the most recently freed; memReleaseKept hands them all back.
TEST(Memory, LargeZeroedBlocksAreKept)
{
    memReleaseKept();
    const int64_t before = memTestOutstanding();
    const int32_t mb = 1 << 20;
    uint8_t* p = static_cast<uint8_t*>(memAllocZeroed(nullptr, 3 * mb));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5A, size_t(3 * mb));
    memFree(nullptr, p);
    EXPECT_EQ(memKeptIdleBytes(), 3 * mb);

    uint8_t* small = static_cast<uint8_t*>(memAllocZeroed(nullptr, mb));
    EXPECT_NE(small, p) << "a block more than twice the request is not handed out";
    uint8_t* q = static_cast<uint8_t*>(memAllocZeroed(nullptr, 2 * mb + 5));
    ASSERT_EQ(q, p);
    EXPECT_EQ(std::count(q, q + 2 * mb + 5, uint8_t(0)), 2 * mb + 5);
    EXPECT_EQ(memKeptIdleBytes(), 0);
    memFree(nullptr, q);
    memFree(nullptr, small);
    memReleaseKept();

    // The size rule: from 128 KB up a block is kept, below it is not.
    memFree(nullptr, memAllocZeroed(nullptr, 128 * 1024));
    EXPECT_EQ(memKeptIdleBytes(), 128 * 1024);
    memFree(nullptr, memAllocZeroed(nullptr, 128 * 1024 - 1));
    EXPECT_EQ(memKeptIdleBytes(), 128 * 1024) << "a block one byte short of 128 KB goes back";
    memReleaseKept();

    std::vector<uint8_t*> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(static_cast<uint8_t*>(memAllocZeroed(nullptr, 4 * mb)));
    for (uint8_t* b : many)
        memFree(nullptr, b);
    EXPECT_EQ(memKeptIdleBytes(), int64_t(96) * mb) << "24 of the 4 MB blocks stay";
    uint8_t* again = static_cast<uint8_t*>(memAllocZeroed(nullptr, 4 * mb));
    EXPECT_NE(std::find(many.begin() + 6, many.end(), again), many.end()) << "the most recently freed blocks stay";
    memFree(nullptr, again);

    memReleaseKept();
    EXPECT_EQ(memKeptIdleBytes(), 0);
    EXPECT_EQ(memTestOutstanding(), before);
}

TEST(Memory, Align4)
{
    const int32_t in[] = {0, 1, 4, 5, 7, 8};
    const int32_t want[] = {0, 4, 4, 8, 8, 8};
    for (size_t i = 0; i < sizeof(in) / sizeof(in[0]); ++i)
        EXPECT_EQ(align4(in[i]), want[i]) << in[i];
}

TEST(Memory, CopyRows)
{
    std::vector<uint8_t> src(4 * 6), dst(4 * 6, 0xEE);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i);

    copyRows(dst.data(), 6, dst.data(), 6, 4, 4);                    // dst == src: nothing
    copyRows(dst.data(), 6, src.data(), 6, 4, 0);                    // no rows: nothing
    for (uint8_t v : dst)
        EXPECT_EQ(v, 0xEE);

    // Negative strides walk bottom-up: copy rows in reverse order.
    copyRows(dst.data() + 3 * 6, -6, src.data(), 6, 5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dst[y * 6 + x], x < 5 ? src[(3 - y) * 6 + x] : 0xEE) << x << "," << y;
}

TEST(Memory, FillCopyAndLargestBlock)
{
    uint8_t buf[8];
    memFill(buf, 0x1AB, 8);
    for (uint8_t v : buf)
        EXPECT_EQ(v, 0xAB);
    const uint8_t src[4] = {1, 2, 3, 4};
    memCopy(buf + 2, src, 4);
    EXPECT_EQ(buf[1], 0xAB);
    EXPECT_EQ(std::memcmp(buf + 2, src, 4), 0);
    EXPECT_EQ(buf[6], 0xAB);
    EXPECT_EQ(memLargestBlock(), 5242880);
}
