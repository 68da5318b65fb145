/*
 * Checks the image pyramid kernels, mirror padding, sample planes and channel converters, first on
 * small arrays with hand-computed results and then on random input against per-sample reference
 * functions. The pyramid calls take half-open windows, and the expand family works in place on the
 * parent plane, reading a child of half its size. Each random comparison starts both outputs from
 * identical bytes and compares whole buffers, so a stray write shows up as well as a wrong value.
 * Guarded buffers extend that check past the ends of the allocation. Random cases use fixed seeds.
 */
#include "engine_core.h"
#include "engine_kernels.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testimg::GuardedBuffer;
using testimg::Rng;

namespace {

// A plane of w x h bytes with the given stride inside a guarded buffer.
struct Plane {
    GuardedBuffer buf;
    int w, h, stride;
    // buf is declared first and therefore built first, so its size is computed from the
    // parameters; the members h and stride are not yet set at that point.
    Plane(int w_, int h_, int stride_, size_t misalign, uint8_t fill = 0)
        : buf(size_t(stride_) * h_, misalign, 64, fill), w(w_), h(h_), stride(stride_)
    {
    }
    uint8_t* data() { return buf.data(); }
    // x may go up to stride - 1, which lets the tests inspect the row padding beyond w.
    uint8_t& at(int x, int y) { return buf.data()[y * stride + x]; }
};

void fillRandom(Plane& p, Rng& rng)
{
    // Fills the padding between w and stride too, so a write past a row's end changes a known
    // byte.
    for (size_t i = 0; i < p.buf.size(); ++i)
        p.buf.data()[i] = uint8_t(rng.next());
}

} // namespace

TEST(PyrReduce8, WorkedValuesOnAFiveByFiveSource)
{
    uint8_t src[5 * 5];
    for (int i = 0; i < 25; ++i)
        src[i] = uint8_t(i * 10);
    uint8_t dst[4 * 4];
    std::memset(dst, 0xEE, sizeof dst);
    // Five source samples reduce to three, so the window is 3 x 3 while dst is 4 x 4; the spare
    // column and row must keep 0xEE.
    ASSERT_EQ(pyrReduce8(nullptr, src, 5, 5, 5, 0, 3, 0, 3, dst, 4, SAMPLE_U8), ENGINE_OK);
    auto s = [&](int x, int y) { return int(src[y * 5 + x]); };
    // A corner is the rounded mean of the 2 x 2 samples there: (0 + 10 + 50 + 60 + 2) / 4 = 30.
    EXPECT_EQ(dst[0], (s(0, 0) + s(1, 0) + s(0, 1) + s(1, 1) + 2) / 4);
    EXPECT_EQ(dst[2 * 4 + 2], (s(3, 3) + s(4, 3) + s(3, 4) + s(4, 4) + 2) / 4);
    // An interior sample is centred on source (2x, 2y) and weighted 1 2 1 both ways, 16 in total.
    // Around source sample (2, 2) the sum is 1920, and (1920 + 8) >> 4 = 120.
    int c = 0;
    const int w[3] = {1, 2, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            c += w[j] * w[i] * s(1 + i, 1 + j);
    EXPECT_EQ(dst[1 * 4 + 1], (c + 8) >> 4);
    // On the top edge only rows 0 and 1 take part, equally weighted, while columns keep 1 2 1. The
    // weights add up to 8: 80 + 280 = 360, and (360 + 4) >> 3 = 45.
    const int top = (s(1, 0) + 2 * s(2, 0) + s(3, 0)) + (s(1, 1) + 2 * s(2, 1) + s(3, 1));
    EXPECT_EQ(dst[1], (top + 4) >> 3);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(dst[y * 4 + 3], 0xEE) << "nothing outside the window";
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dst[3 * 4 + x], 0xEE);

    // A constant plane reduces to the same constant everywhere.
    uint8_t flat[7 * 6];
    std::memset(flat, 77, sizeof flat);
    uint8_t out[4 * 3];
    EXPECT_EQ(pyrReduce8(nullptr, flat, 7, 7, 6, 0, 4, 0, 3, out, 4, SAMPLE_U8), ENGINE_OK);
    for (uint8_t v : out)
        EXPECT_EQ(v, 77);

    // Odd width 7 into 4 columns: column 3 uses source columns 5 and 6 only.
    uint8_t ramp[7 * 2] = {0, 0, 0, 0, 0, 100, 200, 0, 0, 0, 0, 0, 100, 200};
    uint8_t r[4 * 1];
    EXPECT_EQ(pyrReduce8(nullptr, ramp, 7, 7, 2, 0, 4, 0, 1, r, 4, SAMPLE_U8), ENGINE_OK);
    // Both rows are alike, so the result is (100 + 200 + 100 + 200 + 2) / 4 = 150.
    EXPECT_EQ(r[3], 150);

    // Other codes and empty windows do nothing.
    std::memset(out, 1, sizeof out);
    // The status is still ENGINE_OK in both cases, so a caller cannot tell from it that nothing
    // was written.
    EXPECT_EQ(pyrReduce8(nullptr, flat, 7, 7, 6, 0, 4, 0, 3, out, 4, SAMPLE_S8), ENGINE_OK);
    EXPECT_EQ(pyrReduce8(nullptr, flat, 7, 7, 6, 2, 2, 0, 3, out, 4, SAMPLE_U8), ENGINE_OK);
    for (uint8_t v : out)
        EXPECT_EQ(v, 1);
}

