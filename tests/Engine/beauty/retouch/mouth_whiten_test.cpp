// Mouth whitening: generator, reduction, orientation, crop, clustering, the
// whitening of pixels under a tooth mask and the mask pass on a drawn face.
#include "beauty_face.h"
#include "mouth_whiten.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A packed picture of Y0 Cb Y1 Cr groups that img and view both expose. Both hold raw pointers
// into buf, so buf must keep its storage: tests may assign content of the same size, but must not
// resize it or copy the struct and drop the original.
struct Yuy2 {
    int w, h, pitch;
    std::vector<uint8_t> buf;
    EngineImage img{};
    BeautyImageView view{};
    // The pitch leaves four spare bytes after each row, so code that steps rows by 2 * width
    // instead of the pitch lands on the wrong pixels.
    Yuy2(int width, int height, uint8_t y, uint8_t cb, uint8_t cr) : w(width), h(height), pitch(width * 2 + 4)
    {
        buf.assign(size_t(pitch) * h, 0);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; x += 2)
                set(x, r, y, cb, cr);
        img.width = w;
        img.height = h;
        img.layout = LAYOUT_YUY2;
        img.pitch[0] = pitch;
        img.data = buf.data();
        view.width = w;
        view.height = h;
        view.format = BEAUTY_FORMAT_YUY2;
        view.pitch[0] = pitch;
        view.data = buf.data();
    }
    // Writes the whole pair that holds x, since the two pixels share their chroma: x = 33 goes to
    // pixels 32 and 33, at byte 64 of the row.
    void set(int x, int y, uint8_t Y, uint8_t cb, uint8_t cr)
    {
        uint8_t* p = &buf[size_t(y) * pitch + 2 * (x & ~1)];
        p[0] = Y, p[1] = cb, p[2] = Y, p[3] = cr;
    }
    // Reads the first luma of the pair, so an odd x reports its left neighbour's Y; the second
    // luma, p[2], is never returned.
    std::array<int, 3> at(int x, int y) const
    {
        const uint8_t* p = &buf[size_t(y) * pitch + 2 * (x & ~1)];
        return {p[0], p[1], p[3]};
    }
};

// The mask borrows px, which must outlive it. The box is computed last because it depends on the
// data, stride and size set before it.
MaskPlane fullMask(std::vector<uint8_t>& px, int w, int h)
{
    px.assign(size_t(w) * h, 255);
    MaskPlane m{};
    m.data = px.data();
    m.stride = m.width = w;
    m.height = h;
    planeBoundingBox(&m);
    return m;
}

} // namespace

TEST(MouthWhiten, GeneratorReductionAndOrientation)
{
    // The product 48271 * 48271 = 2330089441 exceeds 2^31 - 1 = 2147483647 once, which leaves
    // 182605794. The step must therefore multiply in more than 32 signed bits.
    EXPECT_EQ(parkMillerNext(48271), 182605794);
    int32_t x = 1;
    for (int i = 0; i < 10000; ++i)
        x = parkMillerNext(x);
    // The same value that std::minstd_rand yields on its 10000th draw from seed 1, so one wrong
    // step anywhere in the chain shows up here.
    EXPECT_EQ(x, 399268537);

    // Width, height and the expected reduction. An empty size still gives 1, so a caller can
    // divide by the result.
    const int sizes[][3] = {{100, 100, 1}, {181, 181, 1}, {256, 256, 2}, {1000, 1000, 8}, {0, 50, 1}};
    for (const auto& s : sizes)
        EXPECT_EQ(maskScalePow2(s[0], s[1]), s[2]) << s[0] << "x" << s[1];

    // Roll in degrees and the expected code. Neighbouring angles pin the switches: 14 is still 1
    // and 15 is 5, 44 is still 5 and 45 is 6. Code 1 spans the wrap, so 345, 350 and -5 all land
    // on it.
    const int rolls[][2] = {{350, 1}, {90, 2}, {270, 3}, {180, 4}, {14, 1}, {15, 5},  {44, 5}, {45, 6},
                            {104, 2}, {105, 7}, {164, 8}, {224, 9}, {254, 10}, {314, 11}, {344, 12}, {345, 1}, {-5, 1}};
    for (const auto& r : rolls)
        EXPECT_EQ(mouthOrientationCode(r[0]), r[1]) << r[0];
}

