/*
 * Checks region labelling and the choosers that pick a region near a box, on masks drawn as text,
 * placed by rule or filled at random. Cells holds a mask or label raster, a labeller fills the
 * label raster and hands back a list that Labelled frees, and the checks compare list, labels and
 * source. Many cases run through both labelRegions and labelRegionsByRows, whose results agree but
 * which treat the source's row 0 and column 0 differently. The last test compares both with an
 * independent flood fill.
 */
#include "engine_core.h"
#include "engine_testing.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A 32-bit one-channel raster owned by the test.
struct Cells {
    RasterImage* r = nullptr;
    Cells(int w, int h) : r(rasterCreate(nullptr, w, h, 32, 1)) { EXPECT_NE(r, nullptr); }
    // '#' is 1, a digit its value, anything else 0.
    explicit Cells(const std::vector<std::string>& rows) : Cells(int(rows[0].size()), int(rows.size()))
    {
        for (int y = 0; y < r->height; ++y)
            for (int x = 0; x < r->width; ++x) {
                const char ch = rows[y][x];
                // Digits give foreground cells different values, which lets a test show that
                // joining depends on being foreground and not on equal values.
                at(x, y) = ch == '#' ? 1u : (ch >= '0' && ch <= '9') ? uint32_t(ch - '0') : 0u;
            }
    }
    ~Cells() { rasterFree(nullptr, &r); }
    // Indexing by width works because 32-bit one-channel rows have no padding.
    uint32_t& at(int x, int y) { return reinterpret_cast<uint32_t*>(r->data)[y * r->width + x]; }
    // Returns a copy, so a snapshot taken before a call stays unchanged while the call writes to
    // the raster.
    std::vector<uint32_t> all() const
    {
        const uint32_t* c = reinterpret_cast<const uint32_t*>(r->data);
        return std::vector<uint32_t>(c, c + r->width * r->height);
    }
};

// Runs a labeller and keeps its list.
struct Labelled {
    int32_t n = 0;
    RegionStats* list = nullptr;
    // The list belongs to the caller after a labeller returns. It stays null when no region is
    // found, which std::free accepts.
    ~Labelled() { std::free(list); }
};

// Box edges are inclusive, so a block over columns 2 to 4 has left 2 and right 4. Centroids are
// whole numbers with the fraction dropped.
void expectRegion(const RegionStats& r, int label, int l, int t, int rt, int b, int count, int cx, int cy)
{
    EXPECT_EQ(r.label, label);
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
    EXPECT_EQ(r.pixelCount, count);
    EXPECT_EQ(r.centroidX, cx);
    EXPECT_EQ(r.centroidY, cy);
}

// One signature for both labellers, so a test can loop over them. The uint32_t is the background
// value; cells that differ from it are foreground.
typedef int32_t (*Labeller)(memCtx, RasterImage*, uint32_t, RasterImage*, RegionStats**);

} // namespace

TEST(Regions, OneBlock)
{
    for (Labeller label : {labelRegions, labelRegionsByRows}) {
        Cells src(10, 10), labels(10, 10);
        for (int y = 2; y <= 4; ++y)
            for (int x = 2; x <= 4; ++x)
                src.at(x, y) = 1;
        Labelled out;
        out.n = label(nullptr, src.r, 0, labels.r, &out.list);
        ASSERT_EQ(out.n, 1);
        ASSERT_NE(out.list, nullptr);
        // Nine cells, with column and row sums of 27 each, put the centroid at 27 / 9 = 3.
        expectRegion(out.list[0], 1, 2, 2, 4, 4, 9, 3, 3);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool in = x >= 2 && x <= 4 && y >= 2 && y <= 4;
                EXPECT_EQ(labels.at(x, y), in ? 1u : 0u) << x << "," << y;
            }
    }
}

