// The detector trainer: its window features agree with the detector's
// classifier bit for bit, its identity split, and the label transforms of
// turned and mirrored photos and window crops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "det_internal.h"
#include "det_state.h"
#include "face.h"
#include "test_images.h"
#include "pair_trainer.h"
#include "scan_miner.h"
#include "train_data.h"
#include "window_features.h"

using namespace facetrain;

namespace {

// Random pixel-pair cascade: every group, points on every level, lookup
// parameters spread over the range real models use, random rows.
PairModel randomPairModel(uint32_t seed, int stages, int perGroup)
{
    testimg::Rng rng(seed);
    PairModel m;
    for (int s = 0; s < stages; ++s) {
        facetrain::PairStage st;
        for (int g = 1; g <= 4; ++g)
            for (int i = 0; i < perGroup; ++i) {
                PairFeature f;
                for (int p = 0; p < g; ++p) {
                    std::array<uint16_t, 2> pr{};
                    for (uint16_t& pt : pr) {
                        const int l = rng.uniform(0, 3);
                        pt = point(rng.uniform(0, 20 - (1 << l)), rng.uniform(0, 20 - (1 << l)), l);
                    }
                    f.pairs.push_back(pr);
                }
                f.p0 = rng.uniform(0, 40000000);
                f.p1 = rng.uniform(5000, 90000);
                for (int16_t& e : f.row)
                    e = static_cast<int16_t>(rng.uniform(-3000, 3000));
                st.features.push_back(f);
            }
        st.threshold = rng.uniform(-4000, 4000);
        m.stages.push_back(st);
    }
    return m;
}

// A cascade of one random stage at threshold 0 and two stages that pass
// every window: some windows of a photo pass, others not.
PairModel halfPassingModel()
{
    PairModel m = randomPairModel(21, 1, 1);
    m.stages[0].threshold = 0;
    while (m.stages.size() < 3)
        m.stages.push_back(facetrain::passingStage());
    return m;
}

// Level planes, 16-bit sums and squared sums of an image, laid out as the
// scan lays out one level (contiguous planes, rows of DET_ROW sums).
struct Level {
    int w, h, rows;
    std::vector<uint8_t> planes;
    std::vector<uint16_t> sum;
    std::vector<uint32_t> sq;
    DetImageHeader hp[4], hs, hq;
    DetImageHeader* p[4];
};

void buildLevel(Level& L, const testimg::Image& img)
{
    L.w = img.width;
    L.h = img.height;
    L.rows = L.h + 12;
    const int step = detRowStep(L.w, DET_DEPTH_U8, 1);
    L.planes.assign(static_cast<size_t>(4 * step * L.h), 0);
    L.sum.assign(static_cast<size_t>(L.rows) * DET_ROW, 0);
    L.sq.assign(static_cast<size_t>(L.rows) * DET_ROW, 0);
    for (int y = 0; y < L.h; ++y)
        std::memcpy(L.planes.data() + static_cast<size_t>(y) * step, img.row(y), static_cast<size_t>(L.w));
    fdIntegralU16(L.planes.data(), step, L.sum.data(), 2 * DET_ROW, L.sq.data(), 4 * DET_ROW,
                  static_cast<int64_t>(L.w) | static_cast<int64_t>(L.h) << 32);
    for (int l = 0; l < 4; ++l) {
        L.hp[l] = DetImageHeader{DET_IMAGE_HEADER, L.w, L.h, DET_DEPTH_U8, 1, step, L.planes.data() + l * step * L.h};
        L.p[l] = &L.hp[l];
    }
    for (int k = 1; k <= 3; ++k)
        fdBlockMeanIntegral(&L.hp[k], L.sum.data(), DET_ROW, L.w, L.h, k, 0, 0);
    L.hs = DetImageHeader{DET_IMAGE_HEADER, DET_ROW, L.rows, DET_DEPTH_S16, 1, 2 * DET_ROW,
                          reinterpret_cast<uint8_t*>(L.sum.data())};
    L.hq = DetImageHeader{DET_IMAGE_HEADER, DET_ROW, L.rows, DET_DEPTH_S32, 1, 4 * DET_ROW,
                          reinterpret_cast<uint8_t*>(L.sq.data())};
}

}  // namespace

