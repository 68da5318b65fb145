// Loading, preparation and window classifiers of both cascade models, on
// small synthetic models written by the cascade exporter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cascade_export.h"
#include "det_internal.h"
#include "test_images.h"

using namespace facetrain;

namespace {

// Row with entry i = i, and parameters that make idx = round((v + 24 D) / D)
// at inv = 2^14: equal feature values give equal scores.
Row identityRow()
{
    Row r{};
    for (int i = 0; i < 48; ++i)
        r[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    return r;
}
// With these numbers the index is (v + 192) / 8, rounded: v = 0 gives 24, v = 80 gives 34. The 48
// entries therefore cover feature values from about -192 to 184, and values beyond that clamp to
// entry 0 or 47, where different values can no longer be told apart.
constexpr int32_t kD = 8;
constexpr uint32_t kInv = 1u << 14;
constexpr int32_t kP0 = 24 * kD * (1 << 14);
constexpr int32_t kP1 = (1 << 21) / kD;

// One feature of every group, one stage per feature, identity rows.
BoostModel allGroupsOneEach(bool oneStagePerFeature)
{
    BoostModel base = placeholderBoost(1);
    BoostModel m;
    if (!oneStagePerFeature) {
        m = base;
    } else {
        // One feature per stage makes the stage score equal to that feature's own table entry, so
        // a mismatch points at a single group. The order of the features is kept, so stage s holds
        // feature s of the base model.
        for (const BoostFeature& f : base.stages[0].features) {
            BoostStage s;
            s.features.push_back(f);
            m.stages.push_back(s);
        }
    }
    for (BoostStage& s : m.stages)
        for (BoostFeature& f : s.features) {
            // The built cascade holds 8192 minus the exported bias, as the loading test below
            // checks, so exporting 8192 - kP0 makes the cascade see exactly kP0.
            f.bias = static_cast<uint32_t>(8192 - kP0);
            f.gain = kP1;
            f.row = identityRow();
        }
    return m;
}

// The headers hold raw pointers into the vectors of the same object. Once buildIntegrals has run,
// don't copy the struct or resize its vectors, or the headers will point at the wrong storage.
struct Integrals {
    std::vector<uint8_t> px;
    std::vector<int32_t> sum, sq;
    DetImageHeader img{}, hs{}, hq{};
};

// Needs I.px filled with side * side bytes beforehand. The tables have one row and one column more
// than the image, so a 50-pixel image has rows of 51 entries; the tests rely on that 51 when they
// form window offsets.
void buildIntegrals(Integrals& I, int side)
{
    I.sum.assign(static_cast<size_t>((side + 1) * (side + 1)), 0);
    I.sq.assign(static_cast<size_t>((side + 1) * (side + 1)), 0);
    I.img = DetImageHeader{DET_IMAGE_HEADER, side, side, DET_DEPTH_U8, 1, side, I.px.data()};
    // The step field counts bytes, hence 4 * (side + 1) for 32-bit entries, while the pixel header
    // above uses plain side.
    I.hs = DetImageHeader{DET_IMAGE_HEADER, side + 1, side + 1, DET_DEPTH_S32, 1, 4 * (side + 1),
                          reinterpret_cast<uint8_t*>(I.sum.data())};
    I.hq = DetImageHeader{DET_IMAGE_HEADER, side + 1, side + 1, DET_DEPTH_S32, 1, 4 * (side + 1),
                          reinterpret_cast<uint8_t*>(I.sq.data())};
    fdIntegralFromHeadersAlt(&I.img, &I.hs, &I.hq);
}

// The image turned as orientation o turns a window: o = 2 takes pixel (x, y)
// to column y, row M - 1 - x; o = 3 to column M - 1 - y, row x; o = 4 to
// column M - 1 - x, row M - 1 - y.
std::vector<uint8_t> turn(const std::vector<uint8_t>& src, int M, int o)
{
    // Each source pixel is sent to its own target, so the output has no gaps and needs no
    // interpolation. With M = 50 and o = 2, pixel (3, 10) lands in column 10, row 46. Orientation
    // 1 is a plain copy.
    std::vector<uint8_t> out(src.size());
    for (int y = 0; y < M; ++y)
        for (int x = 0; x < M; ++x) {
            int c = x, r = y;
            if (o == 2) {
                c = y;
                r = M - 1 - x;
            } else if (o == 3) {
                c = M - 1 - y;
                r = x;
            } else if (o == 4) {
                c = M - 1 - x;
                r = M - 1 - y;
            }
            out[static_cast<size_t>(r * M + c)] = src[static_cast<size_t>(y * M + x)];
        }
    return out;
}

// Top-left of the window (wx, wy) of side N after turning the M x M image.
void turnWindow(int M, int N, int o, int wx, int wy, int* tx, int* ty)
{
    // A reversed axis turns the window's far edge into its near one, which is why N is subtracted
    // as well. With M = 50, N = 20 and o = 2, window (3, 4) covers x = 3 to 22; these become rows
    // 46 down to 27, so the new corner is (4, 27).
    switch (o) {
    case 2: *tx = wy; *ty = M - wx - N; break;
    case 3: *tx = M - wy - N; *ty = wx; break;
    case 4: *tx = M - wx - N; *ty = M - wy - N; break;
    default: *tx = wx; *ty = wy; break;
    }
}

std::vector<uint8_t> lowContrast(int M, uint32_t seed)
{
    // Small pixel values keep most feature values inside the range the 48 entries resolve. With
    // full-range bytes many scores would clamp to 0 or 47, and comparisons would succeed even for
    // different feature values.
    testimg::Rng rng(seed);
    std::vector<uint8_t> v(static_cast<size_t>(M * M));
    for (uint8_t& p : v)
        p = static_cast<uint8_t>(rng.uniform(0, 3));
    return v;
}

TEST(BoostModel, LoadsAStageWithEveryGroup)
{
    BoostModel m = placeholderBoost(1);
    m.stages[0].threshold = -77;
    m.stages[0].features[0].bias = 0;     // group 1
    m.stages[0].features[1].bias = 8192;  // group 2
    m.stages[0].features[2].bias = 8193;  // group 3
    BoostStage s6;                        // a stage without group 5
    s6.features.push_back(m.stages[0].features[5]);
    m.stages.push_back(s6);
    const std::vector<uint8_t> img = exportBoost(m);
    BoostCascade* c = fdCascadeBuild(nullptr, nullptr, img.data(), static_cast<int64_t>(img.size()), 5);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->stageCount, 2);
    EXPECT_EQ(c->featureTotal, 12);
    // These are the squares of 37, 31, 26, 22 and 18: the sides of the inner area used for
    // normalising, not of the window itself. At the smallest scale the window is 20 wide and the
    // inner square leaves out a one-pixel border, 18 * 18 = 324.
    const int32_t areas[5] = {1369, 961, 676, 484, 324};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(c->area[k], areas[k]);
    const CascadeStage& st = c->stages[0];
    EXPECT_EQ(st.threshold, -77);
    EXPECT_EQ(st.count[0], 11u);
    // Each feature owns two consecutive parameters, so the even slots hold 8192 minus the bias of
    // features 0, 1 and 2: 8192, 0 and -1. The last one shows that the difference is signed and
    // may go below zero.
    EXPECT_EQ(st.params[0], 8192);
    EXPECT_EQ(st.params[2], 0);
    EXPECT_EQ(st.params[4], -1);
    // Eleven records, one of them 20 bytes: bank A follows at 16 + 52 + 180.
    EXPECT_EQ(st.bankA, img.data() + 16 + 52 + 180);
    // A row is 48 entries of two bytes, 96 bytes. Bank A holds two rows in this stage and bank B
    // starts directly after them, inside the same image.
    EXPECT_EQ(st.bankB, st.bankA + 2 * 96);
    // The second stage starts after all eleven rows of the first. Its own 52-byte head and one
    // 16-byte record come before its bank, since it has no group 5 record of 20 bytes.
    EXPECT_EQ(c->stages[1].bankA, img.data() + 16 + 52 + 180 + 11 * 96 + 52 + 16);
    fdCascadeFree(&c);

    // No stages: a record without stages. A cut image: refused.
    const std::vector<uint8_t> empty = exportBoost(BoostModel{});
    c = fdCascadeBuild(nullptr, nullptr, empty.data(), static_cast<int64_t>(empty.size()), 5);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->stageCount, 0);
    fdCascadeFree(&c);
    EXPECT_EQ(fdCascadeBuild(nullptr, nullptr, img.data(), static_cast<int64_t>(img.size()) - 2, 5), nullptr);
}

