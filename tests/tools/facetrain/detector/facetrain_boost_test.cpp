// The boosted verification-cascade trainer: its window scores against the
// detector's classifier, stage training, the model read-back and the mirror.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "boost_trainer.h"
#include "det_internal.h"
#include "test_images.h"

using namespace facetrain;

namespace {

using Canvas = std::array<uint8_t, kCanvasPixels>;

// Random boosted cascade: features of every group from the trainer's own
// generator, lookup parameters over the range trained models use, random
// rows; thresholds low enough that some windows pass every stage.
BoostModel randomBoostModel(uint32_t seed, int stages, int features)
{
    // Features and parameters come from two separately seeded generators, so a given seed
    // reproduces the same model.
    TrainRng rng(seed);
    testimg::Rng r(seed * 31u + 7u);
    BoostModel m;
    for (int s = 0; s < stages; ++s) {
        BoostStage st;
        for (int i = 0; i < features; ++i) {
            BoostFeature f = randomBoostFeature(rng);
            // Redraws until the group is i + 1, so a stage covers all 11 groups only when it has
            // at least 11 features; the callers ask for 24 and 30.
            if (i < 11) {
                // one of every group first
                while (f.group != i + 1)
                    f = randomBoostFeature(rng);
            }
            // The offset is stored as origin minus offset in unsigned arithmetic, which wraps
            // without harm: an offset of -5 gives origin + 5, and origin - bias cast to int32_t
            // gives -5 again. The mirror test undoes it this way.
            f.bias = facemodel::kBiasOrigin - static_cast<uint32_t>(r.uniform(-40000000, 40000000));
            f.gain = r.uniform(1000, 90000);
            for (int16_t& e : f.row)
                e = static_cast<int16_t>(r.uniform(-2000, 3000));
            st.features.push_back(f);
        }
        st.threshold = r.uniform(-3000, 3000);
        m.stages.push_back(st);
    }
    // Sorting comes last, so the bank, the exported bytes and the mirror all start from one
    // feature order.
    sortByGroup(&m);
    return m;
}

// Canvases: seeded noise, and a smooth ramp with a flat corner (windows whose
// deviation is 0 there).
std::vector<Canvas> testCanvases()
{
    std::vector<Canvas> out(3);
    const std::vector<uint8_t> noise = testimg::randomBytes(kCanvasPixels, 5);
    std::copy(noise.begin(), noise.end(), out[0].begin());
    testimg::Rng rng(8);
    for (int y = 0; y < kCanvasSide; ++y)
        for (int x = 0; x < kCanvasSide; ++x) {
            // A window wholly inside the 26 x 26 corner sees only the value 90. Its deviation is 0
            // and so is its inverse, the case the classifier test counts as flat.
            out[1][static_cast<size_t>(y * kCanvasSide + x)] =
                static_cast<uint8_t>(x < 26 && y < 26 ? 90 : 60 + 3 * x + (rng.uniform(0, 15)));
            // The wave stays between 28 and 228 and the noise adds at most 9, so the cast to a
            // byte never wraps.
            out[2][static_cast<size_t>(y * kCanvasSide + x)] =
                static_cast<uint8_t>(128 + 100 * std::sin(0.3 * x) * std::cos(0.23 * y) + rng.uniform(0, 9));
        }
    return out;
}

Canvas mirrored(const Canvas& c)
{
    Canvas m;
    for (int y = 0; y < kCanvasSide; ++y)
        for (int x = 0; x < kCanvasSide; ++x)
            m[static_cast<size_t>(y * kCanvasSide + x)] = c[static_cast<size_t>(y * kCanvasSide + kCanvasSide - 1 - x)];
    return m;
}

}  // namespace

