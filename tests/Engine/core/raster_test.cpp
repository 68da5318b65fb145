/*
 * Checks raster creation, copying, plane views, depth changes, scaling, turning and remapping
 * against small images whose results can be worked out by hand. A test fills a source Raster,
 * lends the slot of another through out() to a function that may replace the raster in it, then
 * compares sizes and pixels; whatever the slot holds at the end is freed with the holder. Refused
 * memory is simulated through memTestFailAfter, which takes no context and so is shared state: it
 * is set back to -1 right after the call under test.
 */
#include "engine_core.h"
#include "engine_testing.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Owns a raster for the length of a test.
struct Raster {
    // Null until a constructor or an output call fills it, so a default-built Raster serves as an
    // empty output slot.
    RasterImage* r = nullptr;
    Raster() = default;
    Raster(int w, int h, int depth = 8, int channels = 1) : r(rasterCreate(nullptr, w, h, depth, channels))
    {
        // GoogleTest's ASSERT macros return from the function and cannot stand in a constructor,
        // so a failed creation is recorded here and the test runs on.
        EXPECT_NE(r, nullptr);
    }
    ~Raster() { rasterFree(nullptr, &r); }
    // Rows are stepped by stride in bytes and pixels by channels, which fits 8-bit samples only.
    // In a 3-pixel gray raster the stride is 4, so (0, 1) is byte 4, not byte 3.
    uint8_t& at(int x, int y, int c = 0) { return r->data[y * r->stride + x * r->channels + c]; }
    // Indexes by width instead of stride, which holds for 32-bit one-channel rasters because their
    // rows carry no padding. The two-channel rotation map needs 2 * (y * width + x) and is indexed
    // by hand in the tests.
    uint32_t& cell(int x, int y) { return reinterpret_cast<uint32_t*>(r->data)[y * r->width + x]; }
    // The callee may free the old raster and store another, so pointers and references into the
    // old pixels must not be used after such a call.
    RasterImage** out() { return &r; }
};

// An 8-bit one-channel raster holding 1, 2, 3, ... in row order.
void fillCounting(Raster& a)
{
    // The value is cut to 8 bits. The largest raster filled this way has 35 pixels, so no two
    // pixels are equal and a misplaced one shows.
    for (int y = 0; y < a.r->height; ++y)
        for (int x = 0; x < a.r->width; ++x)
            a.at(x, y) = uint8_t(1 + y * a.r->width + x);
}

// True when both rasters have the same size and the same pixel bytes (row padding aside).
bool samePixels(const RasterImage* a, const RasterImage* b)
{
    // The row comparison below uses the geometry of a for both buffers, so it is valid only once
    // all four fields agree.
    if (a->width != b->width || a->height != b->height || a->channels != b->channels || a->depth != b->depth)
        return false;
    // A 7-pixel row of a map with two 32-bit channels compares 7 * 2 * 4 = 56 bytes; a 7-pixel
    // gray row compares 7 of its 8 bytes.
    const size_t rowBytes = size_t(a->width) * a->channels * (a->depth / 8);
    for (int y = 0; y < a->height; ++y)
        if (std::memcmp(a->data + y * a->stride, b->data + y * b->stride, rowBytes) != 0)
            return false;
    return true;
}

} // namespace