// Windows cut out of a level and encoded on their own score exactly as the
// detector's classifier scores them in place: normaliser, every stage score
// and the classifier's result and margin, over images of high and low
// contrast (the low one with flat windows whose deviation is 0).
TEST(DetectorTrainerFeatures, WindowScoresEqualTheDetectorClassifier)
{
    testimg::Image noisy = testimg::random(61, 47, 1, 7);
    testimg::Image soft = testimg::random(45, 40, 1, 11);
    for (int y = 0; y < soft.height; ++y)
        for (int x = 0; x < soft.width; ++x)
            *soft.px(x, y) = static_cast<uint8_t>(x < 22 && y < 21 ? 90 : 100 + (*soft.px(x, y) >> 4) + x);
    WindowEncoder enc;
    ASSERT_TRUE(enc.ok());
    for (uint32_t seed : {1u, 2u, 3u}) {
        // Thresholds low enough for some windows to pass every stage.
        PairModel m = randomPairModel(seed, 4, 3);
        if (seed == 3) {
            for (facetrain::PairStage& s : m.stages)
                s.threshold = -40000;
        }
        const std::vector<uint8_t> image = exportPair(m);
        PairCascade* c = fdPairCascadeBuild(nullptr, nullptr, image.data(), static_cast<int64_t>(image.size()), 5);
        ASSERT_NE(c, nullptr);
        int passed = 0;
        for (const testimg::Image* img : {&noisy, &soft}) {
            Level L;
            buildLevel(L, *img);
            fdCascadeSetScaleAlt(c, &L.hs, &L.hq, &L.hs, L.p, L.p);
            fdWindowSetCornersAlt(c, 1.0);
            for (int wy = 0; wy + 20 <= L.h; wy += 3)
                for (int wx = 0; wx + 20 <= L.w; wx += 5) {
                    uint32_t entry[2] = {static_cast<uint32_t>(wx) | static_cast<uint32_t>(wy) << 10, 0};
                    fdWindowInvStd(c, c->scaleCount - 1, entry, 1);
                    WindowPlanes w;
                    enc.encode(img->px(wx, wy), img->stride, &w);
                    ASSERT_EQ(w.inv, entry[1]) << wx << "," << wy;
                    const uint8_t* px = L.planes.data() + static_cast<size_t>(wy) * L.hp[0].rowStep + wx;
                    for (int s = 0; s < c->stageCount; ++s)
                        ASSERT_EQ(pairStageScore(w, m.stages[static_cast<size_t>(s)]),
                                  fdPairStageScore(&c->stages[s], 1, entry[1], px));
                    for (int first : {0, 1, 3}) {
                        uint32_t mDet = 0, mOwn = 0;
                        const int rDet = fdPixelPairClassify(c, entry, 1, &mDet, first);
                        EXPECT_EQ(pairClassify(w, m, first, 99, &mOwn), rDet);
                        EXPECT_EQ(mOwn, mDet);
                        passed += rDet > 0;
                    }
                }
        }
        if (seed == 3) {
            EXPECT_GT(passed, 0);
        }
        fdPairCascadeFree(&c);
    }
}