// The feature generator keeps every rectangle inside the 20 x 20 window
// (the detector reads a rectangle's corners without bounds checks), and
// never draws the two equal rectangles of group 6 at one place.
TEST(BoostTrainerFeatures, RandomFeaturesLieInsideTheWindow)
{
    constexpr int M = facemodel::kWindow;
    // Sides of at least 1 rule out empty rectangles, and touching the far edge is allowed: with a
    // window of 20, x = 15 and w = 5 fit, while x = 16 and w = 5 do not.
    auto inside = [](const Rect8& r) { return r.w >= 1 && r.h >= 1 && r.x + r.w <= M && r.y + r.h <= M; };
    int groups[12] = {};
    for (uint32_t seed : {1u, 77u, 4242u}) {
        TrainRng rng(seed);
        for (int i = 0; i < 100000; ++i) {
            const BoostFeature f = randomBoostFeature(rng);
            ASSERT_GE(f.group, 1);
            ASSERT_LE(f.group, 11);
            ++groups[f.group];
            // The third rectangle is checked for group 5 only. The unary plus in the message
            // prints the small integers as numbers rather than characters.
            ASSERT_TRUE(inside(f.a) && inside(f.b) && (f.group != 5 || inside(f.c)))
                << "group " << f.group << " A " << +f.a.x << "," << +f.a.y << " " << +f.a.w << "x" << +f.a.h << " B "
                << +f.b.x << "," << +f.b.y << " " << +f.b.w << "x" << +f.b.h;
            if (f.group == 6) {
                ASSERT_FALSE(f.a.x == f.b.x && f.a.y == f.b.y);
            }
        }
    }
    // An even spread of the 300000 draws would give each group about 27000. A group that hardly
    // ever came up would also keep the redraw loop in randomBoostModel spinning.
    for (int g = 1; g <= 11; ++g)
        EXPECT_GT(groups[g], 1000) << g;
}

// Every window the verification may try (every scale index, every position
// on the canvas) scores in the trainer exactly as in the detector's boosted
// classifier: inverse deviation, each stage's score, the result and margin.
TEST(BoostTrainerFeatures, WindowScoresEqualTheDetectorClassifier)
{
    const std::vector<Canvas> canvases = testCanvases();
    for (uint32_t seed : {1u, 2u, 3u}) {
        BoostModel m = randomBoostModel(seed, 3, 24);
        // Row entries go no lower than -2000, so 24 of them cannot add up to less than -48000, and
        // -60000 lies below that. The change has to precede the export and the bank, or the two
        // sides would hold different models.
        if (seed == 3)
            for (BoostStage& s : m.stages)
                s.threshold = -60000;
        const std::vector<uint8_t> image = exportBoost(m);
        BoostCascade* c = fdCascadeBuild(nullptr, nullptr, image.data(), static_cast<int64_t>(image.size()), 5);
        ASSERT_NE(c, nullptr);
        BoostBank bank;
        ASSERT_TRUE(bank.prepare(m));
        int passed = 0, flat = 0, windows = 0;
        for (const Canvas& cv : canvases) {
            CanvasIntegral ci;
            canvasIntegral(cv.data(), &ci);
            // Drops the sum image of the previous canvas. ci is rebuilt on each pass and may well
            // land at the same address, so the pointer alone could not show that the contents
            // changed.
            c->sum.data = nullptr;
            for (int k = 0; k < facemodel::kScaleCount; ++k) {
                const int n = boostWindowSide(k);
                for (int y = 1; y <= boostLastPosition(n); y += 2)
                    for (int x = 1; x <= boostLastPosition(n); x += (k == 4 ? 3 : 1)) {
                        BoostSample s;
                        s.x = static_cast<uint8_t>(x);
                        s.y = static_cast<uint8_t>(y);
                        s.k = static_cast<uint8_t>(k);
                        s.inv = boostWindowInv(ci, x, y, k);
                        uint32_t mDet = 0, mOwn = 0;
                        const int32_t rDet = detectorBoostClassify(c, ci, s, &mDet);
                        ASSERT_EQ(boostClassify(bank, m, ci, s, &mOwn), rDet) << k << " " << x << "," << y;
                        // Margins are compared for accepted windows only; for a rejected window
                        // just the result has to agree.
                        if (rDet > 0) {
                            ASSERT_EQ(mOwn, mDet);
                        }
                        // Flat windows have no inverse deviation to score with, so they are left
                        // to the classifier comparison above. For the rest every stage is
                        // compared, even those after the one that rejected the window, so a
                        // difference in a late stage cannot hide behind an early rejection.
                        if (s.inv) {
                            // Points at the integral entry of the window's top-left corner, y rows
                            // down and x entries along, from which the detector's stage reads its
                            // rectangle corners.
                            const uint32_t* P = ci.sum.data() + y * kCanvasRow + x;
                            for (int st = 0; st < c->stageCount; ++st)
                                ASSERT_EQ(boostStageScore(bank, m, st, ci, s),
                                          fdStageScore(&c->stages[st], c->stages[st].lists[0][k], s.inv, P, 1));
                        }
                        passed += rDet > 0;
                        flat += s.inv == 0;
                        ++windows;
                    }
            }
        }
        // These counts keep the comparisons from succeeding on nothing: enough windows, some of
        // them flat, and for the lowered thresholds some that pass. The other seeds may let none
        // through.
        EXPECT_GT(windows, 2000);
        EXPECT_GT(flat, 0);
        if (seed == 3) {
            EXPECT_GT(passed, 0);
        }
        fdCascadeFree(&c);
    }
}