TEST(Raster, CreateStrideRowsAndFailures)
{
    // Three bytes of pixels are padded to a 4-byte row, so two rows take 8 bytes and row 1 starts
    // at byte 4.
    Raster a(3, 2);
    EXPECT_EQ(a.r->stride, 4);
    EXPECT_EQ(a.r->size, 8);
    EXPECT_EQ(a.r->channels, 1);
    EXPECT_EQ(a.r->depth, 8);
    EXPECT_EQ(a.r->rows[0], a.r->data);
    EXPECT_EQ(a.r->rows[1], a.r->data + 4);
    // New rasters start at zero, padding included. Later tests lean on this when they set a few
    // pixels and expect 0 elsewhere.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a.r->data[i], 0);
    Raster b(5, 1, 32, 2);
    EXPECT_EQ(b.r->stride, 40);
    Raster c(1, 1, 128, 1);
    EXPECT_EQ(c.r->stride, 16);

    EXPECT_EQ(rasterCreate(nullptr, 0, 4, 8, 1), nullptr);
    EXPECT_EQ(rasterCreate(nullptr, 4, -1, 8, 1), nullptr);
    // 2^20 * 2^20 pixels of 4 bytes are 2^42 bytes, more than a 32-bit size can hold; the call
    // must refuse instead of allocating a wrapped, smaller size.
    EXPECT_EQ(rasterCreate(nullptr, 1 << 20, 1 << 20, 32, 1), nullptr) << "overflowing size";
    const int64_t before = memTestOutstanding();
    // Creation asks for memory at least three times. Refusing the first, second and third request
    // in turn shows that whatever was obtained earlier is given back.
    for (int fail = 0; fail < 3; ++fail) {
        memTestFailAfter(fail);
        EXPECT_EQ(rasterCreate(nullptr, 4, 4, 8, 1), nullptr) << "allocation " << fail;
        memTestFailAfter(-1);
        EXPECT_EQ(memTestOutstanding(), before) << "nothing kept after failing allocation " << fail;
    }
    // Both an empty slot and a missing slot must be accepted, since the Raster destructor frees
    // its slot without looking.
    RasterImage* none = nullptr;
    rasterFree(nullptr, &none);
    rasterFree(nullptr, nullptr);
}

TEST(Raster, ViewsOverPlanes)
{
    MaskPlane p{};
    ASSERT_EQ(planeCreate(nullptr, &p, 5, 3), ENGINE_OK);
    // Left uninitialised on purpose of the checks below: rasterFromPlane has to set each field it
    // is asked about, not just the ones that differ from zero.
    RasterImage v;
    EXPECT_EQ(rasterFromPlane(&v, &p), &v);
    EXPECT_EQ(v.width, 5);
    EXPECT_EQ(v.height, 3);
    EXPECT_EQ(v.stride, 8);
    EXPECT_EQ(v.size, 24);
    EXPECT_EQ(v.channels, 1);
    EXPECT_EQ(v.depth, 8);
    // The view borrows the plane's pixels and has no row table. Nothing is freed through it; the
    // plane is released at the end of the test.
    EXPECT_EQ(v.data, p.data);
    EXPECT_EQ(v.rows, nullptr);
    rasterFromPlane(&v, nullptr);
    // The OR of the fields is 0 only if each of them is 0, so one check covers all six.
    EXPECT_EQ(v.width | v.height | v.stride | v.size | v.channels | v.depth, 0);
    EXPECT_EQ(v.data, nullptr);

    Raster r(6, 2);
    MaskPlane q{};
    // Nonzero edges tell the two calls apart: planeWrapRaster replaces the pixels and size but
    // keeps these four, while planeFromRaster resets them to 0.
    q.left = 1, q.top = 2, q.right = 3, q.bottom = 4;
    planeWrapRaster(&q, r.r);
    // q now points into r's pixels, so q is never passed to planeFree; the Raster holder remains
    // the owner.
    EXPECT_EQ(q.data, r.r->data);
    EXPECT_EQ(q.stride, 8);
    EXPECT_EQ(q.width, 6);
    EXPECT_EQ(q.height, 2);
    EXPECT_EQ(q.right, 3) << "wrapping keeps the region of interest";
    planeFromRaster(&q, r.r);
    EXPECT_EQ(q.left | q.top | q.right | q.bottom, 0);
    EXPECT_EQ(q.width, 6);
    planeFromRaster(&q, nullptr);
    EXPECT_EQ(q.data, nullptr);
    EXPECT_EQ(q.width | q.height | q.stride, 0);
    planeFree(nullptr, &p);
}

