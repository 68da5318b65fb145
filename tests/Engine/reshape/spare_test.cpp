// Routines of the face-part edits that the edit driver itself does not use:
// defaults, list releasers, block copies, rescaling and the full two-direction
// turned narrowing on two-plane images.
#include <gtest/gtest.h>

#include <algorithm>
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
        // Both values start at 99, so an expected 0 has to be written by the function and cannot
        // be left over.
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
            // The copies are linked by hand with nodes from memAlloc, the allocator family that
            // memFree belongs to, and each new node goes to the front. The pairs go through their
            // own append function.
            auto* c = static_cast<WarpSegmentCopy*>(memAlloc(nullptr, sizeof(WarpSegmentCopy)));
            ASSERT_NE(c, nullptr);
            std::memset(c, 0, sizeof(*c));
            c->next = copies;
            copies = c;
        }
        // The releasers take the address of the head so that they can null it. With n = 0 the head
        // is null already, and the calls after the loop pass a null address instead.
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
        // The image is larger than each block, so the copy has to step by the image pitch and not
        // by the block width.
        YuvImage img(c.format, 10, 8);
        fillRandom(img, c.format);
        OffscreenImage view = img.view();
        const int bpp = warpBytesPerPixel(c.format);
        WarpWork work{};
        ASSERT_EQ(warpCopyToWork(&work, &view, c.w, c.h, bpp), 0);
        ASSERT_NE(work.buffer, nullptr);
        const bool three = c.format >= 0x601 && c.format <= 0x605;
        const bool two = c.format >= 0x801;
        // For formats with halved chroma the row count is truncated: the 0x605 block of height 3
        // has one chroma row.
        const int chromaRows = (c.format == 0x603 || c.format == 0x803) ? c.h : c.h / 2;
        // The buffer holds whole pitches, not just the block width. For 0x601 with a 7 x 6 block
        // that is 6 * 10 + 3 * (5 + 5) = 90 bytes.
        const int64_t expect = static_cast<int64_t>(c.h) * img.pitch[0] +
                               static_cast<int64_t>(chromaRows) * (three ? img.pitch[1] + img.pitch[2] : two ? img.pitch[1] : 0);
        EXPECT_EQ(work.bufferBytes, expect);
        const int planes = three ? 3 : two ? 2 : 1;
        for (int n = 0; n < planes; ++n) {
            EXPECT_EQ(work.image.pitch[n], img.pitch[n]);
            const int rows = n == 0 ? c.h : chromaRows;
            // Just the bytes of the block are compared, not the rest of the pitch. For 0x601 with
            // width 7 that means 7 luma bytes and 3 bytes in each chroma row.
            const int bytes = n == 0 ? (planes > 1 ? c.w : c.w * bpp) : (three ? c.w / 2 : c.w);
            for (int y = 0; y < rows; ++y)
                ASSERT_EQ(std::memcmp(work.image.plane[n] + static_cast<size_t>(y) * img.pitch[n],
                                      img.p[n].data() + static_cast<size_t>(y) * img.pitch[n], bytes), 0)
                    << "plane " << n << " row " << y;
        }
        // A second copy keeps the buffer.
        uint8_t* kept = work.buffer;
        // A repeated copy of the same size must reuse the buffer, or the single memFree below
        // would leave one block behind.
        ASSERT_EQ(warpCopyToWork(&work, &view, c.w, c.h, bpp), 0);
        EXPECT_EQ(work.buffer, kept);
        // The record does not release its buffer by itself; the caller has to free it.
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
    // After a failed allocation the record still has no buffer, so there is nothing to free, and
    // the same record can be used for the refusals below.
    EXPECT_EQ(work.buffer, nullptr);
    EXPECT_EQ(warpCopyToWork(&work, &view, 9, 8, 1), WARP_ERR_ARG); // wider than the rows
    EXPECT_EQ(warpCopyToWork(nullptr, &view, 8, 8, 1), WARP_ERR_ARG);
    EXPECT_EQ(warpCopyToWork(&work, &view, 0, 8, 1), WARP_ERR_ARG);
    EXPECT_EQ(work.buffer, nullptr);
}