TEST(MouthWhiten, CropSnapsTheBox)
{
    // The left edge moves inwards (5 to 6, 5 to 8, 9 to 16, depending on the layout), while top
    // and bottom drop to an even row. The top can thus take in one row above the request: 5
    // becomes 4 and 3 becomes 2.
    struct Case {
        uint32_t layout;
        int rect[4], snapped[4];
    } cases[] = {
        {LAYOUT_YUY2, {5, 5, 33, 21}, {6, 4, 32, 20}},
        {LAYOUT_YCC, {5, 3, 40, 30}, {8, 2, 40, 30}},
        {LAYOUT_GROUP8, {9, 0, 40, 31}, {16, 0, 40, 30}},
    };
    std::vector<uint8_t> buf(64 * 64 * 3);
    for (const Case& c : cases) {
        EngineImage img{};
        img.width = 64;
        img.height = 48;
        img.layout = c.layout;
        img.pitch[0] = 64 * 3;
        img.data = buf.data();
        // A fresh copy, because the crop writes the snapped rectangle back into its argument.
        int32_t r[4] = {c.rect[0], c.rect[1], c.rect[2], c.rect[3]};
        ASSERT_EQ(imageCropToRect(&img, r), 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(r[k], c.snapped[k]) << k;
        EXPECT_EQ(img.width, c.snapped[2] - c.snapped[0]);
        EXPECT_EQ(img.height, c.snapped[3] - c.snapped[1]);
    }
}

TEST(MouthWhiten, ClusteringSplitsSeparateGroups)
{
    // 20 samples near 0 and 30 near 60000 in the third component.
    std::vector<uint32_t> s;
    // Samples are interleaved triples. The first two components stay below 7, so only the third
    // separates the groups.
    for (int i = 0; i < 50; ++i) {
        s.push_back(uint32_t(i % 7));
        s.push_back(uint32_t(i % 5));
        s.push_back(i < 20 ? uint32_t(i) : uint32_t(60000 + i));
    }
    std::vector<uint8_t> labels(50, 9);
    // Counts and labels start with values that no correct result here contains, so entries left
    // unwritten would be noticed.
    uint32_t counts[3] = {7, 7, 7};
    ASSERT_EQ(kmeansColours(nullptr, s.data(), 50, 3, 2, labels.data(), 10, 2, counts), 0);
    // Which cluster gets which number is not fixed, so labels are compared with the first sample's
    // and the counts are looked up through a label.
    for (int i = 1; i < 50; ++i)
        EXPECT_EQ(labels[i] == labels[0], i < 20) << i;
    EXPECT_EQ(counts[labels[0]], 20u);
    EXPECT_EQ(counts[labels[49]], 30u);
    // Fewer than two samples: labels as they were.
    std::vector<uint8_t> one(1, 9);
    ASSERT_EQ(kmeansColours(nullptr, s.data(), 1, 3, 3, one.data(), 10, 2, counts), 0);
    EXPECT_EQ(one[0], 9);
}

TEST(MouthWhiten, ApplyUnderTheToothMask)
{
    // Amount 50 (gain 180) under a full mask: (Y, Cb, Cr) -> (Y, Cb, Cr).
    struct Case {
        // In the expected values at amount 50 the luma lift grows as Cb falls: 131 gives 0, 129
        // gives 1, 120 gives 14, and the two lowest, 100 and 60, both give 42. Amount 0 is the
        // identity.
        int amount;
        std::array<int, 3> in, out;
    } cases[] = {
        {50, {150, 120, 140}, {164, 131, 135}}, {50, {150, 131, 140}, {150, 131, 140}},
        {50, {150, 129, 140}, {151, 127, 141}}, {50, {100, 100, 200}, {142, 102, 199}},
        {50, {150, 60, 140}, {192, 103, 119}},  {0, {150, 60, 140}, {150, 60, 140}},
    };
    for (const Case& c : cases) {
        Yuy2 ph(32, 16, uint8_t(c.in[0]), uint8_t(c.in[1]), uint8_t(c.in[2]));
        const std::vector<uint8_t> before = ph.buf;
        std::vector<uint8_t> px;
        MaskPlane tooth = fullMask(px, 16, 8);
        // The box is 16 x 8 like the mask, so mask column c lies over image column 8 + c.
        const int32_t box[4] = {8, 4, 24, 12};
        ASSERT_EQ(mouthWhitenApply(&ph.img, box, &tooth, c.amount), 0);
        EXPECT_EQ(ph.at(8, 4), c.out) << c.in[0] << " " << c.in[1] << " " << c.in[2];
        // Pixels outside the box must keep their values; stepping by 2 visits each chroma pair
        // once.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; x += 2)
                if (x < 8 || x >= 24 || y < 4 || y >= 12) {
                    ASSERT_EQ(ph.at(x, y), (std::array<int, 3>{c.in[0], c.in[1], c.in[2]})) << x << "," << y;
                }
    }
    // Where the nearest-lower mask sample is 0 nothing bleeds in.
    Yuy2 ph(32, 16, 150, 120, 140);
    std::vector<uint8_t> px;
    MaskPlane tooth = fullMask(px, 16, 8);
    // Clears mask columns 4 to 15, that is image columns 12 to 23. The mask's bounding box is not
    // recomputed and still spans the full plane, so the zero weights alone must stop the change: x
    // = 10 is whitened, x = 12 is not.
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 16; ++x)
            px[y * 16 + x] = 0;
    const int32_t box[4] = {8, 4, 24, 12};
    ASSERT_EQ(mouthWhitenApply(&ph.img, box, &tooth, 50), 0);
    EXPECT_NE(ph.at(10, 5)[0], 150);
    EXPECT_EQ(ph.at(12, 5)[0], 150);
}

