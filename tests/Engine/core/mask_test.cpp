/*
 * Checks the mask plane routines of the engine: creation and copying, boxes, morphology, component
 * labelling, fills, merges and line drawing. Expected results are either small hand-worked pixel
 * patterns or the output of a simple reference fill written in the test. Most cases build their
 * masks through a helper that allocates a plane, fills it and frees it at scope end, then set
 * pixels and a region of interest by hand. The forced allocation failures change state outside the
 * test, so each one has to be switched off again before later code allocates.
 */
#include "engine_core.h"
#include "engine_testing.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Owns one plane for the length of a scope. Hand it on by reference or through p: a copied Plane
// would hold the same data pointer and free it a second time. The constructor uses EXPECT because
// the ASSERT macros return from the function, which a constructor does not permit.
struct Plane {
    MaskPlane p{};
    Plane(int w, int h, uint8_t fill = 0)
    {
        EXPECT_EQ(planeCreate(nullptr, &p, w, h), ENGINE_OK);
        planeFill(&p, fill);
    }
    ~Plane() { planeFree(nullptr, &p); }
    // Steps rows by stride, not width, because rows carry padding. There is no bounds check, so x
    // and y must lie inside the plane.
    uint8_t& at(int x, int y) { return p.data[y * p.stride + x]; }
    // A new plane starts with the ROI 0, 0, 0, 0, so tests whose routine works inside the ROI set
    // it first. Right and bottom are exclusive.
    void roi(int l, int t, int r, int b)
    {
        p.left = l;
        p.top = t;
        p.right = r;
        p.bottom = b;
    }
};

void expectRoi(const MaskPlane& p, int l, int t, int r, int b)
{
    EXPECT_EQ(p.left, l);
    EXPECT_EQ(p.top, t);
    EXPECT_EQ(p.right, r);
    EXPECT_EQ(p.bottom, b);
}

} // namespace

TEST(MaskPlane, CreateCopyFill)
{
    MaskPlane p{};
    ASSERT_EQ(planeCreate(nullptr, &p, 5, 3), ENGINE_OK);
    EXPECT_EQ(p.stride, 8);
    expectRoi(p, 0, 0, 0, 0);
    // q starts as a struct copy that shares p's pixels. The refused create must null q.data while
    // width 5 and stride 8 remain, which leaves p as the one owner to be freed below.
    MaskPlane q = p;
    memTestFailAfter(0);
    EXPECT_EQ(planeCreate(nullptr, &q, 9, 9), ENGINE_ERR_NO_MEMORY);
    // Allocation works again from here; without this the planes created further down would fail
    // too.
    memTestFailAfter(-1);
    EXPECT_EQ(q.data, nullptr);
    EXPECT_EQ(q.width, 5) << "a refused plane keeps its fields";
    EXPECT_EQ(q.stride, 8);
    // A zero width is reported with the same code as a null argument.
    EXPECT_EQ(planeCreate(nullptr, &q, 0, 4), ENGINE_ERR_NULL_ARG);
    planeFree(nullptr, &p);
    EXPECT_EQ(p.data, nullptr);
    // Freeing again is harmless because the first call nulled the data pointer, and a null plane
    // is accepted as well.
    planeFree(nullptr, &p);
    planeFree(nullptr, nullptr);

    // Copy between different strides: width bytes per row and the ROI.
    std::vector<uint8_t> a(10 * 12, 1), b(10 * 16, 9);
    // The initialisers run data, stride, width, height, then the ROI. Both planes are 10 x 10, but
    // rows start 12 bytes apart in a and 16 apart in b, so one block copy of the whole buffer
    // would misplace rows from the second on.
    MaskPlane pa{a.data(), 12, 10, 10, 1, 2, 3, 4}, pb{b.data(), 16, 10, 10, 0, 0, 0, 0};
    for (int i = 0; i < 120; ++i)
        a[i] = uint8_t(i);
    ASSERT_EQ(planeCopy(&pa, &pb), ENGINE_OK);
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(std::memcmp(b.data() + y * 16, a.data() + y * 12, 10), 0);
        EXPECT_EQ(b[y * 16 + 10], 9) << "bytes past the width untouched";
    }
    expectRoi(pb, 1, 2, 3, 4);
    // self has the same data pointer as pa and differs in its ROI alone, so an unchanged left of 7
    // shows that the copy returned early.
    MaskPlane self = pa;
    self.left = 7;
    EXPECT_EQ(planeCopy(&pa, &self), ENGINE_OK);
    EXPECT_EQ(self.left, 7) << "same pixels: nothing copied, not even the ROI";
    // The plane claims 11 rows while b holds 160 bytes, enough for 10 rows of 16, so the mismatch
    // must be found before writing. The two copy functions report it with different codes.
    MaskPlane tall{b.data(), 16, 10, 11, 0, 0, 0, 0};
    EXPECT_EQ(planeCopy(&pa, &tall), ENGINE_ERR_SIZE);
    EXPECT_EQ(skinPlaneCopy(&pa, &tall), ENGINE_ERR_COPY_SIZE);
    MaskPlane narrow{b.data(), 8, 10, 10, 0, 0, 0, 0};
    EXPECT_EQ(planeCopy(&pa, &narrow), ENGINE_ERR_SIZE) << "a stride shorter than a row is refused";

    Plane f(5, 2, 3);
    // Writes all 16 bytes, padding included. With width 5 and stride 8, data[5] is the first
    // padding byte of row 0 and must survive the fill with 200.
    std::memset(f.p.data, 3, size_t(f.p.stride) * 2);
    planeFill(&f.p, 200);
    EXPECT_EQ(f.at(4, 1), 200);
    EXPECT_EQ(f.p.data[5], 3) << "padding bytes untouched";
}

