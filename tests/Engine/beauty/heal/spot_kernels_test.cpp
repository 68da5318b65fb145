/*
 * Checks the spot kernels on small byte planes built by hand, so that each expected number can be
 * worked out on paper. Many of these kernels rewrite a label plane in place: one value selects the
 * pixels to examine, another replaces it where a blob passes, and 255 marks what was erased. The
 * blob kernels take a SpotPoint list and its capacity from the caller as working room. Planes
 * often start with a filler the kernel would not produce, so a pixel it failed to write shows up
 * in the comparison.
 */
#include "spot_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

TEST(SpotTables, ShapeTableAndPitProfiles)
{
    // Compared integer for integer, so a table recomputed with other rounding fails. The values
    // rise with shrinking steps, from 4171 for the first to 2074 for the last, and stay below
    // 65536.
    const int32_t shape[21] = {0,     4171,  8321,  12430, 16480, 20452, 24332, 28107, 31767, 35302, 38708,
                               41980, 45117, 48119, 50987, 53723, 56331, 58815, 61179, 63429, 65503};
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(kSpotShapeTable[i], shape[i]) << i;
    // One row per template size in the order of sizes, indexed by distance from the centre. A row
    // holds n / 2 + 1 values: 4 for size 7, 11 for size 21.
    const std::vector<std::vector<int>> prof = {
        {0, 45, 56, 56}, {0, 11, 26, 30, 30, 30}, {0, 4, 13, 21, 24, 24, 24, 24}, {0, 5, 16, 28, 38, 43, 43, 43, 43, 43, 43}};
    const int sizes[4] = {7, 11, 15, 21};
    for (int k = 0; k < 4; ++k) {
        const int n = sizes[k];
        // 99 occurs in none of the profiles, so a cell the template builder skipped cannot pass by
        // accident.
        std::vector<uint8_t> t(size_t(n * n), 99);
        spotTemplate(t.data(), n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // The larger of the two axis distances makes the rings square, not round. In the 7
                // x 7 template the corner (0,0) has distance 3, the same as (0,3), and both hold
                // 56.
                const int d = std::max(std::abs(x - n / 2), std::abs(y - n / 2));
                ASSERT_EQ(t[size_t(y * n + x)], prof[size_t(k)][size_t(d)]) << n << " at " << x << "," << y;
            }
    }
    // Another positive size uses the size-7 row (its last value outwards); below 1 builds nothing.
    std::vector<uint8_t> t9(81, 99);
    // A 9 x 9 template reaches distance 4, one past the four values of the size-7 row. The corner
    // therefore repeats the last value, 56, while the centre and its neighbour still read 0 and
    // 45.
    spotTemplate(t9.data(), 9, 9);
    EXPECT_EQ(t9[4 * 9 + 4], 0);
    EXPECT_EQ(t9[4 * 9 + 5], 45);
    EXPECT_EQ(t9[0], 56);
    std::vector<uint8_t> none(4, 99);
    // With a height of 0 the buffer must stay untouched, which the surviving 99 shows.
    spotTemplate(none.data(), 2, 0);
    EXPECT_EQ(none[0], 99);
}