TEST(DetectorTrainerData, IdentityOfPhotoNames)
{
    const struct {
        const char* file;
        const char* identity;
    } cases[] = {
        {"images/lfw_Aaron_Eckhart_0001.jpg", "Aaron_Eckhart"},
        {"lfw_Jean-Claude_Van_Damme_0003.jpg", "Jean-Claude_Van_Damme"},
        {"images/wm_0_0_anhu_0057.jpg", "anhu"},
        {"images/wm_1_0_anhu_0066.jpg", "anhu"},
        {"images/wm_123.jpg", "wm_123"},
        {"images/wm_augmented_image_128.jpg", "wm_augmented_image_128"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(photoIdentity(c.file), c.identity) << c.file;
    // One identity, one side of the split; and both sides are used.
    int validation = 0;
    for (int i = 0; i < 200; ++i)
        validation += isValidationIdentity("person" + std::to_string(i));
    EXPECT_GT(validation, 5);
    EXPECT_LT(validation, 40);
}

// A bright dot at a labelled point stays under the point when the photo is
// turned (30 and 90 degrees clockwise) or mirrored; box centres move with it.
TEST(DetectorTrainerData, TurnedAndMirroredLabelsFollowThePixels)
{
    GreyImage img;
    img.width = 40;
    img.height = 30;
    img.px.assign(40 * 30, 0);
    for (int y = 8; y < 11; ++y)
        for (int x = 27; x < 30; ++x)
            img.px[static_cast<size_t>(y * 40 + x)] = 255;
    LabelledPhoto L;
    L.width = 40;
    L.height = 30;
    LabelledFace f;
    f.x = 24.5;
    f.y = 5.5;
    f.w = f.h = 8;
    f.roll = 2;
    f.lm39.push_back(PointF{28.5, 9.5});
    L.faces.push_back(f);
    // Centre of the dot: the brightness-weighted mean of the bright pixels.
    auto brightest = [](const GreyImage& g) {
        double sx = 0, sy = 0, sw = 0;
        for (size_t i = 0; i < g.px.size(); ++i)
            if (g.px[i] > 160) {
                sx += g.px[i] * (static_cast<double>(i % static_cast<size_t>(g.width)) + 0.5);
                sy += g.px[i] * (static_cast<double>(i / static_cast<size_t>(g.width)) + 0.5);
                sw += g.px[i];
            }
        return PointF{sx / sw, sy / sw};
    };
    for (double deg : {30.0, 90.0, -30.0}) {
        GreyImage r;
        LabelledPhoto rl;
        rotatePhoto(img, L, deg, &r, &rl);
        const PointF p = rl.faces[0].lm39[0], b = brightest(r);
        EXPECT_NEAR(p.x, b.x, 0.5) << deg;
        EXPECT_NEAR(p.y, b.y, 0.5) << deg;
        EXPECT_NEAR(rl.faces[0].x + 4, p.x, 1e-9) << deg;
        EXPECT_NEAR(rl.faces[0].roll, 2 + deg, 1e-9);
    }
    GreyImage m;
    LabelledPhoto ml;
    mirrorPhoto(img, L, &m, &ml);
    const PointF b = brightest(m);
    EXPECT_NEAR(ml.faces[0].lm39[0].x, b.x, 0.5);
    EXPECT_NEAR(ml.faces[0].x, 40 - 24.5 - 8, 1e-9);
    EXPECT_EQ(ml.faces[0].roll, -2);
}

// The faces each kind trains on, as the trainers meet them: the photo as
// photographed and mirrored, each turned by the kind's turn. A half-turned
// kind takes a face turned its way as photographed and one turned the other
// way through its mirror image, never a frontal or rolled one.
TEST(DetectorTrainerData, KindsTakeTheirFacesAsPhotographedOrMirrored)
{
    const struct {
        int kind;
        double roll, yaw;
        bool photographed, mirrored;
    } cases[] = {
        {0, 5, 25, true, true},     {0, 20, 0, false, false},   {1, 3, 14, true, false},
        {1, 3, -14, false, true},   {1, 3, 5, false, false},    {1, 3, -5, false, false},
        {1, 20, 14, false, false},  {3, 2, 0, true, true},      {3, 20, 0, false, false},
        {3, -2, 30, true, true},    {5, 0, 12, true, false},    {5, 0, -12, false, true},
        {7, 4, -12, false, true},   {7, 4, 3, false, false},    {9, 0, 15, false, false},
        {9, 0, -25, false, true},
    };
    GreyImage img;
    img.width = img.height = 16;
    img.px.assign(16 * 16, 128);
    for (const auto& c : cases) {
        LabelledPhoto L;
        L.width = L.height = 16;
        LabelledFace f;
        f.x = f.y = 4;
        f.w = f.h = 8;
        f.roll = c.roll;
        f.yaw = c.yaw;
        L.faces.push_back(f);
        for (int m = 0; m < 2; ++m) {
            GreyImage g = img, t;
            LabelledPhoto ml = L, tl;
            if (m)
                mirrorPhoto(img, L, &g, &ml);
            rotatePhoto(g, ml, kindTurn(c.kind), &t, &tl);
            EXPECT_EQ(kindTakesFace(c.kind, tl.faces[0]), m ? c.mirrored : c.photographed)
                << "kind " << c.kind << " roll " << c.roll << " yaw " << c.yaw << (m ? " mirrored" : "");
        }
    }
}

// A box whose window side is exactly 20 pixels crops those pixels unchanged;
// a window twice that size averages 2 x 2 blocks; too small a box gives none.
TEST(DetectorTrainerData, WindowCropOfABox)
{
    const testimg::Image src = testimg::random(64, 64, 1, 5);
    GreyImage img;
    img.width = img.height = 64;
    for (int y = 0; y < 64; ++y)
        img.px.insert(img.px.end(), src.row(y), src.row(y) + 64);
    std::array<uint8_t, 400> w{};
    LabelledFace f;
    f.w = f.h = 20 / kBoxToWindow;
    f.x = 30 - f.w / 2;
    f.y = 25 - f.h / 2;
    ASSERT_TRUE(cropWindow(img, windowOfBox(f), &w));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(w[static_cast<size_t>(y * 20 + x)], img.at(20 + x, 15 + y));
    ASSERT_TRUE(cropWindow(img, WindowSquare{32, 32, 40}, &w));
    int worst = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const int mean = (img.at(12 + 2 * x, 12 + 2 * y) + img.at(13 + 2 * x, 12 + 2 * y) + img.at(12 + 2 * x, 13 + 2 * y) +
                              img.at(13 + 2 * x, 13 + 2 * y)) / 4;
            worst = std::max(worst, std::abs(mean - w[static_cast<size_t>(y * 20 + x)]));
        }
    EXPECT_LE(worst, 1);
    EXPECT_FALSE(cropWindow(img, WindowSquare{32, 32, 19}, &w));
    // A window turned a quarter about its centre reads the photo's pixels
    // turned: its rows are the photo's columns.
    WindowSquare turned = windowOfBox(f);
    turned.turn = 90;
    ASSERT_TRUE(cropWindow(img, turned, &w));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(w[static_cast<size_t>(y * 20 + x)], img.at(20 + y, 34 - x)) << x << "," << y;
}

// Glasses darken a ring about each eye's centre and the bridge between the
// eyes, and leave the eyes themselves and the photo away from them alone; a
// face without 39-point landmarks is left as it is.
TEST(DetectorTrainerData, GlassesDrawnOverTheEyes)
{
    GreyImage img;
    img.width = 64;
    img.height = 48;
    img.px.assign(64 * 48, 200);
    LabelledFace f;
    f.lm39.assign(39, PointF{0, 0});
    for (int i = 0; i < 8; ++i) {
        // Eight points about (20, 24) and (44, 24), 24 pixels apart.
        const double a = i * 3.14159265358979 / 4;
        f.lm39[static_cast<size_t>(7 + i)] = PointF{20 + 3 * std::cos(a), 24 + 1.5 * std::sin(a)};
        f.lm39[static_cast<size_t>(15 + i)] = PointF{44 + 3 * std::cos(a), 24 + 1.5 * std::sin(a)};
    }
    GlassesStyle style;  // rims 2 x 10 wide and 2 x 7.2 high, 1.7 thick
    style.level = 20;
    GreyImage worn = img;
    ASSERT_TRUE(drawGlasses(&worn, f, style));
    EXPECT_EQ(worn.at(20, 24), 200);             // the eye
    EXPECT_EQ(worn.at(44, 24), 200);
    EXPECT_LT(worn.at(20 + 10, 24), 80);          // rim beside the eye
    EXPECT_LT(worn.at(20, 24 - 8), 80);           // rim above it
    EXPECT_LT(worn.at(32, 24), 80);               // bridge
    EXPECT_EQ(worn.at(32, 40), 200);              // below the bridge
    EXPECT_EQ(worn.at(2, 2), 200);
    // The photo turned with the face: the rims follow the line of the eyes.
    LabelledFace t = f;
    for (PointF& p : t.lm39)
        p = PointF{32 + (p.x - 32) * 0.8 - (p.y - 24) * 0.6, 24 + (p.x - 32) * 0.6 + (p.y - 24) * 0.8};
    GreyImage turned = img;
    ASSERT_TRUE(drawGlasses(&turned, t, style));
    EXPECT_LT(turned.at(32, 24), 80);
    EXPECT_EQ(turned.at(static_cast<int32_t>(32 - 12 * 0.8), static_cast<int32_t>(24 - 12 * 0.6)), 200);
    LabelledFace bare;
    GreyImage same = img;
    EXPECT_FALSE(drawGlasses(&same, bare, style));
    EXPECT_EQ(same.px, img.px);
}

// A 20 x 20 window for the stage tests: a noisy bright upper half over a
// darker lower one (a "face"), or plain noise.
static std::array<uint8_t, 400> brightTopOrNoise(testimg::Rng& rng, bool face)
{
    std::array<uint8_t, 400> w{};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            w[static_cast<size_t>(y * 20 + x)] =
                static_cast<uint8_t>(face ? (y < 10 ? 150 : 60) + rng.uniform(0, 80) : rng.uniform(0, 255));
    return w;
}

// A stage trained to tell windows with a bright upper half from noise keeps
// its target hit rate, stops at its false rate, and the loaded model's
// classifier agrees with the trainer on every window.
TEST(DetectorTrainerStages, StageSeparatesAndLoadsAsTrained)
{
    testimg::Rng rng(3);
    std::vector<std::array<uint8_t, 400>> px;
    for (int i = 0; i < 600; ++i)
        px.push_back(brightTopOrNoise(rng, i % 2 == 0));
    WindowEncoder enc;
    std::vector<WindowPlanes> pos, neg;
    for (size_t i = 0; i < px.size(); ++i) {
        WindowPlanes w;
        enc.encode(px[i].data(), 20, &w);
        (i % 2 == 0 ? pos : neg).push_back(w);
    }
    StageConfig cfg;
    cfg.pool = 40;
    cfg.maxFeatures = 8;
    cfg.minHitRate = 0.99;
    cfg.maxFalseRate = 0.05;
    cfg.threads = 2;
    TrainRng trng(9);
    StageReport rep;
    PairModel m;
    m.stages.push_back(trainPairStage(pos, neg, cfg, trng, &rep));
    EXPECT_GE(rep.hitRate, 0.99);
    EXPECT_LE(rep.falseRate, 0.05);
    EXPECT_EQ(static_cast<size_t>(rep.features), m.stages[0].features.size());
    const std::vector<uint8_t> image = exportPair(m);
    PairCascade* c = fdPairCascadeBuild(nullptr, nullptr, image.data(), static_cast<int64_t>(image.size()), 5);
    ASSERT_NE(c, nullptr);
    int hits = 0, falses = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        const WindowPlanes& w = i % 2 == 0 ? pos[i / 2] : neg[i / 2];
        uint32_t mDet = 0, mOwn = 0;
        const int32_t r = detectorClassifyWindow(c, px[i].data(), 20, &mDet);
        ASSERT_EQ(pairClassify(w, m, 0, 1, &mOwn), r);
        ASSERT_EQ(mOwn, mDet);
        (i % 2 == 0 ? hits : falses) += r > 0;
    }
    EXPECT_EQ(hits, static_cast<int>(std::lround(rep.hitRate * 300)));
    EXPECT_EQ(falses, static_cast<int>(std::lround(rep.falseRate * 300)));
    fdPairCascadeFree(&c);
}