TEST(BoostModel, MirrorSharesItsPartnersRows)
{
    BoostModel m = placeholderBoost(2);
    const std::vector<uint8_t> a = exportBoost(m);
    const std::vector<uint8_t> b = exportBoostMirror(mirrorBoost(m));
    BoostCascade* ca = fdCascadeBuild(nullptr, nullptr, a.data(), static_cast<int64_t>(a.size()), 5);
    ASSERT_NE(ca, nullptr);
    BoostCascade* cb = fdCascadeBuild(nullptr, ca, b.data(), static_cast<int64_t>(b.size()), 5);
    ASSERT_NE(cb, nullptr);
    for (int s = 0; s < 2; ++s) {
        // Equal pointers, not just equal contents: the mirror reads these rows through its
        // partner. The cascades point into the exported bytes instead of copying them, so both
        // byte vectors have to outlive the cascades built on them, and the partner's bytes have to
        // outlive the mirror too.
        EXPECT_EQ(cb->stages[s].bankB, ca->stages[s].bankB);
        EXPECT_GE(cb->stages[s].bankA, b.data());
        EXPECT_LT(cb->stages[s].bankA, b.data() + b.size());
    }
    // The mirror walks exactly its own bytes: one byte less is refused.
    EXPECT_EQ(fdCascadeBuild(nullptr, ca, b.data(), static_cast<int64_t>(b.size()) - 1, 5), nullptr);
    // A mirror whose stage heads differ from the partner's is refused.
    BoostModel other = placeholderBoost(2);
    // The second stage now has one feature fewer than the partner's, so its head can't match.
    other.stages[1].features.pop_back();
    const std::vector<uint8_t> bad = exportBoostMirror(mirrorBoost(other));
    EXPECT_EQ(fdCascadeBuild(nullptr, ca, bad.data(), static_cast<int64_t>(bad.size()), 5), nullptr);
    fdCascadeFree(&cb);
    fdCascadeFree(&ca);
}