TEST(Raster, CloneAndCopyInto)
{
    Raster a(3, 3);
    fillCounting(a);
    RasterImage* c = rasterClone(nullptr, a.r);
    ASSERT_NE(c, nullptr);
    // Twelve bytes are three rows of stride 4, so the padding byte of each row is compared too.
    EXPECT_EQ(std::memcmp(c->data, a.r->data, 12), 0);
    EXPECT_EQ(rasterClone(nullptr, nullptr), nullptr);

    // The destination starts with another size and depth, so a successful copy has to replace its
    // geometry and buffer, not just its pixels.
    Raster d(1, 1, 32, 1);
    EXPECT_EQ(rasterCopyInto(nullptr, d.r, nullptr), SKIN_ERR_ARG);
    EXPECT_EQ(rasterCopyInto(nullptr, nullptr, a.r), SKIN_ERR_ARG);
    // A refused allocation leaves the destination as it was.
    for (int fail = 0; fail < 2; ++fail) {
        const int64_t before = memTestOutstanding();
        // The copy needs at least two allocations. With either refused, the old width and depth
        // must survive and the outstanding count must not move, so new memory has to be obtained
        // before the old is given up.
        memTestFailAfter(fail);
        EXPECT_EQ(rasterCopyInto(nullptr, d.r, a.r), ENGINE_ERR_NO_MEMORY);
        memTestFailAfter(-1);
        EXPECT_EQ(d.r->width, 1);
        EXPECT_EQ(d.r->depth, 32);
        EXPECT_EQ(memTestOutstanding(), before);
    }
    ASSERT_EQ(rasterCopyInto(nullptr, d.r, a.r), ENGINE_OK);
    EXPECT_EQ(d.r->width, 3);
    EXPECT_EQ(d.r->stride, 4);
    EXPECT_EQ(d.r->size, 12);
    EXPECT_EQ(d.r->depth, 8);
    // The row table must point into the new buffer: row 2 begins at 2 * 4 = 8 bytes. A table left
    // over from the 1 x 1 raster would have neither the rows nor the address.
    EXPECT_EQ(d.r->rows[2], d.r->data + 8);
    EXPECT_EQ(std::memcmp(d.r->data, a.r->data, 12), 0);
    // Copying a raster into itself keeps its pixels.
    ASSERT_EQ(rasterCopyInto(nullptr, c, c), ENGINE_OK);
    EXPECT_EQ(std::memcmp(c->data, a.r->data, 12), 0);
    rasterFree(nullptr, &c);
    EXPECT_EQ(c, nullptr);
}

TEST(Raster, WidenNarrowMarkAbove)
{
    Raster wide(3, 2, 32, 1), narrow(3, 2), colour(3, 2, 8, 3);
    // Narrowing keeps the low byte and does not saturate: 300 - 256 = 44, 256 gives 0, and 255
    // passes unchanged.
    wide.cell(0, 0) = 300;
    wide.cell(1, 0) = 256;
    wide.cell(2, 1) = 255;
    rasterNarrow(wide.r, narrow.r);
    EXPECT_EQ(narrow.at(0, 0), 44);
    EXPECT_EQ(narrow.at(1, 0), 0);
    EXPECT_EQ(narrow.at(2, 1), 255);

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Sample 0 encodes the position, while sample 1 is a constant 99 that would show up if
            // widening read the wrong channel.
            colour.at(x, y, 0) = uint8_t(10 * x + y);
            colour.at(x, y, 1) = 99;
        }
    rasterWiden(colour.r, wide.r);
    EXPECT_EQ(wide.cell(2, 1), 21u) << "first sample of the pixel";
    EXPECT_EQ(wide.cell(0, 0), 0u);

    // One row more than the 3 x 2 partners. Neither direction may write: a widening would have
    // turned cell (1, 1) from 7 into 11, and narrow keeps the 44 from before.
    Raster taller(3, 3, 32, 1);
    taller.cell(1, 1) = 7;
    rasterWiden(colour.r, taller.r);
    rasterNarrow(taller.r, narrow.r);
    EXPECT_EQ(taller.cell(1, 1), 7u) << "sizes differ: nothing happens";
    EXPECT_EQ(narrow.at(0, 0), 44);

    Raster marks(3, 2, 32, 1);
    marks.cell(0, 0) = 5;
    // The comparison is strict and cells that fail it are not cleared. Sample 0 is 10 * x + y, so
    // (1, 0) holds 10 and stays, while (1, 1) with 11 and (2, 0) with 20 become 255.
    rasterMarkAbove(colour.r, marks.r, 10);
    EXPECT_EQ(marks.cell(0, 0), 5u) << "0 is not above 10: the cell keeps its value";
    EXPECT_EQ(marks.cell(1, 0), 0u) << "10 is not above 10";
    EXPECT_EQ(marks.cell(1, 1), 255u);
    EXPECT_EQ(marks.cell(2, 0), 255u);
}

