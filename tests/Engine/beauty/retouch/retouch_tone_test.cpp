// Skin whitening, tone curve, tint and brightening, and their shared tables.
#include "retouch_tone.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Test image of one flat colour in packed Y0 Cb Y1 Cr order. The pitch leaves 8 spare bytes after
// the pixels of a row, so rows have to be stepped by pitch rather than by 2 * w.
struct Yuy2 {
    int w, h, pitch;
    std::vector<uint8_t> buf;
    EngineImage img{};
    Yuy2(int width, int height, uint8_t y, uint8_t cb, uint8_t cr) : w(width), h(height), pitch(width * 2 + 8)
    {
        buf.assign(size_t(pitch) * h, 0);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; x += 2) {
                // Four bytes hold two pixels, so x advances by 2 and lands on the first luma of a
                // pair.
                uint8_t* p = &buf[size_t(r) * pitch + 2 * x];
                p[0] = y;
                p[1] = cb;
                p[2] = y;
                p[3] = cr;
            }
        img.width = w;
        img.height = h;
        img.layout = LAYOUT_YUY2;
        img.pitch[0] = pitch;
        // img borrows buf's storage: resizing buf, or copying this struct, would leave img
        // pointing at the wrong bytes.
        img.data = buf.data();
    }
    // Points at the pixel's own luma. Byte [1] after it is Cb for an even x and Cr for an odd x.
    uint8_t* px(int x, int y) { return &buf[size_t(y) * pitch + 2 * x]; }
};

// A context with a mask of scale s over an image of w x h whose mask pixels
// inside [mx0, mx1) x [my0, my1) hold `value`.
struct Face {
    BeautyFace* f = nullptr;
    FaceBox box{};
    Face(int w, int h, int s, int mx0, int my0, int mx1, int my1, uint8_t value)
    {
        EXPECT_EQ(beautyFaceCreate(nullptr, 0, &f), 0);
        f->maskScale = s;
        EXPECT_EQ(planeCreate(nullptr, &f->skinMask, w / s, h / s), 0);
        std::memset(f->skinMask.data, 0, size_t(f->skinMask.stride) * f->skinMask.height);
        // The bounds take in the whole mask plane, not just the rectangle that receives `value`.
        f->skinMask.right = w / s;
        f->skinMask.bottom = h / s;
        for (int y = my0; y < my1; ++y)
            for (int x = mx0; x < mx1; ++x)
                f->skinMask.data[y * f->skinMask.stride + x] = value;
        // The face box is in image pixels: mask rectangle (8, 6, 24, 18) at scale 2 becomes (16,
        // 12, 48, 36).
        box = {mx0 * s, my0 * s, mx1 * s, my1 * s};
        // The context points into this struct, so a Face must stay where it is while f is in use.
        f->boxes = &box;
        f->faceCount = 1;
    }
    ~Face()
    {
        // The box is a member here and not the context's, so the pointer is taken out before the
        // context is destroyed.
        f->boxes = nullptr;
        beautyFaceDestroy(f);
    }
};

} // namespace

// Each table is sampled at a few indices, both near the ends and in the middle. The first already
// reaches 255 at index 249.
TEST(SkinTone, RampTablesMatchTheirReferenceValues)
{
    int32_t lut[256];
    ASSERT_EQ(rampLut(nullptr, nullptr, {100, 250}, {250, 255}, lut), 0);
    const int a[][2] = {{0, 0}, {1, 2}, {10, 25}, {64, 127}, {128, 204}, {192, 243}, {249, 255}, {255, 255}};
    for (const auto& c : a)
        EXPECT_EQ(lut[c[0]], c[1]) << c[0];
    ASSERT_EQ(rampLut(nullptr, nullptr, {25, 255}, {50, 255}, lut), 0);
    const int b[][2] = {{0, 4}, {10, 95}, {25, 193}, {48, 255}};
    for (const auto& c : b)
        EXPECT_EQ(lut[c[0]], c[1]) << c[0];
    // This table tops out at 210, so index 255 must not come out as 255.
    ASSERT_EQ(rampLut(nullptr, nullptr, {50, 170}, {255, 210}, lut), 0);
    const int c3[][2] = {{0, 1}, {64, 115}, {128, 164}, {255, 210}};
    for (const auto& c : c3)
        EXPECT_EQ(lut[c[0]], c[1]) << c[0];
    EXPECT_EQ(rampLut(nullptr, nullptr, {1, 1}, {2, 2}, nullptr), ENGINE_ERR_NULL_ARG);
}

