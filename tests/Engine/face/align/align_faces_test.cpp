// Per-face alignment, the multi-face entry and tracking.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "align_test_util.h"
#include "engine_testing.h"

using aligntest::Grey;

namespace {

struct Tables {
    std::vector<uint8_t> bytes;
    LandmarkTableSet set;
    Tables(int16_t bx, int16_t by, int32_t score) : bytes(aligntest::biasTables(bx, by, score)) {
        EXPECT_EQ(lmLoadTables(bytes.data(), bytes.size(), &set), LM_OK);
    }
};

struct Aligner {
    LandmarkAligner* a;
    explicit Aligner(const LandmarkTableSet* t) : a(lmCreateWithTables(nullptr, t)) {}
    Aligner() : a(lmCreate(nullptr)) {}
    ~Aligner() { lmDestroy(nullptr, &a); }
};

FaceBox asList(int l, int t, int w, int h) { return FaceBox{l, t, w, h}; }

// Where most alignment tests start: an aligner over tables of the given stage
// bias, a picture, and one upright face box of side 100 at (100, 100) in it.
struct OneFace {
    Tables t;
    Aligner al;
    Grey img;
    LandmarkImage view;
    FaceBox box = asList(100, 100, 100, 100);
    int32_t code = 1;
    FaceBoxList list{&box, 1, &code};
    explicit OneFace(Grey picture, int16_t bx = 0, int16_t by = 0)
        : t(bx, by, 600), al(&t.set), img(std::move(picture)), view(img.view()) {}
    OneFace(const OneFace&) = delete;
    OneFace& operator=(const OneFace&) = delete;
};

}  // namespace

TEST(AlignTables, BuiltinTablesLoadAndBadFilesAreRefused) {
    ASSERT_NE(lmBuiltinTables(), nullptr);
    Tables t(0, 0, 600);
    LandmarkTableSet out;
    std::vector<uint8_t> bad = t.bytes;
    bad[5000] ^= 1;  // checksum
    EXPECT_EQ(lmLoadTables(bad.data(), bad.size(), &out), LM_ERR_TABLES);
    EXPECT_EQ(lmLoadTables(t.bytes.data(), t.bytes.size() - 4, &out), LM_ERR_TABLES);
    bad = t.bytes;
    bad[4] = 2;  // version
    EXPECT_EQ(lmLoadTables(bad.data(), bad.size(), &out), LM_ERR_TABLES);
    EXPECT_EQ(lmCreateWithTables(nullptr, nullptr), nullptr);
}

TEST(AlignFaces, ZeroWeightsPlaceTheMeanShapeInTheCrop) {
    OneFace f(aligntest::texturedImage(400, 400, 150, 150, 60));
    LandmarkPoint pts[39];
    ASSERT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_FRESH, 1, pts), LM_OK);
    // Crop (74, 76, 160), scale 1.25; fresh results are floored.
    for (int i = 0; i < 39; ++i) {
        EXPECT_EQ(pts[i].x, static_cast<int>(std::floor(kLmMean39[2 * i] / 1.25f + 74))) << i;
        EXPECT_EQ(pts[i].y, static_cast<int>(std::floor(kLmMean39[2 * i + 1] / 1.25f + 76))) << i;
    }
}

TEST(AlignFaces, StagesMoveEveryPointByTheirIncrement) {
    // Bias -1024 per stage: each stage moves x by +1024 * 4096 / 2^22 = +1 frame
    // pixel; four stages +4 frame pixels = +3.2 image pixels at scale 1.25. y by -2.
    OneFace f(aligntest::texturedImage(400, 400, 150, 150, 60), -1024, 2048);
    LandmarkPoint pts[39];
    ASSERT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_FRESH, 1, pts), LM_OK);
    for (int i = 0; i < 39; ++i) {
        EXPECT_EQ(pts[i].x, static_cast<int>(std::floor((kLmMean39[2 * i] + 4) / 1.25f + 74))) << i;
        EXPECT_EQ(pts[i].y, static_cast<int>(std::floor((kLmMean39[2 * i + 1] - 8) / 1.25f + 76))) << i;
    }
}