// The stage trainer evaluates its candidates a block of windows at a time,
// shared among threads: the stage must not depend on the thread count, and
// each chosen feature's lookup must be the plain fit over every window. 601
// windows leave the last block part full.
TEST(DetectorTrainerStages, StageIsTheSameForAnyThreadCountAndFitsAsPlainly)
{
    testimg::Rng rng(5);
    std::vector<WindowPlanes> pos, neg;
    WindowEncoder enc;
    for (int i = 0; i < 601; ++i) {
        const bool face = i % 3 == 0;
        const std::array<uint8_t, 400> w = brightTopOrNoise(rng, face);
        WindowPlanes p;
        enc.encode(w.data(), 20, &p);
        (face ? pos : neg).push_back(p);
    }
    std::vector<const WindowPlanes*> all;
    for (const WindowPlanes& w : pos)
        all.push_back(&w);
    for (const WindowPlanes& w : neg)
        all.push_back(&w);
    StageConfig cfg;
    cfg.pool = 23;
    cfg.maxFeatures = 5;
    cfg.minHitRate = 0.99;
    cfg.maxFalseRate = 0.01;
    std::vector<facetrain::PairStage> stages;
    for (int threads : {1, 3, 7}) {
        cfg.threads = threads;
        TrainRng trng(11);
        stages.push_back(trainPairStage(pos, neg, cfg, trng, nullptr));
    }
    for (const facetrain::PairStage& st : stages) {
        ASSERT_EQ(st.features.size(), stages[0].features.size());
        EXPECT_EQ(st.threshold, stages[0].threshold);
        for (size_t k = 0; k < st.features.size(); ++k) {
            const PairFeature& a = st.features[k];
            const PairFeature& b = stages[0].features[k];
            EXPECT_TRUE(a.pairs == b.pairs && a.p0 == b.p0 && a.p1 == b.p1 && a.row == b.row) << "feature " << k;
            PairFeature plain = a;
            fitLookupParams(all, &plain);
            EXPECT_EQ(plain.p0, a.p0);
            EXPECT_EQ(plain.p1, a.p1);
        }
    }
}

