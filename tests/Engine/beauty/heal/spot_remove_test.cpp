#include "spot_detect.h"
#include "spot_remove.h"
#include "spot_synthetic.h"
#include "spots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Img {
    EngineImage im{};
    Img(LayoutCode l, int w, int h)
    {
        EXPECT_EQ(imageCreate(nullptr, &im, l, w, h), ENGINE_OK);
        EXPECT_EQ(imageLayoutPlanes(&im), ENGINE_OK);
    }
    ~Img() { imageFree(nullptr, &im); }
    std::vector<uint8_t> channel(int c)
    {
        SamplePlane p{};
        EXPECT_EQ(samplePlaneAlloc(nullptr, &p, SAMPLE_U8, im.width, im.height), ENGINE_OK);
        EXPECT_EQ(healChannelToPlane(&im, &p, c), ENGINE_OK);
        std::vector<uint8_t> v;
        for (int y = 0; y < im.height; ++y)
            v.insert(v.end(), p.data + y * p.stride, p.data + y * p.stride + im.width);
        samplePlaneFree(nullptr, &p);
        return v;
    }
};

} // namespace

TEST(SpotRemove, HealsDotsAndLeavesFacePartsAlone)
{
    for (LayoutCode l : {LAYOUT_I420, LAYOUT_NV21, LAYOUT_YUY2, LAYOUT_YUV444P}) {
        spotsynth::Face face;
        Img src(l, face.width, face.height), dst(l, face.width, face.height), clean(l, face.width, face.height);
        spotsynth::paint(face, &src.im);
        spotsynth::paint(face, &clean.im, false);
        MaskPlane mask{};
        spotsynth::skinMask(face, &mask);
        LandmarkPoint pts[16];
        std::memcpy(pts, face.pts, sizeof(pts));
        LandmarkRef ref{pts, 16};
        const int32_t boxes[1][4] = {{face.box[0], face.box[1], face.box[2], face.box[3]}};
        ASSERT_EQ(spotRemove(nullptr, &src.im, boxes, &mask, &dst.im, &ref, 1), ENGINE_OK) << std::hex << l;
        const auto out = dst.channel(0), in = src.channel(0), ref0 = clean.channel(0);
        // Every dot healed: its centre within 3 levels of the clean skin.
        for (const auto& d : face.dots) {
            const size_t i = size_t(d.y * face.width + d.x);
            EXPECT_LE(std::abs(int(out[i]) - int(ref0[i])), 3) << std::hex << l << " dot at " << d.x << "," << d.y;
        }
        // No pixel of the eyes, brows or lips changes; far from every dot nothing changes.
        int partChanged = 0, farChanged = 0;
        for (int y = 0; y < face.height; ++y)
            for (int x = 0; x < face.width; ++x) {
                const size_t i = size_t(y * face.width + x);
                if (spotsynth::partAt(face, x, y))
                    partChanged += out[i] != in[i];
                bool nearDot = false;
                for (const auto& d : face.dots)
                    nearDot |= std::abs(x - d.x) < 24 && std::abs(y - d.y) < 24;
                if (!nearDot)
                    farChanged += out[i] != in[i];
            }
        EXPECT_EQ(partChanged, 0) << std::hex << l;
        EXPECT_EQ(farChanged, 0) << std::hex << l;
        planeFree(nullptr, &mask);
    }
}