TEST(BoostModel, PreparationOfAGroupOneFeature)
{
    BoostModel m;
    BoostStage s;
    BoostFeature f;
    f.group = 1;
    // B is the left half of A, with the same origin and height. That is why one base offset and
    // two extents are enough to describe the feature.
    f.a = Rect8{14, 5, 6, 8};
    f.b = Rect8{14, 5, 3, 8};
    s.features.push_back(f);
    m.stages.push_back(s);
    const std::vector<uint8_t> img = exportBoost(m);
    BoostCascade* c = fdCascadeBuild(nullptr, nullptr, img.data(), static_cast<int64_t>(img.size()), 5);
    ASSERT_NE(c, nullptr);
    Integrals I;
    // The pixel values play no part in what is checked; the expected offsets follow from the
    // 51-entry row length alone.
    I.px.assign(50 * 50, 1);
    buildIntegrals(I, 50);
    fdCascadeSetScale(c, &I.hs, &I.hq, &I.hs);
    const int L = 51;
    // The base is the top-left corner of the turned rectangle for orientations 1 and 3, and the
    // bottom-right corner for 2 and 4; both extents stay positive. Example for o = 2 at the base
    // scale: x = 14 to 19 become rows 5 down to 0 and y = 5 to 12 become columns 5 to 12, so the
    // corner just past the end is row 6, column 13.
    struct Want {
        int k, o, base, r1, r2;
    } want[] = {
        {4, 1, 5 * L + 14, 3, 8 * L}, {4, 2, 6 * L + 13, 8, 3 * L}, {4, 3, 14 * L + 7, 8, 3 * L},
        {4, 4, 15 * L + 6, 3, 8 * L}, {0, 1, 10 * L + 29, 6, 17 * L}, {0, 2, 12 * L + 27, 17, 6 * L},
        {0, 3, 29 * L + 14, 17, 6 * L}, {0, 4, 31 * L + 12, 6, 17 * L},
    };
    // At k = 0 the factor is 2.0736 and each number is rounded by itself: x 14 to 29, y 5 to 10,
    // half width 3 to 6, height 8 to 17. Turning then uses the scaled window side 41, so
    // orientation 4 has its base at row 41 - 10 = 31, column 41 - 29 = 12.
    for (const Want& w : want) {
        const int32_t* list = c->stages[0].lists[w.o - 1][w.k];
        EXPECT_EQ(list[0], w.base) << "k " << w.k << " o " << w.o;
        EXPECT_EQ(list[1], w.r1) << "k " << w.k << " o " << w.o;
        EXPECT_EQ(list[2], w.r2) << "k " << w.k << " o " << w.o;
    }
    // The packed cell holds x from bit 0, y from bit 10, the width from bit 20 and the height from
    // bit 25. The width is that of the half rectangle, 3, not the full 6.
    EXPECT_EQ(c->stages[0].packed[0][0], 14u | 5u << 10 | 3u << 20 | 8u << 25);
    fdCascadeFree(&c);
}

// Every group's value is the same when the window is turned with it, at
// every scale: orientation o on the turned image scores as orientation 1.
TEST(BoostModel, FeatureValuesFollowTheTurnedWindow)
{
    const BoostModel m = allGroupsOneEach(true);
    const std::vector<uint8_t> img = exportBoost(m);
    BoostCascade* c = fdCascadeBuild(nullptr, nullptr, img.data(), static_cast<int64_t>(img.size()), 5);
    ASSERT_NE(c, nullptr);
    const int M = 50;
    Integrals up;
    up.px = lowContrast(M, 11);
    buildIntegrals(up, M);
    // One preparation serves the upright image and all turned ones: the lists hold offsets rather
    // than addresses, and every table here has the same 51-entry rows. An image of another size
    // would need a new call.
    fdCascadeSetScale(c, &up.hs, &up.hq, &up.hs);
    // Indexed by orientation, so slots 0 and 1 stay empty; orientation 1 is read from the upright
    // image.
    Integrals turned[5];
    for (int o = 2; o <= 4; ++o) {
        turned[o].px = turn(up.px, M, o);
        buildIntegrals(turned[o], M);
    }
    // Window side per scale: 20 times a power of 1.2, rounded, with the largest first. For example
    // 20 * 1.44 = 28.8 gives 29, and 20 * 2.0736 = 41.472 gives 41. Index 4 is the base scale.
    const int sides[5] = {41, 35, 29, 24, 20};
    int compared = 0;
    for (int k = 0; k < 5; ++k) {
        const int N = sides[k];
        for (int wy = 0; wy + N <= M; wy += 4)
            for (int wx = 0; wx + N <= M; wx += 3)
                for (int s = 0; s < c->stageCount; ++s) {
                    const CascadeStage* st = &c->stages[s];
                    // The extra leading row and column make entry wy * 51 + wx the sum of
                    // everything above and to the left of the window, so it serves as the window's
                    // origin.
                    const int32_t ref = fdStageScore(st, st->lists[0][k], kInv,
                                                     reinterpret_cast<const uint32_t*>(up.sum.data()) + wy * 51 + wx, 1);
                    for (int o = 2; o <= 4; ++o) {
                        int tx, ty;
                        // The side of the current scale has to be passed, not the base 20, or the
                        // turned window would sit at the wrong place for k below 4.
                        turnWindow(M, N, o, wx, wy, &tx, &ty);
                        const int32_t got = fdStageScore(
                            st, st->lists[o - 1][k], kInv,
                            reinterpret_cast<const uint32_t*>(turned[o].sum.data()) + ty * 51 + tx, o);
                        ASSERT_EQ(got, ref) << "group " << s + 1 << " k " << k << " o " << o << " at " << wx << "," << wy;
                        ++compared;
                    }
                }
    }
    // Guards against loops that silently compare nothing. The five scales give 88 + 63 + 48 + 24 +
    // 12 = 235 windows in order of growing side, which makes 7,755 comparisons with eleven stages
    // and three orientations.
    EXPECT_GT(compared, 1000);
    fdCascadeFree(&c);
}

