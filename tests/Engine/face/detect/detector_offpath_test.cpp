// Detector routines that the detection itself does not use: the pool
// forwarders, level coordinates, the fixed-point canvas cut, pairing with
// ranking, the plain resize and conversion helpers and the block storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "det_state.h"
#include "detector_fixtures.h"
#include "test_images.h"

namespace {

// The direct fdResizeBilinear result is the expected picture. The pool then gets two jobs in one
// batch, each with its own table and destination, so neither writes memory the other uses. The
// sizes cover a whole ratio, an uneven one (20 to 13, 16 to 11) and the unscaled case.
TEST(DetOffPath, ResizeJobsOnThePoolMatchTheDirectResize)
{
    const testimg::Image img = testimg::random(20, 16, 1, 9);
    // L counts elements, not bytes, so the header's stride is L * 4. The integral has one row more
    // than the image, 17 for 16, and the buffer's 20 rows leave three spare.
    const int32_t L = 32;
    std::vector<int32_t> integral(static_cast<size_t>(L) * 20, 0);
    DetImageHeader src{DET_IMAGE_HEADER, 20, 16, DET_DEPTH_U8, 1, img.stride, const_cast<uint8_t*>(img.data.data())};
    DetImageHeader ih{DET_IMAGE_HEADER, L, 17, DET_DEPTH_S32, 1, L * 4, reinterpret_cast<uint8_t*>(integral.data())};
    fdIntegralFromHeaders(&src, &ih, nullptr);

    struct Size {
        int32_t w, h;
    } sizes[] = {{10, 8}, {13, 11}, {20, 16}};
    WorkPool* pool = nullptr;
    ASSERT_EQ(workPoolCreate(nullptr, &pool), ENGINE_OK);
    for (const Size& s : sizes) {
        // The filler 7 marks bytes that a job did not write; want comes from the direct call and
        // is the only buffer that call touches.
        std::vector<uint8_t> want(static_cast<size_t>(s.w * s.h)), a(want.size(), 7), b(want.size(), 7);
        // Twice one more than the widest target, 20, so one length serves all three sizes.
        std::vector<int32_t> t0(2 * 21), t1(2 * 21), t2(2 * 21);
        DetImageHeader dw{DET_IMAGE_HEADER, s.w, s.h, DET_DEPTH_U8, 1, s.w, want.data()};
        DetImageHeader da{DET_IMAGE_HEADER, s.w, s.h, DET_DEPTH_U8, 1, s.w, a.data()};
        DetImageHeader db{DET_IMAGE_HEADER, s.w, s.h, DET_DEPTH_U8, 1, s.w, b.data()};
        fdResizeBilinear(t0.data(), &src, &dw, integral.data(), L, 20, 16, s.w, s.h);
        DetResizeJob jobs[2] = {{t1.data(), &src, &da, integral.data(), L, 20, 16, s.w, s.h},
                                {t2.data(), &src, &db, integral.data(), L, 20, 16, s.w, s.h}};
        detPoolRunResizeBands(pool, jobs, 2);
        EXPECT_EQ(a, want) << s.w;
        EXPECT_EQ(b, want) << s.w;
        // Wipes the pool's result. Otherwise the comparison after the next call would pass even if
        // that call wrote nothing. Only the first job runs again, so b is left alone.
        std::fill(a.begin(), a.end(), 7);
        detPoolRunResizeBands(nullptr, jobs, 1);  // no pool: runs on the calling thread
        EXPECT_EQ(a, want) << s.w;
    }
    workPoolFree(pool);
}

// S is a scale in 1/1024 steps, and the result is in * 1024 / S rounded to nearest. For S = 1229,
// 100 gives 83.3, so 83, and 24 gives 19.997, so 20. S = 768 enlarges: -3 becomes -4, and 1
// becomes 1.33, so 1.
TEST(DetOffPath, WorkingValuesInLevelPixels)
{
    struct Case {
        int32_t S;
        int32_t in[3];
        int32_t out[3];
    } cases[] = {
        {1024, {10, 20, 40}, {10, 20, 40}},
        {2048, {10, 21, 40}, {5, 11, 20}},   // 10.5 rounds up
        {1229, {100, 0, 24}, {83, 0, 20}},   // scale 1.2
        {768, {-3, 3, 1}, {-4, 4, 1}},
    };
    for (const Case& c : cases) {
        // No case expects -9, so a value left unwritten shows up.
        int32_t out[3] = {-9, -9, -9};
        detToLevelPixels(c.in, out, c.S);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i], c.out[i]) << c.S << " " << i;
    }
    int32_t out[3] = {-9, -9, -9};
    const int32_t in[3] = {1, 2, 3};
    // A zero scale cannot be divided by; the call has to return with the output as it was.
    detToLevelPixels(in, out, 0);  // no scale: untouched
    EXPECT_EQ(out[0], -9);
}