TEST(SpotKernels, EdgeAndCandidateMaps)
{
    const int W = 24, H = 20;
    // X and Y start at 0 and cost at 7, none of which is the flat-plane result (1, 255 and 0). The
    // loop below thus also proves that the kernel writes the border pixels.
    std::vector<uint8_t> luma(size_t(W * H), 120), X(size_t(W * H)), Y(size_t(W * H));
    std::vector<uint16_t> cost(size_t(W * H), 7);
    // A flat plane: no edges, no candidates, zero cost.
    ASSERT_EQ(spotLocalStats(nullptr, luma.data(), W, nullptr, 0, Y.data(), W, X.data(), W, cost.data(), W, W, H),
              ENGINE_OK);
    for (int i = 0; i < W * H; ++i) {
        ASSERT_EQ(X[size_t(i)], 1);
        ASSERT_EQ(Y[size_t(i)], 255);
        ASSERT_EQ(cost[size_t(i)], 0);
    }
    // A vertical step: an edge line along it, candidates beside it on skin only.
    for (int y = 0; y < H; ++y)
        for (int x = 12; x < W; ++x)
            luma[size_t(y * W + x)] = 200;
    // Skin is removed only in column 11, the dark side of the step. Columns 11 and 12 both touch
    // the edge, so any difference between them in Y comes from the skin plane.
    std::vector<uint8_t> skin(size_t(W * H), 255);
    for (int y = 0; y < H; ++y)
        skin[size_t(y * W + 11)] = 0;
    ASSERT_EQ(spotLocalStats(nullptr, luma.data(), W, skin.data(), W, Y.data(), W, X.data(), W, cost.data(), W, W, H),
              ENGINE_OK);
    // The step is 200 - 120 = 80, and three rows weighted 1, 2, 1 add up to a factor of 4. The
    // result, 320, does not fit a byte, which is why the cost plane is 16 bits wide.
    EXPECT_EQ(cost[size_t(5 * W + 11)], 4 * 80);
    EXPECT_EQ(cost[size_t(0 * W + 11)], 0) << "border rows have no gradient";
    int edges = 0;
    // Either side of the step may carry the edge label 2, so a row counts once if column 11 or 12
    // has it. Rows 1 to 16 are visited, giving H - 4 = 16 hits.
    for (int y = 1; y <= H - 4; ++y) // the rows the suppression visits
        edges += X[size_t(y * W + 11)] == 2 || X[size_t(y * W + 12)] == 2;
    EXPECT_EQ(edges, H - 4);
    // In Y a 0 marks a candidate and 255 means none. Candidates are expected from row 2 to row H -
    // 3; row 1 is checked separately below and stays 255 although the step crosses it.
    for (int y = 2; y < H - 2; ++y) {
        EXPECT_EQ(Y[size_t(y * W + 12)], 0);
        EXPECT_EQ(Y[size_t(y * W + 11)], 255) << "not skin";
        EXPECT_EQ(Y[size_t(y * W + 3)], 255) << "flat";
    }
    for (int x = 0; x < W; ++x)
        EXPECT_EQ(Y[size_t(1 * W + x)], 255);
    // A plane of height 4: only the border rows of Y (all of them), no suppression.
    std::vector<uint8_t> l4(size_t(W * 4), 0), x4(size_t(W * 4)), y4(size_t(W * 4));
    // The same step as before, so the lack of edges and candidates comes from the height alone:
    // with H = 4 the ranges 2 to H - 3 and 1 to H - 4 are both empty. This call also passes no
    // skin and no cost plane.
    for (int x = 12; x < W; ++x)
        for (int y = 0; y < 4; ++y)
            l4[size_t(y * W + x)] = 200;
    ASSERT_EQ(spotLocalStats(nullptr, l4.data(), W, nullptr, 0, y4.data(), W, x4.data(), W, nullptr, 0, W, 4),
              ENGINE_OK);
    for (int i = 0; i < W * 4; ++i) {
        EXPECT_EQ(y4[size_t(i)], 255);
        EXPECT_EQ(x4[size_t(i)], 1);
    }
}