// Label records: faces with points and roll, ignore regions, blank lines;
// a line that is not a record, or a face without a usable box, fails the
// whole read with the line named and leaves the output as it was.
TEST(DetectorTrainerData, ReadsLabelRecordsAndRefusesBadLines)
{
    const std::string path = ::testing::TempDir() + "facetrain_labels.jsonl";
    auto write = [&](const char* text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    };
    write("{\"file\":\"images/a.jpg\",\"width\":40,\"height\":30,\"faces\":[{\"box\":[-2.5,3,20,24],\"roll\":-3.1,"
          "\"yaw\":4,\"agree\":true,\"lm39\":[[1,2],[3,4]],\"lm68\":[]}],\"ignore\":[{\"box\":[1,1,5,5],\"why\":\"low-score\"}]}\n"
          "\n"
          "{\"file\":\"images/b.jpg\",\"width\":10,\"height\":10,\"faces\":[],\"ignore\":[]}\n");
    std::vector<LabelledPhoto> photos;
    std::string error;
    ASSERT_TRUE(readLabels(path, &photos, &error)) << error;
    ASSERT_EQ(photos.size(), 2u);
    ASSERT_EQ(photos[0].faces.size(), 1u);
    const LabelledFace& f = photos[0].faces[0];
    EXPECT_EQ(f.x, -2.5);
    EXPECT_EQ(f.h, 24);
    EXPECT_EQ(f.roll, -3.1);
    EXPECT_TRUE(f.agree);
    ASSERT_EQ(f.lm39.size(), 2u);
    EXPECT_EQ(f.lm39[1].y, 4);
    ASSERT_EQ(photos[0].ignore.size(), 1u);
    EXPECT_TRUE(photos[1].faces.empty());

    const char* bad[] = {
        "{\"file\":\"images/a.jpg\",\"width\":40,\"height\":30,\"faces\":[]}\nnot json\n",
        "{\"file\":\"images/a.jpg\",\"width\":40,\"height\":30,\"faces\":[{\"box\":[1,2,0,5]}]}\n",
        "{\"width\":40,\"height\":30,\"faces\":[]}\n",
    };
    for (const char* text : bad) {
        write(text);
        error.clear();
        EXPECT_FALSE(readLabels(path, &photos, &error)) << text;
        EXPECT_NE(error.find(":"), std::string::npos);
        EXPECT_EQ(photos.size(), 2u);
    }
    EXPECT_FALSE(readLabels(path + ".missing", &photos, &error));
    std::remove(path.c_str());
}