// The canvas cut with 1/1024-pixel edges agrees with the 1/128 one: exactly
// at whole and half factors, within two grey levels elsewhere; off-image pixels are 0.
TEST(DetOffPath, FixedPointCanvasCutMatchesTheCut)
{
    // L is the integral's row length in elements and must exceed W, because an integral row has
    // one entry more than the image row: 65 here, held in 72.
    const int32_t W = 64, H = 60, L = 72;
    const testimg::Image img = testimg::random(W, H, 1, 21);
    const testimg::Image ramp = testimg::rampX(W, H, 1);
    struct Case {
        const testimg::Image* src;
        int32_t factorQ10;
        int32_t cx, cy;
        int32_t tolerance;
    } cases[] = {
        {&img, 1024, 20, 28, 0}, {&img, 1000, 3, 50, 0}, {&img, 2048, 33, 29, 0},
        {&img, 3072, 20, 40, 0}, {&ramp, 1536, 31, 30, 1}, {&ramp, 1331, 40, 12, 2},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> integral(static_cast<size_t>(L) * (H + 1), 0);
        DetImageHeader src{DET_IMAGE_HEADER, W, H, DET_DEPTH_U8, 1, c.src->stride,
                           const_cast<uint8_t*>(c.src->data.data())};
        DetImageHeader ih{DET_IMAGE_HEADER, L, H + 1, DET_DEPTH_S32, 1, L * 4,
                          reinterpret_cast<uint8_t*>(integral.data())};
        fdIntegralFromHeaders(&src, &ih, nullptr);
        // A Q10 factor below 1024 is compared with the other cut at exactly 1.0. The case with
        // 1000 has tolerance 0, so it pins the rule that the fixed-point cut does not enlarge but
        // treats such a factor as 1.
        const detfix::CanvasPair cut = detfix::cutCanvases(
            W, H, &src, &ih, c.factorQ10 < 1024 ? 1.0 : c.factorQ10 / 1024.0, c.factorQ10, c.cx, c.cy);
        const std::vector<uint8_t>& a = cut.fp;
        const std::vector<uint8_t>& b = cut.q10;
        int worst = 0;
        // Canvas rows are 52 bytes apart but only 50 x 50 pixels are compared; the last two bytes
        // of a row take no part.
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                worst = std::max(worst, std::abs(a[static_cast<size_t>(y * 52 + x)] - b[static_cast<size_t>(y * 52 + x)]));
        EXPECT_LE(worst, c.tolerance) << c.factorQ10;
        // The corner lies 25 factors left of and above the centre. In the first case that is x =
        // 20 - 25 = -5. In the last, factor 1.3 puts x at about 7.5, on the image, but y at about
        // -20.5, so the pixel still has to be 0.
        EXPECT_EQ(b[0], 0) << c.factorQ10;  // the canvas corner lies off the image in every case
        // The comparison above only shows that both cuts agree. This branch checks the fixed-point
        // one against pixel sums taken straight from the image, so an error common to both would
        // show.
        if (c.factorQ10 == 2048) {
            // Canvas pixel (u, v) is the mean of a 2 x 2 block, truncated.
            const int32_t x0 = c.cx - 50, y0 = c.cy - 50;
            for (int v = 0; v < 50; ++v)
                for (int u = 0; u < 50; ++u) {
                    // The canvas starts at x0 = 33 - 50 = -17 and y0 = 29 - 50 = -21. Column u = 9
                    // is the first wholly on the image, at sx = 1, and u = 39 the last, at sx =
                    // 61.
                    const int32_t sx = x0 + 2 * u, sy = y0 + 2 * v;
                    // Blocks that reach off the image are skipped. With these odd starts no block
                    // ends exactly on the right or bottom edge, so the stricter W - 1 and H - 1
                    // bounds drop no block that lies on the image.
                    if (sx < 0 || sy < 0 || sx + 2 > W - 1 || sy + 2 > H - 1)
                        continue;
                    const int sum = c.src->row(sy)[sx] + c.src->row(sy)[sx + 1] + c.src->row(sy + 1)[sx] +
                                    c.src->row(sy + 1)[sx + 1];
                    ASSERT_EQ(b[static_cast<size_t>(v * 52 + u)], sum / 4) << u << "," << v;
                }
        }
    }
}