TEST(AlignFaces, TurnedFacesAreAlignedUprightAndTurnedBack) {
    // The stages move points by (+4, -8) frame pixels in the upright frame. For
    // a face turned by code 2, 3 or 4 the frame is turned upright for the
    // regression and the points turned back: the move shows up turned in the
    // image, around the crop chosen for that code.
    Tables t(-1024, 2048, 600);
    Grey img = aligntest::texturedImage(400, 400, 150, 150, 60);
    LandmarkImage view = img.view();
    FaceBox box = asList(100, 100, 100, 100);
    struct Case {
        int code, left, top;
    } cases[] = {{1, 74, 76}, {2, 76, 74}, {3, 71, 74}, {4, 74, 71}};
    for (const Case& c : cases) {
        int32_t code = c.code;
        FaceBoxList list{&box, 1, &code};
        LandmarkPoint pts[39];
        Aligner al(&t.set);
        ASSERT_EQ(lmAlignFaces(nullptr, al.a, &view, &list, LM_MODE_FRESH, 1, pts), LM_OK);
        for (int i = 0; i < 39; ++i) {
            // Upright frame position, then turned into the image's orientation.
            const float ux = kLmMean39[2 * i] + 4, uy = kLmMean39[2 * i + 1] - 8;
            float fx = ux, fy = uy;
            if (c.code == 2) fx = uy, fy = 200 - ux;
            if (c.code == 3) fx = 200 - uy, fy = ux;
            if (c.code == 4) fx = 200 - ux, fy = 200 - uy;
            EXPECT_NEAR(pts[i].x, fx / 1.25f + c.left, 1.0) << "code " << c.code << " point " << i;
            EXPECT_NEAR(pts[i].y, fy / 1.25f + c.top, 1.0) << "code " << c.code << " point " << i;
        }
    }
}

TEST(AlignFaces, TurnedFrameHoldsTheUprightFace) {
    // The work frame of a turned face is the upright frame: turning the image
    // 90 degrees (code 2) with its box gives the same frame pixels as the
    // upright face, up to the crop offset of the code.
    const int n = 240;
    Grey up{n, n, std::vector<uint8_t>(n * n)};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            up.px[y * n + x] = static_cast<uint8_t>(128 + 60 * std::sin(x / 7.0) * std::cos(y / 11.0) + x / 4);
    Grey turned{n, n, std::vector<uint8_t>(n * n)};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) turned.px[(n - 1 - x) * n + y] = up.px[y * n + x];  // (x, y) -> (y, n-1-x)
    Tables t(0, 0, 600);
    LandmarkModel* a = lmModelCreateWithTables(nullptr, &t.set);
    LandmarkModel* b = lmModelCreateWithTables(nullptr, &t.set);
    const int32_t boxUp[4] = {70, 70, 100, 100};
    const int32_t boxTurned[4] = {70, n - 1 - 169, 100, 100};
    LandmarkImage vu = up.view(), vt = turned.view();
    LandmarkPoint pts[39];
    ASSERT_EQ(lmAlign39(nullptr, a, &vu, boxUp, 1, 0, pts), LM_OK);
    ASSERT_EQ(lmAlign39(nullptr, b, &vt, boxTurned, 2, 0, pts), LM_OK);
    // Upright crop origin (44, 46); turned crop (46, 44) in the turned image,
    // whose margins differ by up to 8 image pixels from the upright crop turned.
    // The frame of the turned face matches the upright frame up to that shift,
    // and matches it far better than any other turn of it would.
    const uint8_t* fa = static_cast<const uint8_t*>(a->frame->data);
    const uint8_t* fb = static_cast<const uint8_t*>(b->frame->data);
    int best[4];
    for (int r = 0; r < 4; ++r) {
        best[r] = 1 << 30;
        for (int sy = -12; sy <= 12; ++sy)
            for (int sx = -12; sx <= 12; ++sx) {
                int diff = 0;
                for (int y = 60; y < 140; ++y)
                    for (int x = 60; x < 140; ++x) {
                        int X = x + sx, Y = y + sy, xx = X, yy = Y;
                        if (r == 1) xx = Y, yy = 199 - X;
                        if (r == 2) xx = 199 - Y, yy = X;
                        if (r == 3) xx = 199 - X, yy = 199 - Y;
                        diff += std::abs(fa[y * 200 + x] - fb[yy * 200 + xx]);
                    }
                best[r] = std::min(best[r], diff);
            }
    }
    EXPECT_LT(best[0], 80 * 80 * 10) << "mean difference below 10 grey levels";
    for (int r = 1; r < 4; ++r) EXPECT_LT(best[0] * 3, best[r]) << r;
    lmModelFree(nullptr, &a);
    lmModelFree(nullptr, &b);
}

