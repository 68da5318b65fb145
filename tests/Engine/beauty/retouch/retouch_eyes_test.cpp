// Eye-area enhancement: edge weight tables, work scale, level settings, eye
// boxes, the mask helpers and the whole feature on synthetic faces.
#include "beauty_face.h"
#include "retouch_eyes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A packed 4:2:2 face filling the picture: noisy skin with two dark eyes
// holding bright specks (the detail the boost raises).
struct EyeFace {
    int w, h, pitch;
    std::vector<uint8_t> buf;
    EngineImage img{};
    int eyes[4];
    EyeFace(int width, int height, uint32_t seed) : w(width), h(height), pitch(width * 2 + 8)
    {
        buf.assign(size_t(pitch) * h, 0);
        eyes[0] = w * 3 / 10;
        eyes[1] = h * 4 / 10;
        eyes[2] = w * 7 / 10;
        eyes[3] = h * 4 / 10;
        const int rx = w / 14, ry = h / 28;
        std::mt19937 rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 2) {
                uint8_t* p = &buf[size_t(y) * pitch + 2 * x];
                for (int k = 0; k < 2; ++k) {
                    int Y = 160 + int(rng() % 9) - 4;
                    for (int e = 0; e < 2; ++e) {
                        const double dx = double(x + k - eyes[2 * e]) / rx, dy = double(y - eyes[2 * e + 1]) / ry;
                        if (dx * dx + dy * dy <= 1.0)
                            Y = (rng() % 7 == 0) ? 200 : 45 + int(rng() % 11);
                    }
                    p[2 * k] = uint8_t(Y);
                }
                p[1] = 110;
                p[3] = 150;
            }
        img.width = w;
        img.height = h;
        img.layout = LAYOUT_YUY2;
        img.pitch[0] = pitch;
        img.data = buf.data();
        img.plane[0] = buf.data();
    }
    int Y(int x, int y) const { return buf[size_t(y) * pitch + 2 * x]; }
};

} // namespace

TEST(EyeArea, EdgeWeightTablesFollowTheirFormulas)
{
    for (int d = 0; d < 256; ++d) {
        const double f = (255.0 - d) / 255.0;
        EXPECT_EQ(eyeEdgeWeightsSoft[size_t(d)], int(std::lround(255.0 * std::pow(f, 2)))) << d;
        EXPECT_EQ(eyeEdgeWeightsSharp[size_t(d)], int(std::lround(255.0 * std::pow(f, 6)))) << d;
    }
    EXPECT_EQ(eyeEdgeWeightsSoft[0], 255);
    EXPECT_EQ(eyeEdgeWeightsSoft[255], 0);
    EXPECT_EQ(eyeEdgeWeightsSoft[75], 127);
    EXPECT_EQ(eyeEdgeWeightsSharp[28], 127);
}

TEST(EyeArea, WorkScaleAndLevelSettings)
{
    struct {
        int32_t box[4];
        int32_t s;
    } scales[] = {
        {{0, 0, 256, 256}, 1},      {{10, 10, 266, 266}, 1},     {{0, 0, 257, 256}, 2},
        {{0, 0, 1024, 1024}, 4},    {{0, 0, 8192, 8192}, 32},    {{0, 0, 8256, 8192}, 64},
        {{0, 0, 0, 0}, 1},
    };
    for (const auto& c : scales)
        EXPECT_EQ(scaleToPixelBudget(c.box, 65536), c.s) << c.box[2] << " x " << c.box[3];

    struct {
        int32_t s, amount;
        int32_t gains[3];
        uint8_t flags[3];
    } settings[] = {
        {1, 50, {4, 12, 8}, {0, 0, 0}},       {2, 50, {4, 12, 7}, {0, 0x13, 0}},
        {4, 50, {4, 12, 8}, {0, 0x13, 0x13}}, {32, 100, {4, 24, 16}, {0, 0x13, 0x13}},
        {8, 1, {4, 0, 0}, {0, 0x13, 0x13}},   {64, 50, {4, 12, 8}, {0, 0x13, 0x13}},  // past 32: as 32
    };
    for (const auto& c : settings) {
        EyeLevelSettings out;
        eyeSmoothLevelSettings(c.s, c.amount, &out);
        for (int l = 0; l < 3; ++l) {
            EXPECT_EQ(out.detailGain[l], c.gains[l]) << "s " << c.s << " level " << l;
            EXPECT_EQ(out.flags[l], c.flags[l]) << "s " << c.s << " level " << l;
        }
    }
}