DetPlane planeOf(std::vector<uint8_t>& px, int32_t w, int32_t h, int32_t bytesPerPixel = 1)
{
    // Zeroing wipes what an earlier call left, so a stale result cannot pass for a new one. The
    // returned plane points into px, with rows packed tightly. It is valid only while px lives and
    // is not resized, and a second planeOf on the same vector replaces the first plane.
    px.assign(static_cast<size_t>(w * h * bytesPerPixel), 0);
    return DetPlane{px.data(), w * bytesPerPixel, w, h};
}

// The luma weights 117, 601 and 306 for b, g and r add up to 1024, so grey keeps its value. Pure
// green gives 601 * 255 >> 10 = 149 and pure red 306 * 255 >> 10 = 76, both truncated.
TEST(DetOffPath, BgrToLumaAndHalfSizeChroma)
{
    struct Case {
        uint8_t b, g, r;
        uint8_t y, u, v;
    } cases[] = {
        {100, 100, 100, 100, 128, 128},
        {255, 0, 0, 29, 255, 107},   // U = (226 x 578 + 0x20000) >> 10 = 255
        {0, 0, 255, 76, 85, 255},
        {0, 255, 0, 149, 43, 21},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> in, y, u, v;
        // One colour fills the whole source, so the result depends on the conversion alone and not
        // on how the 9 x 7 to 5 x 3 reduction interpolates.
        const DetPlane src = planeOf(in, 9, 7, 3);
        for (size_t p = 0; p < in.size(); p += 3) {
            in[p] = c.b;
            in[p + 1] = c.g;
            in[p + 2] = c.r;
        }
        // Chroma planes are half the luma size rounded up: 5 x 3 luma needs 3 x 2 for U and V.
        const DetPlane yp = planeOf(y, 5, 3), up = planeOf(u, 3, 2), vp = planeOf(v, 3, 2);
        ASSERT_EQ(detResizeBgrToYuv(src, yp, up, vp), ENGINE_OK);
        EXPECT_EQ(y, std::vector<uint8_t>(y.size(), c.y)) << int(c.b) << "," << int(c.g) << "," << int(c.r);
        EXPECT_EQ(u, std::vector<uint8_t>(u.size(), c.u)) << int(c.b) << "," << int(c.g) << "," << int(c.r);
        EXPECT_EQ(v, std::vector<uint8_t>(v.size(), c.v)) << int(c.b) << "," << int(c.g) << "," << int(c.r);
    }
    // At its own size every pixel is converted as it stands.
    const testimg::Image img = testimg::random(11, 5, 3, 4);
    std::vector<uint8_t> y, u, v;
    const DetPlane src{const_cast<uint8_t*>(img.data.data()), img.stride, 11, 5};
    ASSERT_EQ(detResizeBgrToYuv(src, planeOf(y, 11, 5), planeOf(u, 6, 3), planeOf(v, 6, 3)), ENGINE_OK);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 11; ++c) {
            // No resampling happens at equal size, so the luma formula can be checked pixel by
            // pixel on random data. Source rows are reached through the image's own stride.
            const uint8_t* p = img.row(r) + 3 * c;
            ASSERT_EQ(y[static_cast<size_t>(r * 11 + c)], (117 * p[0] + 601 * p[1] + 306 * p[2]) >> 10) << r << "," << c;
        }
    std::vector<uint8_t> small;
    // Luma 11 wide needs chroma (11 + 1) / 2 = 6 wide; a U plane of 5 is refused.
    EXPECT_EQ(detResizeBgrToYuv(src, planeOf(y, 11, 5), planeOf(small, 5, 3), planeOf(v, 6, 3)), ENGINE_ERR_SIZE);
    // The stride of 33 and all sizes are valid, which leaves the null data pointer as the only
    // reason for the error.
    EXPECT_EQ(detResizeBgrToYuv(DetPlane{nullptr, 33, 11, 5}, planeOf(y, 11, 5), planeOf(u, 6, 3), planeOf(v, 6, 3)),
              ENGINE_ERR_NULL_ARG);
}