TEST(Raster, FixedPointScaling)
{
    // 2 x 1 to 4 x 1: the middle sample is the Q7 mean, the right edge repeats.
    Raster s(2, 1), d(4, 1);
    s.at(0, 0) = 10;
    s.at(1, 0) = 51;
    // The step is 2 / 4 = 0.5 source pixel. Output 1 lies halfway: (10 * 64 + 51 * 64) >> 7 = 3904
    // >> 7 = 30. Output 3 would need a sample beyond the edge and takes 51 again.
    rasterScaleGray(s.r, d.r);
    const uint8_t row[4] = {10, 30, 51, 51};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(d.at(x, 0), row[x]) << x;

    // Interior sample of 2 x 2 to 3 x 3: Q7 and Q8 truncate without rounding.
    Raster g(2, 2), g3(3, 3), c(2, 2, 8, 3), c3(3, 3, 8, 3), q3(3, 3, 8, 3);
    const uint8_t corners[4] = {0, 100, 200, 50};
    for (int i = 0; i < 4; ++i) {
        g.at(i % 2, i / 2) = corners[i];
        // Channel k is the gray value plus k, so a mix-up of channels shifts the result by 1 or 2.
        for (int k = 0; k < 3; ++k)
            c.at(i % 2, i / 2, k) = uint8_t(corners[i] + k);
    }
    rasterScaleGray(g.r, g3.r);
    rasterScaleColor(c.r, c3.r);
    rasterScaleColorQ8(c.r, q3.r);
    // Output (1, 1) lies 2/3 of the way along both axes. The exact blend is (2 * 100 + 2 * 200 + 4
    // * 50) / 9 = 88.9, so rounding would give 89 and truncation gives 88.
    EXPECT_EQ(g3.at(1, 1), 88);
    EXPECT_EQ(c3.at(1, 1, 0), 88);
    EXPECT_EQ(q3.at(1, 1, 0), 88);
    EXPECT_EQ(q3.at(1, 1, 2), 90);
    EXPECT_EQ(q3.at(0, 0, 1), 1);
    EXPECT_EQ(q3.at(2, 2, 0), 50) << "bottom-right repeats the last source pixel";

    // Same size: an exact copy.
    const testimg::Image img = testimg::random(7, 5, 3, 11);
    Raster src(7, 5, 8, 3), same(7, 5, 8, 3), sameQ8(7, 5, 8, 3);
    for (int y = 0; y < 5; ++y)
        std::memcpy(src.r->rows[y], img.row(y), 21);
    rasterScaleColor(src.r, same.r);
    rasterScaleColorQ8(src.r, sameQ8.r);
    EXPECT_EQ(std::memcmp(same.r->data, src.r->data, size_t(src.r->size)), 0);
    EXPECT_EQ(std::memcmp(sameQ8.r->data, src.r->data, size_t(src.r->size)), 0);

    // A destination of width 0 is left alone.
    RasterImage empty = *d.r;
    empty.width = 0;
    rasterScaleGray(s.r, &empty);
}