TEST(EyeArea, EyeBoxesInsideTheFaceOnMultiplesOfFour)
{
    const int32_t face[4] = {100, 100, 300, 340};
    int32_t b1[4], b2[4];
    const int32_t eyes[4] = {160, 200, 240, 200};
    ASSERT_EQ(eyeSmoothEyeBoxes(face, 1, eyes, b1, b2), ENGINE_OK);
    // Half sizes (200 + 3) / 6 = 33 and (240 + 5) / 10 = 24.
    const int32_t expect1[4] = {128, 176, 192, 224};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(b1[k], expect1[k]) << k;
        EXPECT_EQ(b1[k] % 4, 0);
        EXPECT_EQ(b2[k] % 4, 0);
    }
    // Turned faces use the other half sizes: (200 + 5) / 10 and (240 + 4) / 8.
    ASSERT_EQ(eyeSmoothEyeBoxes(face, 2, eyes, b1, b2), ENGINE_OK);
    EXPECT_EQ(b1[0], 140);
    EXPECT_EQ(b1[1], 172);
    // A centre on the edge is taken and its box cut at the face; one pixel out is refused.
    const int32_t edge[4] = {100, 340, 300, 100};
    ASSERT_EQ(eyeSmoothEyeBoxes(face, 1, edge, b1, b2), ENGINE_OK);
    EXPECT_GE(b1[0], face[0]);
    EXPECT_LE(b1[3], face[3]);
    EXPECT_LE(b2[2], face[2]);
    const int32_t out[4] = {99, 200, 240, 200};
    EXPECT_EQ(eyeSmoothEyeBoxes(face, 1, out, b1, b2), ENGINE_ERR_INVALID_STATE);
    const int32_t out2[4] = {160, 200, 240, 341};
    EXPECT_EQ(eyeSmoothEyeBoxes(face, 1, out2, b1, b2), ENGINE_ERR_INVALID_STATE);
    EXPECT_EQ(eyeSmoothEyeBoxes(face, 1, nullptr, b1, b2), ENGINE_ERR_NO_POINTS);
}

// Boxes from four contour points per eye: bounding box on multiples of 4,
// grown by min(32, (min(w, h) / 32 + 3) & ~3) and cut at the face.
TEST(EyeArea, EyeBoxesFromContourPoints)
{
    const int32_t face[4] = {100, 100, 300, 340};  // 200 x 240: margin (6 + 3) & ~3 = 8
    const int32_t pts[16] = {141, 181, 170, 175, 185, 190, 160, 199,   // first eye
                             222, 178, 258, 182, 240, 173, 245, 195};  // second eye
    int32_t b1[4] = {-1, -1, -1, -1}, b2[4] = {-1, -1, -1, -1};
    ASSERT_EQ(eyeBoxesFromContours(face, pts, b1, b2), ENGINE_OK);
    const int32_t want1[4] = {140 - 8, 172 - 8, 188 + 8, 200 + 8};
    const int32_t want2[4] = {220 - 8, 172 - 8, 260 + 8, 196 + 8};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(b1[k], want1[k]) << k;
        EXPECT_EQ(b2[k], want2[k]) << k;
    }
    // Large faces cap the margin at 32; boxes are cut at the face box.
    const int32_t big[4] = {0, 0, 2000, 2000};
    const int32_t corner[16] = {3, 5, 40, 5, 40, 30, 3, 30, 900, 900, 940, 900, 940, 930, 900, 930};
    ASSERT_EQ(eyeBoxesFromContours(big, corner, b1, b2), ENGINE_OK);
    EXPECT_EQ(b1[0], 0);
    EXPECT_EQ(b1[1], 0);
    EXPECT_EQ(b1[2], 40 + 32);
    EXPECT_EQ(b2[0], 900 - 32);
    EXPECT_EQ(b2[3], 932 + 32);
    // No points; an eye wholly outside the face leaves the outputs as they were.
    EXPECT_EQ(eyeBoxesFromContours(face, nullptr, b1, b2), ENGINE_ERR_NO_POINTS);
    int32_t keep[4] = {7, 7, 7, 7};
    const int32_t away[16] = {10, 10, 20, 10, 20, 20, 10, 20, 222, 178, 258, 182, 240, 173, 245, 195};
    EXPECT_EQ(eyeBoxesFromContours(face, away, keep, b2), ENGINE_ERR_INVALID_STATE);
    EXPECT_EQ(keep[0], 7);
}

