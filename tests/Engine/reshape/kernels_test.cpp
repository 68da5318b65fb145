// The specialised narrowing kernels and the unclamped sampler agree exactly
// with their plain references on seeded random input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "reshape_kernels.h"
#include "reshape_private.h"
#include "reshape_test_util.h"

using namespace rtest;
using namespace reshape_detail;

// The clamped sampler is the reference. Each random tap goes to both functions with the same base,
// pitch and size, and ASSERT_EQ ends the test at the first difference.
TEST(KernelReference, SamplerMatchesTheClampedSampler)
{
    // Odd widths, strides beyond the row and an unaligned start.
    uint32_t seed = 77;
    // The low bits of a generator modulo 2^32 repeat after short periods, so they are dropped
    // before the small remainders below are taken.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int w : {3, 7, 33})
        for (int h : {2, 5, 17})
            for (int extra : {0, 3}) {
                // With extra 3 the pitch is odd (w = 7 gives 17), so the alignment also changes
                // from one row to the next.
                const int pitch = 2 * w + extra;
                // The one byte added to the size makes up for base starting at index 1, so the
                // last row still ends inside the buffer.
                std::vector<uint8_t> buf(static_cast<size_t>(pitch) * h + 1);
                for (auto& b : buf)
                    b = static_cast<uint8_t>(next());
                const uint8_t* base = buf.data() + 1;
                for (int n = 0; n < 400; ++n) {
                    Tap t;
                    t.tx = 0;
                    // This gives -2 .. w + 1, two columns outside on either side. The cast comes
                    // before the subtraction because next() is unsigned and would wrap below zero.
                    t.col = static_cast<int32_t>(next() % (w + 4)) - 2;
                    t.row = static_cast<int32_t>(next() % (h + 4)) - 2;
                    t.fx = static_cast<int32_t>(next() % 32769);
                    // Every fourth tap gets an exact zero, 100 of the 400. A plain random draw
                    // would hit it about once in 32769.
                    t.fy = (n & 3) ? static_cast<int32_t>(next() % 32769) : 0;
                    t.rowDir = static_cast<int32_t>(next() % 3) - 1;
                    ASSERT_EQ(sampleTap<0>(base, pitch, w, h, t), sampleTapClamped<0>(base, pitch, w, h, t));
                    if (!(w & 1)) {
                        ASSERT_EQ(sampleTap<1>(base, pitch, w, h, t), sampleTapClamped<1>(base, pitch, w, h, t));
                        ASSERT_EQ(sampleTap<2>(base, pitch, w, h, t), sampleTapClamped<2>(base, pitch, w, h, t));
                    }
                }
            }
}

namespace {

// Luma of the narrowing pass written by the plain reference: taps from the
// run-time family selection, clamped sampling, reading src, writing dst.
void referenceNarrowLuma(const NarrowGeom& g, const YuvImage& src, YuvImage& dst, int order)
{
    const int w = g.w, h = g.h;
    // Each pass writes row r and its mirror h - 1 - r. For h = 42, r runs 21 .. 40 and the mirror
    // 20 .. 1, so rows 0 and 41 keep what dst held.
    for (int r = h / 2; r <= h - 2; ++r) {
        const RowTerms t = narrowRowTerms(g, r, (r - h / 2 + 1) * g.stepY);
        for (int i = w / 2; i <= w - 2; ++i) {
            Tap taps[4];
            // A false return ends the row: the columns further out keep their bytes in dst.
            if (!narrowColumnTaps(g, t, i, g.stepX + (i - w / 2) * g.stepX, (i - w / 2) * t.one, taps))
                break;
            for (int k = 0; k < 4; ++k) {
                const uint8_t v = order == 0 ? sampleTapClamped<0>(src.p[0].data(), src.pitch[0], w, h, taps[k])
                                  : order == 1 ? sampleTapClamped<1>(src.p[0].data(), src.pitch[0], w, h, taps[k])
                                               : sampleTapClamped<2>(src.p[0].data(), src.pitch[0], w, h, taps[k]);
                dst.Y(taps[k].tx, k < 2 ? r : h - 1 - r) = v;
            }
        }
    }
}

} // namespace

TEST(KernelReference, NarrowingLumaMatchesTheReference)
{
    const uint32_t formats[] = {0x501, 0x506, 0x601, 0x603, 0x801, 0x803};
    const int sizes[][2] = {{50, 42}, {66, 38}, {34, 70}};
    for (uint32_t f : formats)
        for (auto& sz : sizes)
            for (int32_t orient = 1; orient <= 4; ++orient) {
                const int w = sz[0], h = sz[1];
                YuvImage src(f, w, h);
                fillRandom(src, f ^ static_cast<uint32_t>(w * 31 + orient));
                // Both outputs start as copies of src, so pixels that neither side writes compare
                // equal, and sampling reads src rather than a half-written result.
                YuvImage fast = src, ref = src;
                RadialWarpSetup s;
                std::memset(&s, 0, sizeof(s));
                s.grown = 1;
                s.orientation = orient;
                narrowSetup(90, &s);
                OffscreenImage sv = src.view(), dv = fast.view();
                const WarpRect region = {0, 0, w, h};
                ASSERT_EQ(radialWarpRegion(&s, &region, &sv, &dv, 1, 1, 2, 90, f), 0);
                // The steps and half sizes are taken from s after the region call, so the
                // reference works on the same geometry as the kernel.
                NarrowGeom g{};
                g.w = w;
                g.h = h;
                g.stepX = s.stepX;
                g.stepY = s.stepY;
                g.halfW = s.halfWidthQ15;
                g.halfH = s.halfHeightQ15;
                g.orientation = orient;
                narrowLocalStrengths(&s, orient, &g.kx, &g.ky);
                const bool up = orient == 1 || orient == 4;
                // Clamp and bump apply to upright orientations 1 and 4: 0x501 gets the clamp
                // alone, 0x506 and the planar formats get both, 0x801 and 0x803 neither.
                const bool packed = f == 0x501 || f == 0x506;
                const bool planar = f == 0x601 || f == 0x603;
                g.kind = (packed || planar) ? NARROW_FULL : NARROW_AXIS;
                g.clamp = up && (packed || planar);
                g.bump = up && (f == 0x506 || planar);
                referenceNarrowLuma(g, src, ref, f == 0x501 ? 1 : f == 0x506 ? 2 : 0);
                int differ = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        differ += fast.Y(x, y) != ref.Y(x, y);
                EXPECT_EQ(differ, 0) << f << " " << w << "x" << h << " orientation " << orient;
            }
}
