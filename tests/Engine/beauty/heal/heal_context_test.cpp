/*
 * Tests the healing context, which blends a patch into an image under a mask, together with the
 * channel and format helpers it stands on. A run keeps a fixed order: create the context with a
 * mode, hand it the patch and the mask, run it with source, offset and destination, then destroy
 * it. Images are filled and read one channel at a time through full-size planes, so the same test
 * body serves packed, planar and subsampled layouts. Several run tests use a ramp and a patch
 * equal to that ramp plus a constant; a blend that follows the patch's gradients must then return
 * the ramp, which gives expected values without stored pictures.
 */
#include "heal_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Owns its pixels and frees them on destruction, so it has to be passed by reference; a copy would
// free the same memory a second time.
struct Img {
    EngineImage im{};
    Img(LayoutCode layout, int w, int h)
    {
        EXPECT_EQ(imageCreate(nullptr, &im, layout, w, h), ENGINE_OK);
        EXPECT_EQ(imageLayoutPlanes(&im), ENGINE_OK);
    }
    ~Img() { imageFree(nullptr, &im); }
    // Sets channel c of every pixel from f(x, y) through a full-resolution plane.
    void set(int c, const std::function<int(int, int)>& f)
    {
        // The caller describes each channel at full size, and healPlaneToChannel fits it to the
        // layout's own sampling. Values are clamped first, so 260 is stored as 255 and does not
        // wrap to 4.
        SamplePlane p{};
        ASSERT_EQ(samplePlaneAlloc(nullptr, &p, SAMPLE_U8, im.width, im.height), ENGINE_OK);
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                p.data[y * p.stride + x] = uint8_t(std::max(0, std::min(255, f(x, y))));
        ASSERT_EQ(healPlaneToChannel(&im, &p, c), ENGINE_OK);
        samplePlaneFree(nullptr, &p);
    }
    std::vector<uint8_t> get(int c)
    {
        SamplePlane p{};
        EXPECT_EQ(samplePlaneAlloc(nullptr, &p, SAMPLE_U8, im.width, im.height), ENGINE_OK);
        EXPECT_EQ(healChannelToPlane(&im, &p, c), ENGINE_OK);
        std::vector<uint8_t> v;
        // Only the image's width is taken from each row, so the result is indexed by y * width + x
        // whatever the plane's stride.
        for (int y = 0; y < im.height; ++y)
            v.insert(v.end(), p.data + y * p.stride, p.data + y * p.stride + im.width);
        samplePlaneFree(nullptr, &p);
        return v;
    }
    // The low four bits of the layout give the channel count, capped at 3: 0x20000013 & 15 is 3.
    int channels() const { return std::min(int(im.layout & 15), 3); }
};

// A grey mask image (HealFormat 1) of w x h, zeroed.
struct GreyMask {
    std::vector<uint8_t> buf;
    EngineImage im{};
    // Rows are padded to a multiple of 4, so a width of 9 gets a pitch of 12. im.data points into
    // buf, which ties the image to this object; pass it by reference.
    GreyMask(int w, int h) : buf(size_t((w + 3) / 4 * 4 * h), 0)
    {
        im.width = w;
        im.height = h;
        im.layout = 1;
        im.pitch[0] = (w + 3) / 4 * 4;
        im.data = buf.data();
    }
    uint8_t& at(int x, int y) { return buf[size_t(y * im.pitch[0] + x)]; }
    // Only pixels inside the mask are visited, so a disc may be centred on a corner or reach over
    // the edge. The rim at distance r is included.
    void disc(int cx, int cy, int r, uint8_t v)
    {
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    at(x, y) = v;
    }
};

// The healing format number of a layout (grey, packed Y, Cb, Cr and B, G, R
// included, which the inverse table leaves out).
int32_t formatOf(LayoutCode l)
{
    switch (l) {
    case LAYOUT_GREY: return 1;
    case LAYOUT_YCC: return 8;
    case LAYOUT_BGR: return 2;
    default: return healFormatFromLayout(l);
    }
}