TEST(Regions, EightConnectivityAndMerging)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int regions;
        std::vector<int> counts;
    };
    // The shapes force labels to meet late. In the U the two arms get their own provisional labels
    // in row 1 and turn out to be one region only in row 4; the count of 3 * 2 + 5 = 11 shows that
    // both halves were added up.
    const std::vector<Case> cases = {
        {"corner down-right", {"......", ".#....", "..#...", "......"}, 1, {2}},
        {"corner down-left", {"......", "..#...", ".#....", "......"}, 1, {2}},
        {"apart by one", {"......", ".#.#..", "......", "......"}, 2, {1, 1}},
        {"values differ but join", {"......", ".12...", ".3....", "......"}, 1, {3}},
        {"U merges at the bottom",
         {"........", ".#...#..", ".#...#..", ".#...#..", ".#####..", "........"}, 1, {11}},
        {"V joins through a corner", {"........", ".#...#..", "..#.#...", "...#....", "........"}, 1, {5}},
        {"left arm meets up-right",
         {"........", "....#...", "....#...", "..##....", "........"}, 1, {4}},
        {"staircase of unions",
         {"..........", ".#.#.#.#..", ".#.#.#.#..", ".#######..", ".........."}, 1, {15}},
    };
    for (const Case& c : cases) {
        for (Labeller label : {labelRegions, labelRegionsByRows}) {
            Cells src(c.rows), labels(src.r->width, src.r->height);
            Labelled out;
            out.n = label(nullptr, src.r, 0, labels.r, &out.list);
            ASSERT_EQ(out.n, c.regions) << c.name;
            for (int i = 0; i < c.regions; ++i) {
                // List order and labels go together: entry i carries label i + 1, without gaps
                // from provisional labels that were merged away.
                EXPECT_EQ(out.list[i].label, i + 1) << c.name;
                EXPECT_EQ(out.list[i].pixelCount, c.counts[i]) << c.name;
            }
            // Every foreground cell carries its region's label.
            Cells fresh(c.rows);
            for (int y = 0; y < src.r->height; ++y)
                for (int x = 0; x < src.r->width; ++x) {
                    if (fresh.at(x, y) == 0) {
                        // With background 0 the label raster holds 0 outside the regions. For two
                        // regions this is the only label check here; their counts are checked
                        // above.
                        EXPECT_EQ(labels.at(x, y), 0u) << c.name;
                    } else if (c.regions == 1) {
                        EXPECT_EQ(labels.at(x, y), 1u) << c.name << " " << x << "," << y;
                    }
                }
        }
    }
    // The U's box spans both arms and the bottom.
    Cells u({"........", ".#...#..", ".#...#..", ".#...#..", ".#####..", "........"}), labels(8, 6);
    Labelled out;
    out.n = labelRegions(nullptr, u.r, 0, labels.r, &out.list);
    ASSERT_EQ(out.n, 1);
    // The columns add up to 33 and the rows to 32 over 11 cells, so the centroid is 33 / 11 = 3
    // and 32 / 11 = 2.9, cut to 2.
    expectRegion(out.list[0], 1, 1, 1, 5, 4, 11, 3, 2);
}

TEST(Regions, BorderRowsAndColumns)
{
    // Foreground only in row 0 and column 0: nothing, and the source comes back.
    Cells src({"#####", "#....", "#....", "#...."}), labels(5, 4);
    // Taken before the call because labelRegions must return the source with its first row and
    // column as they were, even though it ignores them.
    const std::vector<uint32_t> before = src.all();
    Labelled out;
    out.n = labelRegions(nullptr, src.r, 0, labels.r, &out.list);
    EXPECT_EQ(out.n, 0);
    EXPECT_EQ(out.list, nullptr);
    EXPECT_EQ(src.all(), before);

    // The older form clears them for good.
    Labelled old;
    old.n = labelRegionsByRows(nullptr, src.r, 0, labels.r, &old.list);
    EXPECT_EQ(old.n, 0);
    // These two cells held 1 before the call. Callers that still need the border must keep their
    // own copy when they use labelRegionsByRows.
    EXPECT_EQ(src.at(0, 2), 0u);
    EXPECT_EQ(src.at(3, 0), 0u);

    // A block touching the last column: its box reaches it, its count leaves it
    // out, and those label cells keep their provisional number.
    Cells edge({"......", "....##", "..#.##", "......"}), edgeLabels(6, 4);
    Labelled e;
    e.n = labelRegions(nullptr, edge.r, 0, edgeLabels.r, &e.list);
    ASSERT_EQ(e.n, 2);
    // Columns 4 and 5 form the block, but column 5 is the last one, so only (4, 1) and (4, 2) are
    // counted. The centroid follows the counted cells: x is 4, and y is 1.5 cut to 1.
    expectRegion(e.list[0], 1, 4, 1, 5, 2, 2, 4, 1);
    EXPECT_EQ(e.list[1].pixelCount, 1);
    EXPECT_EQ(edgeLabels.at(4, 1), 1u);
    EXPECT_EQ(edgeLabels.at(5, 1), 1u);
    EXPECT_EQ(edgeLabels.at(2, 2), 2u) << "second root, final label 2";

    // A region wholly in the last row is listed with no counted pixel.
    Cells last({"....", "....", ".##."}), lastLabels(4, 3);
    Labelled l;
    l.n = labelRegions(nullptr, last.r, 0, lastLabels.r, &l.list);
    ASSERT_EQ(l.n, 1);
    // Counting covers rows and columns 1 to size - 2, while the box takes in the last row too. A
    // listed region can therefore have a count of 0, which code dividing by the count has to
    // expect.
    EXPECT_EQ(l.list[0].pixelCount, 0);
    EXPECT_EQ(l.list[0].bottom, 2);

    // Height 1 and a single column hold no region.
    Cells flat({".###."}), flatLabels(5, 1);
    Labelled f;
    // With height 1 all cells lie in row 0, and with width 1 in column 0, so nothing is left to
    // label. The list stays null, which is why f can be used for both calls.
    EXPECT_EQ(labelRegions(nullptr, flat.r, 0, flatLabels.r, &f.list), 0);
    EXPECT_EQ(f.list, nullptr);
    Cells column({"#", "#", "#"}), columnLabels(1, 3);
    EXPECT_EQ(labelRegions(nullptr, column.r, 0, columnLabels.r, &f.list), 0);
}