TEST(Raster, QuarterTurns)
{
    // 3 wide, 2 high: 1 2 3 / 4 5 6.
    Raster s(3, 2);
    fillCounting(s);
    struct Case {
        const char* name;
        // The three turns share this signature, so one loop can run the same size, pixel and
        // failure checks on all of them.
        EngineStatus (*turn)(memCtx, const RasterImage*, RasterImage**);
        int w, h;
        std::vector<uint8_t> rows;
    };
    const Case cases[] = {
        {"90", rotate90, 2, 3, {4, 1, 5, 2, 6, 3}},
        {"180", rotate180, 3, 2, {6, 5, 4, 3, 2, 1}},
        {"270", rotate270, 2, 3, {3, 6, 2, 5, 1, 4}},
    };
    for (const Case& c : cases) {
        Raster out;
        ASSERT_EQ(c.turn(nullptr, s.r, out.out()), ENGINE_OK) << c.name;
        ASSERT_EQ(out.r->width, c.w) << c.name;
        ASSERT_EQ(out.r->height, c.h) << c.name;
        for (int i = 0; i < c.w * c.h; ++i)
            EXPECT_EQ(out.at(i % c.w, i / c.w), c.rows[i]) << c.name << " pixel " << i;
        // Turning again into the same output releases the first result.
        EXPECT_EQ(c.turn(nullptr, s.r, out.out()), ENGINE_OK);
        EXPECT_EQ(c.turn(nullptr, nullptr, out.out()), SKIN_ERR_ARG);
        EXPECT_EQ(c.turn(nullptr, s.r, nullptr), SKIN_ERR_ARG);
        // A refused raster leaves the output where it was.
        Raster other(1, 1);
        RasterImage* kept = other.r;
        memTestFailAfter(0);
        EXPECT_EQ(c.turn(nullptr, s.r, other.out()), ENGINE_ERR_NO_MEMORY);
        memTestFailAfter(-1);
        EXPECT_EQ(other.r, kept);
    }
    // Turning a raster in place: the source is read before it is released.
    Raster inPlace(3, 2);
    fillCounting(inPlace);
    ASSERT_EQ(rotate90(nullptr, inPlace.r, inPlace.out()), ENGINE_OK);
    EXPECT_EQ(inPlace.at(1, 0), 1);
    // A colour raster moves whole pixels.
    Raster col(2, 1, 8, 3), colOut;
    // The left pixel is (1, 0, 3) and the right one (0, 5, 0). After 270 degrees the right pixel
    // is on top, so the 5 is found in row 0 and the 3 in row 1.
    col.at(0, 0, 0) = 1, col.at(0, 0, 2) = 3, col.at(1, 0, 1) = 5;
    ASSERT_EQ(rotate270(nullptr, col.r, colOut.out()), ENGINE_OK);
    EXPECT_EQ(colOut.at(0, 0, 1), 5);
    EXPECT_EQ(colOut.at(0, 1, 2), 3);
}