TEST(MaskPlane, Boxes)
{
    PlaneBox b{2, 3, 20, 30};
    // The limits come as left, top, right, bottom: left 2 is raised to 5, right 20 is lowered to
    // 10, and bottom 30 already lies within 40.
    rectClamp(&b, 5, 0, 10, 40);
    EXPECT_EQ(b.left, 5);
    EXPECT_EQ(b.right, 10);
    EXPECT_EQ(b.bottom, 30);
    // The union takes the smaller left and top and the larger right and bottom, and the
    // intersection does the reverse. Here left is 0 for the union and 2 for the intersection.
    const PlaneBox x{0, 5, 4, 9}, y{2, 1, 8, 6};
    PlaneBox u, in;
    rectUnion(&u, &x, &y);
    rectIntersect(&in, &x, &y);
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.top, 1);
    EXPECT_EQ(u.right, 8);
    EXPECT_EQ(u.bottom, 9);
    EXPECT_EQ(in.left, 2);
    EXPECT_EQ(in.top, 5);
    EXPECT_EQ(in.right, 4);
    EXPECT_EQ(in.bottom, 6);

    Plane p(10, 10);
    p.at(9, 9) = 1;
    planeBoundingBox(&p.p);
    // For a pixel in the last column and row, right and bottom are expected as 9, not 10, so this
    // box has no extent. The inner pixel (3, 4) below gives the usual exclusive edges 4 and 5.
    expectRoi(p.p, 9, 9, 9, 9);
    p.at(9, 9) = 0;
    p.at(3, 4) = 5;
    planeBoundingBox(&p.p);
    expectRoi(p.p, 3, 4, 4, 5);
    p.at(3, 4) = 0;
    planeBoundingBox(&p.p);
    expectRoi(p.p, 0, 0, 0, 0);

    Plane t(8, 8);
    // The trimmed box is offset by the ROI origin: pixel (5, 1) with origin (2, 3) gives left 2 +
    // 5 = 7 and top 3 + 1 = 4. The pixel is found although the ROI itself is empty.
    t.roi(2, 3, 0, 0);
    t.at(5, 1) = 1;
    PlaneBox out;
    planeTrimBox(&out, &t.p, 0);
    EXPECT_EQ(out.left, 7);
    EXPECT_EQ(out.top, 4);
    EXPECT_EQ(out.right, 8);
    EXPECT_EQ(out.bottom, 5);
    Plane z(8, 8);
    // With no pixel set the box has equal edges, 1 to 1 and 8 to 8. The skin variant below leaves
    // left at 8 and right at 1 instead, so callers of the two must test for emptiness differently.
    planeTrimBox(&out, &z.p, 0);
    EXPECT_EQ(out.left, 1);
    EXPECT_EQ(out.top, 8);
    EXPECT_EQ(out.right, 1);
    EXPECT_EQ(out.bottom, 8);
    skinPlaneTrimBox(&out, &z.p, 0);
    EXPECT_EQ(out.left, 8);
    EXPECT_EQ(out.right, 1);
}