TEST(AlignFaces, SeededModeRefinesAndRejectsEmptySeeds) {
    OneFace f(aligntest::texturedImage(400, 400, 150, 150, 60));
    LandmarkPoint pts[39] = {};
    EXPECT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_SEEDED, 1, pts), LM_ERR_SEED);
    for (const LandmarkPoint& p : pts) EXPECT_TRUE(p.x == 0 && p.y == 0);
    ASSERT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_FRESH, 1, pts), LM_OK);
    LandmarkPoint fresh[39];
    std::copy(pts, pts + 39, fresh);
    ASSERT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_SEEDED, 1, pts), LM_OK);
    // With zero weights the refined shape is the mean fitted to the seed.
    for (int i = 0; i < 39; ++i) {
        EXPECT_NEAR(pts[i].x, fresh[i].x, 2) << i;
        EXPECT_NEAR(pts[i].y, fresh[i].y, 2) << i;
    }
}

TEST(AlignFaces, MissingArgumentsAndTheClampIntoTheImage) {
    Tables t(-20000, -20000, 600);  // pushes every point far right and down
    Aligner al(&t.set);
    Grey img = aligntest::texturedImage(120, 90, 60, 45, 30);
    LandmarkImage view = img.view();
    FaceBox box = asList(60, 40, 80, 80);  // reaches past the right and bottom borders
    int32_t code = 1;
    FaceBoxList list{&box, 1, &code};
    LandmarkPoint pts[39];
    EXPECT_EQ(lmAlignFaces(nullptr, nullptr, &view, &list, 0, 1, pts), LM_ERR_NO_MODEL);
    EXPECT_EQ(lmAlignFaces(nullptr, al.a, nullptr, &list, 0, 1, pts), LM_ERR_IMAGE);
    EXPECT_EQ(lmAlignFaces(nullptr, al.a, &view, &list, 0, 1, nullptr), LM_ERR_NO_OUTPUT);
    LandmarkImage wrong = view;
    wrong.format = 0x123;
    EXPECT_EQ(lmAlignFaces(nullptr, al.a, &wrong, &list, 0, 1, pts), LM_ERR_IMAGE);
    ASSERT_EQ(lmAlignFaces(nullptr, al.a, &view, &list, 0, 1, pts), LM_OK);
    for (const LandmarkPoint& p : pts) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 119);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 89);
    }
}

