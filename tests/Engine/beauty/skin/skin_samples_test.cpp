/*
 * Runs the skin sampling functions on small hand-built colours, masks and images and compares the
 * results with numbers worked out beforehand. The ranking tests wrap packed YCbCr words in a
 * sample list whose arrays the test owns, and the library reorders and shortens that list in
 * place. The region tests call the region finder repeatedly with the same source plane and cursor,
 * since both carry its progress between calls. The later tests go from downscaling and grid
 * sampling up to a mask grown from a painted face disc.
 */
#include "skin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Y goes to bits 16 to 23, Cb to 8 to 15 and Cr to 0 to 7, so ycc(100, 128, 128) is 0x648080.
// Nothing is masked: a component above 255 would spill into its neighbour.
uint32_t ycc(uint32_t y, uint32_t cb, uint32_t cr)
{
    return y << 16 | cb << 8 | cr;
}

// The list holds raw pointers into this object's own vectors, so a copied Samples would have its
// list pointing at the original's arrays. Sample i gets the position (i, 100 + i), which lets a
// test read a sample's starting index after it has been moved.
struct Samples {
    std::vector<uint16_t> pos;
    std::vector<uint32_t> col;
    SkinSampleList list{};
    explicit Samples(std::vector<uint32_t> colours) : pos(2 * colours.size()), col(colours)
    {
        for (size_t i = 0; i < colours.size(); ++i) {
            pos[2 * i] = uint16_t(i);
            pos[2 * i + 1] = uint16_t(100 + i);
        }
        list = {pos.data(), col.data(), int32_t(colours.size())};
    }
};

// The quoted distances fit dY^2 / 32 + 2 dCb^2 + 4 dCr^2 in whole numbers: far differs by 2 in Cb
// and 14 in Cr, giving 8 + 784 = 792, and bright by 150 in Y, giving 22500 / 32 = 703.
TEST(SkinSamples, RankKeepsCloseSamplesThenBrightOnes)
{
    const uint32_t ref = ycc(100, 128, 128);
    // Distances 6, 18, 703 (bright, Y 250) and 792, given out of order.
    const uint32_t e0 = ycc(100, 129, 129), e1 = ycc(100, 131, 128), bright = ycc(250, 128, 128),
                   far = ycc(100, 130, 142);
    Samples s({far, e1, bright, e0});
    ASSERT_EQ(rankColoursByDistance(nullptr, ref, &s.list, 0), ENGINE_OK);
    ASSERT_EQ(s.list.count, 3);
    EXPECT_EQ(s.col[0], e0);
    EXPECT_EQ(s.col[1], e1);      // the last close sample is kept...
    EXPECT_EQ(s.col[2], bright);  // ...and the bright one follows it, once
    EXPECT_EQ(s.pos[0], 3);       // positions move with their colours
    EXPECT_EQ(s.pos[1], 103);
    EXPECT_EQ(s.pos[5], 102);

    Samples one({far});
    ASSERT_EQ(rankColoursByDistance(nullptr, ref, &one.list, 0), ENGINE_OK);
    EXPECT_EQ(one.list.count, 1);
    // No close sample: the nearest stays, bright ones after it.
    const uint32_t brightFar = ycc(250, 128, 140);   // 703 + 576
    // In this order the distances are 1279, 792, 2904, 6144 and 10584. The entry at 792 is the
    // nearest; the last three have the reference's own Y of 100, so they do not count as bright
    // and go.
    Samples none({brightFar, far, ycc(100, 150, 150), ycc(100, 160, 160), ycc(100, 170, 170)});
    ASSERT_EQ(rankColoursByDistance(nullptr, ref, &none.list, 0), ENGINE_OK);
    EXPECT_EQ(none.list.count, 2);
    EXPECT_EQ(none.col[0], far);
    EXPECT_EQ(none.col[1], brightFar);
    // Spacing keeps entries whose distance grows by at least the spacing.
    Samples spaced({ycc(100, 128, 128), ycc(100, 129, 128), ycc(100, 131, 128), ycc(100, 133, 128), ycc(100, 134, 128),
                    ycc(100, 140, 128)});
    ASSERT_EQ(rankColoursByDistance(nullptr, ref, &spaced.list, 10), ENGINE_OK);
    EXPECT_EQ(spaced.list.count, 4);   // 0, 18, 50, 72 of 0, 2, 18, 50, 72 (288 cut)
    EXPECT_EQ(spaced.col[2], ycc(100, 133, 128));
}

