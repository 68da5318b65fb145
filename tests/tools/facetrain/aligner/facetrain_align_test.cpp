// The aligner trainer's frames, stages and point mapping against the program's
// own alignment: training and alignment must agree to the pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "align_internal.h"
#include "align_trainer.h"
#include "test_images.h"

using namespace facetrain;

namespace {

// Tables whose stages move the points by a few pixels in ways that depend on
// the descriptors (seeded random weights), and seeded random score weights.
struct RandomTables {
    std::vector<int16_t> fresh[LM_STAGES], track[LM_STAGES], s10[LM_STAGES], s5[LM_STAGES];
    std::vector<int32_t> score39 = std::vector<int32_t>(2304, 0), score10 = std::vector<int32_t>(720, 600);
    LandmarkTableSet set{};
    explicit RandomTables(uint32_t seed) {
        testimg::Rng rng(seed);
        for (int s = 0; s < LM_STAGES; ++s) {
            fresh[s].resize(78u * 2809u);
            track[s].resize(78u * 2809u);
            for (auto* t : {&fresh[s], &track[s]})
                for (int16_t& v : *t) v = static_cast<int16_t>(rng.uniform(-40, 40));
            s10[s].resize(20u * 721u);
            s5[s].resize(10u * 361u);
            for (auto* t : {&s10[s], &s5[s]})
                for (int16_t& v : *t) v = static_cast<int16_t>(rng.uniform(-40, 40));
            set.fresh39[s] = fresh[s].data();
            set.track39[s] = track[s].data();
            set.stages10[s] = s10[s].data();
            set.stages5[s] = s5[s].data();
        }
        for (int32_t& v : score39) v = rng.uniform(-3000, 3000);
        set.score39 = score39.data();
        set.score10 = score10.data();
    }
};

// The trainer's fresh pass then its refining pass from the fresh points.
void trainerAlign(const LandmarkTableSet& t, const LandmarkImage& img, const int32_t box[4], LandmarkPoint fresh[39],
                  LandmarkPoint refined[39]) {
    AlignFrame f;
    float shape[kAlignRows];
    ASSERT_TRUE(freshFrame(img, box, &f));
    runStages(f, t.fresh39, shape);
    framePoints(f, shape, img.width, img.height, fresh);
    AlignFrame g;
    ASSERT_TRUE(seededFrame(img, box, fresh, &g));
    runStages(g, t.track39, shape);
    framePoints(g, shape, img.width, img.height, refined);
}

}  // namespace

TEST(FacetrainAlign, TrainerPassesEqualTheProgramsAlignment) {
    RandomTables tables(7);
    LandmarkAligner* a = lmCreateWithTables(nullptr, &tables.set);
    ASSERT_NE(a, nullptr);
    // Odd width and a padded stride; boxes inside, past the borders and small.
    testimg::Image im = testimg::random(61, 57, 1, 99, 5);
    LandmarkImage img{0x801, im.data.data(), im.width, im.height, im.stride};
    const int32_t boxes[][4] = {{8, 6, 44, 44}, {-10, -7, 50, 50}, {30, 25, 40, 40}, {20, 20, 12, 12}};
    for (const auto& box : boxes) {
        SCOPED_TRACE(box[0]);
        FaceBox fb{box[0], box[1], box[2], box[3]};
        int32_t code = 1;
        FaceBoxList list{&fb, 1, &code};
        LandmarkPoint p1[39], p2[39], q1[39], q2[39];
        ASSERT_EQ(lmAlignFaces(nullptr, a, &img, &list, LM_MODE_FRESH, 1, p1), LM_OK);
        std::memcpy(p2, p1, sizeof p2);
        ASSERT_EQ(lmAlignFaces(nullptr, a, &img, &list, LM_MODE_SEEDED, 1, p2), LM_OK);
        trainerAlign(tables.set, img, box, q1, q2);
        for (int i = 0; i < 39; ++i) {
            EXPECT_EQ(p1[i].x, q1[i].x) << i;
            EXPECT_EQ(p1[i].y, q1[i].y) << i;
            EXPECT_EQ(p2[i].x, q2[i].x) << i;
            EXPECT_EQ(p2[i].y, q2[i].y) << i;
        }
    }
    lmDestroy(nullptr, &a);
}