TEST(SpotKernels, DilationFloodAndBlobClassifiers)
{
    const int W = 16, H = 12;
    std::vector<uint8_t> p(size_t(W * H), 7);
    p[size_t(5 * W + 5)] = 0;
    p[size_t(0 * W + 9)] = 0; // on the border: its window does not fit
    ASSERT_EQ(spotDilateValue(nullptr, p.data(), W, W, H, 3, 3, 0), ENGINE_OK);
    int zeros = 0;
    for (uint8_t v : p)
        zeros += v == 0;
    // The seed at (5,5) spreads over x and y from 4 to 6, which is 9 pixels. The seed at (9,0)
    // adds none and is itself overwritten with 255.
    EXPECT_EQ(zeros, 9);
    EXPECT_EQ(p[size_t(4 * W + 4)], 0);
    EXPECT_EQ(p[size_t(1 * W + 1)], 255) << "everything else becomes 255";
    // An unsupported window still returns ENGINE_OK and still resets the plane: the nine zeros
    // left by the first call are gone afterwards.
    ASSERT_EQ(spotDilateValue(nullptr, p.data(), W, W, H, 4, 4, 0), ENGINE_OK);
    for (uint8_t v : p)
        EXPECT_EQ(v, 255) << "other window sizes write nothing";

    // Flood fill: count and box relative to the seed; a short list stops growth.
    std::vector<SpotPoint> pts(64);
    std::vector<uint8_t> q(size_t(W * H), 9);
    for (int y = 3; y < 6; ++y)
        for (int x = 2; x < 8; ++x)
            q[size_t(y * W + x)] = 5;
    int32_t count = 0, box[4];
    const int32_t seed[2] = {4, 4};
    // The rectangle spans x 2 to 7 and y 3 to 5, so 6 * 3 = 18 pixels. Box edges are inclusive
    // offsets from the seed (4,4): left 2 - 4 = -2, top 3 - 4 = -1, right 7 - 4 = 3, bottom 5 - 4
    // = 1.
    spotFloodFill(q.data(), W, W, H, pts.data(), 64, &count, 5, 6, box, seed);
    EXPECT_EQ(count, 18);
    EXPECT_EQ(box[0], -2);
    EXPECT_EQ(box[1], -1);
    EXPECT_EQ(box[2], 3);
    EXPECT_EQ(box[3], 1);
    // Searches for 6, the value the first fill was told to write, so the order of the two calls
    // matters. The capacity of 6 is far below the 18 pixels of the blob, and the box may be null.
    spotFloodFill(q.data(), W, W, H, pts.data(), 6, &count, 6, 8, nullptr, seed);
    EXPECT_LT(count, 18);

    // Candidates: a 3 x 3 blob is kept (90), a 10 x 3 blob (too wide) and a
    // 2-pixel blob are erased (255).
    std::vector<uint8_t> c(size_t(32 * 24), 128);
    auto rect = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                c[size_t(y * 32 + x)] = 0;
    };
    rect(2, 2, 3, 3);
    rect(10, 2, 10, 3);
    rect(2, 15, 2, 1);
    std::vector<SpotPoint> big(1024);
    // Blobs of value 0 are judged as a whole; the checks below read one pixel from each of the
    // three.
    spotFilterCandidates(c.data(), 32, 32, 24, big.data(), 1024, 0, 90, 200, 50, 1);
    EXPECT_EQ(c[size_t(3 * 32 + 3)], 90);
    EXPECT_EQ(c[size_t(3 * 32 + 12)], 255);
    EXPECT_EQ(c[size_t(15 * 32 + 2)], 255);

    // Promotion: a blob lying 60 % on zero skin is erased, 40 % is promoted.
    std::vector<uint8_t> lab(size_t(32 * 24), 255), skin(size_t(32 * 24), 255);
    // Two bars of 5 pixels. The one in row 4 gets 3 pixels of zero skin (60 %), the one in row 10
    // gets 2 (40 %), on either side of the final argument, 50.
    for (int x = 2; x < 7; ++x) {
        lab[size_t(4 * 32 + x)] = 90;
        lab[size_t(10 * 32 + x)] = 90;
    }
    for (int x = 2; x < 5; ++x)
        skin[size_t(4 * 32 + x)] = 0;
    for (int x = 2; x < 4; ++x)
        skin[size_t(10 * 32 + x)] = 0;
    spotPromoteSpots(lab.data(), 32, 32, 24, skin.data(), 32, 32, 24, 0, 0, big.data(), 1024, 0, 90, 100, 50);
    // Column 5 lies on full skin in both rows, so the differing results show that the decision
    // covers the whole blob and not single pixels.
    EXPECT_EQ(lab[size_t(4 * 32 + 5)], 255);
    EXPECT_EQ(lab[size_t(10 * 32 + 5)], 100);

    // Edge blobs: a long line is kept (1), a compact blob is erased.
    std::vector<uint8_t> e(size_t(64 * 48), 255);
    for (int x = 5; x < 45; ++x)
        e[size_t(3 * 64 + x)] = 2;
    for (int y = 40; y < 43; ++y)
        for (int x = 5; x < 8; ++x)
            e[size_t(y * 64 + x)] = 2;
    // The line is 40 pixels wide and 1 high, the compact blob 3 x 3. Both start as 2, and the
    // survivor is rewritten to 1.
    spotFilterEdgeBlobs(e.data(), 64, 64, 48, big.data(), 1024, 2, 1, 30, 50, 1);
    EXPECT_EQ(e[size_t(3 * 64 + 20)], 1);
    EXPECT_EQ(e[size_t(41 * 64 + 6)], 255);
    // The last argument selects one of the zone variants 1 to 4. The plane is 64 x 48, so (32,24)
    // is its exact midpoint, and variant 1 does not count a point lying on its limit.
    EXPECT_TRUE(spotInCentralZone(32, 30, 64, 48, 1));
    EXPECT_FALSE(spotInCentralZone(32, 24, 64, 48, 1)) << "strictly inside";
    EXPECT_TRUE(spotInCentralZone(40, 20, 64, 48, 2));
    EXPECT_TRUE(spotInCentralZone(20, 20, 64, 48, 3));
    EXPECT_TRUE(spotInCentralZone(32, 15, 64, 48, 4));
}