namespace {

// A skin-coloured face with a bright opening (teeth) in its lower half; a
// one-row opening is drawn wider so that its region still counts.
void drawFace(Yuy2& ph, int left, int top, int size, int mouthRows)
{
    for (int y = top; y < top + size; ++y)
        for (int x = left; x < left + size; x += 2)
            ph.set(x, y, 150, 108, 158);
    // Centres the opening three quarters down the face. For size 64, eight rows cover y 44 to 51
    // and x 16 to 47; a single row covers y 48 and x 8 to 55.
    const int mt = top + size * 3 / 4 - mouthRows / 2;
    for (int y = mt; y < mt + mouthRows; ++y)
        for (int x = left + (mouthRows > 1 ? size / 4 : size / 8); x < left + size - (mouthRows > 1 ? size / 4 : size / 8);
             x += 2)
            ph.set(x, y, 215, 124, 130);
}

} // namespace

TEST(MouthWhiten, MaskPassFindsTheTeeth)
{
    struct Case {
        int rows;
        EngineStatus status;
    } cases[] = {{8, 0}, {1, -1}};
    for (const Case& c : cases) {
        Yuy2 ph(64, 64, 40, 128, 128);
        drawFace(ph, 0, 0, 64, c.rows);
        const int32_t box[4] = {0, 0, 64, 64};
        // Starts zeroed so that planeFree below receives a defined plane even when the pass
        // returns -1.
        MaskPlane tooth{};
        const EngineStatus st = mouthWhitenMask(nullptr, &ph.img, box, 0, nullptr, 0, &tooth);
        EXPECT_EQ(st, c.status) << c.rows;
        if (st == 0) {
            ASSERT_NE(tooth.data, nullptr);
            // The mask is indexed with picture coordinates here: (32, 48) is inside the opening
            // and (32, 10) is plain skin. The box checks below allow one column of slack around
            // the opening's 16 to 48.
            EXPECT_GT(tooth.data[48 * tooth.stride + 32], 0);
            EXPECT_EQ(tooth.data[10 * tooth.stride + 32], 0);
            EXPECT_LE(tooth.left, 16 + 1);
            EXPECT_GE(tooth.right, 47);
        }
        planeFree(nullptr, &tooth);
    }
}

TEST(MouthWhiten, SingleRowMouthSkipsOnlyThatFace)
{
    Yuy2 ph(128, 64, 40, 128, 128);
    drawFace(ph, 0, 0, 64, 1);
    drawFace(ph, 64, 0, 64, 8);
    const std::vector<uint8_t> before = ph.buf;
    for (int amount : {0, 50}) {
        // Restores the picture in place; the equal size keeps the storage that the view points to.
        ph.buf = before;
        BeautyFace* f = nullptr;
        ASSERT_EQ(beautyFaceCreate(nullptr, 0x100000, &f), 0);
        // Face boxes have inclusive corners, so 63 ends a 64-pixel face, unlike the exclusive {0,
        // 0, 64, 64} passed to the mask pass.
        FaceBox boxes[2] = {{0, 0, 63, 63}, {64, 0, 127, 63}};
        int32_t angles[2] = {0, 0};
        BeautyFaceInput in{boxes, angles, nullptr, 2, 0};
        ASSERT_EQ(beautyFaceSetInput(f, &ph.view, &in), 0);
        EXPECT_EQ(beautySetMouthWhiten(f, amount), ENGINE_OK);
        EXPECT_EQ(beautyMouthWhiten(f, &ph.view, &ph.view), 0);
        beautyFaceDestroy(f);
        if (amount == 0) {
            EXPECT_EQ(ph.buf, before);
            continue;
        }
        // x = 64 parts the two faces: everything left of it must match the original, while the
        // second face's teeth must end up brighter than the 215 they were drawn with.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; x += 2)
                ASSERT_EQ(ph.at(x, y), (std::array<int, 3>{before[size_t(y) * ph.pitch + 2 * x],
                                                           before[size_t(y) * ph.pitch + 2 * x + 1],
                                                           before[size_t(y) * ph.pitch + 2 * x + 3]}));
        EXPECT_GT(ph.at(96, 48)[0], 215);
        EXPECT_EQ(ph.at(96, 10), (std::array<int, 3>{150, 108, 158}));
    }
}