TEST(PyrExpandFamily, WorkedValuesAndEndRules)
{
    // Level equal to the child's expansion gives 0 differences.
    const uint8_t child[3 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    uint8_t exp[6 * 6];
    std::memset(exp, 0xCC, sizeof exp);
    EXPECT_EQ(pyrExpand8(exp, 6, 0, 5, 0, 5, child, 3, 3, 3, SAMPLE_U8), ENGINE_OK);
    // Even positions copy the child and odd ones average their neighbours: exp[1] is (10 + 20) / 2
    // = 15 and exp[6], one row down, is (10 + 40) / 2 = 25.
    EXPECT_EQ(exp[0], 10);
    EXPECT_EQ(exp[1], 15);
    EXPECT_EQ(exp[6], 25);
    // Between four child samples the vertical averages come first, each dropping its fraction: 25
    // and 35, then 60 >> 1 = 30.
    EXPECT_EQ(exp[7], (((10 + 40) >> 1) + ((20 + 50) >> 1)) >> 1);
    uint8_t level[6 * 6];
    std::memcpy(level, exp, sizeof level);
    // The differences replace the level's own samples, which is why the test works on a copy of
    // exp.
    EXPECT_EQ(pyrDetail8(nullptr, level, 6, 0, 5, 0, 5, child, 3, 3, 3, SAMPLE_U8), ENGINE_OK);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(level[y * 6 + x], 0) << x << "," << y;

    // Saturation of differences and reconstructions, whatever the neighbours hold.
    const uint8_t zeros[2 * 2] = {0, 0, 0, 0}, full[2 * 2] = {255, 255, 255, 255};
    uint8_t a[4] = {255, 3, 9, 200};
    EXPECT_EQ(pyrDetail8(nullptr, a, 4, 0, 1, 0, 1, zeros, 2, 2, 2, SAMPLE_U8), ENGINE_OK);
    // Differences are stored as signed bytes in the unsigned plane: 255 - 0 is held at 127, and
    // below 0 - 255 is held at -128.
    EXPECT_EQ(int8_t(a[0]), 127);
    uint8_t b[4] = {0, 3, 9, 200};
    EXPECT_EQ(pyrDetail8(nullptr, b, 4, 0, 1, 0, 1, full, 2, 2, 2, SAMPLE_U8), ENGINE_OK);
    EXPECT_EQ(int8_t(b[0]), -128);
    const uint8_t c200[2 * 2] = {200, 200, 200, 200}, c50[2 * 2] = {50, 50, 50, 50};
    uint8_t d[4] = {127, 0, 0, 0};
    EXPECT_EQ(pyrReconstruct8(nullptr, d, 4, 0, 1, 0, 1, c200, 2, 2, 2, SAMPLE_U8), ENGINE_OK);
    // 127 + 200 = 327 is held at 255; in the next case -128 + 50 = -78 is held at 0.
    EXPECT_EQ(d[0], 255);
    uint8_t e[4] = {uint8_t(-128), 0, 0, 0};
    EXPECT_EQ(pyrReconstruct8(nullptr, e, 4, 0, 1, 0, 1, c50, 2, 2, 2, SAMPLE_U8), ENGINE_OK);
    EXPECT_EQ(e[0], 0);

    // x1 = 2 childWidth leaves the last column as it was; y1 = 2 childHeight
    // makes the last row a copy of the row above (skipped column included).
    uint8_t buf[6 * 6];
    std::memset(buf, 0xAB, sizeof buf);
    EXPECT_EQ(pyrExpand8(buf, 6, 0, 6, 0, 6, child, 3, 3, 3, SAMPLE_U8), ENGINE_OK);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(buf[y * 6 + 5], 0xAB) << y;
    // Row 5 repeats row 4 byte for byte, so its column 5 reads 0xAB as well, which only the copy
    // could have put there on purpose.
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(buf[5 * 6 + x], buf[4 * 6 + x]) << x;
    EXPECT_EQ(buf[4 * 6 + 0], 70);
}

// The row kernels and the per-sample references agree on random windows,
// odd widths, unaligned bases and other strides, and write nothing outside
// their windows.
TEST(PyrKernels, RowFormsEqualPerSampleReferences)
{
    Rng rng(1234);
    for (int iter = 0; iter < 400; ++iter) {
        const int cw = rng.uniform(1, 23), ch = rng.uniform(1, 13);
        // The parent is at least twice the child's size in both directions, so windows reaching 2
        // * cw and 2 * ch still fit in it.
        const int pw = 2 * cw + rng.uniform(0, 3), ph = 2 * ch + rng.uniform(0, 3);
        const int pStride = pw + rng.uniform(0, 5), cStride = cw + rng.uniform(0, 5);
        Plane childA(cw, ch, cStride, size_t(rng.uniform(0, 3)));
        fillRandom(childA, rng);
        // Window inside the parent, sometimes reaching the child's far ends.
        int x0 = rng.uniform(0, 2 * cw - 1), y0 = rng.uniform(0, 2 * ch - 1);
        int x1 = rng.uniform(x0 + 1, 2 * cw), y1 = rng.uniform(y0 + 1, 2 * ch);
        // Forces some windows to both far ends, where the skipped last column and the copied last
        // row apply.
        if (rng.uniform(0, 3) == 0) {
            x1 = 2 * cw;
            y1 = 2 * ch;
        }
        const size_t mis = size_t(rng.uniform(0, 3));
        // Modes 0, 1 and 2 select expand, detail and reconstruct; pyrExpandFamilyRef takes the
        // same numbers, so the branches below must keep this order.
        for (int mode = 0; mode < 3; ++mode) {
            Plane ref(pw, ph, pStride, mis), fast(pw, ph, pStride, mis);
            Rng fillRng(uint32_t(iter * 7 + mode));
            fillRandom(ref, fillRng);
            // Detail and reconstruct read the destination, and expand can leave a column as it
            // was, so both planes need the same starting bytes before the results can be compared.
            std::memcpy(fast.data(), ref.data(), ref.buf.size());
            pyrExpandFamilyRef(mode, ref.data(), pStride, x0, x1, y0, y1, childA.data(), cStride, cw, ch);
            EngineStatus st;
            if (mode == 0)
                st = pyrExpand8(fast.data(), pStride, x0, x1, y0, y1, childA.data(), cStride, cw, ch, SAMPLE_U8);
            else if (mode == 1)
                st = pyrDetail8(nullptr, fast.data(), pStride, x0, x1, y0, y1, childA.data(), cStride, cw, ch,
                                SAMPLE_U8);
            else
                st = pyrReconstruct8(nullptr, fast.data(), pStride, x0, x1, y0, y1, childA.data(), cStride, cw, ch,
                                     SAMPLE_U8);
            EXPECT_EQ(st, ENGINE_OK);
            ASSERT_EQ(std::memcmp(ref.data(), fast.data(), ref.buf.size()), 0)
                << "mode " << mode << " iter " << iter << " window " << x0 << ".." << x1 << " x " << y0 << ".."
                << y1 << " child " << cw << "x" << ch;
            ASSERT_TRUE(fast.buf.guardsIntact());
            // Nothing outside the window (the copied last row lies inside it).
            Plane orig(pw, ph, pStride, mis);
            // ref and fast have both been overwritten by now, so the starting bytes are generated
            // again from the same seed. Comparing with them catches a stray write that the
            // reference and the fast form have in common.
            Rng again(uint32_t(iter * 7 + mode));
            fillRandom(orig, again);
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pStride; ++x) {
                    if (x < x0 || x >= x1 || y < y0 || y >= y1) {
                        ASSERT_EQ(fast.at(x, y), orig.at(x, y)) << x << "," << y;
                    }
                }
        }

        // Reduce: a source of sw x sh into a window of the half-size plane.
        const int sw = rng.uniform(2, 41), sh = rng.uniform(2, 21), sStride = sw + rng.uniform(0, 5);
        Plane src(sw, sh, sStride, size_t(rng.uniform(0, 3)));
        fillRandom(src, rng);
        // The half size rounds up, so a source 7 wide gives 4 columns. Both outputs start as 0x5A,
        // which is also the value expected outside the window.
        const int dw = (sw + 1) / 2, dh = (sh + 1) / 2, dStride = dw + rng.uniform(0, 5);
        const int rx0 = rng.uniform(0, dw - 1), ry0 = rng.uniform(0, dh - 1);
        const int rx1 = rng.uniform(rx0 + 1, dw), ry1 = rng.uniform(ry0 + 1, dh);
        Plane dr(dw, dh, dStride, mis, 0x5A), df(dw, dh, dStride, mis, 0x5A);
        pyrReduce8Ref(src.data(), sStride, sw, sh, rx0, rx1, ry0, ry1, dr.data(), dStride);
        EXPECT_EQ(pyrReduce8(nullptr, src.data(), sStride, sw, sh, rx0, rx1, ry0, ry1, df.data(), dStride,
                             SAMPLE_U8),
                  ENGINE_OK);
        ASSERT_EQ(std::memcmp(dr.data(), df.data(), dr.buf.size()), 0) << "reduce iter " << iter;
        ASSERT_TRUE(df.buf.guardsIntact());
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dStride; ++x) {
                if (x < rx0 || x >= rx1 || y < ry0 || y >= ry1) {
                    ASSERT_EQ(df.at(x, y), 0x5A);
                }
            }
    }
}