TEST(MaskMorphology, DilateErodeClose)
{
    // The destination starts at 7 so that a pixel the dilation fails to write shows up, even where
    // the right answer is 0.
    Plane p(5, 5), d(5, 5, 7);
    p.at(2, 2) = 255;
    ASSERT_EQ(planeDilate(nullptr, &p.p, &d.p, 3), ENGINE_OK);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(d.at(x, y), (x >= 1 && x <= 3 && y >= 1 && y <= 3) ? 255 : 0) << x << "," << y;
    ASSERT_EQ(planeDilate(nullptr, &p.p, &d.p, 7), ENGINE_OK);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(d.at(x, y), p.at(x, y)) << "a window larger than the plane only copies";

    Plane e(5, 5);
    // Pixel (4, 2) sits in the last column. A window clipped at the edge would light six pixels,
    // but four are expected: (4, 1) and (4, 3) stay 0 because edge pixels do not take part as
    // outputs. In place, rows already dilated must not feed later ones, or the spot would spread
    // further.
    e.at(4, 2) = 255;
    ASSERT_EQ(planeDilate(nullptr, &e.p, &e.p, 3), ENGINE_OK) << "in place";
    int count = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            count += e.at(x, y) == 255;
    EXPECT_EQ(count, 4);
    EXPECT_EQ(e.at(3, 1), 255);
    EXPECT_EQ(e.at(3, 2), 255);
    EXPECT_EQ(e.at(3, 3), 255);
    EXPECT_EQ(e.at(4, 2), 255);

    // Erosion: size 2 acts as 3; sizes 0 and 1 copy.
    testimg::Rng rng(4);
    Plane r(9, 7), a(9, 7), b(9, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            r.at(x, y) = uint8_t(rng.next());
    EXPECT_EQ(planeErode(nullptr, &r.p, &a.p, 2), ENGINE_OK);
    EXPECT_EQ(planeErode(nullptr, &r.p, &b.p, 3), ENGINE_OK);
    // Compares 9 bytes per row, leaving out the padding, whose content is not part of the result.
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(std::memcmp(&a.at(0, y), &b.at(0, y), 9), 0);
    EXPECT_EQ(planeErode(nullptr, &r.p, &a.p, 1), ENGINE_OK);
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(std::memcmp(&a.at(0, y), &r.at(0, y), 9), 0);
    // The source is 9 x 7 and the destination 5 x 5.
    EXPECT_EQ(planeErode(nullptr, &r.p, &p.p, 3), ENGINE_ERR_SIZE);
    memTestFailAfter(0);
    // Eroding a plane onto itself needs memory, so the forced failure has to come back as an error
    // code.
    EXPECT_EQ(planeErode(nullptr, &r.p, &r.p, 3), ENGINE_ERR_NO_MEMORY);
    memTestFailAfter(-1);

    // Closing: too small a plane stays; a short gap in a white row closes.
    Plane s(6, 9, 255);
    s.at(2, 4) = 0;
    ASSERT_EQ(planeClose(nullptr, &s.p, 3), ENGINE_OK);
    EXPECT_EQ(s.at(2, 4), 0);
    Plane c(13, 9, 255);
    // The gap is five pixels long, more than the window, but each of its pixels has white directly
    // above and below in rows 3 and 5, within reach of a window of 3.
    for (int x = 4; x < 9; ++x)
        c.at(x, 4) = 0;
    ASSERT_EQ(planeClose(nullptr, &c.p, 3), ENGINE_OK);
    for (int x = 4; x < 9; ++x)
        EXPECT_EQ(c.at(x, 4), 255);
    // A null plane gives the skin error code here, not ENGINE_ERR_NULL_ARG.
    EXPECT_EQ(planeClose(nullptr, nullptr, 3), SKIN_ERR_ARG);

    Plane x(7, 7, 200);
    // The cross looks along rows and columns but not diagonals: (3, 2), directly above the dark
    // pixel, drops to 10, while (2, 2) keeps 200. The corner falls to 0 although its neighbours
    // are 200, so the plane's edge erodes as if 0 lay outside.
    x.at(3, 3) = 10;
    ASSERT_EQ(planeErodeCross(nullptr, &x.p, &x.p, 1), ENGINE_OK);
    EXPECT_EQ(x.at(0, 0), 0);
    EXPECT_EQ(x.at(3, 2), 10);
    EXPECT_EQ(x.at(2, 2), 200);
}

namespace {
// A label is a 1-based table index, with 0 for a pixel that has no label, so lookups subtract 1
// and must not be made for label 0. In link the low 14 bits name the root entry and 0x4000 marks a
// component that touches the border.
struct Labelled {
    std::vector<int16_t> labels;
    std::vector<LabelEntry> table;
};

Labelled label(const std::vector<uint8_t>& px, int w, int h, int capacity)
{
    // Labels start at -7, a value the tests never expect, so a pixel the labeller skips cannot
    // pass for background 0.
    Labelled r{std::vector<int16_t>(size_t(w) * h, -7), std::vector<LabelEntry>(size_t(capacity) + 1)};
    planeLabelComponents(px.data(), w, h, w, nullptr, 1, r.labels.data(), r.table.data(), capacity);
    return r;
}
} // namespace

TEST(MaskLabels, RingsUShapesAndFullTables)
{
    const std::vector<uint8_t> ring = {1, 1, 1, 1, 0, 1, 1, 1, 1};
    Labelled a = label(ring, 3, 3, 10);
    const LabelEntry& e = a.table[size_t(a.labels[8] - 1)];
    EXPECT_EQ(e.count, 8);
    EXPECT_TRUE(e.link & 0x4000) << "touches the border";
    EXPECT_EQ(a.labels[4], 0);

    const std::vector<uint8_t> dot = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    Labelled b = label(dot, 3, 3, 10);
    EXPECT_EQ(b.table[0].count, 1);
    // Zero means root entry 0 with the border bit clear, as the dot is surrounded by background.
    EXPECT_EQ(b.table[0].link, 0);

    // U shape: arms meet on the bottom row; both arm entries resolve to the smaller root.
    const std::vector<uint8_t> u = {1, 0, 1, 1, 0, 1, 1, 1, 1};
    Labelled c = label(u, 3, 3, 10);
    const LabelEntry& l = c.table[size_t(c.labels[0] - 1)];
    const LabelEntry& r = c.table[size_t(c.labels[2] - 1)];
    // The two arms may keep different labels in the image; it is their table entries that must
    // agree after merging. The count of 7 is two pixels from each of the upper rows plus three
    // from the last.
    EXPECT_EQ(l.link, r.link);
    EXPECT_EQ(l.count, 7);
    EXPECT_EQ(r.count, 7);
    EXPECT_EQ(l.link & 0x3FFF, 0);

    // A full table: later components stay unlabelled, and a member next to an
    // unlabelled member never reaches for entry -1 (AddressSanitizer guards it).
    std::vector<uint8_t> stripes(8 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; x += 2)
            stripes[size_t(y) * 8 + x] = 1;
    // Fills the gaps at columns 3, 5 and 7 of the last row, so columns 2 to 7 are connected there.
    // With capacity 2 the stripes at columns 0 and 2 use up the table, and the last row then hands
    // the label of column 2 on from left to right.
    stripes[3 * 8 + 7] = 1;
    stripes[3 * 8 + 5] = 1;
    stripes[3 * 8 + 3] = 1;
    Labelled d = label(stripes, 8, 4, 2);
    EXPECT_GT(d.labels[0], 0);
    EXPECT_EQ(d.labels[4], 0) << "third stripe finds no free entry";
    EXPECT_EQ(d.labels[2 * 8 + 4], 0);
    EXPECT_EQ(d.labels[3 * 8 + 4], d.labels[3 * 8 + 2])
        << "joins the labelled neighbour; the unlabelled member above is no neighbour";
    EXPECT_EQ(d.labels[3 * 8 + 7], d.labels[3 * 8 + 2]);
}

TEST(MaskLabels, AgreesWithAFloodFillOnRandomMasks)
{
    testimg::Rng rng(21);
    for (int iter = 0; iter < 30; ++iter) {
        const int w = rng.uniform(1, 40), h = rng.uniform(1, 30);
        std::vector<uint8_t> px(size_t(w) * h);
        for (auto& v : px)
            v = rng.uniform(0, 99) < 55 ? 1 : 0;
        // At most 40 x 30 = 1200 pixels, so the 16384 entries cannot run out and each set pixel
        // gets a label. The capacity is also the number of indices that fit in the 14 bits of
        // link.
        Labelled r = label(px, w, h, 16384);
        // Two pixels share a component exactly when their roots agree.
        std::vector<int> comp(px.size(), -1);
        int n = 0;
        for (int i = 0; i < w * h; ++i) {
            if (!px[size_t(i)] || comp[size_t(i)] >= 0)
                continue;
            std::vector<int> stack{i};
            // Pixels are marked when pushed, not when popped, so none enters the stack twice and
            // size counts each of them once.
            comp[size_t(i)] = n;
            int size = 0;
            bool border = false;
            while (!stack.empty()) {
                const int k = stack.back();
                stack.pop_back();
                ++size;
                const int x = k % w, y = k / w;
                border = border || x == 0 || y == 0 || x == w - 1 || y == h - 1;
                const int nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (auto& q : nb)
                    if (q[0] >= 0 && q[0] < w && q[1] >= 0 && q[1] < h && px[size_t(q[1] * w + q[0])] &&
                        comp[size_t(q[1] * w + q[0])] < 0) {
                        comp[size_t(q[1] * w + q[0])] = n;
                        stack.push_back(q[1] * w + q[0]);
                    }
            }
            // Any pixel of the component would serve for this lookup, since merged entries carry
            // the totals of their root.
            const LabelEntry& e = r.table[size_t(r.labels[size_t(i)] - 1)];
            ASSERT_EQ(e.count, size);
            ASSERT_EQ((e.link & 0x4000) != 0, border);
            ++n;
        }
        // Compares each pixel with those up to three rows ahead, which covers neighbouring
        // components without testing every pair of the plane.
        for (int i = 0; i < w * h; ++i)
            for (int j = i + 1; j < std::min(w * h, i + 3 * w); ++j)
                if (px[size_t(i)] && px[size_t(j)]) {
                    ASSERT_EQ(comp[size_t(i)] == comp[size_t(j)],
                              r.table[size_t(r.labels[size_t(i)] - 1)].link ==
                                  r.table[size_t(r.labels[size_t(j)] - 1)].link);
                }
    }
}

TEST(MaskFill, RegionFillAndReplace)
{
    Plane p(6, 6);
    p.roi(1, 1, 5, 5);
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x)
            p.at(x, y) = 3;
    std::vector<int32_t> stack(60);
    // The seed holds 3 but the fill looks for 7, so it returns 0 and leaves both pixels and ROI
    // alone.
    EXPECT_EQ(planeRegionFill(&p.p, 2, 2, 7, 9, stack.data(), 60), 0);
    expectRoi(p.p, 1, 1, 5, 5);
    // Returns the number of pixels changed, 4 x 4 = 16, and sets the ROI to their box, which here
    // equals the old one.
    EXPECT_EQ(planeRegionFill(&p.p, 2, 2, 3, 9, stack.data(), 60), 16);
    expectRoi(p.p, 1, 1, 5, 5);
    EXPECT_EQ(p.at(4, 4), 9);
    EXPECT_EQ(p.at(0, 0), 0);

    // A spiral with turns in every direction; compare with a plain flood fill.
    const char* maze[] = {"#########", "#.......#", "#.#####.#", "#.#...#.#", "#.#.#.#.#",
                          "#.#.#...#", "#.#.#####", "#...#...#", "#########"};
    Plane m(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            m.at(x, y) = maze[y][x] == '.' ? 1 : 0;
    m.roi(0, 0, 9, 9);
    std::vector<int32_t> big(3 * 200);
    // The corridor closes on itself, so the fill arrives at some pixels from two sides and must
    // count them once: 28 in total.
    const int filled = planeRegionFill(&m.p, 3, 5, 1, 2, big.data(), int32_t(big.size()));
    int dots = 0, twos = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // Leaves out the three dots at columns 5 to 7 of row 7, which walls cut off from the
            // seed.
            dots += maze[y][x] == '.' && !(x >= 5 && y == 7);
            twos += m.at(x, y) == 2;
        }
    EXPECT_EQ(filled, twos);
    EXPECT_EQ(filled, dots) << "every reachable pixel";
    EXPECT_EQ(m.at(6, 7), 1) << "the separate pocket stays";
    expectRoi(m.p, 1, 1, 8, 8);

    Plane q(4, 4, 5);
    // Left equals right, so the region has no columns.
    q.roi(1, 1, 1, 3);
    planeReplaceValue(&q.p, 5, 6);
    EXPECT_EQ(q.at(1, 1), 5) << "empty ROI";
    q.roi(0, 0, 2, 2);
    // 261 would become 5 if cut down to a byte; it must match nothing.
    planeReplaceValue(&q.p, 5 + 256, 6);
    EXPECT_EQ(q.at(0, 0), 5);
    planeReplaceValue(&q.p, 5, 6);
    EXPECT_EQ(q.at(1, 1), 6);
    EXPECT_EQ(q.at(2, 2), 5);
    // The count 4 is the 2 x 2 ROI, which the call above set to 6.
    EXPECT_EQ(planeReplaceIf(&q.p, nullptr, 6, nullptr, 1), 4);

    Plane f(5, 5, 0);
    f.roi(0, 0, 5, 5);
    f.at(2, 2) = 8;
    f.at(2, 3) = 8;
    EXPECT_EQ(planeFloodFill(nullptr, &f.p, 2, 2, nullptr, 8, nullptr, 4), 2);
    expectRoi(f.p, 2, 2, 3, 4);
    EXPECT_EQ(f.at(2, 3), 4);
}