TEST(DetectorTrainerNegatives, QuarterTurnsAndMirrorsComposeToTheIdentity)
{
    GreyImage g;
    g.width = 7;
    g.height = 4;
    for (int i = 0; i < 28; ++i)
        g.px.push_back(static_cast<uint8_t>(i));
    // A clockwise quarter turn: the top-left pixel goes to the top right.
    const GreyImage q1 = turnVariant(g, 1, false);
    ASSERT_EQ(q1.width, 4);
    ASSERT_EQ(q1.height, 7);
    EXPECT_EQ(q1.at(3, 0), g.at(0, 0));
    EXPECT_EQ(q1.at(0, 6), g.at(6, 3));
    GreyImage r = g;
    for (int i = 0; i < 4; ++i)
        r = turnVariant(r, 1, false);
    EXPECT_EQ(r.px, g.px);
    EXPECT_EQ(turnVariant(turnVariant(g, 2, false), 2, false).px, g.px);
    EXPECT_EQ(turnVariant(turnVariant(g, 0, true), 0, true).px, g.px);
    EXPECT_EQ(turnVariant(turnVariant(g, 3, false), 1, false).px, g.px);
}

// A point of a turned or mirrored variant maps back to the photo pixel the
// variant took: every pixel's centre, every turn, mirrored or not, on a photo
// of distinct pixel values and odd sides.
TEST(DetectorTrainerNegatives, VariantPointsMapBackToThePixelsTheyShow)
{
    GreyImage g;
    g.width = 7;
    g.height = 5;
    for (int i = 0; i < 35; ++i)
        g.px.push_back(static_cast<uint8_t>(3 * i + 1));
    for (int q = 0; q < 4; ++q)
        for (bool mirror : {false, true}) {
            const GreyImage v = turnVariant(g, q, mirror);
            for (int y = 0; y < v.height; ++y)
                for (int x = 0; x < v.width; ++x) {
                    double px = -1, py = -1;
                    variantPointOnPhoto(x + 0.5, y + 0.5, q, mirror, g.width, g.height, &px, &py);
                    ASSERT_EQ(px - std::floor(px), 0.5);
                    ASSERT_EQ(py - std::floor(py), 0.5);
                    ASSERT_EQ(v.at(x, y), g.at(static_cast<int>(px), static_cast<int>(py)))
                        << "turn " << q << " mirror " << mirror << " at " << x << "," << y;
                }
        }
}