TEST(DetOffPath, PlainResizesOfAPlane)
{
    const testimg::Image img = testimg::random(16, 12, 1, 8, 3);  // rows wider than the plane
    const DetPlane src{const_cast<uint8_t*>(img.data.data()), img.stride, 16, 12};
    // Reads through the image's stride, so an implementation that stepped by the plane's width
    // would disagree from the second row on.
    auto at = [&](int r, int c) { return static_cast<int>(img.row(r)[c]); };
    std::vector<uint8_t> out;

    // Bilinear: the same size copies; half size is the rounded 2 x 2 mean.
    ASSERT_EQ(detResizePlaneQ16(src, planeOf(out, 16, 12)), ENGINE_OK);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c)
            ASSERT_EQ(out[static_cast<size_t>(r * 16 + c)], at(r, c));
    // The + 2 before dividing by 4 makes this mean round to nearest, unlike the canvas cut, which
    // truncates its 2 x 2 mean.
    ASSERT_EQ(detResizePlaneQ16(src, planeOf(out, 8, 6)), ENGINE_OK);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c)
            ASSERT_EQ(out[static_cast<size_t>(r * 8 + c)],
                      (at(2 * r, 2 * c) + at(2 * r, 2 * c + 1) + at(2 * r + 1, 2 * c) + at(2 * r + 1, 2 * c + 1) + 2) / 4);

    // Nearest: the source sample under each destination centre.
    struct Near {
        int32_t w, h;
    } sizes[] = {{8, 6}, {32, 24}, {4, 3}, {48, 36}, {16, 12}};
    // The sizes halve, double, quarter, triple and keep the plane, so both directions of scaling
    // are covered.
    for (const Near& n : sizes) {
        ASSERT_EQ(detResizePlaneNearest(src, planeOf(out, n.w, n.h)), ENGINE_OK);
        for (int r = 0; r < n.h; ++r)
            for (int c = 0; c < n.w; ++c) {
                // The centre of destination row r lies at (r + 0.5) * 12 / h, written in whole
                // numbers as (2r + 1) * 12 / (2h). For h = 6, row 0 gives 12 / 12 = 1, so halving
                // picks the second row of each pair; for h = 3 it gives 2.
                const int sr = std::min(11, static_cast<int>((2 * r + 1) * 12 / (2 * n.h)));
                const int sc = std::min(15, static_cast<int>((2 * c + 1) * 16 / (2 * n.w)));
                ASSERT_EQ(out[static_cast<size_t>(r * n.w + c)], at(sr, sc)) << n.w << " " << r << "," << c;
            }
    }
    // A stride of 3 bytes cannot hold a row 4 pixels wide, so the plane's description is refused.
    EXPECT_EQ(detResizePlaneNearest(DetPlane{out.data(), 3, 4, 4}, planeOf(out, 2, 2)), ENGINE_ERR_SIZE);
}