TEST(SkinTone, ToneCurvesAndTintStrength)
{
    uint8_t p[256];
    toneCurvePivot(10, p);
    // The pivot 10 maps to itself. Inputs below it are raised (5 to 9) and those above are lowered
    // (64 to 13), with 255 ending at 253.
    const int piv[][2] = {{0, 0}, {1, 3}, {5, 9}, {10, 10}, {64, 13}, {128, 37}, {192, 110}, {255, 253}};
    for (const auto& c : piv)
        EXPECT_EQ(p[c[0]], c[1]) << c[0];
    // Amounts up to 15 give no tint, and 16 jumps straight to 21. The sign is ignored: -16 gives
    // the same 21.
    const int ts[][2] = {{0, 0}, {15, 0}, {16, 21}, {50, 30}, {100, 60}, {-16, 21}};
    for (const auto& c : ts)
        EXPECT_EQ(skinTintStrength(c[0]), c[1]) << c[0];
}

TEST(SkinTone, UpsampledMaskBand)
{
    std::vector<uint8_t> m = {0, 255, 255, 255};
    MaskPlane skin{m.data(), 2, 2, 2, 0, 0, 2, 2};
    // Filled with 9 so that a pixel left unwritten cannot pass for a result, not even where 0 is
    // expected.
    std::vector<uint8_t> o(16, 9);
    MaskPlane out{o.data(), 4, 4, 4, 0, 0, 4, 4};
    const int32_t rect[4] = {0, 0, 2, 2};
    ASSERT_EQ(maskUpsampleBand(nullptr, &skin, rect, 2, &out), 0);
    EXPECT_EQ(o[0], 0);
    // Halfway between 0 and 255 is 127.5, cut to 127. The pixel at (1, 1) averages one 0 and three
    // 255s: 765 / 4 = 191.25, cut to 191.
    EXPECT_EQ(o[1], 127);
    EXPECT_EQ(o[4 + 1], 191);
    std::vector<uint8_t> small(4);
    MaskPlane tooSmall{small.data(), 4, 2, 2, 0, 0, 2, 2};
    // A 2 x 2 mask at scale 2 needs 4 x 4 output pixels, so a 2 x 2 plane is refused.
    EXPECT_EQ(maskUpsampleBand(nullptr, &skin, rect, 2, &tooSmall), ENGINE_ERR_NULL_ARG);
}

TEST(SkinTone, ToneCurveAndTintPixels)
{
    // Tone amount 50 under a full mask.
    const int tone[][2] = {{64, 33}, {128, 87}, {192, 179}};
    for (const auto& c : tone) {
        Yuy2 im(4, 2, uint8_t(c[0]), 128, 128);
        std::vector<uint8_t> full(4 * 2, 255), none(4 * 2, 0);
        MaskPlane m{full.data(), 4, 4, 2, 0, 0, 4, 2};
        ASSERT_EQ(skinToneCurveApply(nullptr, &im.img, &im.img, &m, 50), 0);
        EXPECT_EQ(im.px(0, 0)[0], c[1]) << c[0];
        // The curve works on luma alone, so chroma keeps its value.
        EXPECT_EQ(im.px(0, 0)[1], 128);
        Yuy2 keep(4, 2, uint8_t(c[0]), 128, 128);
        // With zero weights the same amount must leave the luma as it was.
        MaskPlane z{none.data(), 4, 4, 2, 0, 0, 4, 2};
        ASSERT_EQ(skinToneCurveApply(nullptr, &keep.img, &keep.img, &z, 50), 0);
        EXPECT_EQ(keep.px(0, 0)[0], c[0]);
    }
    // Tint strength 30 pulls Cb 128 towards a target Cb of 100: 122.
    Yuy2 im(2, 1, 0, 128, 128);
    std::vector<uint8_t> full(4, 255);
    // The target's middle byte is Cb. The result moves 6 of the 28 levels between 128 and 100.
    skinTintKernel(im.buf.data(), im.pitch, full.data(), 4, 2, 1, 30, 128u << 16 | 100u << 8 | 128u);
    EXPECT_EQ(im.px(0, 0)[1], 122);
    EXPECT_EQ(im.px(0, 0)[0], 0);  // luma 0 is not tinted
    // Layouts the tone steps leave alone, and one they refuse.
    EngineImage other = im.img;
    MaskPlane m{full.data(), 4, 2, 1, 0, 0, 2, 1};
    other.layout = LAYOUT_NV12;
    // An untouched layout still reports success, so a caller cannot tell from the return value
    // that nothing was tinted.
    EXPECT_EQ(skinTintApply(&other, &other, &m, 30, 0), 0);
    other.layout = LAYOUT_BGR;
    EXPECT_EQ(skinTintApply(&other, &other, &m, 30, 0), ENGINE_ERR_FORMAT);
}