TEST(EyeArea, FloodFillAndFrameClearing)
{
    // Two components of 255; the fill from (1, 1) takes the 2 x 3 block only.
    const int w = 6, h = 4;
    uint8_t plane[w * h] = {
        0, 0,   0,   0, 0, 255,  //
        0, 255, 255, 0, 0, 255,  //
        0, 255, 255, 0, 0, 0,    //
        0, 255, 255, 0, 0, 0,    //
    };
    int32_t points[2 * w * h], n = 0, mean[2];
    eyeMaskFloodFill(plane, w, w, h, 1, 1, points, w * h, &n, mean);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(mean[0], 2);  // (6 + 3) / 6 rounded: (9 + 3) / 6
    EXPECT_EQ(mean[1], 2);  // (12 + 3) / 6
    EXPECT_EQ(plane[1 * w + 1], 128);
    EXPECT_EQ(plane[5], 255);
    // A seed outside the plane fills nothing; a full buffer stops the fill.
    eyeMaskFloodFill(plane, w, w, h, 6, 0, points, w * h, &n, nullptr);
    EXPECT_EQ(n, 0);
    uint8_t line[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    eyeMaskFloodFill(line, 8, 8, 1, 0, 0, points, 3, &n, nullptr);
    EXPECT_EQ(n, 3);

    // A mask reaching the left and bottom edges loses 4 columns and rows there.
    std::vector<uint8_t> px(16 * 12, 0);
    for (int y = 3; y < 12; ++y)
        for (int x = 0; x < 10; ++x)
            px[size_t(y) * 16 + x] = 200;
    MaskPlane m{px.data(), 16, 16, 12, 1, 2, 3, 4};
    eyeMaskClearFrame(&m);
    EXPECT_EQ(m.left, 1);
    EXPECT_EQ(m.bottom, 4);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool kept = y >= 3 && y < 8 && x >= 4 && x < 10;
            EXPECT_EQ(px[size_t(y) * 16 + x], kept ? 200 : 0) << x << "," << y;
        }
}

TEST(EyeArea, RetouchStaysInsideTheEyeBoxes)
{
    // 232 x 232 (scale 1: detail boost only) and 400 x 360 (scale 2: block
    // filtering at level 1 too).
    const int sizes[2][2] = {{232, 232}, {400, 360}};
    for (const auto& sz : sizes) {
        SCOPED_TRACE(testing::Message() << sz[0] << " x " << sz[1]);
        EyeFace face(sz[0], sz[1], 5);
        const std::vector<uint8_t> before = face.buf;
        const int32_t box[4] = {0, 0, sz[0], sz[1]};
        ASSERT_EQ(eyeSmoothCore(nullptr, &face.img, box, 1, face.eyes, 80, &face.img), ENGINE_OK);
        int32_t b[2][4];
        ASSERT_EQ(eyeSmoothEyeBoxes(box, 1, face.eyes, b[0], b[1]), ENGINE_OK);
        int inside = 0, outside = 0;
        for (int y = 0; y < sz[1]; ++y)
            for (int x = 0; x < sz[0] * 2; ++x) {
                const size_t i = size_t(y) * face.pitch + x;
                if (face.buf[i] == before[i])
                    continue;
                bool in = false;
                for (const auto& e : b)
                    in = in || (x / 2 >= e[0] && x / 2 < e[2] && y >= e[1] && y < e[3]);
                (in ? inside : outside)++;
            }
        EXPECT_GT(inside, 20);
        EXPECT_EQ(outside, 0);
    }
}

