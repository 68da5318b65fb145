// The two-plane narrowing pass on worker threads: byte-for-byte the same as
// one worker, lock and thread failures, and the one-axis kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine_testing.h"
#include "reshape_private.h"
#include "reshape_test_util.h"

using namespace rtest;

namespace {

// The division truncates and 1 is added, so w steps reach past 65536: w = 96 gives 683, and 96 *
// 683 = 65568. The half sizes are reciprocals of the steps and must be computed after them.
RadialWarpSetup regionSetup(int w, int h, int32_t orientation, int32_t strength)
{
    RadialWarpSetup s;
    std::memset(&s, 0, sizeof(s));
    s.grown = 1;
    s.orientation = orientation;
    narrowSetup(strength, &s);
    s.stepX = 65536 / w + 1;
    s.stepY = 65536 / h + 1;
    s.halfWidthQ15 = fxReciprocalSafe(static_cast<uint32_t>(s.stepX));
    s.halfHeightQ15 = fxReciprocalSafe(static_cast<uint32_t>(s.stepY));
    return s;
}

// A null dst selects the in-place run: null planes and zero pitches are passed on. The strength is
// fixed at 70, so runs differ just in image, orientation and worker count.
int32_t runThreaded(YuvImage& img, YuvImage* dst, int32_t orientation, int32_t workers)
{
    RadialWarpSetup s = regionSetup(img.w, img.h, orientation, 70);
    return narrowSemiPlanarThreaded(&s, img.p[0].data(), img.pitch[0], img.p[1].data(), img.pitch[1], img.w, img.h,
                                    img.format, dst ? dst->p[0].data() : nullptr, dst ? dst->pitch[0] : 0,
                                    dst ? dst->p[1].data() : nullptr, dst ? dst->pitch[1] : 0, orientation, workers);
}

} // namespace

TEST(NarrowThreads, FourWorkersMatchOneByteForByte)
{
    struct {
        int w, h;
    } sizes[] = {{96, 80}, {97, 81}, {40, 30}, {130, 66}, {200, 40}};
    for (uint32_t f : {0x801u, 0x802u, 0x803u})
        for (auto sz : sizes)
            for (int32_t orient = 1; orient <= 4; ++orient)
                for (bool inPlace : {true, false}) {
                    // This drops the 97 x 81 case for 0x803; the other two formats still run it.
                    if (f == 0x803 && (sz.w & 1))
                        continue;
                    YuvImage a(f, sz.w, sz.h);
                    fillRandom(a, 100 + orient);
                    YuvImage b = a;
                    YuvImage da(f, sz.w, sz.h), db(f, sz.w, sz.h);
                    // Both destinations start with the same random bytes. Pixels that neither run
                    // writes stay equal, while a pixel written by one run alone shows up as a
                    // difference.
                    fillRandom(da, 1);
                    db = da;
                    ASSERT_EQ(runThreaded(a, inPlace ? nullptr : &da, orient, 1), 0);
                    ASSERT_EQ(runThreaded(b, inPlace ? nullptr : &db, orient, 4), 0);
                    // In place this compares the results. With separate destinations a and b are
                    // the sources, and the check shows that they still match each other.
                    EXPECT_TRUE(a == b) << f << " " << sz.w << "x" << sz.h << " orientation " << orient;
                    EXPECT_TRUE(da == db) << f << " " << sz.w << "x" << sz.h << " orientation " << orient;
                }
}

TEST(NarrowThreads, LinearKernelsAgreeWithTheSingleThreadPass)
{
    // 0x803 keeps the linear kernels on threads: reading a separate source,
    // threaded and single-thread passes give the same bytes.
    const int sizes[][2] = {{96, 72}, {130, 66}, {66, 130}};
    for (auto& sz : sizes)
    for (int32_t orient = 1; orient <= 4; ++orient) {
        const int w = sz[0], h = sz[1];
        YuvImage src(0x803, w, h);
        fillRandom(src, 21);
        YuvImage d1 = src, d2 = src;
        RadialWarpSetup s = regionSetup(w, h, orient, 60);
        ASSERT_EQ(narrowSemiPlanar(&s, nullptr, src.p[0].data(), src.pitch[0], src.p[1].data(), src.pitch[1], w, h,
                                   0x803, d1.p[0].data(), d1.pitch[0], d1.p[1].data(), d1.pitch[1], orient, 1),
                  0);
        // Apart from the destination, the calls differ in the last argument: 1 takes the threaded
        // pass, 2 the single-thread one.
        ASSERT_EQ(narrowSemiPlanar(&s, nullptr, src.p[0].data(), src.pitch[0], src.p[1].data(), src.pitch[1], w, h,
                                   0x803, d2.p[0].data(), d2.pitch[0], d2.p[1].data(), d2.pitch[1], orient, 2),
                  0);
        EXPECT_TRUE(d1 == d2) << orient << " " << w << "x" << h;
        // Two untouched copies of src would also equal each other, so this makes sure that the
        // pass changed something.
        EXPECT_FALSE(d1 == src);
    }
}