TEST(DetOffPath, PackedYuvToPlanesAndContrastStretch)
{
    // 6 x 3 packed pixels: luma 10 x column + row, group g carries U = 100 + g, V = 200 + g.
    std::vector<uint8_t> in;
    const DetPlane src = planeOf(in, 6, 3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c) {
            in[static_cast<size_t>(r * 12 + 2 * c)] = static_cast<uint8_t>(10 * c + r);
            // The even byte of a pixel is luma and the odd one chroma: U in even columns, V in odd
            // ones. Columns 4 and 5 form group 2 and carry 102 and 202.
            in[static_cast<size_t>(r * 12 + 2 * c + 1)] = static_cast<uint8_t>(c % 2 ? 200 + c / 2 : 100 + c / 2);
        }
    std::vector<uint8_t> y, u, v;
    ASSERT_EQ(detYuy2ToPlanesNearest(src, planeOf(y, 6, 3), planeOf(u, 3, 2), planeOf(v, 3, 2)), ENGINE_OK);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            ASSERT_EQ(y[static_cast<size_t>(r * 6 + c)], 10 * c + r);
    // Chroma is the same in every source row, so these two checks pin the choice of column, not of
    // row.
    EXPECT_EQ(u, (std::vector<uint8_t>{100, 101, 102, 100, 101, 102}));
    EXPECT_EQ(v, (std::vector<uint8_t>{200, 201, 202, 200, 201, 202}));
    // Halving only the width takes luma from columns 1, 3 and 5, which hold 10, 30 and 50 in row
    // 0. Chroma for a width of 3 is 2 wide.
    ASSERT_EQ(detYuy2ToPlanesNearest(src, planeOf(y, 3, 3), planeOf(u, 2, 2), planeOf(v, 2, 2)), ENGINE_OK);
    EXPECT_EQ(y[0], 10);  // column 1: the centre of the first 2-pixel cell
    EXPECT_EQ(y[2], 50);
    EXPECT_EQ(u[1], 102);  // the group holding column 5

    // Contrast: the darkest value becomes 0, the brightest 255, linearly between.
    std::vector<uint8_t> img = {50, 100, 150, 75, 50, 150};
    ASSERT_EQ(detContrastStretch(DetPlane{img.data(), 3, 3, 2}), ENGINE_OK);
    // The range is 50 to 150, so a value v becomes (v - 50) * 255 / 100 rounded to nearest: 100
    // gives 127.5, so 128, and 75 gives 63.75, so 64.
    EXPECT_EQ(img, (std::vector<uint8_t>{0, 128, 255, 64, 0, 255}));
    std::vector<uint8_t> flat(6, 77);
    // With a single grey level the range is zero and there is nothing to stretch; the plane has to
    // stay as it is and the call still succeeds.
    ASSERT_EQ(detContrastStretch(DetPlane{flat.data(), 3, 3, 2}), ENGINE_OK);
    EXPECT_EQ(flat, std::vector<uint8_t>(6, 77));
    EXPECT_EQ(detContrastStretch(DetPlane{nullptr, 3, 3, 2}), ENGINE_ERR_NULL_ARG);
}

int listLength(const DetMemStorage* st)
{
    // Counts from the bottom block along next, so spare blocks behind the current one are
    // included, not only those in use.
    int n = 0;
    for (const DetStorageBlock* b = st->bottom; b; b = b->next)
        ++n;
    return n;
}

TEST(DetStorage, BlocksAllocationsAndSizes)
{
    struct Size {
        int32_t asked, kept;
    } sizes[] = {{0, DET_STORAGE_BLOCK}, {-5, DET_STORAGE_BLOCK}, {100, 104}, {256, 256}};
    // Zero or a negative size selects the default block size; other sizes are rounded up to a
    // multiple of 8, so 100 becomes 104. Release takes the pointer's address and sets it to null.
    for (const Size& z : sizes) {
        DetMemStorage* st = memStorageCreate(z.asked, nullptr);
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->signature, DET_STORAGE_SIGNATURE);
        EXPECT_EQ(st->blockSize, z.kept);
        memStorageRelease(&st, nullptr);
        EXPECT_EQ(st, nullptr);
    }

    DetMemStorage* st = memStorageCreate(256, nullptr);
    uint8_t* a = static_cast<uint8_t*>(memStorageAlloc(st, 3, nullptr));
    uint8_t* b = static_cast<uint8_t*>(memStorageAlloc(st, 10, nullptr));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 8);  // sizes are kept in multiples of 8
    // A block begins with 16 bytes of its own. The requests for 3 and 10 bytes take 8 and 16,
    // which leaves 216 of 256.
    EXPECT_EQ(st->freeSpace, 256 - 16 - 8 - 16);
    // 241 bytes exceed the 240 an empty block offers, so no new block could help and the request
    // fails.
    EXPECT_EQ(memStorageAlloc(st, 256 - 16 + 1, nullptr), nullptr);  // more than a block holds
    uint8_t* c = static_cast<uint8_t*>(memStorageAlloc(st, 256 - 16, nullptr));  // a whole new block
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(listLength(st), 2);
    // Writes the whole payload, to show that the full 240 bytes are really usable.
    std::memset(c, 1, 256 - 16);
    // Back to the first block: the same bytes are handed out again.
    memStorageRestore(st, nullptr);
    EXPECT_EQ(memStorageAlloc(st, 3, nullptr), a);
    // Restoring only moves the current position back; the second block stays linked as a spare, so
    // the count is unchanged.
    EXPECT_EQ(listLength(st), 2);
    memStorageClear(st, nullptr);  // no parent: the blocks are freed
    EXPECT_EQ(listLength(st), 0);
    EXPECT_EQ(st->top, nullptr);
    memStorageRelease(&st, nullptr);
}

