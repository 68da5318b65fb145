// The scan's sweeps run on four workers; kind 0's window switch-offs are
// applied after each batch. Results must not depend on the worker count or
// on timing: the same photo gives the same faces every time.
#include <gtest/gtest.h>

#include <vector>

#include "detector_fixtures.h"
#include "face.h"

namespace {

TEST(DetectorThreads, SameFacesWhateverTheWorkers)
{
    detfix::Models models;
    detfix::buildModels(models);
    FaceDetector* det = nullptr;
    ASSERT_EQ(faceDetectorCreateWithModels(nullptr, &det, 2, 8, 32, &models.set), 0);
    const std::vector<std::vector<detfix::Disk>> photos = {
        {{40, 50, 15}, {110, 40, 12}, {130, 100, 10}},
        {{80, 60, 25}},
    };
    for (size_t p = 0; p < photos.size(); ++p) {
        std::vector<uint8_t> px = detfix::yuy2Photo(160, 120, photos[p], 17 + static_cast<uint32_t>(p));
        detSetWorkerCount(det, 1);
        const detfix::Result ref = detfix::detect(det, detfix::yuy2Record(px, 160, 120));
        ASSERT_EQ(ref.status, 0);
        ASSERT_FALSE(ref.boxes.empty());
        detSetWorkerCount(det, 4);
        for (int run = 0; run < 3; ++run)
            EXPECT_TRUE(detfix::sameResult(detfix::detect(det, detfix::yuy2Record(px, 160, 120)), ref))
                << "photo " << p << " run " << run;
    }
    // Three-plane input also runs the second sweep over the filtered plane.
    std::vector<uint8_t> px = detfix::yuy2Photo(160, 120, photos[0], 23);
    std::vector<uint8_t> y(160 * 120), uv(80 * 60, 128);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = px[2 * i];
    OffscreenImage planar{};
    planar.format = FORMAT_I420;
    planar.width = 160;
    planar.height = 120;
    planar.plane[0] = y.data();
    planar.plane[1] = planar.plane[2] = uv.data();
    planar.pitch[0] = 160;
    planar.pitch[1] = planar.pitch[2] = 80;
    detSetWorkerCount(det, 1);
    const detfix::Result ref = detfix::detect(det, planar, 1);
    ASSERT_EQ(ref.status, 0);
    detSetWorkerCount(det, 4);
    for (int run = 0; run < 2; ++run)
        EXPECT_TRUE(detfix::sameResult(detfix::detect(det, planar, 1), ref)) << "planar run " << run;
    faceDetectorDestroy(nullptr, det);
}

}  // namespace