TEST(AlignTracking, FirstCallAlignsAfreshThenTracks) {
    OneFace f(aligntest::texturedImage(400, 400, 150, 150, 80));
    LandmarkPoint pts[39];
    ASSERT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_TRACK, 1, pts), LM_OK);
    EXPECT_EQ(f.al.a->model[0]->hasPrevious, 1);
    EXPECT_EQ(f.al.a->model[1]->hasPrevious, 0);
    // The next call follows the shape; the points stay near the first result.
    LandmarkPoint next[39];
    ASSERT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_TRACK, 1, next), LM_OK);
    for (int i = 0; i < 39; ++i) {
        EXPECT_NEAR(next[i].x, pts[i].x, 6) << i;
        EXPECT_NEAR(next[i].y, pts[i].y, 6) << i;
    }
    // Switching to 10 points reconfigures both models and drops the shape.
    LandmarkPoint ten[10];
    ASSERT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_FRESH, 0, ten), LM_OK);
    EXPECT_EQ(f.al.a->model[0]->pointCount, 10);
    EXPECT_EQ(f.al.a->model[1]->pointCount, 10);
    EXPECT_EQ(f.al.a->model[0]->hasPrevious, 0);
}

TEST(AlignTracking, FrameWithoutFacesMakesBothModelsForget) {
    // Stages that push every point sideways: a tracked face drifts from call
    // to call, a face aligned afresh lands where the first call put it.
    OneFace f(aligntest::texturedImage(400, 400, 150, 150, 80), 512, 0);
    LandmarkPoint first[39], again[39];
    ASSERT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_TRACK, 1, first), LM_OK);
    ASSERT_EQ(f.al.a->model[0]->hasPrevious, 1);
    FaceBoxList none{nullptr, 0, nullptr};
    EXPECT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &none, LM_MODE_TRACK, 1, again), LM_OK);
    EXPECT_EQ(f.al.a->model[0]->hasPrevious, 0);
    EXPECT_EQ(f.al.a->model[1]->hasPrevious, 0);
    ASSERT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_TRACK, 1, again), LM_OK);
    for (int i = 0; i < 39; ++i) {
        EXPECT_EQ(again[i].x, first[i].x) << i;
        EXPECT_EQ(again[i].y, first[i].y) << i;
    }
    // A frame without faces still switches the configuration.
    EXPECT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &none, LM_MODE_FRESH, 0, again), LM_OK);
    EXPECT_EQ(f.al.a->model[0]->pointCount, 10);
    EXPECT_EQ(f.al.a->model[1]->pointCount, 10);
}

TEST(AlignTracking, FaceCountTooLargeForTheAssignmentIsRefused) {
    // The assignment of a list this long would pass the largest block the
    // engine allocates: the call fails before it reads a box or writes a point.
    OneFace f(aligntest::texturedImage(200, 200, 100, 100, 60));
    LandmarkPoint pts[39];
    for (LandmarkPoint& p : pts) p = {3, 4};
    for (int32_t count : {(1 << 29) + 1, (1 << 30) + 2, INT32_MAX}) {
        FaceBoxList huge{&f.box, count, &f.code};
        EXPECT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &huge, LM_MODE_TRACK, 1, pts), LM_ERR_NO_MODEL) << count;
        for (const LandmarkPoint& p : pts) EXPECT_TRUE(p.x == 3 && p.y == 4);
    }
}

TEST(AlignTracking, FlatFaceIsRejectedAndForgotten) {
    OneFace f(aligntest::flatImage(300, 300, 128));
    LandmarkPoint pts[39];
    for (LandmarkPoint& p : pts) p = {5, 5};
    EXPECT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_TRACK, 1, pts), LM_REJECTED);
    for (const LandmarkPoint& p : pts) EXPECT_TRUE(p.x == 0 && p.y == 0);
    EXPECT_EQ(f.al.a->model[0]->hasPrevious, 0);
}