// At the base scale every group's value is its rectangle sums as the model
// describes them: 2B - A (groups 1, 2), 3B - A (3, 4, 8, 9), 2(B + C) - A (5),
// B - A (6, 7), 4B - A (10, 11).
TEST(BoostModel, BaseScaleValuesMatchThePlainRectangleSums)
{
    const BoostModel m = allGroupsOneEach(true);
    const std::vector<uint8_t> img = exportBoost(m);
    BoostCascade* c = fdCascadeBuild(nullptr, nullptr, img.data(), static_cast<int64_t>(img.size()), 5);
    ASSERT_NE(c, nullptr);
    const int M = 50;
    Integrals I;
    I.px = lowContrast(M, 29);
    buildIntegrals(I, M);
    fdCascadeSetScale(c, &I.hs, &I.hq, &I.hs);
    // An independent reference that adds the pixels one by one. It walks the image with row length
    // M, unlike the tables, whose rows are one entry longer.
    auto rectSum = [&](int wx, int wy, const Rect8& r) {
        int32_t s = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                s += I.px[static_cast<size_t>((wy + y) * M + wx + x)];
        return s;
    };
    for (int wy = 0; wy + 20 <= M; wy += 5)
        for (int wx = 0; wx + 20 <= M; wx += 6)
            for (int s = 0; s < c->stageCount; ++s) {
                const BoostFeature& f = m.stages[static_cast<size_t>(s)].features[0];
                const int32_t A = rectSum(wx, wy, f.a), B = rectSum(wx, wy, f.b);
                int32_t v;
                // The factors balance the areas, because A also contains B. With B the 16 x 8 half
                // of a 16 x 16 A and every pixel equal to p, 2 * 128p - 256p = 0, so such a
                // feature ignores plain brightness.
                switch (f.group) {
                case 1: case 2: v = 2 * B - A; break;
                case 3: case 4: case 8: case 9: v = 3 * B - A; break;
                case 5: v = 2 * (B + rectSum(wx, wy, f.c)) - A; break;
                case 6: case 7: v = B - A; break;
                default: v = 4 * B - A; break;
                }
                const CascadeStage* st = &c->stages[s];
                const int32_t got = fdStageScore(st, st->lists[0][4], kInv,
                                                 reinterpret_cast<const uint32_t*>(I.sum.data()) + wy * 51 + wx, 1);
                // The identity row makes the score the index itself, so the expected score can be
                // computed with no table read.
                ASSERT_EQ(got, facemodel::lookupIndex(v, kInv, kP0, kP1)) << "group " << f.group;
            }
    fdCascadeFree(&c);
}

// The packed 16-bit form at the base scale scores as the record lists do
// (every group but 7, whose packed second cell keeps the first cell's shape).
TEST(BoostModel, PackedBaseScaleScoresMatch)
{
    BoostModel m = allGroupsOneEach(true);
    m.stages.erase(m.stages.begin() + 6);  // group 7
    const std::vector<uint8_t> img = exportBoost(m);
    BoostCascade* c = fdCascadeBuild(nullptr, nullptr, img.data(), static_cast<int64_t>(img.size()), 5);
    ASSERT_NE(c, nullptr);
    const int M = 50;
    Integrals I;
    I.px = lowContrast(M, 41);
    buildIntegrals(I, M);
    // Rows are 256 entries, that is 512 bytes, whatever the image width. This lets the window
    // origin below be written as (wy << 8) + wx. The 64 rows leave room for the 51 that a 50-pixel
    // image needs.
    std::vector<uint16_t> s16(256 * 64, 0);
    // The size goes in as one 64-bit value with the width in the low half and the height in the
    // high half. The 2,500 small pixels sum to 7,500 at most, so no 16-bit entry wraps.
    fdIntegralU16(I.px.data(), M, s16.data(), 512, nullptr, 0, M | (int64_t{M} << 32));
    fdCascadeSetScale(c, &I.hs, &I.hq, &I.hs);
    for (int wy = 0; wy + 20 <= M; wy += 6)
        for (int wx = 0; wx + 20 <= M; wx += 7)
            for (int s = 0; s < c->stageCount; ++s)
                for (int o = 1; o <= 4; ++o) {
                    const CascadeStage* st = &c->stages[s];
                    const int32_t want = fdStageScore(st, st->lists[o - 1][4], kInv,
                                                      reinterpret_cast<const uint32_t*>(I.sum.data()) + wy * 51 + wx, o);
                    ASSERT_EQ(fdPackedStageScore(st, o, kInv, s16.data() + (wy << 8) + wx), want)
                        << "stage " << s << " o " << o;
                }
    fdCascadeFree(&c);
}

TEST(BoostModel, WindowClassifierResults)
{
    // The roots round down: 15 * 15 = 225 and 16 * 16 = 256, so 255 still gives 15. A negative
    // input gives -1 instead of a root.
    EXPECT_EQ(fdIsqrt(255), 15);
    EXPECT_EQ(fdIsqrt(256), 16);
    EXPECT_EQ(fdIsqrt(1000), 31);
    EXPECT_EQ(fdIsqrt(-5), -1);
    EXPECT_EQ(fdIsqrt64(uint64_t{1} << 32), 65536u);
    // One below the square of 1,000,000. A root rounded to the nearest integer would come out one
    // too large here.
    EXPECT_EQ(fdIsqrt64(999999999999ull), 999999u);

    // Four stages of one group-2 feature (top minus bottom half).
    BoostModel m;
    for (int s = 0; s < 4; ++s) {
        BoostStage st;
        BoostFeature f;
        f.group = 2;
        f.a = Rect8{2, 2, 16, 16};
        f.b = Rect8{2, 2, 16, 8};
        f.bias = static_cast<uint32_t>(8192 - kP0);
        f.gain = kP1 / 64;
        // The row has only two levels, so the score depends on nothing but the side of entry 24 on
        // which the index falls. It can never exceed 4096, which is why a threshold of 5000 can't
        // be passed.
        for (int i = 0; i < 48; ++i)
            f.row[static_cast<size_t>(i)] = static_cast<int16_t>(i < 24 ? -4096 : 4096);
        st.features.push_back(f);
        st.threshold = s == 3 ? 5000 : 0;
        m.stages.push_back(st);
    }
    const std::vector<uint8_t> img = exportBoost(m);
    BoostCascade* c = fdCascadeBuild(nullptr, nullptr, img.data(), static_cast<int64_t>(img.size()), 5);
    ASSERT_NE(c, nullptr);
    Integrals I;
    I.px.assign(50 * 50, 90);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 50; ++x)
            I.px[static_cast<size_t>(y * 50 + x)] = 200;  // bright top half
    buildIntegrals(I, 50);
    fdCascadeSetScale(c, &I.hs, &I.hq, &I.hs);
    // The corners depend on the scale as well as on the prepared tables, so they are set after
    // fdCascadeSetScale and set again when the scale changes.
    fdWindowSetCorners(c, 1.0);
    const int32_t L = 51;
    // The header's data pointer counts bytes, hence the factor 4. The corners run from (1, 1) to
    // (19, 19), a square of side 18 that matches the area 324 of the base scale.
    EXPECT_EQ(c->corners[4], I.hs.data + 4 * (1 * L + 1));
    EXPECT_EQ(c->corners[7], I.hs.data + 4 * (19 * L + 19));
    uint32_t margin = 12345;
    // A flat window: 0 with margin 0.
    EXPECT_EQ(fdWindowClassify(c, 0 | (int64_t{28} << 32), 1, 4, &margin), 0);
    EXPECT_EQ(margin, 0u);
    // Across the edge: stages 0-2 pass, stage 3 (threshold above any score) rejects.
    margin = 777;
    // A rejection returns minus the index of the failing stage. The window spans rows 15 to 34, so
    // the upper half of A is bright and the lower half dark: v = 2 * 25600 - 37120 = 14080, well
    // above zero.
    EXPECT_EQ(fdWindowClassify(c, 5 | (int64_t{15} << 32), 1, 4, &margin), -3);
    EXPECT_EQ(margin, 777u);
    // Upside down (orientation 4) the first stage already rejects; margin kept.
    EXPECT_EQ(fdWindowClassify(c, 5 | (int64_t{15} << 32), 4, 4, &margin), 0);
    EXPECT_EQ(margin, 777u);
    // Without the last stage the window passes with the mean margin.
    c->stageCount = 3;
    EXPECT_EQ(fdWindowClassify(c, 5 | (int64_t{15} << 32), 1, 4, &margin), 1);
    // Each stage passes by 4096, which counts as 4 after the shift by 10; the mean of three such
    // stages is 4.
    EXPECT_EQ(margin, static_cast<uint32_t>(3 * (4096 >> 10) / 3));
    c->stageCount = 4;
    fdWindowSetCorners(c, 2.0736);
    EXPECT_EQ(c->corners[4], I.hs.data + 4 * (2 * L + 2));
    // Here the inner square runs from 2 to 39, side 37, matching the area 1369 of the largest
    // scale.
    EXPECT_EQ(c->corners[7], I.hs.data + 4 * (39 * L + 39));
    fdCascadeFree(&c);
}