namespace {

// A nose part over a 32 x 32 image: a ridge strip and two side areas.
WarpPart* makeNose()
{
    auto* part = static_cast<WarpPart*>(memAlloc(nullptr, sizeof(WarpPart)));
    std::memset(part, 0, sizeof(*part));
    // The rectangle is left, top, right, bottom and encloses the vertices, which span 7 .. 25
    // across and 5 .. 26 down.
    part->rect = {6, 4, 26, 28};
    // The order carries the meaning: 6 ridge points, then 9 for each side. Side 2 mirrors side 1
    // about x = 16, so x = 7 becomes 25 and x = 12 becomes 20.
    const LandmarkPoint v[24] = {
        {14, 5}, {18, 5}, {19, 16}, {18, 26}, {14, 26}, {13, 16},                               // ridge
        {7, 8}, {11, 8}, {12, 14}, {12, 20}, {11, 26}, {8, 26}, {7, 22}, {7, 16}, {7, 12},     // side 1
        {21, 8}, {25, 8}, {25, 12}, {25, 16}, {25, 22}, {24, 26}, {21, 26}, {20, 20}, {20, 14}, // side 2
    };
    // Anchors are prepended: append backwards to keep the vertex order.
    for (int i = 23; i >= 0; --i)
        warpAppendAnchor(&part->anchors, v[i], v[i]);
    return part;
}

void freeNose(WarpPart* part)
{
    // The part is hung into a temporary region on the stack because warpFreeControls works on a
    // region. The field parts further down are released the same way.
    WarpRegion region{};
    region.parts = part;
    warpFreeControls(&region);
}

} // namespace

TEST(SpareBlendMaskUpright, MatchesTheUnrolledShading)
{
    for (uint32_t f : {0x501u, 0x601u, 0x801u}) {
        SCOPED_TRACE(f);
        YuvImage a(f, 32, 32);
        fillRandom(a, 5);
        YuvImage b = a;
        const YuvImage orig = a;
        // Both shading routines get the same part, one after the other, while each has its own
        // image and binding. A difference between the images can then not come from the input.
        WarpPart* nose = makeNose();
        WarpPlaneBinding ba{}, bb{};
        OffscreenImage va = a.view(), vb = b.view();
        ba.shadeStrength = bb.shadeStrength = 60;
        ba.shadeBlurBase = bb.shadeBlurBase = 12;
        warpBindPlanes(&ba, &va, nullptr, 0, 0);
        warpBindPlanes(&bb, &vb, nullptr, 0, 0);
        EXPECT_EQ(warpBlendMaskUpright(&ba, nose), 1);
        // warpBuildBlendMask supplies the expected result for the upright routine; both return 1
        // when they have run.
        EXPECT_EQ(warpBuildBlendMask(&bb, nose, 0), 1);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(a.p[n], b.p[n]);
        // If both routines did nothing the images would still be equal, so the luma must differ
        // from the original as well.
        EXPECT_NE(a.p[0], orig.p[0]);  // the luma is shaded
        for (int n = 1; n < 3; ++n)
            EXPECT_EQ(a.p[n], orig.p[n]); // chroma planes untouched
        freeNose(nose);
    }
}

TEST(SpareBlendMaskUpright, RefusalsChangeNothing)
{
    YuvImage img(0x801, 32, 32);
    fillRandom(img, 9);
    const YuvImage orig = img;
    WarpPart* nose = makeNose();
    WarpPlaneBinding b{};
    OffscreenImage v = img.view();
    b.shadeStrength = 60;
    b.shadeBlurBase = 12;
    warpBindPlanes(&b, &v, nullptr, 0, 0);
    // The format is changed after binding, so the planes still point at img and any write despite
    // the refusal would show in the luma check at the end.
    b.format = 0x101;
    EXPECT_EQ(warpBlendMaskUpright(&b, nose), WARP_ERR_UNSUPPORTED);
    // The valid format is put back, so that the next call gets past the format check and reaches
    // its first allocation, which is the one made to fail.
    b.format = 0x801;
    memTestFailAfter(0);
    // This routine reports lack of memory with the ENGINE code, while the copy and rescale
    // routines use the WARP one.
    EXPECT_EQ(warpBlendMaskUpright(&b, nose), ENGINE_ERR_NO_MEMORY);
    memTestFailAfter(-1);
    EXPECT_EQ(img.p[0], orig.p[0]);
    freeNose(nose);
}

