/*
 * Flattens detector models into the byte images the detector loads, and builds mirrored and
 * placeholder models in memory. The boosted and the pixel-pair writer each do one walk over the
 * stages for both kinds of image: a flag says whether the lookup rows that a mirror borrows from
 * its partner are written too. Mirroring is a separate step on the model, so a mirror image comes
 * from mirroring first and then calling the mirror export. Features are put in group order on the
 * way out, because the format stores a count per group and no group number with a feature.
 */
#include "cascade_export.h"

#include <algorithm>

namespace facetrain {

namespace {

// Low byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02 01. Signed
// values are cast by the callers, so -1 becomes FF FF FF FF.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putRect(std::vector<uint8_t>& out, const Rect8& r)
{
    out.push_back(r.x);
    out.push_back(r.y);
    out.push_back(r.w);
    out.push_back(r.h);
}

void putRow(std::vector<uint8_t>& out, const Row& r)
{
    for (int16_t v : r)
        put16(out, static_cast<uint16_t>(v));
}

// Both cascade formats open with the same four words; the last two are the width and height of the
// 20 x 20 window.
void head(std::vector<uint8_t>& out, uint32_t tag, size_t stages)
{
    put32(out, tag);
    put32(out, static_cast<uint32_t>(stages));
    put32(out, 20);
    put32(out, 20);
}

// The pointers refer into `s`, which must stay unchanged while they are in use. The sort is
// stable, so features of one group keep their model order and equal models give equal bytes.
std::vector<const BoostFeature*> byGroup(const BoostStage& s)
{
    std::vector<const BoostFeature*> f;
    for (const BoostFeature& x : s.features)
        f.push_back(&x);
    std::stable_sort(f.begin(), f.end(),
                     [](const BoostFeature* a, const BoostFeature* b) { return a->group < b->group; });
    return f;
}

std::vector<uint8_t> boostImage(const BoostModel& m, bool shared)
{
    std::vector<uint8_t> out;
    head(out, m.tag, m.stages.size());
    for (const BoostStage& s : m.stages) {
        const std::vector<const BoostFeature*> f = byGroup(s);
        // Slot 0 is the total and slots 1 to 11 the groups. The group is used directly as an
        // index, so it has to lie in 1..11.
        uint32_t count[12] = {};
        for (const BoostFeature* x : f) {
            ++count[x->group];
            ++count[0];
        }
        for (uint32_t c : count)
            put32(out, c);
        put32(out, static_cast<uint32_t>(s.threshold));
        for (const BoostFeature* x : f) {
            putRect(out, x->a);
            putRect(out, x->b);
            // A feature takes 16 bytes here (two rectangles, two words), but 20 in group 5 with
            // its third rectangle; a reader needs the counts above to find the next feature.
            if (x->group == 5)
                putRect(out, x->c);
            put32(out, x->bias);
            put32(out, static_cast<uint32_t>(x->gain));
        }
        // Rows of groups 1 and 5 come before the others, so a mirror's stage is laid out like a
        // full stage that ends early. Parameters and rows are matched by position alone, hence the
        // same `f` for each pass.
        for (int g : {1, 5})
            for (const BoostFeature* x : f)
                if (x->group == g)
                    putRow(out, x->row);
        if (shared)
            for (const BoostFeature* x : f)
                if (x->group != 1 && x->group != 5)
                    putRow(out, x->row);
    }
    return out;
}

std::vector<const PairFeature*> byPairs(const PairStage& s)
{
    std::vector<const PairFeature*> f;
    for (const PairFeature& x : s.features)
        f.push_back(&x);
    std::stable_sort(f.begin(), f.end(),
                     [](const PairFeature* a, const PairFeature* b) { return a->pairs.size() < b->pairs.size(); });
    return f;
}

std::vector<uint8_t> pairImage(const PairModel& m, bool own)
{
    std::vector<uint8_t> out;
    head(out, m.tag, m.stages.size());
    for (const PairStage& s : m.stages) {
        const std::vector<const PairFeature*> f = byPairs(s);
        // The number of pairs is the group, so it has to be 1 to 4. Slot 0 is not written; the
        // total goes out separately as the first word of the stage.
        uint32_t count[5] = {};
        for (const PairFeature* x : f)
            ++count[x->pairs.size()];
        put32(out, static_cast<uint32_t>(f.size()));
        put32(out, static_cast<uint32_t>(s.threshold));
        for (int g = 1; g <= 4; ++g)
            put32(out, count[g]);
        // The points of a whole stage form one run without separators. One feature of each group
        // gives 1 + 2 + 3 + 4 = 10 pairs, or 40 bytes, split again by the group counts.
        for (const PairFeature* x : f)
            for (const auto& p : x->pairs) {
                put16(out, p[0]);
                put16(out, p[1]);
            }
        // A mirror's stage ends after its points; parameters and rows are left out.
        if (!own)
            continue;
        for (const PairFeature* x : f) {
            put32(out, static_cast<uint32_t>(x->p0));
            put32(out, static_cast<uint32_t>(x->p1));
        }
        for (const PairFeature* x : f)
            putRow(out, x->row);
    }
    return out;
}

// Needs x + w of at most 20. A rectangle at x 2 of width 8 covers columns 2 to 9 and moves to x
// 10, covering 10 to 17; mirroring it again gives x 2 back.
Rect8 mirrorRect(const Rect8& r)
{
    Rect8 o = r;
    o.x = static_cast<uint8_t>(20 - r.x - r.w);
    return o;
}

}  // namespace

std::vector<uint8_t> exportBoost(const BoostModel& m) { return boostImage(m, true); }
std::vector<uint8_t> exportBoostMirror(const BoostModel& m) { return boostImage(m, false); }

BoostModel mirrorBoost(const BoostModel& m)
{
    BoostModel out = m;
    for (BoostStage& s : out.stages)
        for (BoostFeature& f : s.features) {
            f.a = mirrorRect(f.a);
            f.b = mirrorRect(f.b);
            f.c = mirrorRect(f.c);
            // Plain mirroring turns B into the right half of A, which the format does not allow
            // for this group. With A at x 2, width 8, the mirrored A starts at 10 and B is set to
            // x 10, width 4, instead of x 14.
            if (f.group == 1) {
                f.b = f.a;
                f.b.w = static_cast<uint8_t>(f.a.w / 2);
            } else if (f.group == 5) {
                // Mirroring would likewise put B top right and C bottom left. For A = (4, 4, 8, 8)
                // the mirrored A starts at x 8, so B becomes (8, 4, 4, 4) and C (12, 8, 4, 4).
                const uint8_t hw = static_cast<uint8_t>(f.a.w / 2), hh = static_cast<uint8_t>(f.a.h / 2);
                f.b = Rect8{f.a.x, f.a.y, hw, hh};
                f.c = Rect8{static_cast<uint8_t>(f.a.x + hw), static_cast<uint8_t>(f.a.y + hh), hw, hh};
            }
        }
    return out;
}

std::vector<uint8_t> exportPair(const PairModel& m) { return pairImage(m, true); }
std::vector<uint8_t> exportPairMirror(const PairModel& m) { return pairImage(m, false); }

PairModel mirrorPair(const PairModel& m)
{
    PairModel out = m;
    for (PairStage& s : out.stages)
        for (PairFeature& f : s.features)
            for (auto& p : f.pairs)
                for (uint16_t& pt : p) {
                    // Undoes the packing of point(): five bits of x, five of y, the level above
                    // them.
                    const int x = pt & 31, y = (pt >> 5) & 31, l = pt >> 10;
                    // A point of level l is 2^l pixels wide and x is its left edge, so the width
                    // is subtracted too: x 10 at level 1 becomes 20 - 10 - 2 = 8.
                    pt = point(20 - x - (1 << l), y, l);
                }
    return out;
}

// There is no head, and values are stored table by table, not test by test: 5 normalisers, 150
// orders, 600 offsets and 150 weights, 905 words or 3620 bytes in all.
std::vector<uint8_t> exportOrientation(const OrientModel& m)
{
    std::vector<uint8_t> out;
    for (int32_t n : m.normaliser)
        put32(out, static_cast<uint32_t>(n));
    for (const auto& cls : m.tests)
        for (const OrientTest& t : cls)
            put32(out, static_cast<uint32_t>(t.order));
    for (const auto& cls : m.tests)
        for (const OrientTest& t : cls) {
            put32(out, static_cast<uint32_t>(t.dx1));
            put32(out, static_cast<uint32_t>(t.dy1));
            put32(out, static_cast<uint32_t>(t.dx2));
            put32(out, static_cast<uint32_t>(t.dy2));
        }
    for (const auto& cls : m.tests)
        for (const OrientTest& t : cls)
            put32(out, static_cast<uint32_t>(t.weight));
    return out;
}

// Each entry of `geo` holds A, B and C for one group, group 1 first. Entries 1 and 5 already
// follow the half and quarter rule that mirrorBoost restores.
BoostModel placeholderBoost(int32_t stages)
{
    static const Rect8 geo[11][3] = {
        {{2, 2, 8, 10}, {2, 2, 4, 10}, {}},   {{2, 2, 8, 10}, {2, 2, 8, 5}, {}},
        {{2, 2, 9, 6}, {5, 2, 3, 6}, {}},     {{2, 2, 6, 9}, {2, 5, 6, 3}, {}},
        {{4, 4, 8, 8}, {4, 4, 4, 4}, {8, 8, 4, 4}}, {{2, 2, 4, 4}, {8, 2, 4, 4}, {}},
        {{2, 2, 6, 3}, {8, 5, 3, 6}, {}},     {{2, 2, 9, 4}, {2, 2, 3, 4}, {}},
        {{2, 2, 4, 9}, {2, 2, 4, 3}, {}},     {{2, 2, 12, 4}, {2, 2, 3, 4}, {}},
        {{2, 2, 4, 12}, {2, 2, 4, 3}, {}}};
    BoostModel m;
    for (int32_t s = 0; s < stages; ++s) {
        BoostStage st;
        st.threshold = 0;  // all rows are zero: a score of 0 never exceeds it
        for (int g = 1; g <= 11; ++g) {
            BoostFeature f;
            f.group = g;
            f.a = geo[g - 1][0];
            f.b = geo[g - 1][1];
            f.c = geo[g - 1][2];
            f.gain = 1;
            st.features.push_back(f);
        }
        m.stages.push_back(st);
    }
    return m;
}

PairModel placeholderPair(int32_t stages)
{
    PairModel m;
    for (int32_t s = 0; s < stages; ++s) {
        PairStage st;
        st.threshold = 0;
        // Feature g gets g pairs, so each of the four groups has one member. The points stay
        // inside the window: x runs up to 5 at level 0, and y up to 7 at level 1.
        for (int g = 1; g <= 4; ++g) {
            PairFeature f;
            for (int i = 0; i < g; ++i)
                f.pairs.push_back({point(2 + i, 3, 0), point(10, 4 + i, 1)});
            f.p1 = 1;
            st.features.push_back(f);
        }
        m.stages.push_back(st);
    }
    return m;
}

OrientModel placeholderOrientation()
{
    OrientModel m;
    // t % 20 keeps the horizontal offsets in 0..19 over the 30 tests: test 25 compares column 5
    // with column 14. The weights stay 0.
    for (int c = 0; c < 5; ++c)
        for (int t = 0; t < 30; ++t)
            m.tests[c][t] = OrientTest{t % 20, c + 2, 19 - t % 20, c + 10, 0, 0};
    return m;
}

}  // namespace facetrain