// The level pixels a photo scan hands back with its passed squares are the
// windows it classified: one per square, each passed by the trainer's own
// classifier, and on the full-size level (the photo itself) the photo's
// pixels under the square.
TEST(DetectorTrainerNegatives, PassedWindowPixelsAreTheScannedWindows)
{
    const PairModel m = halfPassingModel();
    const std::vector<uint8_t> bytes = exportPair(m);
    testimg::Rng rng(17);
    GreyImage g, skin;
    g.width = skin.width = 53;
    g.height = skin.height = 41;
    for (int i = 0; i < g.width * g.height; ++i)
        g.px.push_back(static_cast<uint8_t>(((i % g.width) * 5 + rng.uniform(0, 120)) & 255));
    skin.px.assign(g.px.size(), 255);
    MineReport r;
    std::vector<std::array<uint8_t, 400>> px;
    const std::vector<PassedSquare> sq = passedSquaresOf(bytes, g, skin, 1.0, &r, &px);
    ASSERT_EQ(px.size(), sq.size());
    ASSERT_GT(r.passed, 0);
    int fullSize = 0;
    WindowEncoder enc;
    for (size_t i = 0; i < sq.size(); ++i) {
        WindowPlanes w;
        enc.encode(px[i].data(), 20, &w);
        uint32_t margin = 0;
        EXPECT_GT(pairClassify(w, m, 0, 3, &margin), 0) << i;
        if (sq[i].side != 20)
            continue;
        ++fullSize;
        const int x0 = static_cast<int>(sq[i].x), y0 = static_cast<int>(sq[i].y);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(px[i][static_cast<size_t>(y * 20 + x)], g.at(x0 + x, y0 + y)) << i;
    }
    EXPECT_GT(fullSize, 0);
}

// Windows found by scanning whole photos level by level are ones the
// trainer's own classifier passes, and the choice among them does not depend
// on the thread count.
TEST(DetectorTrainerNegatives, ScannedWindowsPassTheCascadeForAnyThreadCount)
{
    char tmpl[] = "/tmp/facetrain-negXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    ASSERT_EQ(std::system(("mkdir -p " + dir + "/negatives").c_str()), 0);
    testimg::Rng rng(11);
    for (int n = 0; n < 2; ++n) {
        GreyImage g;
        g.width = 61 + n * 2;
        g.height = 47;
        for (int i = 0; i < g.width * g.height; ++i)
            g.px.push_back(static_cast<uint8_t>(((i % g.width) * 3 + rng.uniform(0, 90)) & 255));
        ASSERT_TRUE(saveGrey(dir + "/negatives/n" + std::to_string(n) + ".png", g));
    }
    ScanMiner miner;
    ASSERT_TRUE(miner.load(dir));
    const PairModel m = halfPassingModel();
    const std::vector<uint8_t> bytes = exportPair(m);
    MineReport r1, r3;
    std::vector<std::array<uint8_t, 400>> px1, px3;
    const std::vector<WindowPlanes> one = miner.mine(bytes, 60, 0, 5, 1, &r1, &px1);
    const std::vector<WindowPlanes> three = miner.mine(bytes, 60, 0, 5, 3, &r3, &px3);
    EXPECT_EQ(r1.windows, r3.windows);
    EXPECT_EQ(r1.passed, r3.passed);
    EXPECT_GT(r1.passed, 60);
    EXPECT_LT(r1.passed, r1.windows);
    ASSERT_EQ(one.size(), 60u);
    EXPECT_EQ(px1, px3);
    for (const WindowPlanes& w : one) {
        uint32_t margin = 0;
        EXPECT_GT(pairClassify(w, m, 0, 3, &margin), 0);
    }
    std::system(("rm -rf " + dir).c_str());
}

