// Two tracked faces are aligned in parallel on model 0's pool: the results
// equal those of the same faces aligned one at a time.
#include <gtest/gtest.h>

#include <vector>

#include "align_test_util.h"

// Runs three tracking rounds on both faces with one aligner, then on each face with an aligner of
// its own, and compares the final points exactly. Separate aligners keep one face's tracking state
// away from the other's, so a difference points to the shared run.
TEST(AlignTrackingThreads, TwoFacesInParallelMatchOneAtATime) {
    std::vector<uint8_t> bytes = aligntest::biasTables(-512, 1024, 600);
    LandmarkTableSet set;
    ASSERT_EQ(lmLoadTables(bytes.data(), bytes.size(), &set), LM_OK);
    aligntest::Grey img = aligntest::texturedImage(500, 260, 250, 130, 240);
    LandmarkImage view = img.view();
    FaceBox boxes[2] = {{40, 60, 120, 120}, {300, 70, 110, 110}};
    int32_t codes[2] = {1, 1};

    LandmarkAligner* both = lmCreateWithTables(nullptr, &set);
    ASSERT_NE(both, nullptr);
    FaceBoxList list{boxes, 2, codes};
    // Two faces of 39 points each; face f starts at index 39 * f in both arrays.
    std::vector<LandmarkPoint> together(78), alone(78);
    for (int round = 0; round < 3; ++round)
        ASSERT_EQ(lmAlignFaces(nullptr, both, &view, &list, LM_MODE_TRACK, 1, together.data()), LM_OK);
    // Without a pool the comparison would say nothing about parallel work.
    EXPECT_NE(both->model[0]->pool, nullptr);

    for (int f = 0; f < 2; ++f) {
        LandmarkAligner* one = lmCreateWithTables(nullptr, &set);
        FaceBoxList single{&boxes[f], 1, &codes[f]};
        for (int round = 0; round < 3; ++round)
            ASSERT_EQ(lmAlignFaces(nullptr, one, &view, &single, LM_MODE_TRACK, 1, alone.data() + 39 * f), LM_OK);
        EXPECT_EQ(one->model[0]->pool, nullptr) << "one face never makes the pool";
        lmDestroy(nullptr, &one);
    }
    for (int i = 0; i < 78; ++i) {
        EXPECT_EQ(together[i].x, alone[i].x) << i;
        EXPECT_EQ(together[i].y, alone[i].y) << i;
    }
    lmDestroy(nullptr, &both);
}