TEST(SpotKernels, PitTemplateScoresDarkPits)
{
    const int W = 48, H = 40;
    // Y filled with 0 makes the whole plane a candidate; scores start at 77 so that clearing can
    // be observed.
    std::vector<uint8_t> luma(size_t(W * H)), Y(size_t(W * H), 0), scores(size_t(W * H), 77);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // A ripple of 150 to 153 gives the background some variance, since windows without
            // variance are skipped.
            int v = 150 + (x * 3 + y * 5) % 4;
            const int dd = std::max(std::abs(x - 14), std::abs(y - 14));
            // Rings of 110, 120 and 130 from the centre outwards; the bump below mirrors them with
            // 190, 180 and 170. Contrast of the wrong sign must score 0 and turn its candidate
            // into 255.
            if (dd <= 2)
                v = 150 - 40 + 10 * dd; // dark pit
            const int db = std::max(std::abs(x - 32), std::abs(y - 24));
            if (db <= 2)
                v = 190 - 10 * db; // bright bump
            luma[size_t(y * W + x)] = uint8_t(v);
        }
    ASSERT_EQ(spotTemplateDetect(nullptr, luma.data(), W, W, H, Y.data(), W, scores.data(), W, 18, 20, 8), ENGINE_OK);
    EXPECT_GT(scores[size_t(14 * W + 14)], 148);
    EXPECT_EQ(Y[size_t(24 * W + 32)], 255) << "a bright bump is rejected";
    EXPECT_EQ(scores[size_t(24 * W + 32)], 0);
    EXPECT_EQ(scores[size_t(2 * W + 2)], 0) << "the plane is cleared";

    // A black pit on white, the strongest contrast: a near-perfect match.
    std::vector<uint8_t> hi(size_t(W * H), 255), Yh(size_t(W * H), 0), sh(size_t(W * H), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int dd = std::max(std::abs(x - 20), std::abs(y - 20));
            // Rings of 0, 100 and 200 on a background of 255, so the sums in the match are formed
            // from nearly the full byte range.
            if (dd <= 2)
                hi[size_t(y * W + x)] = uint8_t(dd * 100);
        }
    ASSERT_EQ(spotTemplateDetect(nullptr, hi.data(), W, W, H, Yh.data(), W, sh.data(), W, 18, 20, 8), ENGINE_OK);
    EXPECT_GT(sh[size_t(20 * W + 20)], 200);

    // A window of zero variance is skipped: score and candidate unchanged.
    std::vector<uint8_t> flat(size_t(W * H), 90), Y2(size_t(W * H), 0), s2(size_t(W * H), 5);
    // The scores still go from 5 to 0, because clearing the plane does not depend on a window
    // being scored. Y staying 0 separates a skipped window from a rejected one, which would read
    // 255.
    ASSERT_EQ(spotTemplateDetect(nullptr, flat.data(), W, W, H, Y2.data(), W, s2.data(), W, 18, 20, 8), ENGINE_OK);
    for (int i = 0; i < W * H; ++i) {
        ASSERT_EQ(Y2[size_t(i)], 0);
        ASSERT_EQ(s2[size_t(i)], 0);
    }
}

