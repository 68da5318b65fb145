// The beautify engine's drawing kit and its face drawing.
#include "beauty_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds one sketch image for the length of a scope: created on entry and freed on exit, so an
// ASSERT that leaves a test early still releases the planes. Pass it by reference, because a copy
// would free the same planes a second time.
struct Sketch {
    SketchImage im{};
    Sketch(uint32_t layout, int w, int h)
    {
        // ASSERT macros return from the function and cannot be used in a constructor, so a failed
        // creation is only recorded here and the test body goes on.
        EXPECT_EQ(sketchCreate(nullptr, &im, layout, w, h), ENGINE_OK);
    }
    ~Sketch() { sketchFree(nullptr, &im); }
};

// The luma plane as text: '#' where the first sample equals `v`, '.' elsewhere.
std::string lumaPicture(const SketchImage& im, uint8_t v)
{
    // Building one text line per row lets a failed comparison print both pictures. The match is
    // exact, so a luma one off from `v` shows as '.'.
    std::string s;
    for (int y = 0; y < im.height; ++y) {
        for (int x = 0; x < im.width; ++x)
            s += sketchGetLuma(&im, x, y) == v ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(Sketch, PixelsRoundTripInEveryLayout)
{
    const uint32_t layouts[] = {SKETCH_YCC, SKETCH_PACKED3_A, SKETCH_PACKED3_B, SKETCH_YUYV, SKETCH_UYVY,
                                SKETCH_I444, SKETCH_I422, SKETCH_I420, SKETCH_NV16, SKETCH_NV12, SKETCH_NV21};
    for (uint32_t l : layouts) {
        Sketch s(l, 7, 5);   // odd sizes: the last chroma column and row are half pairs
        ASSERT_NE(s.im.plane[0], nullptr) << std::hex << l;
        sketchFill(&s.im, 0x80);
        // Colours carry luma in the high byte and the two chroma samples below it: 0x12A0B0 is
        // luma 0x12 with chroma 0xA0 and 0xB0.
        sketchSetPixel(&s.im, 6, 4, 0x12A0B0);
        EXPECT_EQ(sketchGetPixel(&s.im, 6, 4), 0x12A0B0u) << std::hex << l;
        EXPECT_EQ(sketchGetLuma(&s.im, 6, 4), 0x12) << std::hex << l;
        EXPECT_EQ(sketchGetLuma(&s.im, 5, 4), 0x80) << std::hex << l;   // its own luma only
        // x = 7 equals the width, so the write is dropped, and reading the same place gives 0.
        sketchSetPixel(&s.im, 7, 4, 0);   // outside: nothing
        EXPECT_EQ(sketchGetPixel(&s.im, 7, 4), 0u);
    }
    Sketch g(SKETCH_GREY, 5, 3);
    sketchFill(&g.im, 9);
    // Grey stores the luma 0x40 only; reading back fills both chroma bytes with the neutral 0x80,
    // whatever was written.
    sketchSetPixel(&g.im, 2, 1, 0x406080);
    EXPECT_EQ(sketchGetPixel(&g.im, 2, 1), 0x408080u);
    EXPECT_EQ(g.im.pitch[0], 8);   // rows padded to 4 bytes

    // Byte placement: NV21 stores V before U, UYVY puts luma at 2x + 1.
    Sketch nv(SKETCH_NV21, 4, 2);
    // Pixel (3, 1) belongs to chroma pair 3 / 2 = 1 in chroma row 0, hence bytes 2 and 3 of plane
    // 1.
    sketchSetPixel(&nv.im, 3, 1, 0x10C0D0);
    EXPECT_EQ(nv.im.plane[1][2], 0xD0);
    EXPECT_EQ(nv.im.plane[1][3], 0xC0);
    Sketch uy(SKETCH_UYVY, 4, 1);
    // Pixels 0 and 1 share bytes 0 to 3, with U at 0 and V at 2; the luma of pixel 1 lands at 2 *
    // 1 + 1 = 3.
    sketchSetPixel(&uy.im, 1, 0, 0x10C0D0);
    EXPECT_EQ(uy.im.plane[0][3], 0x10);
    EXPECT_EQ(uy.im.plane[0][0], 0xC0);
    EXPECT_EQ(uy.im.plane[0][2], 0xD0);

    SketchImage bad{};
    EXPECT_EQ(sketchCreate(nullptr, &bad, 0x1600013, 4, 4), ENGINE_ERR_FORMAT);
    EXPECT_EQ(sketchCreate(nullptr, &bad, SKETCH_GREY, 0, 4), ENGINE_ERR_NULL_ARG);
    // Known format codes map to a layout; one without a mapping comes back unchanged, leaving its
    // refusal to sketchCreate.
    EXPECT_EQ(sketchLayoutOfFormat(0x701), SKETCH_GREY);
    EXPECT_EQ(sketchLayoutOfFormat(0x803), SKETCH_NV16);
    EXPECT_EQ(sketchLayoutOfFormat(0x999), 0x999u);
}

TEST(Sketch, OutlinesDiscsAndLines)
{
    Sketch s(SKETCH_GREY, 8, 7);
    const SketchRect r{1, 1, 6, 5};   // outline on rows 1 and 4, columns 1 and 5
    // Right and bottom are exclusive here, so the far edges lie at 6 - 1 = 5 and 5 - 1 = 4. Colour
    // 0xFF0000 has luma 255, the value the pictures look for.
    sketchDrawRect(&s.im, &r, 0xFF0000, 0);
    EXPECT_EQ(lumaPicture(s.im, 255), "........\n"
                                      ".#####..\n"
                                      ".#...#..\n"
                                      ".#...#..\n"
                                      ".#####..\n"
                                      "........\n"
                                      "........\n");
    sketchFill(&s.im, 0);
    // The edges lie at 0 and 2, and their bands cover -1 to 1 and 1 to 3, which leaves no hole
    // inside the 4 x 4 block.
    sketchDrawRectAlt(&s.im, 0, 0, 3, 3, 0xFF0000, 1);   // bands of 3, clipped at the edges
    EXPECT_EQ(lumaPicture(s.im, 255), "####....\n"
                                      "####....\n"
                                      "####....\n"
                                      "####....\n"
                                      "........\n"
                                      "........\n"
                                      "........\n");
    sketchFill(&s.im, 0);
    // A diagonal neighbour has d^2 = 2 and is drawn, while (5, 3) has d^2 = 4 and is not, so
    // radius 2 gives a 3 x 3 square.
    sketchDrawDisc(&s.im, SketchPoint{3, 3}, 0xFF0000, 2);   // d^2 < 4
    EXPECT_EQ(lumaPicture(s.im, 255), "........\n"
                                      "........\n"
                                      "..###...\n"
                                      "..###...\n"
                                      "..###...\n"
                                      "........\n"
                                      "........\n");
    sketchFill(&s.im, 0);
    // x = 8 is one past the last column. The end points are checked before drawing, so not even
    // the valid part of the line appears.
    EXPECT_EQ(sketchDrawLine(&s.im, SketchPoint{0, 0}, SketchPoint{8, 1}, 0xFF0000, 0), ENGINE_ERR_POINT_OUTSIDE);
    EXPECT_EQ(lumaPicture(s.im, 255).find('#'), std::string::npos);
    ASSERT_EQ(sketchDrawLine(&s.im, SketchPoint{7, 0}, SketchPoint{1, 3}, 0xFF0000, 0), ENGINE_OK);
    // Thickness widens a line across its direction only: columns 0 and 1 are set (column -1 is
    // clipped), but row 1, just above the start, stays empty.
    ASSERT_EQ(sketchDrawLine(&s.im, SketchPoint{0, 2}, SketchPoint{0, 6}, 0xFF0000, 1), ENGINE_OK);
    EXPECT_EQ(lumaPicture(s.im, 255), ".......#\n"
                                      ".....##.\n"
                                      "##.##...\n"
                                      "###.....\n"
                                      "##......\n"
                                      "##......\n"
                                      "##......\n");
    Sketch e(SKETCH_GREY, 21, 21);
    const SketchEllipse el{10, 10, 8, 4, 90};   // long axis vertical
    sketchDrawEllipse(&e.im, &el, 0xFF0000);
    // The long half axis reaches up to 10 - 8 = 2 and the short one right to 10 + 4 = 14. An empty
    // centre shows that only the outline is drawn, and an empty (18, 10) that the angle was
    // applied.
    EXPECT_EQ(sketchGetLuma(&e.im, 10, 2), 255);
    EXPECT_EQ(sketchGetLuma(&e.im, 14, 10), 255);
    EXPECT_EQ(sketchGetLuma(&e.im, 10, 10), 0);
    EXPECT_EQ(sketchGetLuma(&e.im, 18, 10), 0);
}

TEST(Sketch, ResizeCopyBlitAndTrim)
{
    const uint8_t src[4 * 2] = {10, 20, 30, 40, 50, 60, 70, 200};
    uint8_t dst[2] = {};
    // (10 + 20 + 50 + 60) / 4 = 35 and (30 + 40 + 70 + 200) / 4 = 85. The next mode also gives 35
    // for the first block, so the second one tells the two apart.
    sketchResizePlane(src, 4, 4, 2, dst, 2, 2, 1, 3);   // 2 x 2 block means
    EXPECT_EQ(dst[0], 35);
    EXPECT_EQ(dst[1], 85);
    sketchResizePlane(src, 4, 4, 2, dst, 2, 2, 1, 1);   // (max + centre) / 2
    EXPECT_EQ(dst[0], (60 + 10) / 2);
    EXPECT_EQ(dst[1], (200 + 30) / 2);
    sketchResizePlane(src, 4, 4, 2, dst, 2, 2, 1, 0);   // nearest
    EXPECT_EQ(dst[0], 10);
    EXPECT_EQ(dst[1], 30);

    Sketch a(SKETCH_PACKED3_A, 6, 4), b(SKETCH_PACKED3_A, 6, 4), c(SKETCH_YCC, 6, 4);
    sketchFill(&a.im, 7);
    sketchSetPixel(&a.im, 4, 2, 0x010203);
    ASSERT_EQ(sketchCopy(&a.im, &b.im), ENGINE_OK);
    EXPECT_EQ(sketchGetPixel(&b.im, 4, 2), 0x010203u);
    // Equal sizes are not enough for a copy; the layouts must match too.
    EXPECT_EQ(sketchCopy(&a.im, &c.im), ENGINE_ERR_FORMAT);
    sketchFill(&b.im, 0);
    // Of the 3 x 3 block placed at (4, 3), only columns 4 and 5 of row 3 fit in the 6 x 4
    // destination.
    ASSERT_EQ(sketchBlit(&a.im, 3, 1, &b.im, 4, 3, 3, 3), ENGINE_OK);   // clipped to one row
    SketchRect box{};
    ASSERT_EQ(sketchTrimBox(&box, &b.im, 0), ENGINE_OK);
    // The trim box is inclusive on all sides, unlike the rectangle sketchDrawRect takes: right 5
    // and bottom 3 are the last marked column and row.
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 3);
    sketchFill(&b.im, 0);
    // With nothing but background there is no box, and the caller's rectangle must keep its old
    // values.
    SketchRect keep{1, 2, 3, 4};
    EXPECT_EQ(sketchTrimBox(&keep, &b.im, 0), ENGINE_ERR_NO_MASK);
    EXPECT_EQ(keep.right, 3);

    Sketch big(SKETCH_PACKED3_A, 6, 4), small(SKETCH_PACKED3_A, 3, 2);
    sketchFill(&big.im, 0);
    // Halving maps target (2, 1) to source (4, 2), the marked pixel, and target (1, 1) to (2, 2),
    // which is still 0.
    sketchSetPixel(&big.im, 4, 2, 0xABCDEF);
    ASSERT_EQ(sketchScale(&big.im, &small.im, 0), ENGINE_OK);
    EXPECT_EQ(sketchGetPixel(&small.im, 2, 1), 0xABCDEFu);
    EXPECT_EQ(sketchGetPixel(&small.im, 1, 1), 0u);

    // The record starts out pointing at itself, so the null pointer afterwards can only come from
    // the init call.
    SketchRecord rec{&rec, 0, 0};
    EXPECT_EQ(sketchRecordInit(&rec, 3, 4), &rec);
    EXPECT_EQ(rec.pointer, nullptr);
    EXPECT_EQ(rec.b, 4);
}

TEST(Sketch, DrawFacesMarksBoxesAndPoints)
{
    BeautyEngine* e = nullptr;
    ASSERT_EQ(beautyCreate(nullptr, nullptr, &e), 0);
    // Faces, boxes and points are written straight into the handle, which is the state
    // beautyDrawFaces reads, so no analysis has to run first.
    e->faceCount = 1;
    e->boxes[0] = FaceBox{2, 2, 9, 8};   // right and bottom inclusive
    e->sets[0].count = 1;
    e->sets[0].point[0] = LandmarkPoint{5, 5};
    std::vector<uint8_t> px(12 * 11 * 3, 0);
    OffscreenImage img{0x201, 12, 11, {px.data(), nullptr, nullptr, nullptr}, {36, 0, 0, 0}};
    ASSERT_EQ(beautyDrawFaces(e, &img, 0), ENGINE_OK);
    // Packs a pixel's three bytes with the first one highest, so 255 means that only the third
    // byte is set. Rows are 12 * 3 = 36 bytes with no padding.
    auto at = [&](int x, int y) { return (px[y * 36 + 3 * x] << 16) | (px[y * 36 + 3 * x + 1] << 8) | px[y * 36 + 3 * x + 2]; };
    // Box edges (bands of three around the edge rows and columns) in colour 255.
    EXPECT_EQ(at(2, 2), 255);
    EXPECT_EQ(at(9, 8), 255);
    // The right and bottom edges at 9 and 8 have bands reaching 10 and 9, so (10, 9) is the
    // outermost corner. At the other end the bands stop at 3, which leaves (4, 4) empty.
    EXPECT_EQ(at(10, 9), 255);
    EXPECT_EQ(at(11, 9), 0);
    EXPECT_EQ(at(4, 4), 0);
    // The landmark's 2 x 2 outline in white.
    EXPECT_EQ(at(5, 5), 0xFFFFFF);
    EXPECT_EQ(at(6, 6), 0xFFFFFF);
    EXPECT_EQ(at(7, 6), 0);
    // No points with a negative radius; unknown formats refused.
    std::fill(px.begin(), px.end(), 0);
    ASSERT_EQ(beautyDrawFaces(e, &img, -1), ENGINE_OK);
    EXPECT_EQ(at(5, 5), 0);
    img.format = 0x105;
    EXPECT_EQ(beautyDrawFaces(e, &img, 0), ENGINE_ERR_FORMAT);
    EXPECT_EQ(beautyDrawFaces(nullptr, &img, 0), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautyDestroy(e), ENGINE_OK);
}

} // namespace