// A face whose box lies almost wholly past the image's right edge has nothing
// to whiten; the faces after it are still whitened.
TEST(MouthWhiten, FaceOffTheImageSkipsOnlyThatFace)
{
    Yuy2 ph(128, 64, 40, 128, 128);
    drawFace(ph, 0, 0, 64, 8);
    BeautyFace* f = nullptr;
    ASSERT_EQ(beautyFaceCreate(nullptr, 0x100000, &f), 0);
    // The first box: 400 x 400 (reduced by 4), of which two columns are inside.
    FaceBox boxes[2] = {{126, 0, 525, 399}, {0, 0, 63, 63}};
    int32_t angles[2] = {0, 0};
    BeautyFaceInput in{boxes, angles, nullptr, 2, 0};
    ASSERT_EQ(beautyFaceSetInput(f, &ph.view, &in), 0);
    EXPECT_EQ(beautySetMouthWhiten(f, 50), ENGINE_OK);
    // A skipped face is not an error: the call returns 0 and goes on to the next box.
    EXPECT_EQ(beautyMouthWhiten(f, &ph.view, &ph.view), 0);
    beautyFaceDestroy(f);
    EXPECT_GT(ph.at(32, 48)[0], 215);
    EXPECT_EQ(ph.at(32, 10), (std::array<int, 3>{150, 108, 158}));
}

// A face box that starts above the image cannot be cropped: the feature
// stops there and says why, with the picture untouched.
TEST(MouthWhiten, CropFailureIsReported)
{
    Yuy2 ph(128, 64, 40, 128, 128);
    drawFace(ph, 0, 0, 64, 8);
    drawFace(ph, 64, 0, 64, 8);
    const std::vector<uint8_t> before = ph.buf;
    BeautyFace* f = nullptr;
    ASSERT_EQ(beautyFaceCreate(nullptr, 0x100000, &f), 0);
    FaceBox boxes[2] = {{0, -10, 63, 63}, {64, 0, 127, 63}};
    int32_t angles[2] = {0, 0};
    BeautyFaceInput in{boxes, angles, nullptr, 2, 0};
    ASSERT_EQ(beautyFaceSetInput(f, &ph.view, &in), 0);
    EXPECT_EQ(beautySetMouthWhiten(f, 50), ENGINE_OK);
    EXPECT_EQ(beautyMouthWhiten(f, &ph.view, &ph.view), ENGINE_ERR_SIZE);
    beautyFaceDestroy(f);
    // The second box is valid and has teeth to whiten, so an unchanged buffer shows that the pass
    // ended at the first face instead of skipping it.
    EXPECT_EQ(ph.buf, before);
}

TEST(MouthWhiten, MouthShapeDropsRegionsOutsideIt)
{
    // Four mouth points around the opening keep the teeth; a mouth drawn far
    // from it drops every region.
    struct Case {
        LandmarkPoint pts[4];
        bool found;
    } cases[] = {
        {{{12, 48}, {32, 40}, {52, 48}, {32, 56}}, true},
        {{{2, 4}, {6, 2}, {10, 4}, {6, 6}}, false},
    };
    for (const Case& c : cases) {
        Yuy2 ph(64, 64, 40, 128, 128);
        drawFace(ph, 0, 0, 64, 8);
        const int32_t box[4] = {0, 0, 64, 64};
        MaskPlane tooth{};
        // Dropping every region still returns 0 with an allocated plane; only the empty box and
        // the zero weight at (32, 48) tell that nothing was found.
        ASSERT_EQ(mouthWhitenMask(nullptr, &ph.img, box, 0, c.pts, 4, &tooth), 0);
        ASSERT_NE(tooth.data, nullptr);
        EXPECT_EQ(tooth.data[48 * tooth.stride + 32] > 0, c.found);
        EXPECT_EQ(tooth.right > tooth.left, c.found);
        planeFree(nullptr, &tooth);
    }
}