// ---------------------------------------------------------------------------
// Pixel-pair cascades
// ---------------------------------------------------------------------------

PairModel pairAllGroups(int stages)
{
    PairModel m;
    testimg::Rng rng(3);
    for (int s = 0; s < stages; ++s) {
        facetrain::PairStage st;
        // Feature g has g pairs, so a stage holds four features and 1 + 2 + 3 + 4 = 10 pairs. The
        // loading test's totals of 12 features and 30 pairs for three stages follow from this.
        for (int g = 1; g <= 4; ++g) {
            PairFeature f;
            for (int i = 0; i < g; ++i) {
                // Each point gets its level first, because the level limits its position: a block
                // of side 2^l has to lie inside the 20-pixel window, so at level 3 neither
                // coordinate may exceed 12.
                const int l1 = rng.uniform(0, 3), l2 = rng.uniform(0, 3);
                f.pairs.push_back({point(rng.uniform(0, 20 - (1 << l1)), rng.uniform(0, 20 - (1 << l1)), l1),
                                   point(rng.uniform(0, 20 - (1 << l2)), rng.uniform(0, 20 - (1 << l2)), l2)});
            }
            f.p0 = kP0;
            f.p1 = kP1;
            f.row = identityRow();
            st.features.push_back(f);
        }
        m.stages.push_back(st);
    }
    return m;
}

// Level planes 0..3 (pixels and 2^l block means) of an M x M image, one
// after the other.
struct Planes {
    // The headers point into data and p points at the headers of this same object. A copied Planes
    // would still refer to the original, so pass it by reference.
    std::vector<uint8_t> data;
    DetImageHeader h[4]{};
    DetImageHeader* p[4]{};
};

void buildPlanes(Planes& P, const std::vector<uint8_t>& img, int M)
{
    // Positions whose block would cross the right or bottom edge are never written and keep this
    // 0. With M = 40 and level 3, the last filled column is 32.
    P.data.assign(static_cast<size_t>(4 * M * M), 0);
    for (int l = 0; l < 4; ++l) {
        const int d = 1 << l;
        for (int y = 0; y + d <= M; ++y)
            for (int x = 0; x + d <= M; ++x) {
                int s = 0;
                for (int j = 0; j < d; ++j)
                    for (int i = 0; i < d; ++i)
                        s += img[static_cast<size_t>((y + j) * M + x + i)];
                // A block has 4^l pixels, so shifting by 2l gives the mean, rounded down. The mean
                // is stored at the block's top-left pixel.
                P.data[static_cast<size_t>(l * M * M + y * M + x)] = static_cast<uint8_t>(s >> (2 * l));
            }
        P.h[l] = DetImageHeader{DET_IMAGE_HEADER, M, M, DET_DEPTH_U8, 1, M, P.data.data() + l * M * M};
        P.p[l] = &P.h[l];
    }
}