const LayoutCode kLayouts[] = {LAYOUT_GREY, LAYOUT_YCC,    LAYOUT_BGR,  LAYOUT_YUY2, LAYOUT_UYVY, LAYOUT_Y1VY0U,
                               LAYOUT_I420, LAYOUT_NV12,   LAYOUT_NV21, LAYOUT_NV16, LAYOUT_I422, LAYOUT_YUV444P};

} // namespace

TEST(HealChannels, PlaneRoundTripAndCoreAgreement)
{
    for (LayoutCode l : kLayouts) {
        // The odd width, together with the height of 7, gives subsampled layouts a last column and
        // row that are only half covered.
        for (int w : {9, 16}) {
            Img a(l, w, 7);
            // The seed depends only on layout and width, so a failing case repeats with the same
            // pixels.
            int32_t seed = int32_t(l ^ uint32_t(w));
            for (int c = 0; c < a.channels(); ++c)
                a.set(c, [&](int, int) { return (lcgRand(&seed) >> 8) & 255; });
            // The reference is what comes back from the image, not the noise that was written,
            // because a subsampled channel cannot hold a separate value for each pixel.
            std::vector<std::vector<uint8_t>> ch;
            for (int c = 0; c < a.channels(); ++c)
                ch.push_back(a.get(c));
            // Luma (or the first sample) agrees with the core's pixel reader
            // (which has no answer for a last odd column or row).
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < (w & ~1); ++x) {
                    const uint32_t px = imageGetPixel(&a.im, x, y);
                    ASSERT_EQ(ch[0][size_t(y * w + x)], (px >> 16) & 255) << std::hex << l << " " << x << "," << y;
                    // The pixel reader may give the last two channels in the opposite order to the
                    // channel numbers, so either order is accepted as long as both values match.
                    if (a.channels() == 3) {
                        const int s1 = (px >> 8) & 255, s2 = px & 255;
                        const int c1 = ch[1][size_t(y * w + x)], c2 = ch[2][size_t(y * w + x)];
                        ASSERT_TRUE((c1 == s1 && c2 == s2) || (c1 == s2 && c2 == s1)) << std::hex << l;
                    }
                }
            // Writing the planes back changes nothing.
            for (int c = 0; c < a.channels(); ++c) {
                SamplePlane p{};
                ASSERT_EQ(samplePlaneAlloc(nullptr, &p, SAMPLE_U8, w, 7), ENGINE_OK);
                // Reading a channel and writing it back unchanged has to be stable, or a run would
                // alter pixels that no healing touched.
                ASSERT_EQ(healChannelToPlane(&a.im, &p, c), ENGINE_OK);
                ASSERT_EQ(healPlaneToChannel(&a.im, &p, c), ENGINE_OK);
                samplePlaneFree(nullptr, &p);
            }
            for (int c = 0; c < a.channels(); ++c)
                EXPECT_EQ(a.get(c), ch[size_t(c)]) << std::hex << l;
        }
    }
    // Size, depth and layout refusals.
    Img g(LAYOUT_GREY, 8, 8);
    SamplePlane p{};
    ASSERT_EQ(samplePlaneAlloc(nullptr, &p, SAMPLE_U8, 8, 7), ENGINE_OK);
    EXPECT_EQ(healChannelToPlane(&g.im, &p, 0), ENGINE_ERR_SIZE);
    // Only the field is changed; the buffer still has 7 rows. That works because each of the next
    // calls is refused before it touches a sample.
    p.height = 8;
    p.code = SAMPLE_U16;
    EXPECT_EQ(healChannelToPlane(&g.im, &p, 0), ENGINE_ERR_DEPTH);
    p.code = SAMPLE_U8;
    // Size and depth are right again by now, so the refusal can only come from asking a grey image
    // for its second channel.
    EXPECT_EQ(healChannelToPlane(&g.im, &p, 1), ENGINE_ERR_FORMAT);
    samplePlaneFree(nullptr, &p);
}