TEST(SkinSamples, DominantColour)
{
    const uint32_t c[5] = {ycc(90, 100, 150), ycc(120, 101, 151), ycc(100, 130, 152), ycc(60, 102, 170),
                           ycc(200, 90, 140)};
    // The expected colour is none of the five inputs: its Y occurs in the third, its Cb in the
    // fourth and its Cr in the first. An empty array gives 0 even though the pointer is valid.
    EXPECT_EQ(skinDominantColour(nullptr, c, 5), ycc(100, 102, 150));
    EXPECT_EQ(skinDominantColour(nullptr, c, 0), 0u);
}

TEST(SkinSamples, NextRegionVisitsEachRegionOnceAndMarksAreUndone)
{
    MaskPlane src{}, dst{};
    ASSERT_EQ(planeCreate(nullptr, &src, 20, 10), ENGINE_OK);
    ASSERT_EQ(planeCreate(nullptr, &dst, 20, 10), ENGINE_OK);
    planeFill(&src, 0);
    for (int y = 1; y < 4; ++y)
        for (int x = 2; x < 6; ++x)
            src.data[y * src.stride + x] = 200;
    for (int y = 5; y < 9; ++y)
        src.data[y * src.stride + 12] = 100;
    std::vector<uint8_t> before(src.data, src.data + src.stride * 10);
    src.left = 0;
    src.top = 0;
    src.right = 20;
    src.bottom = 10;
    int32_t cursor = 0;
    uint32_t sum = 0;
    EXPECT_EQ(maskNextRegion(nullptr, &src, &dst, &cursor, &sum), 12);
    EXPECT_EQ(sum, 2400u);
    EXPECT_EQ(dst.left, 2);
    EXPECT_EQ(dst.right, 6);
    EXPECT_EQ(dst.bottom, 4);
    EXPECT_EQ(dst.data[2 * dst.stride + 3], 200);
    EXPECT_EQ(cursor, 1);
    // dst describes the latest region alone: pixel (3, 2), which belonged to the first one, must
    // be back at 0.
    EXPECT_EQ(maskNextRegion(nullptr, &src, &dst, &cursor, &sum), 4);
    EXPECT_EQ(sum, 400u);
    EXPECT_EQ(dst.data[2 * dst.stride + 3], 0);
    EXPECT_EQ(maskNextRegion(nullptr, &src, &dst, &cursor, &sum), 0);
    // Visited pixels stay marked in src until this call, so a caller that needs the mask
    // afterwards has to make it. The snapshot taken before the walk shows that the bytes come back
    // unchanged.
    maskClearMarkBit(&src);
    EXPECT_EQ(std::vector<uint8_t>(src.data, src.data + src.stride * 10), before);
    planeFree(nullptr, &src);
    planeFree(nullptr, &dst);
}

// A region filling the whole of the largest skin mask (32768 pixels) comes out
// as one region: the fill's stack, which may hold a pixel more than once, has
// room enough and does not split it.
TEST(SkinSamples, NextRegionTakesAFullLargestMaskInOnePiece)
{
    const struct {
        int32_t w, h;
    } sizes[] = {{256, 128}, {181, 181}, {512, 64}, {64, 512}};
    for (const auto& sz : sizes) {
        SCOPED_TRACE(testing::Message() << sz.w << " x " << sz.h);
        MaskPlane src{}, dst{};
        ASSERT_EQ(planeCreate(nullptr, &src, sz.w, sz.h), ENGINE_OK);
        ASSERT_EQ(planeCreate(nullptr, &dst, sz.w, sz.h), ENGINE_OK);
        planeFill(&src, 200);
        src.left = 0;
        src.top = 0;
        src.right = sz.w;
        src.bottom = sz.h;
        int32_t cursor = 0;
        uint32_t sum = 0;
        EXPECT_EQ(maskNextRegion(nullptr, &src, &dst, &cursor, &sum), sz.w * sz.h);
        EXPECT_EQ(sum, 200u * uint32_t(sz.w * sz.h));
        EXPECT_EQ(dst.right - dst.left, sz.w);
        EXPECT_EQ(dst.bottom - dst.top, sz.h);
        // If the fill had split the region, the remainder would turn up here as a second one.
        EXPECT_EQ(maskNextRegion(nullptr, &src, &dst, &cursor, &sum), 0);
        planeFree(nullptr, &src);
        planeFree(nullptr, &dst);
    }
}