TEST(PairModel, LoadsAndMirrorsShareParameters)
{
    PairModel m = pairAllGroups(3);
    m.stages[0].threshold = -9;
    const std::vector<uint8_t> a = exportPair(m);
    const std::vector<uint8_t> b = exportPairMirror(mirrorPair(m));
    PairCascade* ca = fdPairCascadeBuild(nullptr, nullptr, a.data(), static_cast<int64_t>(a.size()), 5);
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->stageCount, 3);
    EXPECT_EQ(ca->featureTotal, 12);
    EXPECT_EQ(ca->pairTotal, 30);
    EXPECT_EQ(ca->area[4], 324);
    EXPECT_EQ(ca->stages[0].threshold, -9);
    EXPECT_EQ(ca->stages[0].pairCount, 10);
    EXPECT_EQ(ca->stages[0].params[0], kP0);
    // Mirror images hold heads and points only: 24 + 4 P per stage.
    EXPECT_EQ(b.size(), 16u + 3 * (24 + 40));
    PairCascade* cb = fdPairCascadeBuild(nullptr, ca, b.data(), static_cast<int64_t>(b.size()), 5);
    ASSERT_NE(cb, nullptr);
    for (int s = 0; s < 3; ++s) {
        // Parameters and rows are the partner's own memory, and only the pairs are the mirror's.
        // The partner's image must therefore stay alive as long as the mirror is used.
        EXPECT_EQ(cb->stages[s].params, ca->stages[s].params);
        EXPECT_EQ(cb->stages[s].rows, ca->stages[s].rows);
        EXPECT_NE(cb->stages[s].pairs, ca->stages[s].pairs);
    }
    // A point whose block leaves the window is refused.
    PairModel bad = m;
    // A level 2 block is 4 pixels wide, so starting at column 18 it would reach column 21, while
    // the window ends at 19.
    bad.stages[1].features[0].pairs[0][0] = point(18, 0, 2);
    const std::vector<uint8_t> c = exportPair(bad);
    EXPECT_EQ(fdPairCascadeBuild(nullptr, nullptr, c.data(), static_cast<int64_t>(c.size()), 5), nullptr);
    fdPairCascadeFree(&cb);
    fdPairCascadeFree(&ca);
}

TEST(PairModel, PointOffsetsPerOrientation)
{
    PairModel m;
    facetrain::PairStage st;
    PairFeature f;
    f.pairs.push_back({point(9, 16, 0), point(12, 0, 3)});
    st.features.push_back(f);
    m.stages.push_back(st);
    const std::vector<uint8_t> img = exportPair(m);
    PairCascade* c = fdPairCascadeBuild(nullptr, nullptr, img.data(), static_cast<int64_t>(img.size()), 5);
    ASSERT_NE(c, nullptr);
    uint8_t one = 0;
    // One byte behind a 640 x 640 header is enough only because this test looks at offsets and
    // scores no window. Don't add a scoring call here without real planes.
    DetImageHeader big{DET_IMAGE_HEADER, 640, 640, DET_DEPTH_U8, 1, 640, &one};
    DetImageHeader* set[4] = {&big, &big, &big, &big};
    int32_t sums[4] = {};
    DetImageHeader s16{DET_IMAGE_HEADER, 2, 2, DET_DEPTH_S16, 1, 4, reinterpret_cast<uint8_t*>(sums)};
    DetImageHeader s32{DET_IMAGE_HEADER, 2, 2, DET_DEPTH_S32, 1, 8, reinterpret_cast<uint8_t*>(sums)};
    fdCascadeSetScaleAlt(c, &s16, &s32, &s16, set, set);
    const int64_t size = 640 * 640;
    // Pixel (9, 16) in a 20-pixel window, turned: column 16, row 10 for orientation 2; column 3,
    // row 9 for orientation 3; column 10, row 3 for orientation 4.
    const int64_t want[4] = {16 * 640 + 9, 10 * 640 + 16, 9 * 640 + 3, 3 * 640 + 10};
    for (int o = 0; o < 4; ++o)
        EXPECT_EQ(static_cast<int64_t>(static_cast<uint32_t>(c->stages[0].wordsA[o][0])), want[o]) << o;
    // The upper half of a word is the pair's second point. Turned, the 8-pixel block at (12, 0)
    // starts at row 20 - 12 - 8 = 0, column 0, leaving just its plane's offset. All four headers
    // share one address, so the 3 * size has to come from the level and the image size.
    EXPECT_EQ(static_cast<int64_t>(c->stages[0].wordsA[1][0] >> 32), 3 * size);
    fdPairCascadeFree(&c);
}