TEST(SkinTone, ReferenceColour)
{
    // Neutral white and black do not come back as 255 and 0 in every byte: white gives 230, 225,
    // 210 and black gives 30, 25, 20.
    const struct {
        uint8_t y;
        uint32_t ref;
    } cases[] = {{255, 230u << 16 | 225u << 8 | 210u}, {0, 30u << 16 | 25u << 8 | 20u}};
    for (const auto& c : cases) {
        Yuy2 im(32, 32, c.y, 128, 128);
        // Mask pixels 2 to 13 at scale 2 cover image pixels 4 to 27 in both directions.
        Face face(32, 32, 2, 2, 2, 14, 14, 255);
        EXPECT_EQ(skinReferenceColour(face.f, &im.img), c.ref);
    }
    // Mask values not above 149, or no faces: the default.
    Yuy2 im(32, 32, 200, 128, 128);
    Face weak(32, 32, 2, 2, 2, 14, 14, 149);
    // The default 0x968064 is 150, 128, 100 from the high byte down.
    EXPECT_EQ(skinReferenceColour(weak.f, &im.img), 0x968064u);
    weak.f->faceCount = 0;
    EXPECT_EQ(skinReferenceColour(weak.f, &im.img), 0x968064u);
}

TEST(SkinTone, RunIsIdentityWithoutAmountsAndKeepsTheOutside)
{
    Yuy2 im(64, 48, 150, 110, 150);
    testimg::Rng rng(4);
    // Noise goes over the whole buffer, row padding included, so the comparisons below also notice
    // writes past the row ends.
    for (auto& b : im.buf)
        b = uint8_t(100 + rng.uniform(0, 80));
    const std::vector<uint8_t> before = im.buf;
    Face face(64, 48, 2, 8, 6, 24, 18, 255);
    face.f->toneAmount = 0;
    face.f->toneSecond = 0;
    face.f->tintAmount = 0;
    face.f->toneExtra = 0;
    ASSERT_EQ(skinToneRun(face.f, &im.img, &im.img), 0);
    EXPECT_EQ(im.buf, before);
    // Tone curve and tint change the masked area only (whitening off).
    face.f->toneExtra = 60;
    face.f->tintAmount = 80;
    ASSERT_EQ(skinToneRun(face.f, &im.img, &im.img), 0);
    EXPECT_NE(im.buf, before);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The mask covers x 16 to 47 and y 12 to 35. Two more image pixels on every side, one
            // mask pixel at scale 2, are left out of the check because upsampling blends the mask
            // edge outwards.
            if (x < 14 || x >= 50 || y < 10 || y >= 38) {
                ASSERT_EQ(im.px(x, y)[0], before[size_t(y) * im.pitch + 2 * x]) << x << "," << y;
            }
        }
    }
}

TEST(SkinBrighten, LiftsMaskedLumaOnly)
{
    // Amount 0, or a mask without skin: unchanged.
    for (int amount : {0, 50}) {
        Yuy2 im(32, 32, 128, 110, 150);
        const std::vector<uint8_t> before = im.buf;
        // An empty rectangle writes nothing, so the mask stays zero and even amount 50 has nothing
        // to lift.
        Face face(32, 32, 2, 0, 0, 0, 0, 0);
        face.f->brighten = amount;
        ASSERT_EQ(skinBrightenRun(face.f, &im.img, &im.img), 0);
        EXPECT_EQ(im.buf, before);
    }
    // Amount 50 under full weight lifts luma 128 to about 147; luma 0 stays.
    Yuy2 im(32, 32, 128, 128, 128);
    im.px(0, 0)[0] = 0;
    Face face(32, 32, 2, 0, 0, 16, 16, 255);
    face.f->brighten = 50;
    ASSERT_EQ(skinBrightenRun(face.f, &im.img, &im.img), 0);
    EXPECT_EQ(im.px(0, 0)[0], 0);
    EXPECT_NEAR(im.px(8, 8)[0], 147, 1);
    // Pixels 8 and 9 share one four-byte group, so this checks that both lumas of the pair are
    // lifted.
    EXPECT_NEAR(im.px(9, 8)[0] - 0, 147, 1);
    // Other layouts are left as they are.
    Yuy2 other(32, 32, 128, 128, 128);
    const std::vector<uint8_t> before = other.buf;
    other.img.layout = LAYOUT_UYVY;
    // The bytes are the same as before and just the layout tag differs. The call succeeds without
    // touching them.
    ASSERT_EQ(skinBrightenRun(face.f, &other.img, &other.img), 0);
    EXPECT_EQ(other.buf, before);
    // A mask box narrower than 2 x 2 samples nothing.
    Face thin(32, 32, 2, 0, 0, 16, 16, 255);
    thin.f->skinMask.right = 1;
    thin.f->brighten = 50;
    Yuy2 t(32, 32, 128, 128, 128);
    const std::vector<uint8_t> tb = t.buf;
    ASSERT_EQ(skinBrightenRun(thin.f, &t.img, &t.img), 0);
    EXPECT_EQ(t.buf, tb);
}