TEST(Raster, RotatedSize)
{
    struct Case {
        int w, h, angle, outW, outH;
    };
    // Sizes come from the distance between corner pixels, w - 1 and h - 1: at 45 degrees 11 x 11
    // gives (10 + 10) * 0.7071 = 14.1, cut to 14. A single pixel has no extent and yields 0 x 0.
    const Case cases[] = {
        {10, 6, 0, 9, 5}, {10, 6, 90, 5, 9}, {10, 6, 180, 9, 5}, {10, 6, -90, 5, 9},
        {11, 11, 45, 14, 14}, {1, 1, 30, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 exposes a side that was never written, even where the expected size is 0.
        int32_t w = -1, h = -1;
        ASSERT_EQ(rotatedSize(c.w, c.h, c.angle, &w, &h), ENGINE_OK);
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " at " << c.angle;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " at " << c.angle;
    }
    int32_t w = 7;
    EXPECT_EQ(rotatedSize(4, 4, 0, &w, nullptr), SKIN_ERR_NULL);
    EXPECT_EQ(rotatedSize(4, 4, 0, nullptr, &w), SKIN_ERR_NULL);
    EXPECT_EQ(w, 7);
}

TEST(Raster, RotateByAngleAndRemap)
{
    // Angle 0 on 5 x 4: a 4 x 3 output whose pixel (x, y) is source (x + 1, y + 1).
    Raster s(5, 4);
    fillCounting(s);
    Raster out, map;
    ASSERT_EQ(rotateByAngle(nullptr, s.r, 0, out.out(), map.out()), ENGINE_OK);
    ASSERT_EQ(out.r->width, 4);
    ASSERT_EQ(out.r->height, 3);
    ASSERT_EQ(map.r->width, 5);
    ASSERT_EQ(map.r->depth, 32);
    ASSERT_EQ(map.r->channels, 2);
    // The map has the size of the source, and a cell holds two 32-bit values: the x and then the y
    // of the output pixel that sampled this source pixel.
    const uint32_t* m = reinterpret_cast<const uint32_t*>(map.r->data);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(out.at(x, y), s.at(x + 1, y + 1));
            EXPECT_EQ(m[2 * ((y + 1) * 5 + x + 1)], uint32_t(x));
            EXPECT_EQ(m[2 * ((y + 1) * 5 + x + 1) + 1], uint32_t(y));
        }
    EXPECT_EQ(m[0] | m[1], 0u) << "unsampled source pixels keep (0, 0)";

    // Back through the map: sampled pixels return, (0, 0) cells read output (0, 0).
    Raster back;
    // The result takes the map's size, 5 x 4, and a cell reads the output pixel its entry names.
    // Row 0 was never sampled, so its entries are (0, 0) and fetch output (0, 0), which is source
    // (1, 1).
    ASSERT_EQ(rasterRemap(nullptr, map.r, out.r, back.out()), ENGINE_OK);
    ASSERT_EQ(back.r->width, 5);
    EXPECT_EQ(back.at(2, 2), s.at(2, 2));
    EXPECT_EQ(back.at(0, 0), s.at(1, 1));
    EXPECT_EQ(back.at(4, 0), s.at(1, 1));

    // At 45 degrees the corners sample outside the source and turn white.
    Raster sq(9, 9);
    ASSERT_EQ(rotateByAngle(nullptr, sq.r, 45, out.out(), map.out()), ENGINE_OK);
    // The side is 8 * 1.414 = 11.3, cut to 11. The source is all zero, so 255 can only be the fill
    // for positions outside it.
    EXPECT_EQ(out.r->width, 11);
    EXPECT_EQ(out.at(0, 0), 255);
    EXPECT_EQ(out.at(5, 5), 0);

    EXPECT_EQ(rotateByAngle(nullptr, s.r, 10, nullptr, map.out()), SKIN_ERR_ARG);
    EXPECT_EQ(rotateByAngle(nullptr, s.r, 10, out.out(), nullptr), SKIN_ERR_ARG);
    EXPECT_EQ(rasterRemap(nullptr, nullptr, s.r, out.out()), SKIN_ERR_ARG);
    // A refused output leaves both outputs as they were.
    RasterImage* keptOut = out.r;
    RasterImage* keptMap = map.r;
    // A raster takes at least three allocations, so refusing after three lets work on the first
    // output begin and fails later. Neither slot may be changed before both new rasters exist.
    memTestFailAfter(3);
    EXPECT_EQ(rotateByAngle(nullptr, s.r, 10, out.out(), map.out()), ENGINE_ERR_NO_MEMORY);
    memTestFailAfter(-1);
    EXPECT_EQ(out.r, keptOut);
    EXPECT_EQ(map.r, keptMap);
}