TEST(PairModel, FeatureValuesFollowTheTurnedAndMirroredWindow)
{
    const PairModel m = pairAllGroups(4);
    const std::vector<uint8_t> a = exportPair(m);
    const std::vector<uint8_t> b = exportPairMirror(mirrorPair(m));
    PairCascade* c = fdPairCascadeBuild(nullptr, nullptr, a.data(), static_cast<int64_t>(a.size()), 5);
    PairCascade* mc = fdPairCascadeBuild(nullptr, c, b.data(), static_cast<int64_t>(b.size()), 5);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(mc, nullptr);
    const int M = 40;
    const std::vector<uint8_t> up = testimg::randomBytes(M * M, 8);
    Planes P[5];
    buildPlanes(P[1], up, M);
    // The image is turned first and its planes built afterwards. Turning finished planes would be
    // wrong, since a block's mean is stored at its top-left pixel and turning makes another corner
    // the top-left one.
    for (int o = 2; o <= 4; ++o)
        buildPlanes(P[o], turn(up, M, o), M);
    std::vector<uint8_t> mirrored(up.size());
    for (int y = 0; y < M; ++y)
        for (int x = 0; x < M; ++x)
            mirrored[static_cast<size_t>(y * M + x)] = up[static_cast<size_t>(y * M + M - 1 - x)];
    Planes PM;
    buildPlanes(PM, mirrored, M);
    int32_t sums[4] = {};
    DetImageHeader s16{DET_IMAGE_HEADER, 2, 2, DET_DEPTH_S16, 1, 4, reinterpret_cast<uint8_t*>(sums)};
    DetImageHeader s32{DET_IMAGE_HEADER, 2, 2, DET_DEPTH_S32, 1, 8, reinterpret_cast<uint8_t*>(sums)};
    fdCascadeSetScaleAlt(c, &s16, &s32, &s16, P[1].p, P[1].p);
    // The mirror cascade is prepared on the planes of the mirrored image, in its own call, as its
    // points differ from its partner's.
    fdCascadeSetScaleAlt(mc, &s16, &s32, &s16, PM.p, PM.p);
    for (int wy = 0; wy + 20 <= M; wy += 3)
        for (int wx = 0; wx + 20 <= M; wx += 2)
            for (int s = 0; s < c->stageCount; ++s) {
                const int32_t ref = fdPairStageScore(&c->stages[s], 1, kInv, P[1].data.data() + wy * M + wx);
                // Plain reference from the model: the 2g points of a feature
                // in pair order, the first g added and the last g subtracted.
                int32_t want = 0;
                for (const facetrain::PairFeature& f : m.stages[static_cast<size_t>(s)].features) {
                    std::vector<uint16_t> pts;
                    for (const auto& pr : f.pairs) {
                        pts.push_back(pr[0]);
                        pts.push_back(pr[1]);
                    }
                    int32_t v = 0;
                    for (size_t t = 0; t < pts.size(); ++t) {
                        // A point packs x in five bits, y in the next five and the level above
                        // them. For example, point (9, 16) at level 0 is 9 + 16 * 32 = 521.
                        const int x = pts[t] & 31, y = (pts[t] >> 5) & 31, l = pts[t] >> 10;
                        const int px = P[1].data[static_cast<size_t>(l * M * M + (wy + y) * M + wx + x)];
                        // The split is by position in the list, not within each pair. Two pairs
                        // (a0, a1) and (b0, b1) give a0 + a1 - b0 - b1, which differs from summing
                        // the two pair differences.
                        v += t < f.pairs.size() ? px : -px;
                    }
                    want += facemodel::lookupIndex(v, kInv, f.p0, f.p1);
                }
                ASSERT_EQ(ref, want);
                for (int o = 2; o <= 4; ++o) {
                    int tx, ty;
                    turnWindow(M, 20, o, wx, wy, &tx, &ty);
                    ASSERT_EQ(fdPairStageScore(&c->stages[s], o, kInv, P[o].data.data() + ty * M + tx), ref)
                        << "o " << o << " at " << wx << "," << wy;
                    // The packed plane-B words (set B is set A here) agree.
                    ASSERT_EQ(fdPairStageScorePacked(&c->stages[s], c->stages[s].wordsB[o - 1], kInv,
                                                     P[1].data.data() + wy * M + wx),
                              fdPairStageScore(&c->stages[s], o, kInv, P[1].data.data() + wy * M + wx));
                }
                // Mirroring maps columns wx to wx + 19 onto M - 20 - wx and up. With wx = 2,
                // columns 2 to 21 become 18 to 37, so the window starts at 18.
                ASSERT_EQ(fdPairStageScore(&mc->stages[s], 1, kInv, PM.data.data() + wy * M + (M - 20 - wx)), ref);
            }
    // The packed preparation and classifier give the unpacked results.
    for (int wy = 0; wy + 20 <= M; wy += 7)
        for (int wx = 0; wx + 20 <= M; wx += 5) {
            // The packed preparation further down works on the same cascade, so the plain one has
            // to be repeated for each window before the unpacked classifier runs.
            fdCascadeSetScaleAlt(c, &s16, &s32, &s16, P[1].p, P[1].p);
            const uint32_t e[2] = {static_cast<uint32_t>(wx) | static_cast<uint32_t>(wy) << 10, kInv};
            uint32_t m1 = 0, m2 = 0;
            const int32_t r1 = fdPixelPairClassify(c, e, 2, &m1, 0);
            fdCascadeSetScaleAlt16(c, &s16, &s32, &s16, P[1].p, P[1].p);
            // The two classifiers expect y at different bits. Window (5, 7) is 5 + 7 * 1024 = 7173
            // in the plain entry and 5 + 7 * 256 = 1797 in the packed one.
            const uint32_t ep[2] = {static_cast<uint32_t>(wx) | static_cast<uint32_t>(wy) << 8, kInv};
            EXPECT_EQ(fdPairClassifyPacked(c, ep, 2, &m2, 0), r1);
        }
    fdPairCascadeFree(&mc);
    fdPairCascadeFree(&c);
}