// A stage trained on patterned against noisy windows keeps its hit rate,
// stops at the false rate, and the detector loading its bytes decides every
// training window as the trainer reported.
TEST(BoostTrainerStages, StageSeparatesAndLoadsAsTrained)
{
    testimg::Rng rng(4);
    std::vector<CanvasIntegral> integrals;
    std::vector<BoostSample> pos, neg;
    for (int i = 0; i < 160; ++i) {
        Canvas cv;
        const bool face = i % 2 == 0;
        // Face canvases carry stripes six rows high, 60 to 130 and then 170 to 240, whose ranges
        // never meet; the others are noise over the whole byte range. Window positions are random,
        // so the stripes start at varying heights within a window.
        for (int y = 0; y < kCanvasSide; ++y)
            for (int x = 0; x < kCanvasSide; ++x)
                cv[static_cast<size_t>(y * kCanvasSide + x)] = static_cast<uint8_t>(
                    face ? ((y / 6) % 2 ? 170 : 60) + rng.uniform(0, 70) : rng.uniform(0, 255));
        CanvasIntegral ci;
        canvasIntegral(cv.data(), &ci);
        for (int k : {1, 3, 4}) {
            BoostSample s;
            // The canvas is appended only after its three samples are made, so the current size is
            // the index it is about to get. Appending earlier would make the samples point one
            // canvas too far.
            s.canvas = static_cast<int32_t>(integrals.size());
            s.x = static_cast<uint8_t>(rng.uniform(1, boostLastPosition(boostWindowSide(k))));
            s.y = static_cast<uint8_t>(rng.uniform(1, boostLastPosition(boostWindowSide(k))));
            s.k = static_cast<uint8_t>(k);
            s.inv = boostWindowInv(ci, s.x, s.y, k);
            ASSERT_NE(s.inv, 0u);
            (face ? pos : neg).push_back(s);
        }
        integrals.push_back(std::move(ci));
    }
    StageConfig cfg;
    cfg.pool = 40;
    cfg.maxFeatures = 10;
    // There are 80 canvases of each kind with 3 windows each, so 240 positives and 240 negatives.
    // A hit rate of 0.99 allows 2 misses (238 / 240 is 0.992, 237 / 240 only 0.988), and a false
    // rate of 0.05 allows 12 false passes.
    cfg.minHitRate = 0.99;
    cfg.maxFalseRate = 0.05;
    cfg.threads = 2;
    TrainRng trng(9);
    StageReport rep;
    BoostModel m;
    m.stages.push_back(trainBoostStage(integrals, pos, neg, cfg, trng, &rep));
    EXPECT_GE(rep.hitRate, 0.99);
    EXPECT_LE(rep.falseRate, 0.05);
    EXPECT_EQ(static_cast<size_t>(rep.features), m.stages[0].features.size());
    const std::vector<uint8_t> image = exportBoost(m);
    BoostCascade* c = fdCascadeBuild(nullptr, nullptr, image.data(), static_cast<int64_t>(image.size()), 5);
    ASSERT_NE(c, nullptr);
    BoostModel back;
    ASSERT_TRUE(boostFromBytes(image, &back));
    // Reading the bytes back and exporting again must reproduce them, so the read-back loses
    // nothing that the format stores.
    EXPECT_EQ(exportBoost(back), image);
    int hits = 0, falses = 0;
    for (const std::vector<BoostSample>* set : {&pos, &neg})
        for (const BoostSample& s : *set) {
            c->sum.data = nullptr;
            uint32_t margin = 0;
            (set == &pos ? hits : falses) += detectorBoostClassify(c, integrals[static_cast<size_t>(s.canvas)], s, &margin) > 0;
        }
    // Turns the reported rates back into counts: 238 / 240 times 240 may miss 238 by a
    // floating-point hair, which the rounding removes.
    EXPECT_EQ(hits, static_cast<int>(std::lround(rep.hitRate * static_cast<double>(pos.size()))));
    EXPECT_EQ(falses, static_cast<int>(std::lround(rep.falseRate * static_cast<double>(neg.size()))));
    fdCascadeFree(&c);
}