TEST(SkinSamples, DownscaleAndGridSamples)
{
    EngineImage a{}, b{};
    ASSERT_EQ(imageCreate(nullptr, &a, LAYOUT_YUY2, 8, 4), ENGINE_OK);
    ASSERT_EQ(imageCreate(nullptr, &b, LAYOUT_YUY2, 8, 4), ENGINE_OK);
    // Two neighbouring YUY2 pixels share one Cb and Cr, so the chroma depends on x / 2: pixels 4
    // and 5 both get Cb 102, and writing the second leaves the first unchanged.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            imageSetPixel(&a, x, y, ycc(10 * x + y, 100 + x / 2, 150));
    imageDownscaleBox(&a, &b, 1, 1);
    EXPECT_EQ(imageGetPixel(&b, 5, 3), imageGetPixel(&a, 5, 3));
    EngineImage half{};
    ASSERT_EQ(imageCreate(nullptr, &half, LAYOUT_YUY2, 4, 2), ENGINE_OK);
    imageDownscaleBox(&a, &half, 2, 2);
    // Y0 of the first pair: mean of pixels 0, 1 in rows 0, 1.
    EXPECT_EQ(imageGetPixel(&half, 0, 0) >> 16, (0u + 10 + 1 + 11) / 4);
    EngineImage yc{};
    ASSERT_EQ(imageCreate(nullptr, &yc, LAYOUT_YCC, 4, 2), ENGINE_OK);
    imageDownscaleBox(&a, &yc, 2, 2);
    // With a YCC destination the expected pixel is the top-left one of its 2 x 2 block, not a
    // mean: Y is 22 here, where averaging 22, 32, 23 and 33 would give 27.
    EXPECT_EQ(imageGetPixel(&yc, 1, 1), imageGetPixel(&a, 2, 2));
    imageFree(nullptr, &a);
    imageFree(nullptr, &b);
    imageFree(nullptr, &half);
    imageFree(nullptr, &yc);

    EngineImage skin{};
    ASSERT_EQ(imageCreate(nullptr, &skin, LAYOUT_YCC, 48, 48), ENGINE_OK);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            imageSetPixel(&skin, x, y, ycc(150, 110, 150));
    std::vector<uint16_t> pos(2 * 272);
    std::vector<uint32_t> col(272);
    SkinSampleList out{pos.data(), col.data(), 0};
    const int32_t box[4] = {8, 8, 40, 40};
    ASSERT_EQ(skinSampleColours(&skin, box, &out, 2), ENGINE_OK);
    EXPECT_GT(out.count, 20);
    EXPECT_EQ(col[0], ycc(150, 110, 150));
    for (int i = 0; i < out.count; ++i) {
        EXPECT_GE(pos[2 * i], 12);   // margin 2 x step 2
        EXPECT_LT(pos[2 * i], 36);
    }
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            imageSetPixel(&skin, x, y, ycc(150, 160, 110));
    // out still holds the count of the successful call above. It must drop to 0 along with this
    // result, so that a caller looping over count reads no old samples.
    EXPECT_EQ(skinSampleColours(&skin, box, &out, 2), ENGINE_NOTHING_TO_DO);
    EXPECT_EQ(out.count, 0);
    imageFree(nullptr, &skin);

    uint8_t plane[6 * 6] = {};
    const int32_t quad[8] = {1, 2, 4, 1, 3, 5, 2, 3};
    // The filled area is the bounding box, not the quad: x runs from 1 up to but not including 4,
    // y from 1 up to but not including 5. Pixel (1, 1) is therefore set although it lies outside
    // the outline.
    maskFillQuadBox(quad, plane, 6);
    EXPECT_EQ(plane[1 * 6 + 1], 255);
    EXPECT_EQ(plane[4 * 6 + 3], 255);
    EXPECT_EQ(plane[5 * 6 + 3], 0);
    EXPECT_EQ(plane[1 * 6 + 4], 0);
}