namespace {

RadialWarpSetup turnedSetup(int w, int h, int32_t orientation, int32_t strength)
{
    RadialWarpSetup s;
    std::memset(&s, 0, sizeof(s));
    s.grown = 1;
    s.orientation = orientation;
    // narrowSetup reads the orientation, so that field is set first. The steps follow as in a
    // region of this size: w = 24 gives 2730 + 1 = 2731.
    narrowSetup(strength, &s);
    s.stepX = 65536 / w + 1;
    s.stepY = 65536 / h + 1;
    s.halfWidthQ15 = fxReciprocalSafe(static_cast<uint32_t>(s.stepX));
    s.halfHeightQ15 = fxReciprocalSafe(static_cast<uint32_t>(s.stepY));
    return s;
}

// The two-plane image carrying the planes of a three-plane one.
YuvImage interleaved(const YuvImage& planar, uint32_t format)
{
    YuvImage out(format, planar.w, planar.h);
    out.p[0] = planar.p[0];
    // Byte 2k of a chroma row comes from plane 1 and byte 2k + 1 from plane 2. The halved width
    // drops a last odd column, so callers pass even sizes, as the cases below do.
    for (int y = 0; y < planar.rows[1]; ++y)
        for (int k = 0; k < planar.w / 2; ++k) {
            out.p[1][static_cast<size_t>(y) * out.pitch[1] + 2 * k] = planar.p[1][static_cast<size_t>(y) * planar.pitch[1] + k];
            out.p[1][static_cast<size_t>(y) * out.pitch[1] + 2 * k + 1] = planar.p[2][static_cast<size_t>(y) * planar.pitch[2] + k];
        }
    return out;
}

} // namespace

// The planar pass is the reference. The same picture is stored once in three planes and once in
// two, both are narrowed with equal settings, and the planar result is interleaved for the
// comparison.
TEST(SpareTurnFull, TwoPlaneTwinsMatchThePlanarPass)
{
    struct Case {
        uint32_t planar, semi;
        int w, h;
        int32_t orientation;
        bool inPlace;
    } cases[] = {{0x601, 0x801, 24, 20, 2, false}, {0x601, 0x801, 32, 28, 3, true},
                 {0x603, 0x803, 28, 24, 2, true},  {0x603, 0x803, 40, 36, 3, false},
                 {0x605, 0x802, 44, 32, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w * 1000 + c.orientation);
        YuvImage p(c.planar, c.w, c.h);
        fillRandom(p, 31);
        YuvImage s = interleaved(p, c.semi);
        // The destinations start with the same random content in both layouts, so pixels outside
        // the narrowed area compare equal too.
        YuvImage pd(c.planar, c.w, c.h), sd(c.semi, c.w, c.h);
        fillRandom(pd, 3);
        sd = interleaved(pd, c.semi);
        // Keeps the luma that is about to be overwritten, which is the source in place and the
        // destination otherwise.
        const std::vector<uint8_t> before = c.inPlace ? s.p[0] : sd.p[0];
        // Each pass gets its own copy of the setup, so one cannot influence the other through it.
        RadialWarpSetup a = turnedSetup(c.w, c.h, c.orientation, 80), b = a;
        // For the in-place cases just the luma destination is null; the chroma pointers and the
        // pitches are still passed. The two-plane call below does the same.
        ASSERT_EQ(narrowPlanar(&a, p.p[0].data(), p.pitch[0], p.p[1].data(), p.p[2].data(), p.pitch[1], c.w, c.h,
                               c.planar, c.inPlace ? nullptr : pd.p[0].data(), pd.pitch[0], pd.p[1].data(),
                               pd.p[2].data(), pd.pitch[1], c.orientation, nullptr, nullptr, 0),
                  0);
        // The table holds orientations 2 and 3 alone, so whatever is not 2 takes the 270 routine.
        auto fn = c.orientation == 2 ? narrowSemiPlanarTurn90Full : narrowSemiPlanarTurn270Full;
        ASSERT_EQ(fn(&b, s.p[0].data(), s.pitch[0], s.p[1].data(), s.pitch[1], c.w, c.h, c.semi,
                     c.inPlace ? nullptr : sd.p[0].data(), sd.pitch[0], sd.p[1].data(), sd.pitch[1]),
                  0);
        const YuvImage& po = c.inPlace ? p : pd;
        const YuvImage& so = c.inPlace ? s : sd;
        const YuvImage expect = interleaved(po, c.semi);
        EXPECT_EQ(so.p[0], expect.p[0]);
        EXPECT_EQ(so.p[1], expect.p[1]);
        EXPECT_NE(so.p[0], before); // the face was narrowed
    }
}

