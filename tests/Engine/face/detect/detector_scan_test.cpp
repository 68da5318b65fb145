// The multi-scale scan: what one level hands on to the next, and the
// verification canvas cut from the working plane.
#include <gtest/gtest.h>

#include <vector>

#include "det_state.h"
#include "detector_fixtures.h"
#include "face.h"
#include "test_images.h"

namespace {

// A pixel-pair cascade that lets every window through its first nine stages
// and rejects it at the tenth, whatever the pixels: no window becomes a
// candidate and every tested one is a late miss, carried to the next level.
// Kinds 0 and 11 get the spare last stage the detector drops.
facetrain::PairModel lateMissModel(bool spare)
{
    return detfix::oneFeatureModel(spare ? 11 : 10, facetrain::point(0, 0, 0), facetrain::point(10, 10, 0),
                                   [](int s, auto& row) { row.fill(static_cast<int16_t>(s == 9 ? -100 : 100)); });
}

void buildLateMissModels(detfix::Models& out)
{
    detfix::buildModelsWith(out, [](int k) { return lateMissModel(facemodel::pairKindHasSpareStage(k)); });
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

// A canvas pixel whose source area ends exactly on the photo's right or
// bottom edge lies on the photo: it holds the area's mean like any other,
// as the unscaled cut copies the pixels next to the edge. Only areas reaching
// past the photo stay 0. The working plane's integral is built as the
// detector builds it (rows of DET_ROW elements, the edge repeated once).
TEST(DetCanvas, AreasEndingOnThePhotoEdgeAreCut)
{
    const int32_t W = 64, H = 60;
    const testimg::Image img = testimg::random(W, H, 1, 33);
    const detfix::EdgeIntegral work(img);
    auto mean = [&](int32_t x0, int32_t y0, int32_t n) {
        int32_t s = 0;
        for (int32_t y = y0; y < y0 + n; ++y)
            for (int32_t x = x0; x < x0 + n; ++x)
                s += img.row(y)[x];
        return s / (n * n);
    };
    struct Case {
        const char* what;
        int32_t factorQ10, cx, cy;  // canvas pixel (u, v) covers factor x factor pixels from (cx, cy) - 25 factor
        int32_t u, v;
        bool onPhoto;
    } cases[] = {
        {"bottom-right corner", 2048, 32, 28, 40, 40, true},
        {"right edge", 2048, 32, 28, 40, 38, true},
        {"bottom edge", 2048, 30, 28, 39, 40, true},
        {"past the right edge", 2048, 32, 28, 41, 40, false},
        {"past the bottom edge", 2048, 32, 28, 40, 41, false},
        {"factor 3 on the corner", 3072, 52, 48, 28, 28, true},
    };
    for (const Case& c : cases) {
        const detfix::CanvasPair cut =
            detfix::cutCanvases(W, H, &work.plane, &work.sum, c.factorQ10 / 1024.0, c.factorQ10, c.cx, c.cy);
        const std::vector<uint8_t>& a = cut.fp;
        const std::vector<uint8_t>& b = cut.q10;
        const int32_t n = c.factorQ10 / 1024;
        const int32_t sx = c.cx - 25 * n + c.u * n, sy = c.cy - 25 * n + c.v * n;
        const int32_t want = c.onPhoto ? mean(sx, sy, n) : 0;
        if (c.onPhoto) {
            ASSERT_TRUE(sx + n == W || sy + n == H) << c.what;  // the case does end on an edge
        }
        EXPECT_EQ(a[static_cast<size_t>(c.v * 52 + c.u)], want) << c.what;
        EXPECT_EQ(b[static_cast<size_t>(c.v * 52 + c.u)], want) << c.what << " (Q10)";
    }
}

}  // namespace