TEST(HealFormats, TableAndInverse)
{
    // Formats 2 and 4 share a layout, so the conversion cannot be reversed for them. 3 and 0 pass
    // through unchanged.
    const struct {
        int fmt;
        LayoutCode layout;
    } table[] = {{1, LAYOUT_GREY},  {2, LAYOUT_BGR},  {4, LAYOUT_BGR},      {6, LAYOUT_YUY2},
                 {7, LAYOUT_UYVY},  {8, LAYOUT_YCC},  {9, LAYOUT_I422},     {10, LAYOUT_I420},
                 {11, LAYOUT_NV16}, {12, LAYOUT_NV12}, {13, LAYOUT_Y1VY0U}, {14, LAYOUT_YUV444P},
                 {15, LAYOUT_NV21}, {3, 3u},          {0, 0u},             {0x500013, LAYOUT_BGR}};
    for (const auto& t : table) {
        HealImage h{};
        h.layout = uint32_t(t.fmt);
        EngineImage e;
        healImageFromView(&e, &h);
        EXPECT_EQ(e.layout, t.layout) << t.fmt;
        // The way back is checked only for the numbers the inverse table covers; for the other
        // layouts in the next loop it answers -1.
        if (t.fmt >= 6 && t.fmt <= 15 && t.fmt != 8) {
            EXPECT_EQ(healFormatFromLayout(t.layout), t.fmt);
        }
    }
    for (LayoutCode l : {LAYOUT_RGB, LAYOUT_BGR, LAYOUT_YCC, LAYOUT_GREY, LAYOUT_GROUP8})
        EXPECT_EQ(healFormatFromLayout(l), -1);
    int32_t mx, my;
    chromaFactors(LAYOUT_I420, &mx, &my);
    // Both factors are packed into one number: 22 means halved across and down, 21 halved across
    // only, 11 full size.
    EXPECT_EQ(mx * 10 + my, 22);
    chromaFactors(LAYOUT_YUY2, &mx, &my);
    EXPECT_EQ(mx * 10 + my, 21);
    chromaFactors(LAYOUT_YCC, &mx, &my);
    EXPECT_EQ(mx * 10 + my, 11);
}

// Healing a patch that is the destination plus a constant offset gives back
// the destination's own values (the guidance is the same gradient); nothing
// outside the component's box and chroma margin changes.
TEST(HealRun, OffsetPatchBlendsIntoItsSurroundings)
{
    for (LayoutCode l : kLayouts) {
        for (int mode : {0, 1}) {
            const int W = 64, H = 48;
            Img src(l, W, H), dst(l, W, H), patch(l, 24, 20);
            // The source ramp peaks at 186 (channel 2, bottom right) and the patch, with its extra
            // 50, at 211. Nothing is clamped, so the gradients of patch and source stay equal.
            auto base = [](int c) {
                return [c](int x, int y) { return 40 + 30 * c + x + y / 2; };
            };
            // Patch position in the destination; odd in mode 1 (4:2:0 rounds it up to even).
            const int ox = 20 + mode, oy = 14 + mode;
            for (int c = 0; c < src.channels(); ++c) {
                src.set(c, base(c));
                patch.set(c, [&, c](int x, int y) { return base(c)(x + ox, y + oy) + 50; });
            }
            GreyMask mask(24, 20);
            // The disc covers x 4..18 and y 3..17, which keeps it clear of the patch's edges.
            mask.disc(11, 10, 7, 128);
            HealContext* hc = nullptr;
            ASSERT_EQ(healCreate(nullptr, mode, &hc), ENGINE_OK);
            // These are copies of the record, not of the pixels: the run writes into dst through
            // dimg. Only the layout is exchanged for the healing format number.
            HealImage pimg = patch.im, simg = src.im, dimg = dst.im;
            pimg.layout = simg.layout = dimg.layout = uint32_t(formatOf(l));
            ASSERT_EQ(healSetImage(hc, &pimg), ENGINE_OK);
            ASSERT_EQ(healSetMask(hc, &mask.im), ENGINE_OK);
            ASSERT_EQ(healRun(hc, &simg, ox, oy, &dimg, 0, nullptr), ENGINE_OK) << std::hex << l;
            healDestroy(hc);
            for (int c = 0; c < src.channels(); ++c) {
                const auto s = src.get(c), d = dst.get(c);
                // The whole destination is compared, including what lies outside the mask, so the
                // run must also have copied the source there. A patch pasted without blending
                // would be off by 50, far above the limit of 2.
                int worst = 0;
                for (size_t i = 0; i < s.size(); ++i)
                    worst = std::max(worst, std::abs(int(s[i]) - int(d[i])));
                EXPECT_LE(worst, 2) << std::hex << l << " channel " << c << " mode " << mode;
            }
        }
    }
}