// A window that starts on an odd row or an unaligned column gives every
// sample its value from a larger window.
TEST(PyrKernels, SubWindowsMatchTheWholeWindow)
{
    Rng rng(77);
    const int cw = 20, ch = 12;
    std::vector<uint8_t> child(size_t(cw) * ch);
    for (auto& v : child)
        v = uint8_t(rng.next());
    std::vector<uint8_t> whole(size_t(40) * 24, 0), part(size_t(40) * 24, 0);
    // Stopping at 39 and 23 keeps the far-end rules for column 39 and row 23 out of the
    // comparison.
    EXPECT_EQ(pyrExpand8(whole.data(), 40, 0, 39, 0, 23, child.data(), cw, cw, ch, SAMPLE_U8), ENGINE_OK);
    // Both starts are odd, so the first sample lies between child samples in each direction; a
    // kernel that took its phase from the window instead of the plane would differ here.
    EXPECT_EQ(pyrExpand8(part.data(), 40, 5, 30, 7, 20, child.data(), cw, cw, ch, SAMPLE_U8), ENGINE_OK);
    for (int y = 7; y < 20; ++y)
        for (int x = 5; x < 30; ++x)
            ASSERT_EQ(part[y * 40 + x], whole[y * 40 + x]) << x << "," << y;
}