TEST(DetStorage, ChildBorrowsBlocksAndGivesThemBack)
{
    DetMemStorage* parent = memStorageCreate(128, nullptr);
    // Gives the parent a current block. Blocks returned by a child are linked in behind it, and
    // the test later checks that it stays the current one.
    ASSERT_NE(memStorageAlloc(parent, 8, nullptr), nullptr);
    DetStorageBlock* parentBlock = parent->top;
    DetMemStorage* child = memStorageCreateChild(parent, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->blockSize, 128);
    EXPECT_EQ(memStorageCreateChild(nullptr, nullptr), nullptr);
    std::vector<void*> firstRound;
    // A 128-byte block has 112 usable bytes. A request of 100 takes 104, which leaves 8, so the
    // next request needs another block.
    for (int i = 0; i < 3; ++i)
        firstRound.push_back(memStorageAlloc(child, 100, nullptr));  // one block each
    EXPECT_EQ(listLength(child), 3);
    EXPECT_EQ(listLength(parent), 1);
    memStorageClear(child, nullptr);  // the three blocks go to the parent, after its current block
    EXPECT_EQ(listLength(child), 0);
    EXPECT_EQ(listLength(parent), 4);
    EXPECT_EQ(parent->top, parentBlock);
    // A second child takes the parent's spare blocks instead of new ones.
    DetMemStorage* again = memStorageCreateChild(parent, nullptr);
    std::vector<void*> secondRound;
    for (int i = 0; i < 3; ++i)
        secondRound.push_back(memStorageAlloc(again, 100, nullptr));
    // The order in which spare blocks are handed out is not fixed by this test, so the addresses
    // are compared as sorted sets. Equal sets mean that no new memory was taken.
    std::sort(firstRound.begin(), firstRound.end());
    std::sort(secondRound.begin(), secondRound.end());
    EXPECT_EQ(firstRound, secondRound);
    EXPECT_EQ(listLength(parent), 1);
    // A grandchild borrows through its parent from the grandparent.
    DetMemStorage* grand = memStorageCreateChild(again, nullptr);
    ASSERT_NE(memStorageAlloc(grand, 100, nullptr), nullptr);
    memStorageRelease(&grand, nullptr);
    // The list of again holds its own three blocks plus the one the grandchild gave back to it,
    // not to the grandparent.
    EXPECT_EQ(listLength(again), 4);
    memStorageRelease(&again, nullptr);
    memStorageRelease(&child, nullptr);
    // One block of its own plus the four from again; child was cleared before and adds none. The
    // children are released before the parent because their blocks go back to it.
    EXPECT_EQ(listLength(parent), 5);
    memStorageRelease(&parent, nullptr);
}