TEST(HealRun, MaskValuesModesAndComponents)
{
    const int W = 40, H = 24;
    Img src(LAYOUT_GREY, W, H), patch(LAYOUT_GREY, W, H);
    src.set(0, [](int x, int) { return 100 + x; });
    patch.set(0, [](int, int) { return 20; });
    // Heals the flat patch into the ramp at offset 0 and returns the run's status. The context is
    // destroyed before returning, so each case starts with a fresh one.
    auto run = [&](GreyMask& m, int mode, Img& dst) {
        HealContext* hc = nullptr;
        EXPECT_EQ(healCreate(nullptr, mode, &hc), ENGINE_OK);
        HealImage p = patch.im, s = src.im, d = dst.im;
        p.layout = s.layout = d.layout = 1;
        EXPECT_EQ(healSetImage(hc, &p), ENGINE_OK);
        EXPECT_EQ(healSetMask(hc, &m.im), ENGINE_OK);
        const EngineStatus st = healRun(hc, &s, 0, 0, &d, 0, nullptr);
        healDestroy(hc);
        return st;
    };
    {
        // An all-zero mask copies src into dst.
        GreyMask m(W, H);
        Img dst(LAYOUT_GREY, W, H);
        // The 7s would remain visible if the run returned early on an empty mask without filling
        // the destination.
        dst.set(0, [](int, int) { return 7; });
        EXPECT_EQ(run(m, 1, dst), ENGINE_OK);
        EXPECT_EQ(dst.get(0), src.get(0));
    }
    {
        // 64: untouched (a component of 64s alone has no solver region,
        // -1201); 65: copied and solved; 200 next to 65: copied, kept.
        GreyMask m(W, H);
        for (int x = 4; x < 10; ++x)
            m.at(x, 5) = 64;
        for (int y = 10; y < 16; ++y)
            for (int x = 10; x < 16; ++x)
                m.at(x, y) = 65;
        // Touches the square's right edge at x = 15, so both belong to one component and the 200
        // acts as a fixed neighbour for the solved pixels.
        m.at(16, 12) = 200;
        Img dst(LAYOUT_GREY, W, H);
        EXPECT_EQ(run(m, 0, dst), ENGINE_ERR_EMPTY_REGION);
        const auto d = dst.get(0);
        // 106 is the source's 100 + 6, so the row of 64s was left alone.
        EXPECT_EQ(d[size_t(5 * W + 6)], 106);
        EXPECT_EQ(d[size_t(12 * W + 16)], 20);
        // The source has 112 here and the patch 20. A result near 108 shows that the area was
        // solved and neither pasted nor left as it was.
        EXPECT_NEAR(d[size_t(12 * W + 12)], 108, 3) << "solved, pulled towards the kept 20 beside it";
    }
    {
        // Mode 2: the target's pixels unchanged.
        GreyMask m(W, H);
        m.disc(20, 12, 4, 128);
        Img dst(LAYOUT_GREY, W, H);
        EXPECT_EQ(run(m, 2, dst), ENGINE_OK);
        // Inside the mask the patch's 20 appears without any blending; outside it, at x = 2, the
        // source's 102 remains.
        EXPECT_EQ(dst.get(0)[size_t(12 * W + 20)], 20);
        EXPECT_EQ(dst.get(0)[size_t(2 * W + 2)], 102);
    }
    {
        // The first component (value 200, no solver region) fails with -1201;
        // the second is still healed and the run reports the first failure.
        GreyMask m(W, H);
        m.disc(8, 5, 2, 200);
        m.disc(28, 15, 4, 128);
        Img dst(LAYOUT_GREY, W, H);
        EXPECT_EQ(run(m, 1, dst), ENGINE_ERR_EMPTY_REGION);
        EXPECT_NEAR(dst.get(0)[size_t(15 * W + 28)], 128, 2);
        // Unlike the 200 next to solved pixels above, a component made only of 200s is not pasted
        // at all: the source's 100 + 8 is still there.
        EXPECT_EQ(dst.get(0)[size_t(5 * W + 8)], 108);
    }
}