TEST(PyrKernels, DegenerateWindowsStayInBounds)
{
    // Windows larger than the source or child are clipped, tiny planes do not
    // read outside (AddressSanitizer watches the guard zones).
    GuardedBuffer one(1, 1, 64, 42), out(16, 3, 64, 0);
    // A 1 x 1 source has just one reduced sample, although the window asks for 4 x 4.
    EXPECT_EQ(pyrReduce8(nullptr, one.data(), 1, 1, 1, 0, 4, 0, 4, out.data(), 4, SAMPLE_U8), ENGINE_OK);
    EXPECT_EQ(out.data()[0], 42);
    EXPECT_TRUE(out.guardsIntact());
    GuardedBuffer big(64, 1, 64, 0);
    EXPECT_EQ(pyrExpand8(big.data(), 8, -3, 20, -2, 20, one.data(), 1, 1, 1, SAMPLE_U8), ENGINE_OK);
    EXPECT_EQ(big.data()[0], 42);
    EXPECT_TRUE(big.guardsIntact());
    // The expansion of the single child sample is 42 and big already holds 42 there, so the
    // difference is 0.
    EXPECT_EQ(pyrDetail8(nullptr, big.data(), 8, 0, 1, 0, 1, one.data(), 1, 1, 1, SAMPLE_U8), ENGINE_OK);
    EXPECT_EQ(big.data()[0], 0);
    // The child width is 0 here, so there is no sample to expand; the call must still succeed and
    // leave the guards alone.
    EXPECT_EQ(pyrReconstruct8(nullptr, big.data(), 8, 0, 2, 0, 2, one.data(), 1, 0, 1, SAMPLE_U8), ENGINE_OK);
    EXPECT_TRUE(big.guardsIntact());
}