TEST(Raster, RotationOfTinyAndEmptyRasters)
{
    // One pixel: its turn is that pixel; its map points at it.
    Raster one(1, 1), out, map;
    one.at(0, 0) = 77;
    // RotatedSize expects 0 x 0 for one pixel, yet the rotation must still deliver a 1 x 1 raster,
    // at slanted angles as well as exact ones.
    for (int angle : {0, 37, 90, 180}) {
        ASSERT_EQ(rotateByAngle(nullptr, one.r, angle, out.out(), map.out()), ENGINE_OK) << angle;
        ASSERT_EQ(out.r->width, 1);
        ASSERT_EQ(out.r->height, 1);
        EXPECT_EQ(out.at(0, 0), 77) << angle;
    }
    Raster line(5, 1);
    fillCounting(line);
    ASSERT_EQ(rotateByAngle(nullptr, line.r, 0, out.out(), map.out()), ENGINE_OK);
    // The length shrinks by one as usual, 5 to 4, but the height of 1 must not shrink to 0.
    EXPECT_EQ(out.r->width, 4);
    EXPECT_EQ(out.r->height, 1);

    // An empty view is refused without touching the outputs.
    RasterImage empty{};
    RasterImage* kept = out.r;
    EXPECT_EQ(rotateByAngle(nullptr, &empty, 30, out.out(), map.out()), SKIN_ERR_ARG);
    EXPECT_EQ(rotate90(nullptr, &empty, out.out()), SKIN_ERR_ARG);
    EXPECT_EQ(rasterRemap(nullptr, map.r, &empty, out.out()), SKIN_ERR_ARG);
    EXPECT_EQ(out.r, kept);
}

TEST(Raster, RemapClampsAndWhitensIsolatedPixels)
{
    // Identity map over a 5 x 3 source, one cell pointing far outside.
    Raster src(5, 3), map(5, 3, 32, 2), out;
    uint32_t* m = reinterpret_cast<uint32_t*>(map.r->data);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            m[2 * (y * 5 + x)] = uint32_t(x);
            m[2 * (y * 5 + x) + 1] = uint32_t(y);
            src.at(x, y) = 255;
        }
    // Middle row 255 10 10 10 255: the first dark pixel has three white
    // neighbours; the next two become white only because their left
    // neighbour turned white earlier in the pass.
    for (int x = 1; x < 4; ++x)
        src.at(x, 1) = 10;
    src.at(4, 2) = 42;
    m[2 * (2 * 5 + 0)] = 1000;
    // As an unsigned value this lies far below the last row and clamps to row 2, where column 4
    // holds 42. Read as -1 it would clamp to row 0 and fetch 255.
    m[2 * (2 * 5 + 0) + 1] = 0xFFFFFFFFu;
    ASSERT_EQ(rasterRemap(nullptr, map.r, src.r, out.out()), ENGINE_OK);
    EXPECT_EQ(out.at(0, 2), 42) << "clamped to the last column and row";
    // Pixel (2, 1) begins with two white neighbours, above and below, and gets its third when (1,
    // 1) turns white. The pass therefore has to work in place, left to right.
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(out.at(x, 1), 255) << x;

    // Two white neighbours are not enough.
    Raster src2(5, 3), out2;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            src2.at(x, y) = (y == 0 || y == 2) ? 255 : 10;
    ASSERT_EQ(rasterRemap(nullptr, map.r, src2.r, out2.out()), ENGINE_OK);
    // White lies above and below but not left or right. The diagonals are white too, so this also
    // shows that they do not count.
    EXPECT_EQ(out2.at(2, 1), 10);
}

TEST(Raster, RotateRasterPicksExactTurns)
{
    Raster s(4, 3);
    fillCounting(s);
    struct Case {
        int angle;
        EngineStatus (*turn)(memCtx, const RasterImage*, RasterImage**);
    };
    // Angles are reduced by full turns: 450 - 360 = 90 and -540 + 720 = 180. After that only 90,
    // 180 and 270 take an exact turn; 0 and 360 go through rotateByAngle and lose a row and a
    // column like other angles.
    const Case cases[] = {{-90, rotate270}, {450, rotate90}, {180, rotate180}, {-540, rotate180}, {91, nullptr},
                          {360, nullptr}, {0, nullptr}};
    for (const Case& c : cases) {
        Raster out, map, expect;
        ASSERT_EQ(rotateRaster(nullptr, s.r, c.angle, out.out(), map.out(), 1), ENGINE_OK) << c.angle;
        if (c.turn) {
            ASSERT_EQ(c.turn(nullptr, s.r, expect.out()), ENGINE_OK);
            EXPECT_EQ(map.r, nullptr) << c.angle << ": only rotation by angle fills the map";
        } else {
            Raster unused;
            ASSERT_EQ(rotateByAngle(nullptr, s.r, c.angle, expect.out(), unused.out()),
                      ENGINE_OK);
            EXPECT_NE(map.r, nullptr) << c.angle;
        }
        ASSERT_EQ(out.r->width, expect.r->width) << c.angle;
        ASSERT_EQ(out.r->height, expect.r->height) << c.angle;
        EXPECT_EQ(std::memcmp(out.r->data, expect.r->data, size_t(out.r->size)), 0) << c.angle;
    }
    Raster out, map;
    EXPECT_EQ(rotateRaster(nullptr, nullptr, 0, out.out(), map.out(), 1), SKIN_ERR_ARG);
    EXPECT_EQ(rotateRaster(nullptr, s.r, 0, out.out(), nullptr, 1), SKIN_ERR_ARG);
}