TEST(HealRun, SubsamplingFactorsAndIterationLimits)
{
    // The width factor changes between 50 and 51. In the mode 1 rows the iteration count equals
    // half the sum of the reduced sides: 51 / 2 = 25 and (25 + 8) / 2 = 16; 120 / 3 = 40 and (40 +
    // 30) / 2 = 35. The mode 0 row has the full sum, 20 + 10 = 30.
    struct Case {
        int w, h, mode, sx, sy, it;
    } cases[] = {{51, 8, 1, 2, 1, 16}, {50, 8, 1, 1, 1, 29}, {120, 30, 1, 3, 1, 35}, {20, 10, 0, 1, 1, 30}};
    for (const Case& c : cases) {
        Img src(LAYOUT_GREY, 128, 40), patch(LAYOUT_GREY, 128, 40);
        src.set(0, [](int x, int y) { return 60 + x / 2 + y; });
        patch.set(0, [](int x, int y) { return 90 + x / 2 + y; });
        GreyMask m(128, 40);
        for (int y = 4; y < 4 + c.h; ++y)
            for (int x = 4; x < 4 + c.w; ++x)
                m.at(x, y) = 100;
        HealContext* hc = nullptr;
        ASSERT_EQ(healCreate(nullptr, c.mode, &hc), ENGINE_OK);
        HealImage p = patch.im, s = src.im;
        p.layout = s.layout = 1;
        EXPECT_EQ(healSetImage(hc, &p), ENGINE_OK);
        EXPECT_EQ(healSetMask(hc, &m.im), ENGINE_OK);
        // Source and destination are the same image, so this also covers healing in place.
        EXPECT_EQ(healRun(hc, &s, 0, 0, &s, 0, nullptr), ENGINE_OK);
        // The box starts at a multiple of 4 (here 4), so w and h are the block's.
        EXPECT_EQ(hc->sx, c.sx) << c.w;
        // The factors and the iteration count stay in the context after the run, so they have to
        // be read before it is destroyed.
        EXPECT_EQ(hc->sy, c.sy) << c.w;
        EXPECT_EQ(hc->iterations, c.it) << c.w;
        healDestroy(hc);
        const auto d = src.get(0);
        // Compares the middle of the block with the original ramp: for the 51 x 8 block that is
        // (29, 8), or 60 + 14 + 8 = 82. The pasted patch would show 112.
        EXPECT_NEAR(d[size_t((4 + c.h / 2) * 128 + 4 + c.w / 2)], 60 + (4 + c.w / 2) / 2 + 4 + c.h / 2, 3) << c.w;
    }
}

