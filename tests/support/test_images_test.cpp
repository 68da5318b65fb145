/*
 * Checks the image builders at hand-computed pixels and by seed, then writes on both sides of a
 * guarded buffer's end.
 */
#include "test_images.h"

#include <gtest/gtest.h>

TEST(TestImages, BuildersFillEveryPixel)
{
    const testimg::Image cube = testimg::colourCube(4);
    EXPECT_EQ(cube.width, 16);
    EXPECT_EQ(cube.px(15, 3)[0], 255);
    EXPECT_EQ(cube.px(15, 3)[1], 255);
    EXPECT_EQ(cube.px(15, 3)[2], 255);
    EXPECT_EQ(cube.px(0, 0)[2], 0);

    const testimg::Image ramp = testimg::rampX(5, 2, 1);
    EXPECT_EQ(ramp.px(4, 1)[0], 255);
    // The middle column is 2 * 255 / 4 = 127.5, truncated to 127.
    EXPECT_EQ(ramp.px(2, 1)[0], 127);

    EXPECT_EQ(testimg::random(7, 3, 3, 42).data, testimg::random(7, 3, 3, 42).data);
    EXPECT_NE(testimg::random(7, 3, 3, 42).data, testimg::random(7, 3, 3, 43).data);
}

TEST(TestImages, GuardedBufferSeesOverruns)
{
    testimg::GuardedBuffer buf(10, 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buf.data()) % 16, 3u);
    // Index 9 is the last usable byte; index 10 is the first trailing guard byte.
    buf.data()[9] = 1;
    EXPECT_TRUE(buf.guardsIntact());
    buf.data()[10] = 1;
    EXPECT_FALSE(buf.guardsIntact());
}