namespace {

// A single-plane image with three bytes per pixel for 0x201 and 0x204 and two for other formats,
// plus optional padding per row. The pitch is declared before data and so initialised first, as
// the size of data depends on it. Changing format afterwards does not resize the storage.
struct Packed {
    uint32_t format;
    int w, h, pitch;
    std::vector<uint8_t> data;
    Packed(uint32_t f, int width, int height, int extra = 0)
        : format(f), w(width), h(height), pitch(width * (f == 0x201 || f == 0x204 ? 3 : 2) + extra),
          data(static_cast<size_t>(pitch) * height, 0)
    {
    }
    OffscreenImage view()
    {
        OffscreenImage o;
        std::memset(&o, 0, sizeof(o));
        o.format = format;
        o.width = w;
        o.height = h;
        o.plane[0] = data.data();
        o.pitch[0] = pitch;
        return o;
    }
    uint8_t* row(int y) { return data.data() + static_cast<size_t>(y) * pitch; }
};

} // namespace

TEST(SpareRescale, KnownValuesAlongOneAxis)
{
    // Source samples along the axis, and the expected output.
    struct Case {
        // Output sample x reads the source at (x + 0.5) * n / m - 0.5, held at the edges. For 3 to
        // 4 samples, x = 1 gives 0.625, and 62.5 is rounded up to 63.
        std::vector<int> src, expect;
    } cases[] = {
        {{0, 128}, {0, 32, 96, 128}},   // positions 0, 0.25, 0.75, 1.25 (edge repeated)
        {{0, 10, 20, 30}, {5, 25}},     // positions 0.5 and 2.5
        {{7, 9, 200}, {7, 9, 200}},     // same size copies
        {{0, 100, 200}, {0, 63, 138, 200}}, // positions 0, 0.625 (80/128), 1.375 (48/128), 2.125
    };
    for (const Case& c : cases) {
        // The number of samples on either side comes from the table, so a new case needs nothing
        // but its two lists.
        const int n = static_cast<int>(c.src.size()), m = static_cast<int>(c.expect.size());
        // Along the width on 3-byte pixels (all channels alike).
        Packed a(0x201, n, 2, 1), b(0x201, m, 2, 3);
        // Both rows get the same samples. The check reads the last channel of the second row,
        // which also tests the row step with the unequal paddings of 1 and 3 bytes.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < n; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    a.row(y)[3 * x + ch] = static_cast<uint8_t>(c.src[x]);
        OffscreenImage va = a.view(), vb = b.view();
        ASSERT_EQ(rescaleWidth(&va, &vb), 0);
        for (int x = 0; x < m; ++x)
            EXPECT_EQ(b.row(1)[3 * x + 2], c.expect[x]) << "width " << n << "->" << m << " at " << x;
        // Along the height on 0x204.
        Packed p(0x204, 1, n), q(0x204, 1, m);
        for (int y = 0; y < n; ++y)
            p.row(y)[0] = p.row(y)[1] = p.row(y)[2] = static_cast<uint8_t>(c.src[y]);
        OffscreenImage vp = p.view(), vq = q.view();
        ASSERT_EQ(rescaleHeight(&vp, &vq), 0);
        for (int y = 0; y < m; ++y)
            EXPECT_EQ(q.row(y)[1], c.expect[y]) << "height " << n << "->" << m << " at " << y;
    }
}