TEST(PlaneMirrorPad, MirroredBordersAndGuards)
{
    uint8_t p[8 * 10];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            p[y * 10 + x] = uint8_t(y * 16 + x);
    // The rectangle is left, top, right, bottom with the last two exclusive: columns 2 to 5 and
    // rows 2 to 4 are the source.
    const int32_t rect[4] = {2, 2, 6, 5};
    planeMirrorPad(p, 10, 8, 10, SAMPLE_U8, rect);
    // Columns reflect about the edge sample without repeating it: column 0 takes column 4, and
    // column 6 takes 2 * 6 - 2 - 6 = 4. Column 9 lands on 1, still outside, and reflects again to
    // 3.
    const uint8_t s2[10] = {0x24, 0x23, 0x22, 0x23, 0x24, 0x25, 0x24, 0x23, 0x22, 0x23};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(p[2 * 10 + x], s2[x]) << x;
    EXPECT_EQ(std::memcmp(p + 1 * 10, p + 3 * 10, 10), 0);
    EXPECT_EQ(std::memcmp(p + 0 * 10, p + 4 * 10, 10), 0);
    EXPECT_EQ(std::memcmp(p + 5 * 10, p + 3 * 10, 10), 0);
    EXPECT_EQ(std::memcmp(p + 6 * 10, p + 2 * 10, 10), 0);
    // Row 7 reflects to 2 * 5 - 2 - 7 = 1, itself a padded row, so rows 7, 1 and 3 end up equal.
    EXPECT_EQ(std::memcmp(p + 7 * 10, p + 1 * 10, 10), 0);

    uint8_t q[8 * 10], before[8 * 10];
    std::memset(q, 9, sizeof q);
    std::memcpy(before, q, sizeof q);
    planeMirrorPad(q, 10, 8, 10, SAMPLE_U16, rect);
    const int32_t bad[4] = {2, 2, 11, 5};
    planeMirrorPad(q, 10, 8, 10, SAMPLE_U8, bad);
    EXPECT_EQ(std::memcmp(q, before, sizeof q), 0);

    // A rectangle at the buffer's left and top edge that reaches past the
    // middle: the mirror never reads before the buffer.
    GuardedBuffer g(6 * 4, 1, 64, 0);
    for (int i = 0; i < 24; ++i)
        g.data()[i] = uint8_t(i);
    const int32_t edge[4] = {0, 0, 3, 2};
    planeMirrorPad(g.data(), 6, 4, 6, SAMPLE_U8, edge);
    EXPECT_TRUE(g.guardsIntact());
    EXPECT_EQ(g.data()[3], 1);  // 2r - 2 - c = 1
    EXPECT_EQ(g.data()[4], 0);
    EXPECT_EQ(g.data()[5], 1);  // reflected again at the left edge
    // Row 3 reflects to 2 * 2 - 2 - 3 = -1, and again at the top edge to row 1.
    EXPECT_EQ(std::memcmp(g.data() + 3 * 6, g.data() + 1 * 6, 6), 0);
}