TEST(HealRun, RefusalsLeaveTheDestinationAlone)
{
    // b differs from a only in height and c only in layout, so each refusal below has a single
    // cause.
    Img a(LAYOUT_GREY, 8, 8), b(LAYOUT_GREY, 8, 9), c(LAYOUT_YCC, 8, 8);
    HealContext* hc = nullptr;
    ASSERT_EQ(healCreate(nullptr, 1, &hc), ENGINE_OK);
    HealImage ai = a.im, bi = b.im, ci = c.im;
    ai.layout = bi.layout = 1;
    ci.layout = 8;
    EXPECT_EQ(healSetImage(nullptr, &ai), ENGINE_ERR_NULL_HANDLE);
    EXPECT_EQ(healSetMask(nullptr, &ai), ENGINE_ERR_NULL_HANDLE);
    EXPECT_EQ(healCtxSetCoarse(nullptr, 2), ENGINE_ERR_NULL_HANDLE);
    // With a valid patch and mask in place, the refusals of healRun that follow come from its own
    // arguments and not from a context that was not set up.
    EXPECT_EQ(healSetImage(hc, &ai), ENGINE_OK);
    GreyMask m(8, 8);
    EXPECT_EQ(healSetMask(hc, &m.im), ENGINE_OK);
    EXPECT_EQ(healRun(hc, nullptr, 0, 0, &ai, 0, nullptr), ENGINE_ERR_NULL_HANDLE);
    EXPECT_EQ(healRun(hc, &ai, 0, 0, &bi, 0, nullptr), ENGINE_ERR_SIZE);
    EXPECT_EQ(healRun(hc, &ai, 0, 0, &ci, 0, nullptr), ENGINE_ERR_FORMAT);
    // Source and destination agree here, so the comparison with the patch's layout is what has to
    // fail.
    EXPECT_EQ(healRun(hc, &ci, 0, 0, &ci, 0, nullptr), ENGINE_ERR_FORMAT) << "target layout differs";
    healDestroy(hc);
    healDestroy(nullptr);
}

TEST(HealRun, ComponentsAtTheImageEdge)
{
    // Components touching the destination's edges: the work plane reaches
    // past the image there and takes the nearest pixel inside.
    for (LayoutCode l : {LAYOUT_GREY, LAYOUT_I420, LAYOUT_YUY2}) {
        const int W = 32, H = 24;
        Img src(l, W, H), patch(l, W, H), dst(l, W, H);
        for (int c = 0; c < src.channels(); ++c) {
            src.set(c, [c](int x, int y) { return 60 + 20 * c + 2 * x + y; });
            // The patch is the ramp plus 40. Its highest value, 225, stays below 255, so clamping
            // does not bend the gradient.
            patch.set(c, [c](int x, int y) { return 100 + 20 * c + 2 * x + y; });
        }
        GreyMask m(W, H);
        // Opposite corners cover both directions: the first disc needs pixels left of and above
        // the image, the second right of and below it.
        m.disc(0, 0, 3, 128);
        m.disc(W - 1, H - 1, 3, 128);
        HealContext* hc = nullptr;
        ASSERT_EQ(healCreate(nullptr, 1, &hc), ENGINE_OK);
        HealImage p = patch.im, s = src.im, d = dst.im;
        p.layout = s.layout = d.layout = uint32_t(formatOf(l));
        EXPECT_EQ(healSetImage(hc, &p), ENGINE_OK);
        EXPECT_EQ(healSetMask(hc, &m.im), ENGINE_OK);
        EXPECT_EQ(healRun(hc, &s, 0, 0, &d, 0, nullptr), ENGINE_OK);
        healDestroy(hc);
        const auto a = src.get(0), b = dst.get(0);
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        // A missing blend would leave an error of 40 in channel 0, well above the limit of 3.
        EXPECT_LE(worst, 3) << std::hex << l;
    }
}