TEST(SpotKernels, PeaksGrowInScanOrderUpTo1024)
{
    // 1100 isolated peaks of 200 on a plane of 140: the first 1024 in scan
    // order grow into 0-labelled blobs (with their neighbours of 190).
    const int W = 240, H = 60;
    std::vector<uint8_t> p(size_t(W * H), 140);
    std::vector<std::pair<int, int>> peaks;
    // Spacing of 4 columns and 3 rows keeps the two-pixel blobs apart. A row holds 59 peaks and 19
    // rows fit, so up to 1121 are possible and the loop stops at 1100.
    for (int y = 2; y < H - 2 && peaks.size() < 1100; y += 3)
        for (int x = 2; x < W - 2 && peaks.size() < 1100; x += 4) {
            p[size_t(y * W + x)] = 200;
            p[size_t(y * W + x + 1)] = 190;
            peaks.push_back({x, y});
        }
    ASSERT_EQ(peaks.size(), 1100u);
    std::vector<SpotPoint> stack(4096);
    ASSERT_EQ(spotFindPeaks(nullptr, p.data(), W, W, H, stack.data(), 4096, 148, 133, 80, 0), ENGINE_OK);
    for (size_t i = 0; i < peaks.size(); ++i) {
        const int x = peaks[i].first, y = peaks[i].second;
        // The list is in scan order, matching the kernel's own order, so the index alone tells
        // which peaks fall within the limit. Peaks from index 1024 on keep their 200.
        if (i < 1024) {
            EXPECT_EQ(p[size_t(y * W + x)], 0) << i;
            EXPECT_EQ(p[size_t(y * W + x + 1)], 0) << i;
        } else {
            EXPECT_EQ(p[size_t(y * W + x)], 200) << i;
        }
    }
    EXPECT_EQ(p[0], 128) << "border";
    EXPECT_EQ(p[size_t(2 * W + 4)], 140) << "140 >= t2 keeps its value";
}

// Rows of characters to a plane: '#' -> a, '.' -> b, digits as given by map.
static std::vector<uint8_t> planeFromRows(const std::vector<const char*>& rows, uint8_t on, uint8_t off)
{
    // Rows are joined without padding, so they must be equally long, and the plane's stride equals
    // its width.
    std::vector<uint8_t> p;
    for (const char* r : rows)
        for (const char* c = r; *c; ++c)
            p.push_back(*c == '#' ? on : off);
    return p;
}

