#include "raw_size.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(RawSizeMul, RefusesWhatWouldWrapOrPassTheLimit)
{
    constexpr int64_t kInt32Max = INT32_MAX;
    constexpr int64_t kBig = int64_t(1) << 40;
    struct Case {
        int64_t a, b, limit;
        bool ok;
        int64_t product;
    };
    const Case cases[] = {
        {6000, 4000, 200000000, true, 24000000},
        {0, kBig, kInt32Max, true, 0},
        {46341, 46340, kInt32Max, true, 2147441940},  // just below the default limit
        {46341, 46341, kInt32Max, false, 0},          // just above it
        {20000, 10000, 200000000, true, 200000000},   // exactly the limit
        {20001, 10000, 200000000, false, 0},
        {kBig, kBig, INT64_MAX, false, 0},            // wraps in 64 bits
        {-1, 4, kInt32Max, false, 0},
        {4, -1, kInt32Max, false, 0},
        {INT64_MIN, -1, INT64_MAX, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.b << " <= " << c.limit);
        int64_t out = -7;
        EXPECT_EQ(rawSizeMul(&out, c.a, c.b, c.limit), c.ok);
        EXPECT_EQ(out, c.ok ? c.product : -7); // untouched on refusal
    }
    int64_t out = 0;
    EXPECT_TRUE(rawSizeMul(&out, 65535, 32767));
    EXPECT_FALSE(rawSizeMul(&out, 65535, 32769)); // the default limit is a 32-bit size
}