TEST(SkinSamples, MaskFromSamplesGrowsOverTheFace)
{
    EngineImage img{};
    ASSERT_EQ(imageCreate(nullptr, &img, LAYOUT_YUY2, 128, 128), ENGINE_OK);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const int dx = x - 64, dy = y - 60;
            const bool in = dx * dx + dy * dy <= 40 * 40;
            imageSetPixel(&img, x, y, in ? ycc(150 + (x + y) % 5, 110, 150) : ycc(50, 165, 112));
        }
    MaskPlane mask{};
    ASSERT_EQ(planeCreate(nullptr, &mask, 64, 64), ENGINE_OK);
    const int32_t box[4] = {28, 24, 100, 100};
    std::vector<uint32_t> hists(768, 0);
    ASSERT_EQ(skinMaskFromSamples(nullptr, &img, box, 1, nullptr, nullptr, 2, 2, &mask, hists.data()), ENGINE_OK);
    // Mask coordinates are image coordinates halved, so (32, 30) is the disc's centre (64, 60),
    // while (2, 2) is background.
    EXPECT_GT(mask.data[30 * mask.stride + 32], 200);
    EXPECT_EQ(mask.data[2 * mask.stride + 2], 0);
    EXPECT_EQ(mask.right, 64);
    EXPECT_GT(hists[767], 0u);   // cumulative: the last entry holds every pixel
    // Without skin colours the call reports nothing to do.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            imageSetPixel(&img, x, y, ycc(50, 165, 112));
    EXPECT_EQ(skinMaskFromSamples(nullptr, &img, box, 1, nullptr, nullptr, 2, 2, &mask, nullptr), ENGINE_NOTHING_TO_DO);
    EXPECT_EQ(skinMaskBuild(nullptr, nullptr, &img, box, 1, nullptr, nullptr, 2, 2, &mask, nullptr, 0),
              ENGINE_NOTHING_TO_DO);
    planeFree(nullptr, &mask);
    imageFree(nullptr, &img);
}

TEST(SkinSamples, MaskFromSamplesSkipsAnExclusionPlaneTooLargeToMake)
{
    // A face disc and a 16-point set whose points span 65536 x 65537 work
    // pixels: the exclusion plane's byte count does not fit a block, so the
    // exclusion is skipped and the face still grows.
    EngineImage img{};
    ASSERT_EQ(imageCreate(nullptr, &img, LAYOUT_YUY2, 128, 128), ENGINE_OK);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const int dx = x - 64, dy = y - 60;
            imageSetPixel(&img, x, y, dx * dx + dy * dy <= 40 * 40 ? ycc(150 + (x + y) % 5, 110, 150) : ycc(50, 165, 112));
        }
    MaskPlane mask{};
    ASSERT_EQ(planeCreate(nullptr, &mask, 64, 64), ENGINE_OK);
    const int32_t box[4] = {28, 24, 100, 100};
    LandmarkSet set{};
    set.count = 16;
    for (int k = 0; k < 16; ++k)
        set.point[k] = {60, 60};
    // Landmarks are in image pixels and the work scale halves them, hence the factor 2. The
    // product 65536 x 65537 is 2^32 + 65536, which a 32-bit byte count would cut to 65536. The
    // other points coincide, so this one alone makes the span.
    set.point[1] = {60 + 2 * 65536, 60 + 2 * 65537};
    ASSERT_EQ(skinMaskFromSamples(nullptr, &img, box, 1, nullptr, &set, 2, 2, &mask, nullptr), ENGINE_OK);
    EXPECT_GT(mask.data[30 * mask.stride + 32], 200);
    planeFree(nullptr, &mask);
    imageFree(nullptr, &img);
}

} // namespace