TEST(SpotKernelsExtra, ErodeValue)
{
    // The block of 9s is 5 wide and 3 high. A 3 x 3 window fits inside it at three centres, x 1 to
    // 3 in row 1; a 5 x 3 window only at (2,1); a 7 x 3 window is wider than the plane and fits
    // nowhere.
    const std::vector<const char*> rows = {"#####.", "#####.", "#####.", "......"};
    const int W = 6, H = 4;
    struct Case {
        int kw, kh;
        std::vector<const char*> zeros;   // '#' where the result is 0
    } cases[] = {
        {3, 3, {"......", ".###..", "......", "......"}},
        {1, 1, {"#####.", "#####.", "#####.", "......"}},
        {5, 3, {"......", "..#...", "......", "......"}},
        {7, 3, {"......", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case because the erosion overwrites its input. Neither 9 nor 3 can be
        // mistaken for the results 0 and 255.
        std::vector<uint8_t> p = planeFromRows(rows, 9, 3);
        ASSERT_EQ(spotErodeValue(nullptr, p.data(), W, W, H, c.kw, c.kh, 9), ENGINE_OK);
        EXPECT_EQ(p, planeFromRows(c.zeros, 0, 255)) << c.kw << "x" << c.kh;
    }
}

TEST(SpotKernelsExtra, DropSmallAndMarkEqual)
{
    const int W = 6, H = 4;
    std::vector<SpotPoint> pts(64);
    // Blobs of 4, 2 and 1 pixels with limit 3: only the first survives.
    std::vector<uint8_t> p = planeFromRows({"##..#.", "##..#.", "......", "...#.."}, 7, 0);
    spotDropSmall(p.data(), W, W, H, pts.data(), 64, 7, 9, 3);
    const std::vector<uint8_t> keep = planeFromRows({"##....", "##....", "......", "......"}, 9, 0);
    for (int i = 0; i < W * H; ++i) {
        // Outside the surviving blob the loop accepts 255 or 0 and so rules out leftover 7s; the
        // two checks after it require 255 where the small blobs were.
        const uint8_t want = keep[size_t(i)] == 9 ? 9 : (p[size_t(i)] == 255 ? 255 : 0);
        EXPECT_EQ(p[size_t(i)], want) << i;
    }
    EXPECT_EQ(p[4], 255);
    EXPECT_EQ(p[3 * W + 3], 255);

    // Fill of value 5 where the other plane holds 1: stops where other differs.
    std::vector<uint8_t> a(size_t(W * H), 5);
    const std::vector<uint8_t> other = planeFromRows({"###.##", "###.##", "######", "......"}, 1, 0);
    // The ones in the other plane number 5 + 5 + 6 = 16 and the two upper parts join through the
    // third row. Reached pixels become 127.
    EXPECT_EQ(spotMarkEqual(a.data(), W, other.data(), W, W, H, 0, 0, 5, 1, pts.data(), 64), 16);
    EXPECT_EQ(a, planeFromRows({"###.##", "###.##", "######", "......"}, 127, 5));
    // The seed (0,3) holds 5 but the other plane is 0 there, so both conditions must hold at the
    // seed too.
    EXPECT_EQ(spotMarkEqual(a.data(), W, other.data(), W, W, H, 0, 3, 5, 1, pts.data(), 64), 0);
}

TEST(SpotKernelsExtra, FloodSmallQueue)
{
    const int W = 40, H = 40;
    std::vector<uint8_t> p(size_t(W * H), 3);
    for (int x = 0; x < W; ++x)
        p[size_t(20 * W + x)] = 0;   // a wall: the fill stays above it
    int32_t box[4] = {};
    // The fill covers rows 0 to 19, 20 * 40 = 800 pixels, and leaves them at 255. Its box is in
    // plane coordinates with inclusive edges, unlike the seed-relative box of spotFloodFill.
    EXPECT_EQ(spotFloodSmallQueue(p.data(), W, W, H, 5, 5, 3, box), 20 * W);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], W - 1);
    EXPECT_EQ(box[3], 19);
    for (int i = 0; i < 20 * W; ++i)
        ASSERT_EQ(p[size_t(i)], 255);
    EXPECT_EQ(p[size_t(21 * W)], 3);
    // A seed not holding the label fills nothing.
    EXPECT_EQ(spotFloodSmallQueue(p.data(), W, W, H, 0, 20, 3, nullptr), 0);
}

TEST(SpotKernelsExtra, FilterContrastKeepsDarkBlobsAndRecordsSeeds)
{
    const int W = 20, H = 10;
    std::vector<uint8_t> luma(size_t(W * H), 150), skin(size_t(W * H), 255), p(size_t(W * H), 0);
    std::vector<SpotPoint> pts(64);
    struct Blob {
        int x, y, lum;
        uint8_t value;
        bool kept;
    } blobs[] = {{2, 2, 120, 7, true}, {8, 2, 146, 7, false}, {14, 2, 180, 64, true}, {8, 6, 155, 64, false}};
    // Against a surround of 150, the blobs of value 7 are darker by 30 (kept) and by 4 (erased),
    // those of value 64 brighter by 30 (kept) and by 5 (erased). The blob value thus decides which
    // direction of contrast counts.
    for (const Blob& b : blobs)
        for (int y = b.y; y < b.y + 2; ++y)
            for (int x = b.x; x < b.x + 2; ++x) {
                luma[size_t(y * W + x)] = uint8_t(b.lum);
                p[size_t(y * W + x)] = b.value;
                skin[size_t(y * W + x)] = 0;
            }
    int32_t seeds[8] = {}, n = -1;
    // The seed limit of 1 caps only the recorded seeds: the second kept blob is still relabelled
    // to 90. The seed is stored as x then y, and n is overwritten, not added to its initial -1.
    spotFilterContrast(p.data(), W, luma.data(), W, skin.data(), W, W, H, pts.data(), 64, 7, 90, seeds, 1, &n);
    for (const Blob& b : blobs)
        EXPECT_EQ(p[size_t(b.y * W + b.x)], b.kept ? 90 : 255) << b.x << "," << b.y;
    EXPECT_EQ(n, 1);   // two kept, limit 1
    EXPECT_EQ(seeds[0], 2);
    EXPECT_EQ(seeds[1], 2);
}