TEST(EyeArea, NothingForSmallFacesOrWithoutSkin)
{
    EyeFace face(104, 96, 3);
    const std::vector<uint8_t> before = face.buf;
    // 104 x 96 is at most 9999 pixels once aligned: nothing done.
    const int32_t box[4] = {0, 0, 104, 96};
    EXPECT_EQ(eyeSmoothCore(nullptr, &face.img, box, 1, face.eyes, 50, &face.img), ENGINE_OK);
    EXPECT_EQ(face.buf, before);
    // A blue picture has no skin sample.
    EyeFace grey(160, 160, 3);
    for (size_t i = 1; i < grey.buf.size(); i += 4) {
        grey.buf[i] = 160;
        grey.buf[i + 2] = 100;
    }
    const std::vector<uint8_t> greyBefore = grey.buf;
    const int32_t gbox[4] = {0, 0, 160, 160};
    EXPECT_EQ(eyeSmoothCore(nullptr, &grey.img, gbox, 1, grey.eyes, 50, &grey.img), ENGINE_NOTHING_TO_DO);
    EXPECT_EQ(grey.buf, greyBefore);
}

TEST(EyeArea, EntryTakesEyeCentresFromTheLandmarks)
{
    EyeFace face(232, 232, 9);
    BeautyImageView view{};
    view.width = face.w;
    view.height = face.h;
    view.format = BEAUTY_FORMAT_YUY2;
    view.pitch[0] = face.pitch;
    view.data = face.buf.data();
    // 95 slots: the four points of each eye around its centre.
    std::vector<LandmarkPoint> pts(95, LandmarkPoint{116, 150});
    const int slots[2][4] = {{39, 42, 45, 48}, {51, 54, 57, 60}};
    for (int e = 0; e < 2; ++e) {
        const int x = face.eyes[2 * e], y = face.eyes[2 * e + 1];
        const LandmarkPoint around[4] = {{x - 10, y}, {x, y - 4}, {x + 10, y}, {x, y + 4}};
        for (int k = 0; k < 4; ++k)
            pts[size_t(slots[e][k])] = around[k];
    }
    FaceBox box{0, 0, face.w - 1, face.h - 1};
    int32_t angle = 0;
    LandmarkRef ref{pts.data(), 95};
    BeautyFaceInput in{&box, &angle, &ref, 1, 0};
    BeautyFace* c = nullptr;
    ASSERT_EQ(beautyFaceCreate(nullptr, 0x100000, &c), 0);
    ASSERT_EQ(beautyFaceSetInput(c, &view, &in), 0);
    const std::vector<uint8_t> before = face.buf;
    // Amount 0 does nothing.
    EXPECT_EQ(beautySetEyeSmooth(c, 0), ENGINE_OK);
    EXPECT_EQ(beautyEyeSmooth(c, &view, &view), ENGINE_OK);
    EXPECT_EQ(face.buf, before);
    // The same result as the core given the centres directly.
    EXPECT_EQ(beautySetEyeSmooth(c, 70), ENGINE_OK);
    EXPECT_EQ(beautyEyeSmooth(c, &view, &view), ENGINE_OK);
    EXPECT_NE(face.buf, before);
    EyeFace direct(232, 232, 9);
    const int32_t core[4] = {0, 0, face.w - 1, face.h - 1};
    ASSERT_EQ(eyeSmoothCore(nullptr, &direct.img, core, 1, direct.eyes, 70, &direct.img), ENGINE_OK);
    EXPECT_EQ(face.buf, direct.buf);
    beautyFaceDestroy(c);
}