TEST(SpareRescale, PackedFourTwoTwoKeepsLumaAndPairs)
{
    // Luma ramp 0, 40, 80, 120 and one chroma pair per two pixels; doubling
    // the width gives the luma of the one-axis table and interpolated pairs.
    for (uint32_t f : {0x501u, 0x506u}) {
        SCOPED_TRACE(f);
        // The single source row is stretched to three, so each output row must show the same
        // values.
        YuvImage a(f, 4, 1), b(f, 8, 3);
        for (int x = 0; x < 4; ++x)
            a.Y(x, 0) = static_cast<uint8_t>(40 * x);
        // Chroma is written at bytes 1 and 3 of each group for both formats, since the formats
        // differ here just in where the luma goes.
        a.p[0][1] = 10;  a.p[0][3] = 200; // pair 0
        a.p[0][5] = 30;  a.p[0][7] = 100; // pair 1
        OffscreenImage va = a.view(), vb = b.view();
        ASSERT_EQ(rescaleImage(&va, &vb), 0);
        // Position 0.25 between 0 and 40 gives 10, position 0.75 gives 30, and the last output
        // sample at 3.25 is held at the edge value of 120.
        const int luma[8] = {0, 10, 30, 50, 70, 90, 110, 120};
        // Pairs 0..3 of the output sit at source pair positions 0, 0.25, 0.75, 1.25.
        const int c1[4] = {10, 15, 25, 30}, c3[4] = {200, 175, 125, 100};
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(b.Y(x, y), luma[x]) << x;
            for (int j = 0; j < 4; ++j) {
                EXPECT_EQ(b.p[0][static_cast<size_t>(y) * b.pitch[0] + 4 * j + 1], c1[j]);
                EXPECT_EQ(b.p[0][static_cast<size_t>(y) * b.pitch[0] + 4 * j + 3], c3[j]);
            }
        }
    }
}

TEST(SpareRescale, SameSizeIsACopyAndRefusalsChangeNothing)
{
    for (uint32_t f : {0x201u, 0x204u, 0x501u, 0x506u}) {
        // The paddings differ, so a copy of the whole buffer in one go would shift the rows.
        Packed a(f, 10, 7, 2), b(f, 10, 7, 1);
        uint32_t seed = f;
        for (auto& v : a.data)
            v = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        OffscreenImage va = a.view(), vb = b.view();
        for (auto fn : {rescaleWidth, rescaleHeight, rescaleImage}) {
            // The destination is cleared before each function, otherwise a routine that does
            // nothing would pass on the bytes of the one before it.
            std::fill(b.data.begin(), b.data.end(), 0);
            ASSERT_EQ(fn(&va, &vb), 0);
            // b has one padding byte per row, so pitch - 1 is exactly the number of pixel bytes.
            for (int y = 0; y < 7; ++y)
                ASSERT_EQ(std::memcmp(a.row(y), b.row(y), static_cast<size_t>(b.pitch - 1)), 0) << f << " row " << y;
        }
    }
    Packed a(0x501, 6, 4), b(0x501, 10, 4);
    std::fill(b.data.begin(), b.data.end(), 9);
    const std::vector<uint8_t> keep = b.data;
    OffscreenImage va = a.view(), vb = b.view();
    memTestFailAfter(0);
    EXPECT_EQ(rescaleImage(&va, &vb), WARP_ERR_NO_MEMORY);
    // Letting one allocation through makes the second one fail, so the routine must also give back
    // the first and still leave the destination alone.
    memTestFailAfter(1);
    EXPECT_EQ(rescaleImage(&va, &vb), WARP_ERR_NO_MEMORY);
    memTestFailAfter(-1);
    OffscreenImage odd = vb;
    // An odd width cannot hold whole chroma pairs in this format, so it is refused before any
    // pixel is written.
    odd.width = 9;
    EXPECT_EQ(rescaleWidth(&va, &odd), WARP_ERR_ARG);
    EXPECT_EQ(rescaleHeight(&va, &vb), WARP_ERR_ARG); // widths differ
    OffscreenImage other = va, otherDst = vb;
    // Source and destination get the same format, so the refusal is about the format itself and
    // not about a mismatch.
    other.format = otherDst.format = 0x801;
    EXPECT_EQ(rescaleImage(&other, &otherDst), WARP_ERR_UNSUPPORTED);
    EXPECT_EQ(b.data, keep);
}