TEST(DetStorage, SequenceWriterAndReader)
{
    struct Elem {
        int32_t v[7];
    };
    DetSequence* seq = seqCreate(sizeof(Elem), nullptr);
    ASSERT_EQ(seq->growStep, 292);  // 8192 / 28
    DetSeqWriter w;
    seqStartWrite(seq, &w);
    // The third block is needed from element 584 on, so the capacity reaches 3 * 292 = 876 while
    // writing, and ending the write trims it to the 600 in use.
    for (int i = 0; i < 600; ++i) {
        Elem e{};
        e.v[0] = i;
        ASSERT_NE(seqWriterPush(&w, &e), nullptr);
        // Element 291 is the last one the first block holds. The writer keeps its progress to
        // itself until it is flushed, so code that reads total in the middle of writing has to
        // flush first.
        if (i == 291) {
            EXPECT_EQ(seq->total, 0);  // not flushed yet
            seqFlushWriter(&w);
            EXPECT_EQ(seq->total, 292);
        }
    }
    EXPECT_EQ(seq->capacity, 3 * 292);
    seqEndWrite(&w);
    EXPECT_EQ(seq->total, 600);
    EXPECT_EQ(seq->capacity, 600);  // the rest of the last block was handed back
    DetSeqReader r;
    seqStartRead(seq, &r);
    for (int i = 0; i < 602; ++i)
        ASSERT_EQ(static_cast<Elem*>(seqReadNext(&r))->v[0], i % 600);  // after the last comes the first
    EXPECT_EQ(static_cast<Elem*>(seqGetElem(seq, -1))->v[0], 599);
    // Writing more later appends behind what is there.
    seqStartWrite(seq, &w);
    Elem e{};
    e.v[0] = 600;
    ASSERT_NE(seqWriterPush(&w, &e), nullptr);
    seqEndWrite(&w);
    EXPECT_EQ(seq->total, 601);
    EXPECT_EQ(static_cast<Elem*>(seqGetElem(seq, 600))->v[0], 600);
    seqClear(seq);
    seqStartRead(seq, &r);
    // A reader on an empty sequence has no first element to wrap round to and returns null.
    EXPECT_EQ(seqReadNext(&r), nullptr);
    seqStartWrite(seq, &w);
    seqEndWrite(&w);  // nothing written: the elements' memory is released
    EXPECT_EQ(seq->capacity, 0);
    seqFree(&seq);
}

// In a set, free slots (first word negative) join no class; a chain a~b~c
// split by a free slot in the middle falls apart.
TEST(DetStorage, PartitionOfASetSkipsFreeSlots)
{
    struct Item {
        int32_t key;
        int32_t pos;
    };
    // Positions count as near when at most 5 apart, so 0, 5 and 10 form a chain and 40 stands
    // alone. With the middle item free, 0 and 10 are no longer linked. The third case has the same
    // items but isSet 0, where a negative key means nothing.
    struct Case {
        Item items[4];
        int32_t isSet;
        int32_t classes;
        int32_t labels[4];
    } cases[] = {
        {{{0, 0}, {1, 5}, {2, 10}, {3, 40}}, 1, 2, {0, 0, 0, 1}},
        {{{0, 0}, {-1, 5}, {2, 10}, {3, 40}}, 1, 3, {0, -1, 1, 2}},
        {{{0, 0}, {-1, 5}, {2, 10}, {3, 40}}, 0, 2, {0, 0, 0, 1}},
        {{{-5, 0}, {-1, 5}, {-2, 10}, {-3, 40}}, 1, 0, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        DetSequence* seq = seqCreate(sizeof(Item), nullptr);
        for (const Item& it : c.items)
            seqPush(seq, &it);
        // No case expects the label 9, so an entry the partition did not write is noticed. Free
        // slots must get -1.
        int32_t labels[4] = {9, 9, 9, 9};
        const int32_t n = seqPartition(
            seq, labels,
            [](const void* a, const void* b, void*) {
                // The relation is symmetric but not transitive: 0 and 10 are not near each other,
                // and only the partition joins them through 5.
                const int32_t d = static_cast<const Item*>(a)->pos - static_cast<const Item*>(b)->pos;
                return static_cast<int32_t>(d >= -5 && d <= 5);
            },
            nullptr, c.isSet);
        EXPECT_EQ(n, c.classes);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(labels[i], c.labels[i]) << i;
        seqFree(&seq);
    }
    // The free routine takes the pointer's address so that it can null it after freeing.
    void* p = detAlignedAlloc(64, nullptr);
    detFreeAndNull(&p);
    EXPECT_EQ(p, nullptr);
}

}  // namespace