TEST(PairModel, ClassifierStagesMarginsAndNormalisers)
{
    // Three stages of one group-1 feature: window pixel (10, 10) minus (1, 1).
    PairModel m;
    for (int s = 0; s < 3; ++s) {
        facetrain::PairStage st;
        PairFeature f;
        f.pairs.push_back({point(10, 10, 0), point(1, 1, 0)});
        f.p0 = kP0;
        f.p1 = kP1;
        f.row = identityRow();
        st.features.push_back(f);
        // Entry 47 at most: stages 0 and 1 pass by 2048 (margin 2 each),
        // stage 2 scores its threshold exactly and rejects.
        st.threshold = s == 2 ? 47 : 47 - 2048;
        m.stages.push_back(st);
    }
    const std::vector<uint8_t> img = exportPair(m);
    PairCascade* c = fdPairCascadeBuild(nullptr, nullptr, img.data(), static_cast<int64_t>(img.size()), 5);
    ASSERT_NE(c, nullptr);
    const int M = 24;
    std::vector<uint8_t> px(static_cast<size_t>(M * M), 50);
    px[10 * M + 10] = 250;  // value 200: index clamped to 47
    Planes P;
    buildPlanes(P, px, M);
    int32_t sums[4] = {};
    DetImageHeader s16{DET_IMAGE_HEADER, 2, 2, DET_DEPTH_S16, 1, 4, reinterpret_cast<uint8_t*>(sums)};
    DetImageHeader s32{DET_IMAGE_HEADER, 2, 2, DET_DEPTH_S32, 1, 8, reinterpret_cast<uint8_t*>(sums)};
    fdCascadeSetScaleAlt(c, &s16, &s32, &s16, P.p, P.p);
    const uint32_t entry[2] = {0, kInv};
    uint32_t margin = 99;
    EXPECT_EQ(fdPixelPairClassify(c, entry, 1, &margin, 3), 1);  // first stage = n
    EXPECT_EQ(margin, 0u);
    // Unlike fdWindowClassify, this classifier writes the margin on a rejection too: the two
    // passed stages add 2 each, and 4 over three stages rounds down to 1.
    EXPECT_EQ(fdPixelPairClassify(c, entry, 1, &margin, 0), -2);
    EXPECT_EQ(margin, 4u / 3u);
    // Starting at stage 2, the result still names the stage by its index in the whole cascade, and
    // no stage has passed, so the margin is 0.
    EXPECT_EQ(fdPixelPairClassify(c, entry, 1, &margin, 2), -2);
    EXPECT_EQ(margin, 0u);
    // The end of the range is exclusive, so stage 2 is left out and the window passes with mean
    // margin (2 + 2) / 2 = 2.
    EXPECT_EQ(fdPixelPairClassifyRange(c, entry, 1, &margin, 0, 2), 1);
    EXPECT_EQ(margin, 2u);
    // Index below 0 is clamped as well: a dark point reads entry 0.
    std::fill(px.begin(), px.end(), 250);
    px[10 * M + 10] = 0;
    buildPlanes(P, px, M);
    fdCascadeSetScaleAlt(c, &s16, &s32, &s16, P.p, P.p);
    // The value is 0 - 250 = -250, and (-250 + 192) / 8 is about -7, below the first entry.
    EXPECT_EQ(fdPairStageScore(&c->stages[0], 1, kInv, P.data.data()), 0);
    fdPairCascadeFree(&c);

    // Normalisers: a flat window gets 0; a bright window whose 18 x 18 sum
    // passes 65,535 gets its exact deviation through the two halves.
    PairCascade* c2 = fdPairCascadeBuild(nullptr, nullptr, img.data(), static_cast<int64_t>(img.size()), 5);
    std::vector<uint16_t> sum(1024 * 30, 0);
    std::vector<uint32_t> sq(1024 * 30, 0);
    std::vector<uint8_t> plane(static_cast<size_t>(40 * 20), 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            plane[static_cast<size_t>(y * 40 + x)] = x < 20 ? 100 : static_cast<uint8_t>(230 + (x + y) % 20);
    fdIntegralU16(plane.data(), 40, sum.data(), 2048, sq.data(), 4096, 40 | (int64_t{20} << 32));
    DetImageHeader hs{DET_IMAGE_HEADER, 1024, 30, DET_DEPTH_S16, 1, 2048, reinterpret_cast<uint8_t*>(sum.data())};
    DetImageHeader hq{DET_IMAGE_HEADER, 1024, 30, DET_DEPTH_S32, 1, 4096, reinterpret_cast<uint8_t*>(sq.data())};
    fdCascadeSetScaleAlt(c2, &hs, &hq, &hs, P.p, P.p);
    fdWindowSetCornersAlt(c2, 1.0);
    // The list holds pairs of position and normaliser. The 7s are there to be overwritten, so that
    // a result of 0 can't be mistaken for an entry that was never touched.
    uint32_t list[4] = {0, 7, 20, 7};
    fdWindowInvStd(c2, 4, list, 2);
    EXPECT_EQ(list[1], 0u);
    int64_t s = 0, q = 0;
    for (int y = 1; y < 19; ++y)
        for (int x = 21; x < 39; ++x) {
            const int64_t p = plane[static_cast<size_t>(y * 40 + x)];
            s += p;
            q += p * p;
        }
    // Makes sure the case really is the overflowing one: 324 pixels of at least 230 add up to
    // 74,520 or more. A half has 162 pixels and at most 162 * 249 = 40,338, which fits in 16 bits.
    ASSERT_GT(s, 65535);
    // This is 324 squared times the variance, so its root is 324 times the deviation and no
    // fraction is needed. It is above zero because the pixels differ, which keeps the division
    // below valid.
    const int64_t v = q * 324 - s * s;
    const int32_t r = (v >> 31) ? static_cast<int32_t>(fdIsqrt64(static_cast<uint64_t>(v))) : fdIsqrt(static_cast<int32_t>(v));
    EXPECT_EQ(list[3], static_cast<uint32_t>(268435456 / r));
    fdPairCascadeFree(&c2);
}

}  // namespace

namespace {

TEST(OrientationClassifier, BestWeightedClassWins)
{
    OrientModel m;
    // Class 2: pixel (2, 3) not brighter than (15, 3), weight 10; class 4:
    // pixel (2, 3) brighter than (15, 3), weight 30 over a normaliser of 2.
    m.tests[2][0] = OrientTest{2, 3, 15, 3, 0, 10};
    m.tests[4][0] = OrientTest{2, 3, 15, 3, -1, 30};
    m.normaliser[4] = 2;
    const std::vector<uint8_t> t = exportOrientation(m);
    std::vector<uint8_t> plane(32 * 24, 100);
    const int64_t pos = 5 | (int64_t{2} << 32);
    // All pixels are 100, and equal counts as not brighter, so only class 2 scores.
    EXPECT_EQ(faceOrientationClassWith(t.data(), static_cast<int64_t>(t.size()), plane.data(), pos, 32), 2);
    // The test's coordinates are relative to the window at (5, 2), so both are added. The two
    // tests are opposites: class 2 drops to 0 and class 4 wins with 30 over 2.
    plane[(2 + 3) * 32 + 5 + 2] = 200;  // the first pixel is now brighter
    EXPECT_EQ(faceOrientationClassWith(t.data(), static_cast<int64_t>(t.size()), plane.data(), pos, 32), 4);
    // No class scores above 0: class 0. Short tables: class 0.
    const std::vector<uint8_t> zero = exportOrientation(OrientModel{});
    EXPECT_EQ(faceOrientationClassWith(zero.data(), static_cast<int64_t>(zero.size()), plane.data(), pos, 32), 0);
    EXPECT_EQ(faceOrientationClassWith(t.data(), 100, plane.data(), pos, 32), 0);
    // Only the range is checked here, since the result depends on the built-in table and not on
    // the one made above.
    const int32_t builtin = faceOrientationClass(plane.data(), pos, 32);
    EXPECT_GE(builtin, 0);
    EXPECT_LE(builtin, 4);
}

}  // namespace