TEST(SpotRemove, SmallFacesAndCleanFaces)
{
    spotsynth::Face face;
    Img src(LAYOUT_I420, face.width, face.height), dst(LAYOUT_I420, face.width, face.height);
    spotsynth::paint(face, &src.im, false);
    std::memset(dst.im.data, 7, size_t(face.width * face.height * 3 / 2));
    MaskPlane mask{};
    spotsynth::skinMask(face, &mask);
    LandmarkPoint pts[16];
    std::memcpy(pts, face.pts, sizeof(pts));
    LandmarkRef ref{pts, 0};
    // A face of at most 150 pixels both ways: nothing written.
    const int32_t small[1][4] = {{100, 100, 250, 250}};
    EXPECT_EQ(spotRemove(nullptr, &src.im, small, &mask, &dst.im, &ref, 1), ENGINE_OK);
    EXPECT_EQ(dst.im.data[0], 7);
    // A face without spots: the source is copied and nothing else happens.
    ref.count = 16;
    const int32_t boxes[1][4] = {{face.box[0], face.box[1], face.box[2], face.box[3]}};
    EXPECT_EQ(spotRemove(nullptr, &src.im, boxes, &mask, &dst.im, &ref, 1), ENGINE_OK);
    EXPECT_EQ(std::memcmp(dst.im.data, src.im.data, size_t(face.width * face.height * 3 / 2)), 0);
    EXPECT_EQ(spotRemove(nullptr, &src.im, boxes, &mask, &dst.im, &ref, 0), ENGINE_ERR_NULL_ARG);
    planeFree(nullptr, &mask);
}

TEST(SpotRemove, DilateLabelGrowsIntoSkinOnly)
{
    // 100 grows into 255 but not into 0; the border ring becomes 255.
    const char* rows[] = {"SSSSSSSSS", "SSSSSSSSS", "SSSXSSSSS", "SSSSSS00S", "SSSSSS00S", "SS0SSSSSS", "SSSSSSSSS"};
    std::vector<uint8_t> p(9 * 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            p[size_t(y * 9 + x)] = rows[y][x] == 'X' ? 100 : (rows[y][x] == '0' ? 0 : 255);
    ASSERT_EQ(spotDilateLabel(nullptr, p.data(), 9, 9, 7, 5, 5, 100), ENGINE_OK);
    // The spot's 5 x 5 window reaches into the border rows; the 0s in the
    // border ring (column 7, row 5) become 255, the inner ones stay.
    const char* want[] = {"SXXXXXSSS", "SXXXXXSSS", "SXXXXXSSS", "SXXXXX0SS", "SXXXXX0SS", "SSSSSSSSS", "SSSSSSSSS"};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const char c = want[y][x];
            const int v = c == 'X' ? 100 : (c == '0' ? 0 : 255);
            EXPECT_EQ(p[size_t(y * 9 + x)], v) << x << "," << y;
        }
    // A window as tall as the plane: everything becomes 255.
    std::vector<uint8_t> q(6 * 4, 100);
    ASSERT_EQ(spotDilateLabel(nullptr, q.data(), 6, 6, 4, 5, 5, 100), ENGINE_OK);
    for (uint8_t v : q)
        EXPECT_EQ(v, 255);
}