TEST(AlignTracking, AssignmentGivesEachModelToOneFace) {
    Tables t(0, 0, 600);
    Aligner al(&t.set);
    // Both models hold a previous shape over the same box.
    for (int m = 0; m < 2; ++m) {
        LandmarkModel* model = al.a->model[m];
        model->hasPrevious = 1;
        for (int i = 0; i < 39; ++i) {
            model->imageShape[2 * i] = 100 + kLmMean39[2 * i] / 2;
            model->imageShape[2 * i + 1] = 100 + kLmMean39[2 * i + 1] / 2;
        }
    }
    struct Case {
        int faces;
        int expect[3];
    } cases[] = {
        // One face matching both free models takes model 0 and leaves model 1 free
        // for the next face.
        {1, {0, -9, -9}},
        {2, {0, 1, -9}},
        {3, {0, 1, -1}},
    };
    for (const Case& c : cases) {
        for (int m = 0; m < 2; ++m) {
            LandmarkModel* model = al.a->model[m];
            model->hasPrevious = 1;
            for (int i = 0; i < 39; ++i) {
                model->imageShape[2 * i] = 100 + kLmMean39[2 * i] / 2;
                model->imageShape[2 * i + 1] = 100 + kLmMean39[2 * i + 1] / 2;
            }
        }
        FaceBox boxes[3] = {asList(120, 130, 60, 60), asList(122, 128, 58, 62), asList(125, 125, 55, 55)};
        int32_t codes[3] = {1, 1, 1};
        FaceBoxList list{boxes, c.faces, codes};
        int32_t assign[3] = {-9, -9, -9};
        lmAssignFaces(&list, al.a, assign);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(assign[i], c.expect[i]) << c.faces << " faces, face " << i;
        // A model taken by a face that matched its box keeps its shape.
        EXPECT_EQ(al.a->model[0]->hasPrevious, 1);
        // With one face model 1 stays free and is reset; a second face matched it.
        EXPECT_EQ(al.a->model[1]->hasPrevious, c.faces == 1 ? 0 : 1);
    }
}

TEST(AlignTracking, ThreeFacesTrackTwoAndZeroTheThird) {
    Tables t(0, 0, 600);
    Aligner al(&t.set);
    Grey img = aligntest::texturedImage(600, 300, 300, 150, 290);
    LandmarkImage view = img.view();
    FaceBox boxes[3] = {asList(20, 80, 100, 100), asList(220, 80, 100, 100), asList(420, 80, 100, 100)};
    int32_t codes[3] = {1, 1, 1};
    FaceBoxList list{boxes, 3, codes};
    LandmarkPoint pts[3 * 39];
    for (LandmarkPoint& p : pts) p = {7, 7};
    ASSERT_EQ(lmAlignFaces(nullptr, al.a, &view, &list, LM_MODE_TRACK, 1, pts), LM_OK);
    for (int i = 0; i < 39; ++i) {
        EXPECT_GT(pts[i].x, 20);
        EXPECT_LT(pts[i].x, 130);
        EXPECT_GT(pts[39 + i].x, 220);
        EXPECT_LT(pts[39 + i].x, 330);
        EXPECT_TRUE(pts[78 + i].x == 0 && pts[78 + i].y == 0);
    }
    EXPECT_NE(al.a->model[0]->pool, nullptr) << "two tracked faces run on the pool";
}

TEST(AlignModels, CreationFailsCleanlyWhenMemoryIsShort) {
    Tables t(0, 0, 600);
    const int64_t before = memTestOutstanding();
    int created = 0;
    for (int n = 0; n < 40; ++n) {
        memTestFailAfter(n);
        LandmarkAligner* a = lmCreateWithTables(nullptr, &t.set);
        memTestFailAfter(-1);
        if (a) {
            ++created;
            EXPECT_NE(a->model[0], nullptr);
            EXPECT_NE(a->model[1], nullptr);
            lmDestroy(nullptr, &a);
            EXPECT_EQ(a, nullptr);
        }
        EXPECT_EQ(memTestOutstanding(), before) << n;
    }
    EXPECT_GT(created, 0);
    lmDestroy(nullptr, nullptr);
}