TEST(Regions, BackgroundValueAndArguments)
{
    // Background 255: the regions are the cells other than 255.
    Cells src(6, 5), labels(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            src.at(x, y) = 255;
    // A cell of value 0 is foreground here, since the test is against the background value 255 and
    // not against zero.
    src.at(2, 2) = 0;
    src.at(3, 2) = 7;
    Labelled out;
    out.n = labelRegions(nullptr, src.r, 255, labels.r, &out.list);
    ASSERT_EQ(out.n, 1);
    expectRegion(out.list[0], 1, 2, 2, 3, 2, 2, 2, 2);
    // Background cells of the label raster receive the background value, not 0.
    EXPECT_EQ(labels.at(0, 0), 255u);
    EXPECT_EQ(labels.at(3, 2), 1u);

    RegionStats* list = nullptr;
    // Missing pointers and unusable rasters have different codes: a null argument gives
    // SKIN_ERR_NULL, a label raster of the wrong size or the source itself gives SKIN_ERR_ARG.
    EXPECT_EQ(labelRegions(nullptr, nullptr, 0, labels.r, &list), SKIN_ERR_NULL);
    EXPECT_EQ(labelRegions(nullptr, src.r, 0, nullptr, &list), SKIN_ERR_NULL);
    EXPECT_EQ(labelRegions(nullptr, src.r, 0, labels.r, nullptr), SKIN_ERR_NULL);
    Cells small(3, 3);
    EXPECT_EQ(labelRegions(nullptr, src.r, 0, small.r, &list), SKIN_ERR_ARG) << "label raster of another size";
    EXPECT_EQ(labelRegions(nullptr, src.r, 0, src.r, &list), SKIN_ERR_ARG);
    // A copy of the struct that shares src's pixels and lacks only the row table, which
    // labelRegionsByRows requires.
    RasterImage noTable = *src.r;
    noTable.rows = nullptr;
    EXPECT_EQ(labelRegionsByRows(nullptr, &noTable, 0, labels.r, &list), SKIN_ERR_ARG);
    // None of the refused calls may store a list; this test does not free the pointer.
    EXPECT_EQ(list, nullptr);

    // Refused scratch memory is reported, and the source comes back.
    const std::vector<uint32_t> before = src.all();
    // Labelling asks for memory at least three times. A refusal at any of these must give the
    // error code, no list, and a source with its old contents.
    for (int fail = 0; fail < 3; ++fail) {
        memTestFailAfter(fail);
        const int32_t n = labelRegions(nullptr, src.r, 255, labels.r, &list);
        memTestFailAfter(-1);
        EXPECT_EQ(n, ENGINE_ERR_NO_MEMORY) << fail;
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(src.all(), before);
    }
}

TEST(Regions, TableOverflow)
{
    // Isolated cells at odd positions each take a provisional label. The table
    // holds 1024 entries below 32,800 pixels, and one per 32 pixels above.
    struct Case {
        int side;
        int cells;
        int expected;
    };
    // 100 x 100 is 10,000 pixels and gets 1024 entries; 200 x 200 is 40,000 pixels and gets 40,000
    // / 32 = 1250. In both cases two entries fewer can be used, 1022 and 1248, and one label more
    // makes the result 0 regions, not an error code.
    const Case cases[] = {{100, 1022, 1022}, {100, 1023, 0}, {200, 1248, 1248}, {200, 1249, 0}};
    for (const Case& c : cases) {
        Cells src(c.side, c.side), labels(c.side, c.side);
        // Different values in row 0 and column 0 show that the old contents come back, not just
        // some nonzero mark. Overflow must restore them as well.
        src.at(0, 0) = 9;
        src.at(5, 0) = 8;
        src.at(0, 7) = 6;
        int placed = 0;
        for (int y = 1; y + 2 < c.side && placed < c.cells; y += 2)
            for (int x = 1; x + 2 < c.side && placed < c.cells; x += 2, ++placed)
                src.at(x, y) = 1;
        // Guards the case table: a count too large for the grid would otherwise test fewer labels
        // than stated.
        ASSERT_EQ(placed, c.cells);
        const std::vector<uint32_t> before = src.all();
        Labelled out;
        out.n = labelRegions(nullptr, src.r, 0, labels.r, &out.list);
        EXPECT_EQ(out.n, c.expected) << c.side << " " << c.cells;
        EXPECT_EQ(out.list == nullptr, c.expected == 0);
        EXPECT_EQ(src.all(), before) << "the first row and column hold their old values";
    }
}

TEST(Regions, ChoosersKeepTheRegionNearTheBox)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<int> box;
        int marked;
        std::vector<int> outBox;
    };
    const std::vector<Case> cases = {
        // A region at least 1.8 times larger wins even far from the box.
        {"larger wins", {"............", ".##......##.", ".##......##.", ".......####.", "............"},
         {1, 1, 2, 2}, 8, {7, 1, 10, 3}},
        // A comparable region wins only when it lies closer.
        {"closer wins", {"............", ".##......##.", ".##......##.", "............"}, {9, 1, 10, 2}, 4,
         {9, 1, 10, 2}},
        {"first stays", {"............", ".##......##.", ".##......##.", "............"}, {1, 1, 2, 2}, 4,
         {1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        // Both choosers must pick the same region and report the same box; they differ in what
        // they write to the other cells.
        for (int keep = 0; keep < 2; ++keep) {
            Cells mask(c.rows);
            int32_t outBox[4] = {-1, -1, -1, -1};
            const int32_t n = keep ? keepRegionNearBox(nullptr, mask.r, 0, outBox, c.box.data())
                                   : markRegionNearBox(nullptr, mask.r, 0, outBox, c.box.data());
            EXPECT_EQ(n, c.marked) << c.name;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(outBox[i], c.outBox[i]) << c.name << " " << i;
            int white = 0;
            for (uint32_t v : mask.all()) {
                white += v == 255;
                // The whole mask is rewritten: the chosen region becomes 255, and the rest,
                // background included, becomes 0 when keeping and 64 when marking.
                EXPECT_TRUE(v == 255 || v == (keep ? 0u : 64u)) << c.name << " " << v;
            }
            EXPECT_EQ(white, c.marked);
        }
    }
}

TEST(Regions, ChoosersWithNothingChosenLeaveMaskAndBox)
{
    // Foreground only in the last column: a region with no counted pixel is
    // never chosen, so nothing may change (no inverted mask).
    const std::vector<std::string> rows = {".....", "....#", "....#", "....."};
    for (int keep = 0; keep < 2; ++keep) {
        Cells mask(rows);
        const std::vector<uint32_t> before = mask.all();
        // The 7s are a mark that no result would produce by chance in a 5 x 4 mask, so a write to
        // the box shows.
        int32_t outBox[4] = {7, 7, 7, 7};
        const int32_t box[4] = {0, 0, 4, 3};
        EXPECT_EQ(keep ? keepRegionNearBox(nullptr, mask.r, 0, outBox, box)
                       : markRegionNearBox(nullptr, mask.r, 0, outBox, box),
                  0);
        EXPECT_EQ(mask.all(), before);
        EXPECT_EQ(outBox[0], 7);
        EXPECT_EQ(outBox[3], 7);
    }
    // An empty mask and missing arguments change nothing either.
    Cells empty(4, 4);
    int32_t outBox[4] = {7, 7, 7, 7};
    const int32_t box[4] = {0, 0, 3, 3};
    EXPECT_EQ(keepRegionNearBox(nullptr, empty.r, 0, outBox, box), 0);
    EXPECT_EQ(markRegionNearBox(nullptr, empty.r, 0, outBox, box), 0);
    EXPECT_EQ(empty.all(), std::vector<uint32_t>(16, 0u));
    // Missing arguments give 0 here, the same as finding nothing, whereas the labellers return an
    // error code.
    EXPECT_EQ(keepRegionNearBox(nullptr, nullptr, 0, outBox, box), 0);
    EXPECT_EQ(keepRegionNearBox(nullptr, empty.r, 0, outBox, nullptr), 0);
    EXPECT_EQ(outBox[1], 7);
}

TEST(Regions, AgreeWithAFloodFillOnRandomMasks)
{
    // Reference: 8-connected components of the foreground outside row 0 and
    // column 0, numbered by their first cell in row order. Each region must
    // carry one label on its counted cells (rows and columns 1 .. size - 2),
    // count exactly those, and hold the components' full box.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        testimg::Rng rng(seed);
        const int w = 5 + rng.uniform(0, 40), h = 3 + rng.uniform(0, 30);
        const int density = rng.uniform(15, 60);
        for (Labeller label : {labelRegions, labelRegionsByRows}) {
            // Seeded anew for each labeller, so both receive the same mask even though
            // labelRegionsByRows may clear part of its source.
            testimg::Rng cellRng(seed * 7919u);
            Cells src(w, h), labels(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    src.at(x, y) = cellRng.uniform(0, 99) < density ? uint32_t(1 + cellRng.uniform(0, 3)) : 0u;
            // 0 means not visited or background; otherwise the cell holds its component's number.
            // It is filled before the labeller runs, while src still has its original cells.
            std::vector<int> comp(size_t(w) * h, 0);
            std::vector<RegionStats> want;
            for (int y = 1; y < h; ++y)
                for (int x = 1; x < w; ++x) {
                    if (src.at(x, y) == 0 || comp[size_t(y) * w + x])
                        continue;
                    const int id = int(want.size()) + 1;
                    // The box starts as the single first cell and the count at 0, because the fill
                    // below counts this cell when it is popped. The centroid fields stay 0 and are
                    // not compared.
                    RegionStats r{id, x, y, x, y, 0, 0, 0};
                    std::vector<std::pair<int, int>> stack{{x, y}};
                    comp[size_t(y) * w + x] = id;
                    while (!stack.empty()) {
                        // Bound by value, since pop_back on the next line destroys the element.
                        const auto [cx, cy] = stack.back();
                        stack.pop_back();
                        r.left = std::min(r.left, cx), r.right = std::max(r.right, cx);
                        r.top = std::min(r.top, cy), r.bottom = std::max(r.bottom, cy);
                        // The fill runs through the last row and column, so parts linked there are
                        // one component, but only cells short of them are counted. The box above
                        // is extended for all cells.
                        if (cx < w - 1 && cy < h - 1)
                            ++r.pixelCount;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int nx = cx + dx, ny = cy + dy;
                                if (nx < 1 || ny < 1 || nx >= w || ny >= h || src.at(nx, ny) == 0 ||
                                    comp[size_t(ny) * w + nx])
                                    continue;
                                // Marked when pushed, not when popped: a cell reached from several
                                // neighbours enters the stack once and is counted once.
                                comp[size_t(ny) * w + nx] = id;
                                stack.push_back({nx, ny});
                            }
                    }
                    want.push_back(r);
                }
            Labelled out;
            out.n = label(nullptr, src.r, 0, labels.r, &out.list);
            // Must stop the test on a mismatch, because the loop below indexes the list up to the
            // expected number of regions.
            ASSERT_EQ(out.n, int(want.size())) << "seed " << seed;
            for (size_t i = 0; i < want.size(); ++i) {
                const RegionStats& g = out.list[i];
                const RegionStats& e = want[i];
                EXPECT_EQ(g.label, e.label) << "seed " << seed;
                EXPECT_EQ(g.pixelCount, e.pixelCount) << "seed " << seed << " region " << i;
                EXPECT_EQ(g.left, e.left) << "seed " << seed << " region " << i;
                EXPECT_EQ(g.top, e.top) << "seed " << seed << " region " << i;
                EXPECT_EQ(g.right, e.right) << "seed " << seed << " region " << i;
                EXPECT_EQ(g.bottom, e.bottom) << "seed " << seed << " region " << i;
            }
            // The last row and column are left out because label cells there may still hold
            // provisional numbers.
            for (int y = 1; y + 1 < h; ++y)
                for (int x = 1; x + 1 < w; ++x)
                    EXPECT_EQ(labels.at(x, y), uint32_t(comp[size_t(y) * w + x])) << "seed " << seed;
        }
    }
}