// The mirror partner on the mirrored canvas: at the base scale every
// feature's value is the original's (negated for groups 1 and 5, whose
// lookups are turned), and its bin the original's or a neighbour.
TEST(BoostTrainerMirror, MirrorReadsTheOriginalBinsOnMirroredCanvases)
{
    const BoostModel m = randomBoostModel(6, 2, 30);
    BoostModel mm = mirrorTrained(m);
    sortByGroup(&mm);
    BoostBank bank, mbank;
    ASSERT_TRUE(bank.prepare(m));
    ASSERT_TRUE(mbank.prepare(mm));
    // The mirror image loads with the original as its partner.
    const std::vector<uint8_t> own = exportBoost(m), mirror = exportBoostMirror(mm);
    // The original is built first because the mirror's build takes it as partner, and it is freed
    // after the mirror so that it outlives its user.
    BoostCascade* c = fdCascadeBuild(nullptr, nullptr, own.data(), static_cast<int64_t>(own.size()), 5);
    ASSERT_NE(c, nullptr);
    BoostCascade* cm = fdCascadeBuild(nullptr, c, mirror.data(), static_cast<int64_t>(mirror.size()), 5);
    EXPECT_NE(cm, nullptr);
    fdCascadeFree(&cm);
    fdCascadeFree(&c);
    int same = 0, total = 0;
    for (const Canvas& cv : testCanvases()) {
        CanvasIntegral ci, mi;
        canvasIntegral(cv.data(), &ci);
        canvasIntegral(mirrored(cv).data(), &mi);
        const int k = 4, n = boostWindowSide(k);
        for (int y = 1; y <= boostLastPosition(n); y += 3)
            for (int x = 2; x <= boostLastPosition(n) - 1; x += 2) {
                BoostSample s, t;
                s.x = static_cast<uint8_t>(x);
                // Columns x to x + n - 1 land mirrored with their left edge at kCanvasSide - x -
                // n. The loop stops one short of the last position, so as long as a window at that
                // last position fits on the canvas, t.x is at least 1.
                t.x = static_cast<uint8_t>(kCanvasSide - x - n);
                s.y = t.y = static_cast<uint8_t>(y);
                s.k = t.k = static_cast<uint8_t>(k);
                s.inv = boostWindowInv(ci, s.x, s.y, k);
                t.inv = boostWindowInv(mi, t.x, t.y, k);
                // The two windows hold the same pixels in reversed columns, so their sums and
                // squared sums, and with them the inverse deviation, must be identical.
                ASSERT_EQ(s.inv, t.inv);
                for (size_t st = 0; st < m.stages.size(); ++st)
                    for (size_t f = 0; f < m.stages[st].features.size(); ++f) {
                        // Pairing by index works only while mirroring keeps a feature's group and
                        // the second sort leaves features already in order where they are. The
                        // group check below catches only a mix-up between groups.
                        const BoostFeature& a = m.stages[st].features[f];
                        const BoostFeature& b = mm.stages[st].features[f];
                        ASSERT_EQ(a.group, b.group);
                        const int32_t v = bank.value(static_cast<int32_t>(st), static_cast<int32_t>(f), ci, s);
                        const int32_t w = mbank.value(static_cast<int32_t>(st), static_cast<int32_t>(f), mi, t);
                        const bool turns = a.group == 1 || a.group == 5;
                        ASSERT_EQ(w, turns ? -v : v) << "group " << a.group;
                        const int32_t ia = facemodel::lookupIndex(v, s.inv, static_cast<int32_t>(facemodel::kBiasOrigin - a.bias), a.gain);
                        const int32_t ib = facemodel::lookupIndex(w, t.inv, static_cast<int32_t>(facemodel::kBiasOrigin - b.bias), b.gain);
                        // Integer rounding need not be symmetric about zero, so a negated value
                        // can fall into the bin next to the expected one; a difference of two bins
                        // would mean wrong parameters.
                        ASSERT_LE(std::abs(ia - ib), 1) << "group " << a.group;
                        same += ia == ib;
                        ++total;
                    }
            }
    }
    // At least 95 in 100 lookups must hit the very same bin, so the one-bin allowance stays an
    // exception. The strict comparison also fails when nothing was compared, since 0 is not
    // greater than 0.
    EXPECT_GT(same, total * 95 / 100);
}