namespace {

// A field part over a w x h region with anchors at the given displacement.
WarpPart* fieldPart(int w, int h, int dx)
{
    // The anchors form a grid at quarter steps: 32 x 24 gives x = 8, 16, 24 and y = 6, 12, 18,
    // nine in all. Width and height must be at least 4, or a step would be zero and the loop would
    // not end.
    auto* part = static_cast<WarpPart*>(memAlloc(nullptr, sizeof(WarpPart)));
    std::memset(part, 0, sizeof(*part));
    part->rect = {0, 0, w, h};
    for (int y = h / 4; y < h; y += h / 4)
        for (int x = w / 4; x < w; x += w / 4)
            warpAppendAnchor(&part->anchors, LandmarkPoint{x + dx, y}, LandmarkPoint{x, y});
    return part;
}

void runField(Packed& img, int dx)
{
    WarpPart* part = fieldPart(img.w, img.h, dx);
    OffscreenImage v = img.view();
    WarpPlaneBinding b{};
    // No second image is bound, so the field is applied in place and img holds the result
    // afterwards.
    warpBindPlanes(&b, &v, nullptr, 0, 0);
    EXPECT_EQ(warpApplyField(&b, part), 1);
    freeNose(part);
}

// First channel of pixel x (5-6-5: the top five bits).
int firstChannel(Packed& img, int x, int y)
{
    const uint8_t* row = img.row(y);
    // The two bytes form a 16-bit value with the low byte first, and the shift leaves 0 .. 31.
    if (img.format == 0x101 || img.format == 0x105)
        return (row[2 * x] | (row[2 * x + 1] << 8)) >> 11;
    return row[3 * x];
}

} // namespace

TEST(SpareFieldOther, ZeroFieldKeepsEveryPixel)
{
    for (uint32_t f : {0x201u, 0x204u, 0x101u, 0x105u}) {
        SCOPED_TRACE(f);
        Packed img(f, 21, 17, 3);
        uint32_t seed = f;
        for (auto& v : img.data)
            v = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        const std::vector<uint8_t> orig = img.data;
        runField(img, 0);
        // The whole buffer is compared, so the three padding bytes of each row have to stay as
        // they were too.
        EXPECT_EQ(img.data, orig);
    }
}

TEST(SpareFieldOther, PullSamplesFartherAlongARamp)
{
    // First channel rises with x; anchors pull from 4 pixels to the right,
    // so no sample gets darker, some get brighter, and the two-pixel frame
    // (and the rows below the last evaluated one) stay untouched. A pull
    // far beyond the right edge must not read outside the image either.
    for (int dx : {4, 60})
    for (uint32_t f : {0x201u, 0x101u}) {
        SCOPED_TRACE(f * 100 + dx);
        const int w = 32, h = 24;
        Packed img(f, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* row = img.row(y);
                if (f == 0x101) {
                    // With w = 32 the largest x is 31, which just fits the five bits above bit 11.
                    // The 3-byte ramp ends at 248 and does not wrap either.
                    const int v = (x << 11) | (20 << 5) | 9;
                    row[2 * x] = static_cast<uint8_t>(v & 255);
                    row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                } else {
                    row[3 * x] = static_cast<uint8_t>(8 * x);
                    row[3 * x + 1] = 77;
                    row[3 * x + 2] = 150;
                }
            }
        // The field is applied in place, so the original is kept for the pixel comparison.
        Packed orig = img;
        runField(img, dx);
        int brighter = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int a = firstChannel(img, x, y), o = firstChannel(orig, x, y);
                ASSERT_GE(a, o) << x << "," << y;
                brighter += a > o;
                if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) {
                    ASSERT_EQ(a, o) << x << "," << y;
                }
            }
        // The interior inside the frame has 28 * 20 = 560 pixels. The low limit just proves that
        // the field acted, without fixing how far its effect spreads.
        EXPECT_GT(brighter, 20);
    }
}

TEST(SpareFieldOther, LayoutWithoutSamplerIsLeftAlone)
{
    Packed img(0x201, 16, 16);
    std::fill(img.data.begin(), img.data.end(), 40);
    // The label is changed after the storage was built with three bytes per pixel, so the memory
    // keeps its size and runField binds it under the new format.
    img.format = 0x604; // planar 4:4:4: no sampler for it here
    // runField still expects a return value of 1 here: a format that cannot be sampled counts as
    // handled, with the pixels unchanged.
    runField(img, 4);
    EXPECT_TRUE(std::all_of(img.data.begin(), img.data.end(), [](uint8_t v) { return v == 40; }));
}