TEST(AlignModels, FivePointConfigurationAligns) {
    Tables t(0, 0, 600);
    LandmarkModel* m = lmModelCreateWithTables(nullptr, &t.set);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(lmSetModeChecked(m, 3), 2);
    ASSERT_EQ(lmSetModeChecked(m, 2), 0);
    EXPECT_EQ(m->pointCount, 5);
    EXPECT_EQ(m->patchSize, 30);
    Grey img = aligntest::texturedImage(400, 400, 150, 150, 80);
    LandmarkImage view = img.view();
    const int32_t box[4] = {100, 100, 100, 100};
    LandmarkPoint pts[5];
    ASSERT_EQ(lmAlign5(nullptr, m, &view, box, 1, 0, pts), LM_OK);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pts[i].x, static_cast<int>(std::floor(kLmMean5[2 * i] / 1.25f + 74))) << i;
        EXPECT_EQ(pts[i].y, static_cast<int>(std::floor(kLmMean5[2 * i + 1] / 1.25f + 76))) << i;
    }
    lmModelFree(nullptr, &m);
    EXPECT_EQ(m, nullptr);
}

TEST(AlignFaces, ExtremeBoxesStayInsideTheImage) {
    Tables t(-1024, 2048, 600);
    Aligner al(&t.set);
    Grey img = aligntest::texturedImage(64, 48, 32, 24, 20);
    LandmarkImage view = img.view();
    const FaceBox boxes[] = {{2000000000, 2000000000, 100, 100}, {-2000000000, -2000000000, 5, 5},
                             {0, 0, 0, 0},                       {10, 10, 2000000000, 2000000000},
                             {-30, -30, -40, -40},               {30, 20, 1, 1}};
    for (const FaceBox& b : boxes) {
        for (int mode : {LM_MODE_FRESH, LM_MODE_TRACK}) {
            FaceBox box = b;
            int32_t code = 3;
            FaceBoxList list{&box, 1, &code};
            LandmarkPoint pts[39];
            int32_t r = lmAlignFaces(nullptr, al.a, &view, &list, mode, 1, pts);
            EXPECT_TRUE(r == LM_OK || r == LM_REJECTED) << b.left;
            for (const LandmarkPoint& p : pts) {
                EXPECT_GE(p.x, 0);
                EXPECT_LT(p.x, 64);
                EXPECT_GE(p.y, 0);
                EXPECT_LT(p.y, 48);
            }
        }
    }
}

TEST(AlignTracking, TenPointModelTracksAndRejectsFlatFaces) {
    OneFace f(aligntest::texturedImage(300, 300, 150, 150, 100));
    LandmarkPoint first[10], next[10];
    ASSERT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_TRACK, 0, first), LM_OK);
    EXPECT_EQ(f.al.a->model[0]->pointCount, 10);
    EXPECT_EQ(f.al.a->model[0]->hasPrevious, 1);
    // Fresh 10-point result: the 10-point mean (frame 100) in the crop (74, 76, 160).
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(first[i].x, static_cast<int>(std::floor(kLmMean10[2 * i] * 1.6f + 74))) << i;
        EXPECT_EQ(first[i].y, static_cast<int>(std::floor(kLmMean10[2 * i + 1] * 1.6f + 76))) << i;
    }
    ASSERT_EQ(lmAlignFaces(nullptr, f.al.a, &f.view, &f.list, LM_MODE_TRACK, 0, next), LM_OK);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(next[i].x, first[i].x, 4) << i;
        EXPECT_NEAR(next[i].y, first[i].y, 4) << i;
    }
    Grey flat = aligntest::flatImage(300, 300, 128);
    LandmarkImage flatView = flat.view();
    EXPECT_EQ(lmAlignFaces(nullptr, f.al.a, &flatView, &f.list, LM_MODE_TRACK, 0, next), LM_REJECTED);
    for (const LandmarkPoint& p : next) EXPECT_TRUE(p.x == 0 && p.y == 0);
    EXPECT_EQ(f.al.a->model[0]->hasPrevious, 0);
}