// Candidate order and the choice of the source patch, on a hand-made label
// view: the spot is healed from the patch above (textured) unless that patch
// costs more or is not clean.
TEST(SpotRemove, CandidateOrderTiesAndRejections)
{
    const int W = 64, H = 64;
    struct Case {
        int aboveCost, leftCost, blockAbove, expectTexture;
    } cases[] = {{1, 1, 0, 1}, {2, 1, 0, 0}, {1, 1, 1, 0}};
    auto neutralChroma = [&](Img& img) {
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < H / 2; ++y)
                std::memset(img.im.plane[p] + y * img.im.pitch[p], 128, size_t(W / 2));
    };
    for (const Case& c : cases) {
        Img img(LAYOUT_I420, W, H); // luma plane addressed through data and pitch[0]
        neutralChroma(img);
        // Flat skin with a checker texture above the spot box only.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                img.im.data[y * img.im.pitch[0] + x] =
                    uint8_t((y >= 16 && y < 32 && x >= 28 && x < 40) ? ((x + y) % 2 ? 150 : 110) : 130);
        for (int y = 36; y < 40; ++y)
            for (int x = 32; x < 36; ++x)
                img.im.data[y * img.im.pitch[0] + x] = 60; // the spot
        std::vector<uint8_t> labels(size_t(W * H), 255);
        for (int y = 36; y < 40; ++y)
            for (int x = 32; x < 36; ++x)
                labels[size_t(y * W + x)] = 100;
        if (c.blockAbove)
            labels[size_t(26 * W + 34)] = 0;
        std::vector<uint16_t> cost(size_t(W * H), 1);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < W; ++x)
                cost[size_t(y * W + x)] = uint16_t(c.aboveCost);
        for (int y = 32; y < H; ++y)
            for (int x = 0; x < 32; ++x)
                cost[size_t(y * W + x)] = uint16_t(c.leftCost);
        SpotLabelView lv{labels.data(), W, W, H};
        ASSERT_EQ(spotHealAll(nullptr, &img.im, &lv, cost.data(), W), ENGINE_OK);
        // The spot box after healing: textured (checker) or flat.
        int alternations = 0;
        for (int x = 32; x < 35; ++x)
            alternations += std::abs(int(img.im.data[37 * img.im.pitch[0] + x]) -
                                     int(img.im.data[37 * img.im.pitch[0] + x + 1])) > 15;
        EXPECT_EQ(alternations > 1, bool(c.expectTexture)) << c.aboveCost << "," << c.leftCost << "," << c.blockAbove;
        EXPECT_GT(img.im.data[37 * img.im.pitch[0] + 33], 100) << "the dark spot is gone";
    }
    // A spot too close to the label plane's edge is skipped: l = (3 + 0 - 2) & ~3 = 0.
    Img img(LAYOUT_I420, W, H);
    neutralChroma(img);
    std::memset(img.im.data, 130, size_t(img.im.pitch[0] * H));
    img.im.data[20 * img.im.pitch[0] + 3] = 60;
    std::vector<uint8_t> labels(size_t(W * H), 255);
    labels[size_t(20 * W + 3)] = 100;
    std::vector<uint16_t> cost(size_t(W * H), 1);
    SpotLabelView lv{labels.data(), W, W, H};
    ASSERT_EQ(spotHealAll(nullptr, &img.im, &lv, cost.data(), W), ENGINE_OK);
    EXPECT_EQ(img.im.data[20 * img.im.pitch[0] + 3], 60);
    SpotLabelView empty{labels.data(), W, 0, H};
    EXPECT_EQ(spotHealAll(nullptr, &img.im, &empty, cost.data(), W), ENGINE_ERR_MISMATCH);
}

// A spot near the bottom of a label plane taller than the view (scale below
// 1.0): the box in label units, 8 x 13 from the snapped 8 x 12 pixel box at
// (12, 12), reaches three rows past the plane's 25. Label rows keep their
// nearest-neighbour place in the pixel box (dilated spot rows 16..21 -> pixel
// rows 12..17); the rows past the plane hold no spot, so pixel rows 18 and 19
// keep their texture.
TEST(SpotRemove, BoxPastLabelPlaneKeepsMaskInPlace)
{
    const int W = 32, H = 24, LH = 25;
    Img img(LAYOUT_I420, W, H);
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < H / 2; ++y)
            std::memset(img.im.plane[p] + y * img.im.pitch[p], 128, size_t(W / 2));
    // Flat skin above (the source patch, rows 0..11), a checker below.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            img.im.data[y * img.im.pitch[0] + x] = uint8_t(y < 12 ? 130 : ((x + y) % 2 ? 140 : 120));
    const std::vector<uint8_t> before = img.channel(0);
    std::vector<uint8_t> labels(size_t(W * LH), 255);
    for (int y = 18; y < 20; ++y)
        for (int x = 14; x < 16; ++x)
            labels[size_t(y * W + x)] = 100;
    std::vector<uint16_t> cost(size_t(W * LH), 1);
    SpotLabelView lv{labels.data(), W, W, LH};
    ASSERT_EQ(spotHealAll(nullptr, &img.im, &lv, cost.data(), W), ENGINE_OK);
    const std::vector<uint8_t> after = img.channel(0);
    int changedInside = 0;
    for (int y = 12; y < 18; ++y)
        for (int x = 12; x < 18; ++x)
            changedInside += after[size_t(y * W + x)] != before[size_t(y * W + x)];
    EXPECT_GT(changedInside, 18) << "the masked rows 12..17 are healed";
    for (int y = 18; y < H; ++y)
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(after[size_t(y * W + x)], before[size_t(y * W + x)]) << x << "," << y;
}