TEST(Raster, RepeatedRotationReusesItsOutputs)
{
    Raster s(7, 5);
    fillCounting(s);
    Raster fresh, freshMap;
    ASSERT_EQ(rotateByAngle(nullptr, s.r, 23, fresh.out(), freshMap.out()), ENGINE_OK);

    // Stale pixels and positions in outputs of the right size are all replaced.
    Raster out, map;
    ASSERT_EQ(rotateByAngle(nullptr, s.r, 23, out.out(), map.out()), ENGINE_OK);
    RasterImage* const outBefore = out.r;
    RasterImage* const mapBefore = map.r;
    // Junk in the buffers proves that reuse rewrites them fully, including the map's unsampled
    // cells, which must return to (0, 0), and the white pixels outside the source.
    std::memset(out.r->data, 0xAB, size_t(out.r->size));
    std::memset(map.r->data, 0xCD, size_t(map.r->size));
    ASSERT_EQ(rotateByAngle(nullptr, s.r, 23, out.out(), map.out()), ENGINE_OK);
    // The same pointers after the call show that a raster of the right size and format is reused,
    // not freed and created again.
    EXPECT_EQ(out.r, outBefore);
    EXPECT_EQ(map.r, mapBefore);
    EXPECT_TRUE(samePixels(out.r, fresh.r));
    EXPECT_TRUE(samePixels(map.r, freshMap.r));

    // Rotating a raster into its own slot, and through one raster in both slots.
    Raster self(7, 5), selfMap;
    fillCounting(self);
    ASSERT_EQ(rotateByAngle(nullptr, self.r, 23, self.out(), selfMap.out()), ENGINE_OK);
    EXPECT_TRUE(samePixels(self.r, fresh.r));
    // This raster has the format of the map, so it could be reused for one slot only. The slots
    // must end up with different rasters, or the two frees below would release one raster twice.
    RasterImage* both = rasterCreate(nullptr, 7, 5, 32, 2);
    RasterImage* alias = both;
    ASSERT_EQ(rotateByAngle(nullptr, s.r, 23, &both, &alias), ENGINE_OK);
    EXPECT_NE(both, alias);
    EXPECT_TRUE(samePixels(alias, freshMap.r));
    rasterFree(nullptr, &both);
    rasterFree(nullptr, &alias);

    // Remapping and turning into the slot of an input.
    Raster back;
    ASSERT_EQ(rasterRemap(nullptr, map.r, out.r, back.out()), ENGINE_OK);
    ASSERT_EQ(rasterRemap(nullptr, map.r, out.r, out.out()), ENGINE_OK);
    EXPECT_TRUE(samePixels(out.r, back.r));
    // A half turn keeps the size, so the old output would pass for reusable although it is also
    // the source. Writing into it would overwrite pixels not yet read; two half turns must restore
    // the image.
    ASSERT_EQ(rotate180(nullptr, out.r, out.out()), ENGINE_OK);
    ASSERT_EQ(rotate180(nullptr, out.r, out.out()), ENGINE_OK);
    EXPECT_TRUE(samePixels(out.r, back.r));
}