TEST(MaskFill, RegionFillNeverCrossesDiagonalGaps)
{
    // 2 x 2 planes whose two 0 pixels touch only at a corner: each seed fills itself alone.
    struct Case {
        uint8_t px[4];
        int x, y;
    } cases[] = {{{0, 9, 9, 0}, 0, 0}, {{0, 9, 9, 0}, 1, 1}, {{9, 0, 0, 9}, 1, 0}, {{9, 0, 0, 9}, 0, 1}};
    std::vector<int32_t> stack(300);
    for (const Case& c : cases) {
        Plane p(2, 2);
        // px is stored row by row: i & 1 is the column and i >> 1 the row.
        for (int i = 0; i < 4; ++i)
            p.at(i & 1, i >> 1) = c.px[i];
        p.roi(0, 0, 2, 2);
        EXPECT_EQ(planeRegionFill(&p.p, c.x, c.y, 0, 5, stack.data(), 300), 1) << c.x << "," << c.y;
        expectRoi(p.p, c.x, c.y, c.x + 1, c.y + 1);
        int fives = 0;
        for (int i = 0; i < 4; ++i)
            fives += p.at(i & 1, i >> 1) == 5;
        EXPECT_EQ(fives, 1);
    }

    // Seeded random planes against a plain 4-connected breadth-first fill.
    int32_t seed = 77;
    for (int round = 0; round < 40; ++round) {
        const int w = 3 + round % 11, h = 2 + round % 7;
        Plane p(w, h);
        std::vector<uint8_t> want(size_t(w * h));
        // The draw can be negative, but comparing the remainder with 0 works for either sign.
        // Roughly a third of the pixels become walls.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.at(x, y) = (lcgRand(&seed) >> 4) % 3 == 0 ? 1 : 0;
        const int sx = round % w, sy = round % h;
        // The fill below replaces 0, so a round whose seed lands on a wall has nothing to compare.
        if (p.at(sx, sy) != 0)
            continue;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                want[size_t(y * w + x)] = p.at(x, y);
        std::vector<int> queue{sy * w + sx};
        want[size_t(sy * w + sx)] = 5;
        // Entries are read by index and not removed, so the final queue size is the number of
        // pixels filled.
        for (size_t i = 0; i < queue.size(); ++i) {
            const int x = queue[i] % w, y = queue[i] / w;
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k)
                if (nx[k] >= 0 && ny[k] >= 0 && nx[k] < w && ny[k] < h && want[size_t(ny[k] * w + nx[k])] == 0) {
                    want[size_t(ny[k] * w + nx[k])] = 5;
                    queue.push_back(ny[k] * w + nx[k]);
                }
        }
        p.roi(0, 0, w, h);
        std::vector<int32_t> big(3 * 400);
        EXPECT_EQ(planeRegionFill(&p.p, sx, sy, 0, 5, big.data(), int32_t(big.size())), int32_t(queue.size()));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(p.at(x, y), want[size_t(y * w + x)]) << "round " << round << " at " << x << "," << y;
    }
}