// The scan's level pixels are the detector's, at the photo's edge too: the
// detector's resize reads its photo integral past the bottom and right edge
// as the last integral row and column repeated (black past the photo), so a
// scan that repeated the photo's edge pixels there trained on windows the
// detector never sees. A narrow photo's small levels run past its bottom.
TEST(DetectorTrainerNegatives, ScanLevelsAreTheDetectorsAtThePhotoEdge)
{
    testimg::Rng rng(29);
    std::vector<uint8_t> photo(30 * 62);
    for (uint8_t& v : photo)
        v = static_cast<uint8_t>(rng.uniform(60, 255));
    FaceDetector* det = nullptr;
    ASSERT_EQ(faceDetectorCreate(nullptr, &det, 2, 32, 8), 0);
    OffscreenImage im{0x701, 30, 62, {photo.data(), nullptr, nullptr, nullptr}, {30, 0, 0, 0}};
    FaceBox boxes[8];
    int32_t codes[8];
    FaceBoxList list{boxes, 0, codes};
    ASSERT_EQ(faceDetectorDetect(nullptr, det, &im, 0, &list, nullptr, nullptr, nullptr, nullptr), 0);
    // The detector's working plane and the integral its levels are resized from.
    const DetState* st = detStateOf(det);
    GreyImage g, skin;
    g.width = skin.width = st->W;
    g.height = skin.height = st->H;
    for (int y = 0; y < st->H; ++y)
        g.px.insert(g.px.end(), st->plane->data + y * st->plane->rowStep, st->plane->data + y * st->plane->rowStep + st->W);
    skin.px.assign(g.px.size(), 255);

    PairModel all;
    all.stages.assign(3, facetrain::passingStage());
    MineReport r;
    std::vector<std::array<uint8_t, 400>> px;
    const std::vector<PassedSquare> sq = passedSquaresOf(exportPair(all), g, skin, 1.0, &r, &px);
    ASSERT_EQ(sq.size(), px.size());
    int pastBottom = 0;
    for (size_t i = 0; i < sq.size(); ++i) {
        const double s = sq[i].side / 20;
        const int lw = static_cast<int>(st->W / s), lh = static_cast<int>(st->H / s);
        std::vector<uint8_t> level(static_cast<size_t>(lw) * lh);
        DetImageHeader dl{DET_IMAGE_HEADER, lw, lh, DET_DEPTH_U8, 1, lw, level.data()};
        std::vector<int32_t> table(2 * (std::max(lw, lh) + 1) + 2);
        fdResizeBilinear(table.data(), st->plane, &dl, reinterpret_cast<const int32_t*>(st->workSumH->data), DET_ROW,
                         st->W, st->H, lw, lh);
        const int x0 = static_cast<int>(std::lround(sq[i].x / s)), y0 = static_cast<int>(std::lround(sq[i].y / s));
        // The level's last row samples past the photo's last row.
        if (y0 + 20 == lh && lh * (static_cast<float>(st->W) / lw) > st->H)
            ++pastBottom;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(px[i][static_cast<size_t>(y * 20 + x)], level[static_cast<size_t>((y0 + y) * lw + x0 + x)])
                    << "window " << i << " at " << x0 << "," << y0 << " of " << lw << " x " << lh;
    }
    EXPECT_GT(pastBottom, 0);
    faceDetectorDestroy(nullptr, det);
}

// A narrow photo's small levels: the level resize steps both axes by the
// rounded-down width's ratio and so reads rows past the photo; the scan gives
// it the photo's edge there (the sanitizer build catches a read past the
// photo's integral). Every passed square lies on the photo.
TEST(DetectorTrainerNegatives, NarrowPhotoLevelsStayOnThePhoto)
{
    const std::vector<uint8_t> bytes = exportPair(halfPassingModel());
    testimg::Rng rng(3);
    int64_t passed = 0;
    for (int w = 20; w <= 40; ++w)
        for (double first : {1.0, 1.05, 1.1, 1.19}) {
            GreyImage g, skin;
            g.width = skin.width = w;
            g.height = skin.height = 63;
            for (int i = 0; i < w * 63; ++i)
                g.px.push_back(static_cast<uint8_t>(rng.uniform(0, 255)));
            skin.px.assign(g.px.size(), 255);
            MineReport r;
            for (const PassedSquare& q : passedSquaresOf(bytes, g, skin, first, &r)) {
                ASSERT_GE(q.x, 0);
                ASSERT_GE(q.y, 0);
                ASSERT_LE(q.x + q.side, w + 1e-9);
                ASSERT_LE(q.y + q.side, 63 + 1e-9);
            }
            if (w * 1.0 / first >= 20) {
                EXPECT_GT(r.windows, 0) << w << " " << first;
            }
            passed += r.passed;
        }
    EXPECT_GT(passed, 0);
}
