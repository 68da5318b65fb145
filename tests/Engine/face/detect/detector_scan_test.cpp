// The multi-scale scan: what one level hands on to the next.
#include <gtest/gtest.h>

#include <vector>

#include "det_state.h"
#include "detector_fixtures.h"
#include "face.h"

namespace {

// A pixel-pair cascade that lets every window through its first nine stages
// and rejects it at the tenth, whatever the pixels: no window becomes a
// candidate and every tested one is a late miss, carried to the next level.
// Kinds 0 and 11 get the spare last stage the detector drops.
facetrain::PairModel lateMissModel(bool spare)
{
    facetrain::PairModel m;
    const int stages = spare ? 11 : 10;
    for (int s = 0; s < stages; ++s) {
        facetrain::PairStage st;
        facetrain::PairFeature f;
        f.pairs.push_back({facetrain::point(0, 0, 0), facetrain::point(10, 10, 0)});
        f.p0 = 0;
        f.p1 = 1 << 14;
        f.row.fill(static_cast<int16_t>(s == 9 ? -100 : 100));
        st.features.push_back(f);
        st.threshold = 0;
        m.stages.push_back(st);
    }
    return m;
}

void buildLateMissModels(detfix::Models& out)
{
    out.bytes.clear();
    out.bytes.reserve(facemodel::kPairKinds + facemodel::kBoostCascades);
    for (int k = 0; k < facemodel::kPairKinds; ++k) {
        const facetrain::PairModel m = lateMissModel(facemodel::pairKindHasSpareStage(k));
        out.bytes.push_back(facemodel::kPairPartner[k] < 0 ? facetrain::exportPair(m)
                                                             : facetrain::exportPairMirror(facetrain::mirrorPair(m)));
        out.set.pair[k] = DetModelImage{out.bytes.back().data(), static_cast<int64_t>(out.bytes.back().size())};
    }
    for (int a = 0; a < facemodel::kBoostCascades; ++a) {
        const facetrain::BoostModel m;
        out.bytes.push_back(facemodel::kBoostPartner[a] < 0 ? facetrain::exportBoost(m)
                                                              : facetrain::exportBoostMirror(m));
        out.set.boost[a] = DetModelImage{out.bytes.back().data(), static_cast<int64_t>(out.bytes.back().size())};
    }
}

// With no face found, orientation mode 2 runs the upright, 90 and 270 degree
// plans on one window list per level. The windows each plan carries belong
// to the level just scanned only: a plan whose list was not rebuilt must not
// keep the windows of earlier levels (in an earlier level's coordinates)
// beside them, so every plan carries as many as the upright one.
TEST(DetScan, CarriedWindowsAreTheLastLevelsForEveryPlan)
{
    detfix::Models models;
    buildLateMissModels(models);
    FaceDetector* det = nullptr;
    ASSERT_EQ(faceDetectorCreateWithModels(nullptr, &det, 2, 8, 32, &models.set), 0);
    std::vector<uint8_t> px = detfix::yuy2Photo(60, 60, {}, 5);
    const detfix::Result r = detfix::detect(det, detfix::yuy2Record(px, 60, 60), 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.boxes.empty());
    const DetState* st = detStateOf(det);
    EXPECT_EQ(st->passCounter, 0);  // every level ran all three plans
    for (int32_t k = 0; k < facemodel::kPairKinds; ++k) {
        if (k >= 9 && k <= 11)
            continue;  // their near-miss limit drops a miss at stage 9
        const int32_t upright = st->carriedCount[0][k];
        EXPECT_GT(upright, 0) << "kind " << k;
        EXPECT_LT(upright, st->carriedCap) << "kind " << k;
        EXPECT_EQ(st->carriedCount[1][k], upright) << "kind " << k;
        EXPECT_EQ(st->carriedCount[2][k], upright) << "kind " << k;
    }
    faceDetectorDestroy(nullptr, det);
}

}  // namespace