TEST(MaskMisc, ResizeSpansMergesAndShifts)
{
    Plane s(4, 2), d(8, 4);
    for (int x = 0; x < 4; ++x) {
        s.at(x, 0) = uint8_t(x);
        s.at(x, 1) = uint8_t(10 + x);
    }
    ASSERT_EQ(planeResizeNearest(&s.p, &d.p), ENGINE_OK);
    // Both axes double, so (7, 3) reads source (3, 1), which is 13, and (3, 1) reads (1, 0), which
    // is 1.
    EXPECT_EQ(d.at(7, 3), 13);
    EXPECT_EQ(d.at(3, 1), 1);
    MaskPlane none = d.p;
    none.width = 0;
    EXPECT_EQ(planeResizeNearest(&s.p, &none), ENGINE_ERR_NULL_ARG);

    const uint8_t v[6] = {1, 9, 3, 9, 2, 0};
    // The first value of at least 5 is at index 1 and the last at index 3. The low half holds the
    // start and the high half the exclusive end 4; the 3 in between does not split the span.
    // Without a match the result is the length, 6.
    EXPECT_EQ(spanAtLeast(v, 6, 5), (4u << 16) | 1u);
    EXPECT_EQ(spanAtLeast(v, 6, 50), 6u);

    Plane a(4, 4, 10), b(4, 4, 0), m(4, 4, 0);
    a.roi(0, 0, 2, 2);
    b.at(0, 0) = 3;
    b.at(1, 1) = 20;
    b.at(3, 3) = 1;
    // Inside a's ROI the difference stops at zero: 10 - 3 = 7, and 10 - 20 gives 0. Outside it a
    // is taken unchanged, so the 1 at (3, 3) is not subtracted.
    planeSubtractMasked(&a.p, &b.p, &m.p);
    EXPECT_EQ(m.at(0, 0), 7);
    EXPECT_EQ(m.at(1, 1), 0);
    EXPECT_EQ(m.at(3, 3), 10) << "outside a's ROI";

    Plane x(4, 4, 0), y(4, 4, 0);
    x.at(0, 0) = 50;
    x.roi(0, 0, 1, 1);
    y.at(3, 3) = 60;
    y.roi(3, 3, 4, 4);
    // The maximum joins the two ROIs and the minimum intersects them. The second merge relies on
    // the first, which put 60 into x at (3, 3).
    planeMergeMax(&x.p, &y.p, &x.p);
    EXPECT_EQ(x.at(3, 3), 60);
    expectRoi(x.p, 0, 0, 4, 4);
    planeMergeMin(&x.p, &y.p, &x.p);
    expectRoi(x.p, 3, 3, 4, 4);
    EXPECT_EQ(x.at(3, 3), 60);

    Plane c(5, 4, 0);
    c.at(1, 1) = 9;
    c.at(3, 3) = 9;
    // The mean of rows 1 and 3, and of columns 1 and 3, is 2. The ROI is still empty here, so the
    // whole plane counts.
    const MaskCentroid cen = planeCentroid(&c.p, 5);
    EXPECT_EQ(cen.row, 2);
    EXPECT_EQ(cen.column, 2);
    c.roi(1, 1, 2, 2);
    // Moves the whole plane right by 1 and up by 1, including (3, 3) outside the ROI, and the ROI
    // ends up reset to zeros.
    ASSERT_EQ(planeShift(nullptr, &c.p, 1, -1), ENGINE_OK);
    EXPECT_EQ(c.at(2, 0), 9);
    EXPECT_EQ(c.at(4, 2), 9);
    EXPECT_EQ(c.at(1, 1), 0);
    expectRoi(c.p, 0, 0, 0, 0);

    EngineImage img;
    planeAsImage(&c.p, &img);
    EXPECT_EQ(img.layout, LAYOUT_GREY);
    EXPECT_EQ(img.pitch[0], c.p.stride);
    // Reads the pixel that the shift moved to (2, 0); a grey value comes back in bits 16 and up.
    EXPECT_EQ(imageGetPixel(&img, 2, 0), 9u << 16);
}