// The smaller point sets' fresh passes (10 points through lmAlignFaces, 5
// points through lmAlign5, which nothing else calls) as the trainer runs them.
TEST(FacetrainAlign, SmallerSetsTrainerPassesEqualTheProgram) {
    RandomTables tables(23);
    testimg::Image im = testimg::random(63, 59, 1, 41, 3);
    LandmarkImage img{0x801, im.data.data(), im.width, im.height, im.stride};
    const int32_t boxes[][4] = {{9, 5, 46, 46}, {-12, -6, 52, 52}, {33, 27, 40, 40}, {21, 18, 11, 11}};
    for (const PointSet* ps : {&kPointSet10, &kPointSet5}) {
        SCOPED_TRACE(ps->K);
        for (const auto& box : boxes) {
            SCOPED_TRACE(box[0]);
            LandmarkPoint p[10], q[10];
            if (ps->K == 10) {
                LandmarkAligner* a = lmCreateWithTables(nullptr, &tables.set);
                ASSERT_NE(a, nullptr);
                FaceBox fb{box[0], box[1], box[2], box[3]};
                int32_t code = 1;
                FaceBoxList list{&fb, 1, &code};
                ASSERT_EQ(lmAlignFaces(nullptr, a, &img, &list, LM_MODE_FRESH, 0, p), LM_OK);
                lmDestroy(nullptr, &a);
            } else {
                LandmarkModel* m = lmModelCreateWithTables(nullptr, &tables.set);
                ASSERT_NE(m, nullptr);
                lmSetMode(m, 2);
                ASSERT_EQ(lmAlign5(nullptr, m, &img, box, 1, LM_MODE_FRESH, p), LM_OK);
                lmModelFree(nullptr, &m);
            }
            AlignFrame f;
            float shape[kAlignRows];
            ASSERT_TRUE(freshFrame(img, box, &f, *ps));
            EXPECT_EQ(f.frame.size(), static_cast<size_t>(ps->frame) * static_cast<size_t>(ps->frame));
            runStages(f, ps->K == 10 ? tables.set.stages10 : tables.set.stages5, shape, *ps);
            framePoints(f, shape, img.width, img.height, q, *ps);
            for (int i = 0; i < ps->K; ++i) {
                EXPECT_EQ(p[i].x, q[i].x) << i;
                EXPECT_EQ(p[i].y, q[i].y) << i;
            }
        }
    }
}

TEST(FacetrainAlign, TurnedSeedsTakeTheProgramsTurnedPath) {
    RandomTables tables(11);
    LandmarkAligner* a = lmCreateWithTables(nullptr, &tables.set);
    ASSERT_NE(a, nullptr);
    testimg::Image im = testimg::random(64, 64, 1, 5);
    LandmarkImage img{0x801, im.data.data(), im.width, im.height, im.stride};
    // The mean shape at a quarter of its size, turned by each roll about the
    // image centre, as seeds.
    for (double deg : {-35.0, 0.0, 20.0, 40.0}) {
        SCOPED_TRACE(deg);
        const double c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180);
        LandmarkPoint seed[39], p[39], q[39];
        for (int i = 0; i < 39; ++i) {
            double x = (kLmMean39[2 * i] - 100) / 4, y = (kLmMean39[2 * i + 1] - 100) / 4;
            seed[i].x = static_cast<int32_t>(std::lround(32 + c * x - s * y));
            seed[i].y = static_cast<int32_t>(std::lround(32 + s * x + c * y));
        }
        const int32_t box[4] = {7, 7, 50, 50};
        FaceBox fb{box[0], box[1], box[2], box[3]};
        int32_t code = 1;
        FaceBoxList list{&fb, 1, &code};
        std::memcpy(p, seed, sizeof p);
        ASSERT_EQ(lmAlignFaces(nullptr, a, &img, &list, LM_MODE_SEEDED, 1, p), LM_OK);
        AlignFrame g;
        float shape[kAlignRows];
        ASSERT_TRUE(seededFrame(img, box, seed, &g));
        EXPECT_EQ(g.turned, true);
        runStages(g, tables.set.track39, shape);
        framePoints(g, shape, img.width, img.height, q);
        EXPECT_EQ(std::memcmp(p, q, sizeof p), 0);
        // The tracking check's score of the pass, as the trainer computes it.
        EXPECT_EQ(a->model[0]->score, frameScore(g, shape, tables.score39.data()));

        // The trainer's targets: an image point taken into the turned frame
        // comes back where it was through the program's mapping.
        float fs[kAlignRows];
        for (int i = 0; i < 39; ++i) imageToFrame(g, seed[i].x + 0.5, seed[i].y + 0.5, &fs[2 * i], &fs[2 * i + 1]);
        LandmarkPoint back[39];
        framePoints(g, fs, 1000, 1000, back);
        for (int i = 0; i < 33; ++i) {  // 33.. may be moved by the mouth fix
            EXPECT_EQ(back[i].x, seed[i].x) << i;
            EXPECT_EQ(back[i].y, seed[i].y) << i;
        }
    }
    lmDestroy(nullptr, &a);
}

TEST(FacetrainAlign, MirrorPairsSwapSidesOfTheMeanShape) {
    for (int i = 0; i < kAlignK; ++i) {
        const int j = kMirror39[i];
        EXPECT_EQ(kMirror39[j], i) << i;
        // The mean shape is close to symmetric about x = 100.
        EXPECT_NEAR(kLmMean39[2 * i], 200 - kLmMean39[2 * j], 4.0) << i;
        EXPECT_NEAR(kLmMean39[2 * i + 1], kLmMean39[2 * j + 1], 4.0) << i;
    }
}
