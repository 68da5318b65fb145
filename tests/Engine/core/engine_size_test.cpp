/*
 * Checks that size arithmetic refuses negative, overflowing or inconsistent dimensions, and that a
 * refusal leaves the output as it was.
 */
#include "engine_size.h"

#include <gtest/gtest.h>

TEST(EngineSize, RefusesNegativeAndOverflowingProducts)
{
    int64_t out = -7;
    EXPECT_TRUE(engineSizeMul(&out, 4000, 3000));
    EXPECT_EQ(out, 12000000);
    EXPECT_TRUE(engineSizeMul3(&out, 4001, 3000, 3));
    EXPECT_EQ(out, 36009000);

    out = -7;
    EXPECT_FALSE(engineSizeMul(&out, -1, 5));
    EXPECT_FALSE(engineSizeMul(&out, 65536, 65536));          // 2^32 > i32 block limit
    // 46341 squared is 2147488281, above 2147483647.
    EXPECT_FALSE(engineSizeMul3(&out, 46341, 46341, 1));       // just past INT32_MAX
    // Even with the limit raised, the product itself would not fit in 64 bits.
    EXPECT_FALSE(engineSizeMul4(&out, INT64_MAX, 2, 1, 1, INT64_MAX));
    EXPECT_FALSE(engineSizeAdd(&out, INT32_MAX, 1));
    EXPECT_EQ(out, -7) << "a refused size leaves the output untouched";

    EXPECT_TRUE(engineSizeMul(&out, 0, 123456789));
    EXPECT_EQ(out, 0);
}

TEST(EngineSize, RowsNeedPitchAtLeastRowBytes)
{
    int64_t out = 0;
    // The size uses the pitch, 12 * 5, not the 9 used bytes.
    EXPECT_TRUE(engineSizeRows(&out, 9, 12, 5));
    EXPECT_EQ(out, 60);
    EXPECT_FALSE(engineSizeRows(&out, 12, 9, 5));
    EXPECT_FALSE(engineSizeRows(&out, 12, 12, -1));
}
