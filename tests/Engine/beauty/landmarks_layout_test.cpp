// The beautify landmark step: argument checks, the aligner's lifetime, the
// 39-to-95 and 10-to-16 layouts and the completion of every 95 slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "align_test_util.h"
#include "beauty_landmarks.h"
#include "engine_testing.h"

namespace {

// 39 points of an upright face: the aligner's mean shape (frame 200) scaled,
// turned by `roll` radians about the frame centre and moved to (ox, oy).
std::vector<LandmarkPoint> face39(double scale, double roll, double ox, double oy) {
    static const double mean[78] = {
        44.0115, 69.9591,  47.7732, 112.128,  68.203,  145.506,  100.807, 161.071, 132.924, 144.976,
        152.633, 111.254,  155.7,   69.0271,  65.9645, 69.356,   72.0782, 65.5475, 75.6992, 65.0234,
        79.3303, 65.6165,  85.2775, 69.9802,  78.939,  71.8102,  75.4343, 72.0676, 71.9959, 71.735,
        115.206, 69.8324,  121.04,  65.3256,  124.647, 64.6547,  128.276, 65.1196, 134.393, 68.8145,
        128.505, 71.3142,  125.07,  71.7021,  121.619, 71.509,   86.0132, 103.162, 115.067, 102.93,
        79.3861, 122.321,  92.7304, 116.625,  100.647, 116.717,  108.413, 116.529, 121.692, 121.878,
        109.261, 132.977,  100.773, 134.597,  92.1807, 133.105,  91.567,  121.649, 100.668, 121.928,
        109.67,  121.545,  109.891, 125.703,  100.716, 126.914,  91.4161, 125.834};
    std::vector<LandmarkPoint> p(39);
    const double c = std::cos(roll), s = std::sin(roll);
    for (int i = 0; i < 39; ++i) {
        double x = (mean[2 * i] - 100) * scale, y = (mean[2 * i + 1] - 100) * scale;
        p[i].x = static_cast<int32_t>(std::lround(ox + c * x - s * y));
        p[i].y = static_cast<int32_t>(std::lround(oy + s * x + c * y));
    }
    return p;
}

const int kScatter[39] = {0,  3,  6,  9,  12, 15, 18, 39, 41, 42, 43, 45, 47, 48, 49, 51, 53, 54, 55, 57,
                          59, 60, 61, 67, 70, 75, 77, 78, 79, 81, 83, 84, 85, 88, 89, 90, 92, 93, 94};

std::vector<LandmarkPoint> scatterAndComplete(const std::vector<LandmarkPoint>& p39) {
    std::vector<LandmarkPoint> set(95, LandmarkPoint{0, 0});
    for (int i = 0; i < 39; ++i) set[kScatter[i]] = p39[i];
    set[87] = p39[25];
    set[91] = p39[29];
    beautyCompleteLandmarks(set.data());
    return set;
}

// Position along the face's "down" direction (eye line turned a quarter).
double down(const std::vector<LandmarkPoint>& s, int slot) {
    double ux = s[57].x - s[39].x, uy = s[57].y - s[39].y;
    double d = std::hypot(ux, uy);
    return (-uy * s[slot].x + ux * s[slot].y) / d;
}

struct Image {
    int w, h;
    std::vector<uint8_t> px;
    OffscreenImage view() {
        OffscreenImage im{};
        im.format = 0x801;
        im.width = w;
        im.height = h;
        im.plane[0] = px.data();
        im.pitch[0] = w;
        return im;
    }
};

Image texturedImage(int w, int h) {
    Image im{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.px[y * w + x] = static_cast<uint8_t>(100 + ((x / 5 + y / 3) % 3) * 40);
    return im;
}

// The given-points road's set-up: a textured w x h picture with one face box
// and a tracking image of the same size.
struct GivenPointsRig {
    GivenPointsRig(int w, int h, FaceBox faceBox)
        : im(texturedImage(w, h)), view(im.view()), box(faceBox), tracking{0x801, w, h} {}
    Image im;
    OffscreenImage view;
    FaceBox box;
    int32_t orient = 1;
    LandmarkPoint saved[95];
    int32_t tracking[3];
};

}  // namespace

TEST(LandmarksLayout, CompletionFillsEverySlotWithBrowsAboveTheEyes) {
    struct Case {
        double scale, roll;
    } cases[] = {{1.0, 0.0}, {0.6, 0.35}, {1.4, -0.5}, {0.8, 1.2}, {1.0, 3.14159}};
    for (const Case& c : cases) {
        auto set = scatterAndComplete(face39(c.scale, c.roll, 300, 300));
        for (int i = 0; i < 95; ++i) EXPECT_FALSE(set[i].x == 0 && set[i].y == 0) << "slot " << i;
        const double eyeLine = (down(set, 39) + down(set, 45) + down(set, 51) + down(set, 57)) / 4;
        for (int b = 19; b <= 38; ++b) EXPECT_LT(down(set, b), eyeLine - 5 * c.scale) << "brow slot " << b << " roll " << c.roll;
        // Nose between the eyes and the mouth; jaw below the eyes at the chin.
        for (int n = 63; n <= 74; ++n) {
            EXPECT_GT(down(set, n), eyeLine - 2) << n;
            EXPECT_LT(down(set, n), down(set, 78)) << n;
        }
        EXPECT_GT(down(set, 9), down(set, 84));
        // Mirror pairs lie on opposite sides of the face's centre line.
        const double cx = (set[39].x + set[57].x) / 2.0, cy = (set[39].y + set[57].y) / 2.0;
        const double ux = set[57].x - set[39].x, uy = set[57].y - set[39].y;
        for (auto pr : {std::pair<int, int>{19, 34}, {24, 29}, {26, 37}, {63, 74}, {68, 69}, {1, 17}, {40, 56}}) {
            double a = (set[pr.first].x - cx) * ux + (set[pr.first].y - cy) * uy;
            double b = (set[pr.second].x - cx) * ux + (set[pr.second].y - cy) * uy;
            EXPECT_LT(a, 0) << pr.first;
            EXPECT_GT(b, 0) << pr.second;
        }
    }
}

TEST(LandmarksLayout, CompletionKeepsScatteredSlotsAndInterpolatesBetweenThem) {
    auto p = face39(1.0, 0.0, 300, 300);
    auto set = scatterAndComplete(p);
    for (int i = 0; i < 39; ++i) {
        EXPECT_EQ(set[kScatter[i]].x, p[i].x);
        EXPECT_EQ(set[kScatter[i]].y, p[i].y);
    }
    // Interpolated slots lie between their neighbours along the contour.
    for (int s : {1, 2, 40, 44, 76, 80}) {
        EXPECT_GE(set[s].x, std::min(set[s - 1].x, set[s + 1].x) - 1) << s;
        EXPECT_LE(set[s].x, std::max(set[s - 1].x, set[s + 1].x) + 1) << s;
    }
    // The same input gives the same set.
    EXPECT_EQ(0, std::memcmp(set.data(), scatterAndComplete(p).data(), 95 * sizeof(LandmarkPoint)));
}

TEST(LandmarksStep, BadArgumentsLeaveTheSetsUntouched) {
    Image im = texturedImage(200, 200);
    OffscreenImage view = im.view();
    FaceBox box{50, 50, 150, 150};
    LandmarkSet set;
    for (auto& p : set.point) p = {3, 4};
    LandmarkRef ref{set.point, 95};
    LandmarkPoint saved[95];
    LandmarkAligner* aligner = nullptr;
    const int32_t tracking[3] = {0, 0, 0};
    struct Case {
        OffscreenImage* image;
        FaceBox* boxes;
        int32_t orientation, count, refCount;
        int32_t expect;
    } cases[] = {
        {nullptr, &box, 1, 1, 95, ENGINE_ERR_NULL_ARG}, {&view, nullptr, 1, 1, 95, ENGINE_ERR_NULL_ARG},
        {&view, &box, 1, 0, 95, ENGINE_ERR_NULL_ARG},   {&view, &box, 1, 3, 95, ENGINE_ERR_NULL_ARG},
        {&view, &box, 0, 1, 95, ENGINE_ERR_ORIENTATION}, {&view, &box, 5, 1, 95, ENGINE_ERR_ORIENTATION},
        {&view, &box, 1, 1, 4, ENGINE_ERR_LANDMARK_LAYOUT},
    };
    for (const Case& c : cases) {
        int32_t orient = c.orientation;
        ref.count = c.refCount;
        EXPECT_EQ(beautyAlignLandmarks(nullptr, tracking, c.image, c.boxes, &orient, c.count, &aligner, saved, &ref, 0, 0,
                                       0, -1, 0, 0),
                  c.expect);
        for (const auto& p : set.point) ASSERT_TRUE(p.x == 3 && p.y == 4);
    }
    EXPECT_EQ(aligner, nullptr);
}

TEST(LandmarksStep, FailedAlignerCreationFailsTheStep) {
    Image im = texturedImage(200, 200);
    OffscreenImage view = im.view();
    FaceBox box{50, 50, 150, 150};
    int32_t orient = 1;
    LandmarkSet set;
    for (auto& p : set.point) p = {3, 4};
    LandmarkRef ref{set.point, 95};
    LandmarkPoint saved[95];
    LandmarkAligner* aligner = nullptr;
    const int32_t tracking[3] = {0, 0, 0};
    const int64_t before = memTestOutstanding();
    memTestFailAfter(0);
    EXPECT_EQ(beautyAlignLandmarks(nullptr, tracking, &view, &box, &orient, 1, &aligner, saved, &ref, 0, 0, 0, -1, 0, 0),
              ENGINE_ERR_NO_MEMORY);
    memTestFailAfter(-1);
    EXPECT_EQ(aligner, nullptr);
    EXPECT_EQ(memTestOutstanding(), before);
    for (const auto& p : set.point) ASSERT_TRUE(p.x == 3 && p.y == 4);
}

TEST(LandmarksStep, FreshRoadLaysOutEverySlotInsideTheImageAndReleasesTheAligner) {
    struct Case {
        FaceBox box;
        int32_t orientation;
    } cases[] = {{{60, 50, 160, 150}, 1}, {{60, 50, 160, 150}, 2}, {{60, 50, 160, 150}, 4},
                 {{150, 130, 260, 240}, 1}};  // reaches past the right and bottom borders
    for (const Case& c : cases) {
        Image im = texturedImage(220, 200);
        OffscreenImage view = im.view();
        FaceBox box = c.box;
        int32_t orient = c.orientation;
        LandmarkSet set;
        for (auto& p : set.point) p = {3, 4};
        LandmarkRef ref{set.point, 95};
        LandmarkPoint saved[95];
        LandmarkAligner* aligner = nullptr;
        const int32_t tracking[3] = {0, 0, 0};
        ASSERT_EQ(beautyAlignLandmarks(nullptr, tracking, &view, &box, &orient, 1, &aligner, saved, &ref, 0, 0, 0, -1, 0,
                                       0),
                  ENGINE_OK);
        EXPECT_EQ(aligner, nullptr) << "a one-off run releases the aligner";
        EXPECT_TRUE(saved[10].x == 3 && saved[10].y == 4) << "the set before the step goes to saved";
        int origin = 0;
        for (int i = 0; i < 95; ++i) {
            EXPECT_GE(set.point[i].x, 0);
            EXPECT_LT(set.point[i].x, 220);
            EXPECT_GE(set.point[i].y, 0);
            EXPECT_LT(set.point[i].y, 200);
            origin += set.point[i].x == 0 && set.point[i].y == 0;
        }
        EXPECT_EQ(origin, 0) << "box " << c.box.left;
        if (c.orientation == 1 && c.box.left == 60) {
            // On a texture with no face the trained stages may pull an eye
            // corner level with slot 42, never below it; the eye region as a
            // whole lies above.
            int sum = 0;
            for (int b = 19; b <= 38; ++b) {
                EXPECT_LE(set.point[b].y, set.point[42].y) << b;
                sum += set.point[b].y;
            }
            EXPECT_LT(sum, 20 * set.point[42].y);
        }
    }
}

TEST(LandmarksStep, TrackingKeepsTheAlignerAndFlatFacesAreRejected) {
    Image im = texturedImage(220, 200);
    OffscreenImage view = im.view();
    FaceBox box{60, 50, 160, 150};
    int32_t orient = 1;
    LandmarkSet set{};
    LandmarkRef ref{set.point, 95};
    LandmarkPoint saved[95];
    // The picture is a stripe texture, not a face, which the trained tracking
    // check rightly rejects: the step is handed an aligner over untrained
    // tables, whose check keeps any textured crop and rejects a flat one.
    std::vector<uint8_t> untrainedBytes = aligntest::biasTables(0, 0, 600);
    LandmarkTableSet untrained;
    ASSERT_EQ(lmLoadTables(untrainedBytes.data(), untrainedBytes.size(), &untrained), LM_OK);
    LandmarkAligner* aligner = lmCreateWithTables(nullptr, &untrained);
    const int32_t tracking[3] = {0x801, 220, 200};
    ASSERT_EQ(beautyAlignLandmarks(nullptr, tracking, &view, &box, &orient, 1, &aligner, saved, &ref, 0x10000, 0, 0, -1,
                                   0, 0),
              ENGINE_OK);
    ASSERT_NE(aligner, nullptr);
    ASSERT_EQ(beautyAlignLandmarks(nullptr, tracking, &view, &box, &orient, 1, &aligner, saved, &ref, 1, 0, 0, -1, 0, 0),
              ENGINE_OK);
    // A flat image: the tracking check rejects the face; the set is untouched.
    std::fill(im.px.begin(), im.px.end(), 128);
    LandmarkSet before = set;
    EXPECT_EQ(beautyAlignLandmarks(nullptr, tracking, &view, &box, &orient, 1, &aligner, saved, &ref, 1, 0, 0, -1, 0, 0),
              LM_REJECTED);
    EXPECT_EQ(0, std::memcmp(before.point, set.point, sizeof set.point));
    lmDestroy(nullptr, &aligner);
}

TEST(LandmarksStep, TenPointLayoutFillsSixteenSlotsWithLimitedDerivedSlots) {
    Image im = texturedImage(120, 100);
    OffscreenImage view = im.view();
    FaceBox box{40, 20, 150, 130};  // far past the right border
    int32_t orient = 1;
    LandmarkSet set;
    for (auto& p : set.point) p = {500, -7};
    LandmarkRef ref{set.point, 16};
    LandmarkPoint saved[95];
    LandmarkAligner* aligner = nullptr;
    const int32_t tracking[3] = {0, 0, 0};
    ASSERT_EQ(beautyAlignLandmarks(nullptr, tracking, &view, &box, &orient, 1, &aligner, saved, &ref, 0, 0, 0, -1, 0, 0),
              ENGINE_OK);
    for (int s : {1, 2, 5, 6}) EXPECT_TRUE(set.point[s].x == 0 && set.point[s].y == 0) << s;
    for (int s : {12, 13, 14}) {
        EXPECT_LE(set.point[s].x, 118) << s;
        EXPECT_LE(set.point[s].y, 98) << s;
    }
    // Slots past 15 keep their values, limited to the image.
    EXPECT_EQ(set.point[40].x, 119);
    EXPECT_EQ(set.point[40].y, 0);
}

TEST(LandmarksStep, GivenPointsRoadChecksTheAspectAndMirrors) {
    GivenPointsRig r(200, 200, {50, 40, 150, 140});
    // A tracking image of another aspect that does not divide exactly.
    {
        const int32_t odd[3] = {0x801, 300, 199};
        LandmarkSet set{};
        LandmarkRef ref{set.point, 95};
        LandmarkAligner* aligner = nullptr;
        EXPECT_EQ(beautyAlignLandmarks(nullptr, odd, &r.view, &r.box, &r.orient, 1, &aligner, r.saved, &ref, 0, 0, 0, 0,
                                       0, 0),
                  ENGINE_ERR_SIZE);
        lmDestroy(nullptr, &aligner);
    }
    // A laid-out set carried over unturned and mirrored left-right is refined
    // and laid out again: the layout's left and right sides exchange. The
    // picture holds no face, so the step is handed an aligner over untrained
    // tables, which keeps the shape it is given and lets the mirroring show.
    std::vector<uint8_t> untrainedBytes = aligntest::biasTables(0, 0, 600);
    LandmarkTableSet untrained;
    ASSERT_EQ(lmLoadTables(untrainedBytes.data(), untrainedBytes.size(), &untrained), LM_OK);
    LandmarkSet set{};
    LandmarkRef ref{set.point, 95};
    LandmarkAligner* aligner = lmCreateWithTables(nullptr, &untrained);
    ASSERT_EQ(beautyAlignLandmarks(nullptr, r.tracking, &r.view, &r.box, &r.orient, 1, &aligner, r.saved, &ref,
                                   0, 0, 0, -1, 0, 0),
              ENGINE_OK);
    LandmarkSet first = set;
    aligner = lmCreateWithTables(nullptr, &untrained);
    ASSERT_EQ(beautyAlignLandmarks(nullptr, r.tracking, &r.view, &r.box, &r.orient, 1, &aligner, r.saved, &ref,
                                   0, 1, 0, 0, 0, 0),
              ENGINE_OK);
    EXPECT_EQ(aligner, nullptr);
    EXPECT_NEAR(set.point[39].x, 200 - first.point[57].x, 4);
    EXPECT_NEAR(set.point[9].x, 200 - first.point[9].x, 4);
    EXPECT_LT(set.point[39].x, set.point[57].x);
}

TEST(LandmarksStep, GivenPointsAngleChoosesTheTurnByItsRange) {
    // A 300 x 200 tracking image carried onto a 300 x 200 picture fits
    // unturned or turned half round; a quarter turn gives an aspect that does
    // not divide exactly. Angles above 314 count as unturned, however large.
    GivenPointsRig r(300, 200, {100, 50, 200, 150});
    struct Case {
        int32_t angle;
        int32_t expect;
    } cases[] = {{0, ENGINE_OK},         {44, ENGINE_OK},         {45, ENGINE_ERR_SIZE},  {134, ENGINE_ERR_SIZE},
                 {135, ENGINE_OK},       {224, ENGINE_OK},        {225, ENGINE_ERR_SIZE}, {314, ENGINE_ERR_SIZE},
                 {315, ENGINE_OK},       {359, ENGINE_OK},        {450, ENGINE_OK},       {600, ENGINE_OK},
                 {100000, ENGINE_OK}};
    for (const Case& c : cases) {
        LandmarkSet set{};
        LandmarkRef ref{set.point, 95};
        LandmarkAligner* aligner = nullptr;
        EXPECT_EQ(beautyAlignLandmarks(nullptr, r.tracking, &r.view, &r.box, &r.orient, 1, &aligner, r.saved, &ref,
                                       0, 0, 0,
                                       c.angle, 0, 0),
                  c.expect)
            << c.angle;
        lmDestroy(nullptr, &aligner);
    }
}

TEST(LandmarksStep, AlignerPointsGoToTheirSlots) {
    // The step's result equals the aligner's own fresh-then-refined points,
    // scattered: point i to its slot, the lip corners also to the inner corners.
    Image im = texturedImage(220, 200);
    OffscreenImage view = im.view();
    FaceBox box{60, 50, 160, 150};
    int32_t orient = 1;
    LandmarkSet set{};
    LandmarkRef ref{set.point, 95};
    LandmarkPoint saved[95];
    LandmarkAligner* aligner = nullptr;
    const int32_t tracking[3] = {0, 0, 0};
    ASSERT_EQ(beautyAlignLandmarks(nullptr, tracking, &view, &box, &orient, 1, &aligner, saved, &ref, 0, 0, 0, -1, 0, 0),
              ENGINE_OK);

    LandmarkAligner* direct = lmCreate(nullptr);
    ASSERT_NE(direct, nullptr);
    LandmarkImage li{view.format, view.plane[0], view.width, view.height, view.pitch[0]};
    FaceBox wh{60, 50, 100, 100};
    FaceBoxList list{&wh, 1, &orient};
    LandmarkPoint p[39];
    ASSERT_EQ(lmAlignFaces(nullptr, direct, &li, &list, LM_MODE_FRESH, 1, p), LM_OK);
    ASSERT_EQ(lmAlignFaces(nullptr, direct, &li, &list, LM_MODE_SEEDED, 1, p), LM_OK);
    lmDestroy(nullptr, &direct);
    for (int i = 0; i < 39; ++i) {
        EXPECT_EQ(set.point[kScatter[i]].x, p[i].x) << i;
        EXPECT_EQ(set.point[kScatter[i]].y, p[i].y) << i;
    }
    EXPECT_EQ(set.point[87].x, p[25].x);
    EXPECT_EQ(set.point[91].y, p[29].y);
}