TEST(NarrowThreads, LockOrCopyFailureLeavesTheImage)
{
    const int w = 96, h = 80;
    YuvImage img(0x801, w, h);
    fillRandom(img, 3);
    const YuvImage before = img;
    YuvImage dst(0x801, w, h);
    const YuvImage dstBefore = dst;
    // The count is taken before the first injected failure, so that blocks already alive do not
    // disturb the comparison at the end.
    const int64_t outstanding = memTestOutstanding();
    // With destination planes the lock is the first allocation.
    memTestFailAfter(0);
    EXPECT_EQ(runThreaded(img, &dst, 1, 4), WARP_ERR_NO_MEMORY);
    // The failure setting outlives the call, so it is switched off with -1 before anything else
    // allocates.
    memTestFailAfter(-1);
    EXPECT_TRUE(dst == dstBefore);
    // In place: the copy, then the lock.
    for (int n : {0, 1}) {
        // With n = 0 the copy itself fails. With n = 1 the copy succeeds and the lock fails, so
        // the copy has to be released on the way out; the outstanding count below checks that.
        memTestFailAfter(n);
        EXPECT_EQ(runThreaded(img, nullptr, 2, 4), WARP_ERR_NO_MEMORY) << n;
        memTestFailAfter(-1);
        EXPECT_TRUE(img == before) << n;
    }
    EXPECT_EQ(memTestOutstanding(), outstanding); // nothing left allocated after the failures
}

TEST(NarrowThreads, MissingWorkersLeaveTheirChunksToTheOthers)
{
    const int w = 120, h = 100;
    YuvImage ref(0x802, w, h);
    fillRandom(ref, 8);
    YuvImage img = ref;
    // The one-worker reference is made before thread failures are switched on, so it is not
    // affected by them.
    ASSERT_EQ(runThreaded(ref, nullptr, 1, 1), 0);
    threadTestFailAfter(1);
    // A worker that cannot start is not an error: the call still returns 0, and the image must be
    // complete.
    ASSERT_EQ(runThreaded(img, nullptr, 1, 4), 0);
    threadTestFailAfter(-1);
    EXPECT_TRUE(img == ref);
}

TEST(NarrowKernels, OneAxisDisplacement)
{
    // Upright, single thread: every luma sample stays in its own row (rows of
    // one value keep that value).
    {
        const int w = 64, h = 64;
        YuvImage img(0x801, w, h);
        // The values 0, 3 .. 189 fit a byte and differ for each row, so a sample taken from
        // another row would change the result.
        fillLuma(img, [](int, int y) { return 3 * y; });
        const YuvImage before = img;
        RadialWarpSetup s = regionSetup(w, h, 1, 100);
        ASSERT_EQ(narrowSemiPlanar(&s, nullptr, img.p[0].data(), img.pitch[0], img.p[1].data(), img.pitch[1], w, h,
                                   0x801, nullptr, 0, nullptr, 0, 1, 2),
                  0);
        // Just the luma plane is compared, because the chroma from fillLuma varies along a row and
        // may change.
        EXPECT_EQ(img.p[0], before.p[0]);
    }
    // Turned, threaded, 0x801: nearest samples of the same column, never a blend.
    {
        const int w = 64, h = 64;
        YuvImage src(0x801, w, h);
        fillRandom(src, 12);
        YuvImage dst = src;
        RadialWarpSetup s = regionSetup(w, h, 2, 100);
        ASSERT_EQ(narrowSemiPlanar(&s, nullptr, src.p[0].data(), src.pitch[0], src.p[1].data(), src.pitch[1], w, h,
                                   0x801, dst.p[0].data(), dst.pitch[0], dst.p[1].data(), dst.pitch[1], 2, 1),
                  0);
        EXPECT_FALSE(dst == src);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                // A column holds at most 64 different bytes out of 256 values, so blended values
                // would soon produce one that is not in the source column.
                bool found = false;
                for (int yy = 0; yy < h && !found; ++yy)
                    found = src.Y(x, yy) == dst.Y(x, y);
                ASSERT_TRUE(found) << x << "," << y;
            }
    }
}

TEST(NarrowKernels, PlanarChromaRows)
{
    // Three-plane 4:2:0 with h divisible by 4: every chroma row except the
    // top one may be rewritten; the top one never is.
    const int w = 64, h = 64;
    YuvImage img(0x601, w, h);
    fillRandom(img, 31);
    const YuvImage before = img;
    RadialWarpSetup s = regionSetup(w, h, 1, 100);
    ASSERT_EQ(narrowPlanar(&s, img.p[0].data(), img.pitch[0], img.p[1].data(), img.p[2].data(), img.pitch[1], w, h,
                           0x601, nullptr, 0, nullptr, nullptr, 0, 1, nullptr, nullptr, 0),
              0);
    // The first pitch[n] bytes are the top chroma row, 32 bytes for this 64 x 64 image.
    for (int n = 1; n <= 2; ++n)
        EXPECT_TRUE(std::equal(img.p[n].begin(), img.p[n].begin() + img.pitch[n], before.p[n].begin()));
    EXPECT_FALSE(img == before);
}
