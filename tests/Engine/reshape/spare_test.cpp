// Routines of the face-part edits that the edit driver itself does not use:
// defaults, list releasers, block copies, rescaling and the full two-direction
// turned narrowing on two-plane images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_testing.h"
#include "reshape_private.h"
#include "reshape_test_util.h"

using namespace rtest;

TEST(SpareDefaults, ProfileDefaults)
{
    struct Case {
        void (*fn)(uint32_t*, uint32_t*);
        uint32_t a, b;
    } cases[] = {{eyeWarpDefaults, 0u, 0u}, {narrowDefaults, 0u, 6554u}};
    for (const Case& c : cases) {
        uint32_t a = 99, b = 99;
        c.fn(&a, &b);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
}

TEST(SpareReleasers, ListsAreFreedAndHeadsNulled)
{
    // Lists of 0, 1 and 5 nodes; the leak checker catches a node left behind.
    for (int n : {0, 1, 5}) {
        WarpSegmentPair* pairs = nullptr;
        WarpSegmentCopy* copies = nullptr;
        for (int k = 0; k < n; ++k) {
            const LandmarkPoint a[2] = {{k, 0}, {k, 4}};
            ASSERT_EQ(warpAppendSegmentPair(&pairs, a, a), 0);
            auto* c = static_cast<WarpSegmentCopy*>(memAlloc(nullptr, sizeof(WarpSegmentCopy)));
            ASSERT_NE(c, nullptr);
            std::memset(c, 0, sizeof(*c));
            c->next = copies;
            copies = c;
        }
        warpFreeSegmentList(&pairs);
        warpFreeSegmentCopies(&copies);
        EXPECT_EQ(pairs, nullptr);
        EXPECT_EQ(copies, nullptr);
    }
    warpFreeSegmentList(nullptr);
    warpFreeSegmentCopies(nullptr);
}

TEST(SpareCopyToWork, BlockCopiedWithTheImagePitches)
{
    // Block of w x h at the image's origin, per layout; odd block widths too.
    struct Case {
        uint32_t format;
        int w, h;
    } cases[] = {{0x501, 6, 5}, {0x506, 4, 4}, {0x601, 7, 6}, {0x603, 6, 5}, {0x605, 5, 3},
                 {0x801, 7, 4}, {0x802, 6, 6}, {0x803, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        YuvImage img(c.format, 10, 8);
        fillRandom(img, c.format);
        OffscreenImage view = img.view();
        const int bpp = warpBytesPerPixel(c.format);
        WarpWork work{};
        ASSERT_EQ(warpCopyToWork(&work, &view, c.w, c.h, bpp), 0);
        ASSERT_NE(work.buffer, nullptr);
        const bool three = c.format >= 0x601 && c.format <= 0x605;
        const bool two = c.format >= 0x801;
        const int chromaRows = (c.format == 0x603 || c.format == 0x803) ? c.h : c.h / 2;
        const int64_t expect = static_cast<int64_t>(c.h) * img.pitch[0] +
                               static_cast<int64_t>(chromaRows) * (three ? img.pitch[1] + img.pitch[2] : two ? img.pitch[1] : 0);
        EXPECT_EQ(work.bufferBytes, expect);
        const int planes = three ? 3 : two ? 2 : 1;
        for (int n = 0; n < planes; ++n) {
            EXPECT_EQ(work.image.pitch[n], img.pitch[n]);
            const int rows = n == 0 ? c.h : chromaRows;
            const int bytes = n == 0 ? (planes > 1 ? c.w : c.w * bpp) : (three ? c.w / 2 : c.w);
            for (int y = 0; y < rows; ++y)
                ASSERT_EQ(std::memcmp(work.image.plane[n] + static_cast<size_t>(y) * img.pitch[n],
                                      img.p[n].data() + static_cast<size_t>(y) * img.pitch[n], bytes), 0)
                    << "plane " << n << " row " << y;
        }
        // A second copy keeps the buffer.
        uint8_t* kept = work.buffer;
        ASSERT_EQ(warpCopyToWork(&work, &view, c.w, c.h, bpp), 0);
        EXPECT_EQ(work.buffer, kept);
        memFree(nullptr, work.buffer);
    }
}

TEST(SpareCopyToWork, FailuresLeaveTheRecord)
{
    YuvImage img(0x801, 8, 8);
    OffscreenImage view = img.view();
    WarpWork work{};
    memTestFailAfter(0);
    EXPECT_EQ(warpCopyToWork(&work, &view, 8, 8, 1), WARP_ERR_NO_MEMORY);
    memTestFailAfter(-1);
    EXPECT_EQ(work.buffer, nullptr);
    EXPECT_EQ(warpCopyToWork(&work, &view, 9, 8, 1), WARP_ERR_ARG); // wider than the rows
    EXPECT_EQ(warpCopyToWork(nullptr, &view, 8, 8, 1), WARP_ERR_ARG);
    EXPECT_EQ(warpCopyToWork(&work, &view, 0, 8, 1), WARP_ERR_ARG);
    EXPECT_EQ(work.buffer, nullptr);
}