TEST(PlaneMirrorPad, PadsWiderThanTheRectangleReflectAgain)
{
    // Rectangles of one and two samples in a buffer with 8-sample pads (the
    // pyramid levels of a strip a few pixels high): every padded sample is a
    // sample of the rectangle.
    struct Case {
        int32_t rect[4];
        uint8_t row[18];  // expected row t
    };
    // Reflection repeats every 2 * (width - 1) samples: width 2 gives 1 2 and width 3 gives 1 2 3
    // 2, while width 1 has just one value to repeat.
    const Case cases[] = {
        {{8, 8, 9, 9}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {{8, 8, 10, 9}, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
        {{8, 8, 11, 10}, {1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        uint8_t p[18 * 18];
        std::memset(p, 0, sizeof p);
        const int32_t t = c.rect[1], l = c.rect[0];
        // The samples start at 1, so a byte the padding missed stays 0 and stands out; adding 10
        // per row keeps the rows distinct.
        for (int32_t y = t; y < c.rect[3]; ++y)
            for (int32_t x = l; x < c.rect[2]; ++x)
                p[y * 18 + x] = uint8_t(x - l + 1 + 10 * (y - t));
        planeMirrorPad(p, 18, 18, 18, SAMPLE_U8, c.rect);
        for (int x = 0; x < 18; ++x)
            EXPECT_EQ(p[t * 18 + x], c.row[x]) << "width " << c.rect[2] - l << " x " << x;
        // Rows reflect the same way: with one row every row is row t, with
        // two rows they alternate.
        const int32_t rows = c.rect[3] - t;
        for (int y = 0; y < 18; ++y) {
            // y - t goes down to -8, so 18 is added to keep the remainder non-negative; being
            // even, it does not change which row is chosen. Row 7 gives 17 % 2 = 1, the second
            // row.
            const int src = rows == 1 ? t : t + ((y - t + 18) % 2);
            EXPECT_EQ(0, std::memcmp(p + y * 18, p + src * 18, 18)) << "rows " << rows << " y " << y;
        }
    }
}

TEST(SamplePlane, AllocViewsAndTransfers)
{
    // The plane has to start zeroed, since a data pointer that is already set asks for a view
    // instead of an allocation.
    SamplePlane p{};
    ASSERT_EQ(samplePlaneAlloc(nullptr, &p, SAMPLE_U8, 5, 3), ENGINE_OK);
    // A width of 5 is rounded up to a stride of 8.
    EXPECT_EQ(p.stride, 8);
    uint8_t* mem = p.data;
    SamplePlane v = p;
    v.stride = 13;
    EXPECT_EQ(samplePlaneAlloc(nullptr, &v, SAMPLE_U8, 4, 2), ENGINE_OK);
    EXPECT_EQ(v.data, mem) << "a set data pointer makes a view";
    EXPECT_EQ(v.stride, 13);
    // v shares p's memory and owns none, so only p is freed; v.data must not be used after this.
    samplePlaneFree(nullptr, &p);
    EXPECT_EQ(p.data, nullptr);

    SamplePlane bad{};
    EXPECT_EQ(samplePlaneAlloc(nullptr, &bad, 0, 4, 4), ENGINE_ERR_DEPTH);
    EXPECT_EQ(samplePlaneAlloc(nullptr, &bad, SAMPLE_U8, -1, 4), ENGINE_ERR_NULL_ARG);
    // 2^30 samples by 4 rows would need 2^32 bytes, more than a 32-bit size can hold. The failed
    // calls leave data null, so there is nothing to free.
    EXPECT_EQ(samplePlaneAlloc(nullptr, &bad, SAMPLE_U8, 1 << 30, 4), ENGINE_ERR_NO_MEMORY);
    EXPECT_EQ(bad.data, nullptr);
    EXPECT_EQ(samplePlaneAlloc(nullptr, nullptr, SAMPLE_U8, 4, 4), ENGINE_ERR_NULL_ARG);

    // Padded allocation, inner view and origin moves.
    SamplePlane q{};
    const int32_t m[4] = {2, 1, 3, 4}, size[2] = {6, 5};
    ASSERT_EQ(samplePlaneAllocPadded(nullptr, &q, SAMPLE_U8, m, size, 40, 30), ENGINE_OK);
    // Margins are left, top, right, bottom: 2 + 6 + 3 = 11 wide and 1 + 5 + 4 = 10 high, with 11
    // rounded up to a stride of 12.
    EXPECT_EQ(q.width, 11);
    EXPECT_EQ(q.height, 10);
    EXPECT_EQ(q.stride, 12);
    SamplePlane in{};
    samplePlaneInner(&in, &q);
    // The inner view skips one margin row of 12 bytes and two margin columns, and points into q's
    // memory, so it ends when q is freed.
    EXPECT_EQ(in.data, q.data + 12 + 2);
    EXPECT_EQ(in.width, 6);
    EXPECT_EQ(in.height, 5);
    samplePlaneSetOrigin(&q, 3, 2);
    // The results are padding plus origin: 2 + 3 = 5 and 1 + 2 = 3.
    EXPECT_EQ(q.marginLeft, 5);
    EXPECT_EQ(q.marginTop, 3);

    // Transfer: an origin at or beyond the extent copies nothing.
    std::vector<uint8_t> image(40 * 30, 7);
    std::memset(q.data, 0, size_t(q.stride) * q.height);
    // The image is 40 wide, so column 40 is the first position past its end.
    samplePlaneSetOrigin(&q, 40, 2);
    samplePlaneTransfer(&q, 1, image.data(), 40, SAMPLE_U8, 1, 0);
    for (int i = 0; i < q.stride * q.height; ++i)
        ASSERT_EQ(q.data[i], 0);
    samplePlaneSetOrigin(&q, 3, 2);
    samplePlaneTransfer(&q, 1, image.data(), 40, SAMPLE_U8, 1, 0);
    samplePlaneInner(&in, &q);
    EXPECT_EQ(in.data[0], 7);
    samplePlaneFree(nullptr, &q);

    uint32_t quad[4];
    EXPECT_EQ(quadFill(quad, 9), quad);
    EXPECT_EQ(quad[3], 9u);
}

TEST(ChannelInterleave, PairPathEqualsLoopAndRejectsDepth)
{
    Rng rng(5);
    // Three rows of 9 byte pairs at a stride of 20: 18 bytes of samples and 2 of padding per row,
    // 60 in all.
    std::vector<uint8_t> packed(2 * 9 * 3 + 6), a(12 * 3, 0), b(12 * 3, 0);
    for (auto& v : packed)
        v = uint8_t(rng.next());
    ASSERT_EQ(channelInterleave(packed.data(), 20, a.data(), 12, 9, 3, 2, 0, SAMPLE_U8, 1), ENGINE_OK);
    for (int y = 0; y < 3; ++y)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(a[y * 12 + k], packed[y * 20 + 2 * k]);
    ASSERT_EQ(channelInterleave(packed.data(), 20, b.data(), 12, 9, 3, 2, 1, SAMPLE_U8, 1), ENGINE_OK);
    for (int y = 0; y < 3; ++y)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(b[y * 12 + k], packed[y * 20 + 2 * k + 1]);
    // Joining writes only the named channel.
    std::vector<uint8_t> copy = packed;
    // Zeros joined into channel 0 must clear the even bytes, while the odd ones still match
    // packed.
    std::fill(a.begin(), a.end(), 0);
    EXPECT_EQ(channelInterleave(copy.data(), 20, a.data(), 12, 9, 3, 2, 0, SAMPLE_U8, 0), ENGINE_OK);
    for (int y = 0; y < 3; ++y)
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(copy[y * 20 + 2 * k], 0);
            EXPECT_EQ(copy[y * 20 + 2 * k + 1], packed[y * 20 + 2 * k + 1]);
        }
    EXPECT_EQ(channelInterleave(packed.data(), 20, a.data(), 12, 9, 3, 2, 0, 0x40, 1), ENGINE_ERR_DEPTH);
    EXPECT_EQ(channelInterleave(nullptr, 20, a.data(), 12, 9, 3, 2, 0, SAMPLE_U8, 1), ENGINE_ERR_NULL_ARG);
}

// The vector 4:2:2 splitter and joiner against the per-pixel reference, for
// every pair order, odd widths, unaligned rows and strides wider than a row.
TEST(RowConverters, Pair422MatchesReference)
{
    static const int orders[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {0, 3, 2, 1}};
    Rng rng(23);
    for (const auto& order : orders)
        for (int w : {2, 3, 15, 16, 17, 33, 35, 67})
            for (int direction : {1, 0}) {
                // Each stride exceeds its row, and each buffer has one spare byte because the
                // calls below start at data() + 1.
                const int h = 3, ps = 2 * w + 7, ys = w + 5, cs = w / 2 + 3;
                std::vector<uint8_t> packed(size_t(ps) * h + 1), y(size_t(ys) * h + 1), u(size_t(cs) * h + 1),
                    v(size_t(cs) * h + 1);
                for (auto* buf : {&packed, &y, &u, &v})
                    for (auto& b : *buf)
                        b = uint8_t(rng.next());
                // The copies include the random contents of the destinations. All four buffers are
                // compared in both directions, so changes to padding, to the skipped first byte or
                // to the source are found too.
                auto p2 = packed, y2 = y, u2 = u, v2 = v;
                convPair422Planar(order, packed.data() + 1, ps, y.data() + 1, ys, u.data() + 1, cs, v.data() + 1, cs,
                                  w, h, direction);
                convPair422PlanarRef(order, p2.data() + 1, ps, y2.data() + 1, ys, u2.data() + 1, cs, v2.data() + 1,
                                     cs, w, h, direction);
                const std::string at = "order " + std::to_string(order[0]) + std::to_string(order[1]) +
                                       " width " + std::to_string(w) + " direction " + std::to_string(direction);
                EXPECT_EQ(packed, p2) << at;
                EXPECT_EQ(y, y2) << at;
                EXPECT_EQ(u, u2) << at;
                EXPECT_EQ(v, v2) << at;
            }
}

TEST(RowConverters, SplitAndJoinRoundTrip)
{
    Rng rng(9);
    const int w = 9, h = 3, ps = 20;
    std::vector<uint8_t> packed(size_t(ps) * h);
    for (auto& v : packed)
        v = uint8_t(rng.next());
    std::vector<uint8_t> y(12 * h), u(8 * h), v(8 * h);
    convYuyvPlanar(packed.data(), ps, y.data(), 12, u.data(), 8, v.data(), 8, w, h, 1);
    // Each pair of pixels takes four bytes in the order Y U Y V, so the second pair starts at byte
    // 4, with U at 5 and V at 7.
    EXPECT_EQ(y[1], packed[2]);
    EXPECT_EQ(u[1], packed[5]);
    EXPECT_EQ(v[1], packed[7]);
    std::vector<uint8_t> back(packed.size(), 0);
    convYuyvPlanar(back.data(), ps, y.data(), 12, u.data(), 8, v.data(), 8, w, h, 0);
    for (int r = 0; r < h; ++r) {
        // Width 9 holds four whole pairs, 4 * 4 = 16 bytes, which must survive the round trip;
        // back starts zeroed so the untouched byte 16 can be recognised.
        EXPECT_EQ(std::memcmp(back.data() + r * ps, packed.data() + r * ps, 16), 0);
        EXPECT_EQ(back[r * ps + 16], 0) << "an odd last pixel is not touched";
    }
    convUyvyPlanar(packed.data(), ps, y.data(), 12, u.data(), 8, v.data(), 8, 8, h, 1);
    // Here chroma comes first, U Y V Y, so the luma samples are the odd bytes.
    EXPECT_EQ(u[0], packed[0]);
    EXPECT_EQ(y[0], packed[1]);
    EXPECT_EQ(v[0], packed[2]);
    EXPECT_EQ(y[1], packed[3]);
    std::vector<uint8_t> a(8 * h), b(8 * h);
    convPackedTwoPlanes(packed.data(), ps, a.data(), 8, b.data(), 8, 7, h, 1);
    // Samples alternate between the planes, so pixel 6 comes from bytes 12 and 13.
    EXPECT_EQ(a[6], packed[12]);
    EXPECT_EQ(b[6], packed[13]);
}