TEST(MaskLabelBoxes, BoxesOfEightConnectedRegions)
{
    Plane p(8, 6, 0);
    p.roi(0, 0, 8, 6);
    // A diagonal region (8-connected) and a separate blob.
    p.at(1, 1) = 1;
    p.at(2, 2) = 1;
    p.at(3, 3) = 1;
    p.at(6, 1) = 1;
    p.at(6, 2) = 1;
    p.at(0, 4) = 1; // first column counts as background
    std::vector<uint32_t> labels(48);
    uint8_t* records = nullptr;
    const int32_t n = planeLabelBoxes(nullptr, &p.p, 0, labels.data(), &records);
    ASSERT_EQ(n, 2);
    // Records are five integers long: an inclusive box, then the pixel count. The diagonal gives
    // 1, 1, 3, 3 and 3 pixels; the second record starts at r[5] with column 6 and ends at r[9]
    // with 2 pixels.
    const int32_t* r = reinterpret_cast<const int32_t*>(records);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[2], 3);
    EXPECT_EQ(r[3], 3);
    EXPECT_EQ(r[4], 3);
    EXPECT_EQ(r[5], 6);
    EXPECT_EQ(r[9], 2);
    EXPECT_EQ(labels[4 * 8 + 0], 0u);
    EXPECT_EQ(labels[2 * 8 + 6], 2u);
    // The records are allocated by the call and belong to the caller.
    memFree(nullptr, records);

    Plane e(8, 6, 0);
    e.roi(0, 0, 8, 6);
    EXPECT_EQ(planeLabelBoxes(nullptr, &e.p, 0, labels.data(), &records), 0);
    // The pointer still held the freed records, so null shows that the call resets it when it
    // finds no region.
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(planeLabelBoxes(nullptr, nullptr, 0, labels.data(), &records), ENGINE_ERR_NULL_ARG);
}

TEST(MaskDraw, LinesAndHullOutline)
{
    Plane p(8, 8, 0);
    planeDrawLine(p.p.data, p.p.stride, 0, 0, 7, 3, nullptr, 5);
    EXPECT_EQ(p.at(0, 0), 5);
    EXPECT_EQ(p.at(7, 3), 5);
    EXPECT_EQ(p.at(2, 0), 5) << "3 * 2 / 7 truncates to 0";
    int marked = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            marked += p.at(x, y) == 5;
    // The line is wider than high, so it marks one pixel per column, eight from 0 to 7.
    EXPECT_EQ(marked, 8);

    Plane h(9, 9, 0);
    h.roi(0, 0, 9, 9);
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x)
            h.at(x, y) = 1;
    // The outline runs over the square's own outermost pixels, so (1, 1) just outside it stays 0.
    planeHullOutline(&h.p, nullptr, 1, nullptr, 7);
    EXPECT_EQ(h.at(2, 2), 7);
    EXPECT_EQ(h.at(6, 6), 7);
    EXPECT_EQ(h.at(2, 4), 7);
    EXPECT_EQ(h.at(4, 4), 1) << "the inside is not marked";
    EXPECT_EQ(h.at(1, 1), 0);
}