TEST(SkinWhiten, TablesApplyUnderTheBandsAndOnlyThere)
{
    Yuy2 im(64, 48, 150, 110, 160);
    const std::vector<uint8_t> before = im.buf;
    Face face(64, 48, 2, 8, 6, 24, 18, 255);
    face.f->toneAmount = 50;
    face.f->toneSecond = 50;
    ASSERT_EQ(skinWhitenRefRun(face.f, &im.img, &im.img), 0);
    // Skin-coloured pixels under the mask get lighter.
    EXPECT_GT(im.px(30, 20)[0], before[size_t(20) * im.pitch + 60]);
    // Layouts it cannot process are refused.
    EngineImage bgr = im.img;
    bgr.layout = LAYOUT_BGR;
    std::vector<uint8_t> m(64 * 48, 255);
    // The kernel takes weights at image size, 64 x 48 here, unlike the half-size mask in the
    // context.
    MaskPlane band{m.data(), 64, 64, 48, 0, 0, 64, 48};
    EXPECT_EQ(skinWhitenRefKernel(nullptr, &bgr, &bgr, &band, 10, 10, 0x968064), ENGINE_ERR_FORMAT);
}

// The tint entries off the retouch path: strength 0 and mismatched sizes.
TEST(SkinTone, TintEntriesOffThePath)
{
    std::vector<uint8_t> full(4, 255);
    const uint32_t target = 128u << 16 | 100u << 8 | 128u;
    Yuy2 a(2, 1, 0, 128, 128), b(2, 1, 0, 128, 128);
    EXPECT_EQ(skinTintPlain(nullptr, a.buf.data(), a.pitch, full.data(), 4, 2, 1, 0, target), 0);
    EXPECT_EQ(a.px(0, 0)[1], 128);
    // The strength 0 call must have left `a` unchanged for this to start from the same bytes as
    // `b`. The plain entry then has to match the kernel byte for byte.
    EXPECT_EQ(skinTintPlain(nullptr, a.buf.data(), a.pitch, full.data(), 4, 2, 1, 30, target), 0);
    skinTintKernel(b.buf.data(), b.pitch, full.data(), 4, 2, 1, 30, target);
    EXPECT_EQ(a.buf, b.buf);

    Yuy2 src(4, 2, 90, 128, 128), dst(4, 2, 90, 128, 128), narrow(2, 2, 90, 128, 128);
    std::vector<uint8_t> m8(8, 255);
    MaskPlane m{m8.data(), 4, 4, 2, 0, 0, 4, 2};
    // Source is 4 pixels wide and target 2, which is reported as -2.
    EXPECT_EQ(skinTintChecked(nullptr, &src.img, &narrow.img, &m, 30, 0x806040u), -2);
    EXPECT_EQ(skinTintChecked(nullptr, &src.img, &dst.img, &m, 0, 0x806040u), 0);
    EXPECT_EQ(dst.buf, src.buf);
    // `want` holds the result of skinTintApply as the reference. `dst` can be reused for the
    // checked entry because strength 0 left it equal to `src`.
    Yuy2 want(4, 2, 90, 128, 128);
    ASSERT_EQ(skinTintApply(&src.img, &want.img, &m, 30, 0x806040u), 0);
    ASSERT_EQ(skinTintChecked(nullptr, &src.img, &dst.img, &m, 30, 0x806040u), 0);
    EXPECT_EQ(dst.buf, want.buf);
}
