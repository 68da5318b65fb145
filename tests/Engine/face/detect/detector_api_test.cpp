// The detector's entry points and a whole detection on synthetic models.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "det_state.h"
#include "detector_fixtures.h"
#include "face.h"

namespace {

using detfix::Disk;

class Detector : public ::testing::Test {
protected:
    void SetUp() override
    {
        detfix::buildModels(models_);
        ASSERT_EQ(faceDetectorCreateWithModels(nullptr, &det_, 2, 8, 32, &models_.set), 0);
    }
    void TearDown() override { faceDetectorDestroy(nullptr, det_); }
    detfix::Models models_;
    FaceDetector* det_ = nullptr;
};

TEST_F(Detector, FindsTheDarkDisksUpright)
{
    const std::vector<Disk> disks = {{50, 60, 16}, {120, 50, 14}};
    std::vector<uint8_t> px = detfix::yuy2Photo(160, 120, disks);
    const detfix::Result r = detfix::detect(det_, detfix::yuy2Record(px, 160, 120));
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.boxes.size(), 2u);
    for (const Disk& d : disks) {
        int inside = 0;
        for (size_t i = 0; i < r.boxes.size(); ++i) {
            const FaceBox& b = r.boxes[i];
            if (b.left <= d.cx && d.cx <= b.right && b.top <= d.cy && d.cy <= b.bottom) {
                ++inside;
                EXPECT_EQ(r.codes[i], 1);  // found by the upright plan
                EXPECT_EQ(b.right - b.left, b.bottom - b.top);
                EXPECT_LE(std::abs((b.left + b.right) / 2 - d.cx), d.r * 2 / 3);
                EXPECT_LE(std::abs((b.top + b.bottom) / 2 - d.cy), d.r * 2 / 3);
            }
        }
        EXPECT_EQ(inside, 1) << "disk at " << d.cx << "," << d.cy;
    }
    // Three-plane input with the same luma finds the same faces.
    std::vector<uint8_t> y(160 * 120), u(80 * 60, 128), v(80 * 60, 128);
    for (int i = 0; i < 160 * 120; ++i)
        y[static_cast<size_t>(i)] = px[static_cast<size_t>(2 * i)];
    OffscreenImage planar{};
    planar.format = FORMAT_I420;
    planar.width = 160;
    planar.height = 120;
    planar.plane[0] = y.data();
    planar.plane[1] = u.data();
    planar.plane[2] = v.data();
    planar.pitch[0] = 160;
    planar.pitch[1] = planar.pitch[2] = 80;
    EXPECT_TRUE(detfix::sameResult(detfix::detect(det_, planar, 0), r));
    // With the second sweep over the filtered plane the disks are still found.
    const detfix::Result r2 = detfix::detect(det_, planar, 1);
    EXPECT_EQ(r2.status, 0);
    EXPECT_GE(r2.boxes.size(), 2u);
    // Packed input builds its second plane from its luma as three-plane input
    // does: the same plane, and with the second sweep on the same result.
    EXPECT_TRUE(detfix::sameResult(r2, r));
    const DetState* st = detStateOf(det_);
    ASSERT_TRUE(st->secondBuilt);
    auto secondPlane = [st] {
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < st->H; ++y)
            out.insert(out.end(), st->second->data + static_cast<int64_t>(y) * st->second->rowStep,
                       st->second->data + static_cast<int64_t>(y) * st->second->rowStep + st->W);
        return out;
    };
    const std::vector<uint8_t> fromPlanar = secondPlane();
    detfix::detect(det_, detfix::yuy2Record(px, 160, 120));
    ASSERT_TRUE(st->secondBuilt);
    EXPECT_EQ(secondPlane(), fromPlanar);
    // The plane as a free function makes (what the trainer mines its
    // negatives on) is the one the second sweep scans.
    std::vector<uint8_t> own(static_cast<size_t>(st->W) * st->H), planes(3 * own.size());
    std::vector<int32_t> rows(2 * static_cast<size_t>(st->W) + kDetFilterPad);
    detContrastPlane(st->plane->data, st->plane->rowStep, st->W, st->H, own.data(), st->W, planes.data(), rows.data());
    EXPECT_EQ(own, fromPlanar);
}

// A photo larger than the working size is scanned reduced; boxes come back
// in photo pixels.
TEST_F(Detector, LargePhotoBoxesInPhotoPixels)
{
    const std::vector<Disk> disks = {{200, 160, 40}};
    std::vector<uint8_t> px = detfix::yuy2Photo(400, 300, disks);
    const detfix::Result r = detfix::detect(det_, detfix::yuy2Record(px, 400, 300));
    ASSERT_EQ(r.status, 0);
    ASSERT_GE(r.boxes.size(), 1u);
    const FaceBox& b = r.boxes[0];
    EXPECT_LE(b.left, 200);
    EXPECT_GE(b.right, 200);
    EXPECT_LE(b.top, 160);
    EXPECT_GE(b.bottom, 160);
    EXPECT_GE(b.right - b.left, 40);  // photo pixels, not working pixels (f = 2.5)
}

// A photo whose smaller side is at most 41 working pixels is scanned once,
// enlarged 1.2 times.
TEST_F(Detector, SmallPhotoSingleEnlargedLevel)
{
    std::vector<uint8_t> px = detfix::yuy2Photo(40, 32, {{20, 16, 7}});
    const detfix::Result r = detfix::detect(det_, detfix::yuy2Record(px, 40, 32));
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_LE(r.boxes[0].left, 20);
    EXPECT_GE(r.boxes[0].right, 20);
}

// A detector of scale 1 takes photos up to 40 pixels a side unreduced (its
// limit is 40, not 20 x 1): such a photo is scanned whole, as a detector of
// a larger scale scans it, not cut to the detector's 20 x 20 set-up square.
TEST(DetectorSetUp, ScaleOneScansItsWholeLimit)
{
    detfix::Models models;
    detfix::buildModels(models);
    FaceDetector* small = nullptr;
    FaceDetector* large = nullptr;
    ASSERT_EQ(faceDetectorCreateWithModels(nullptr, &small, 2, 1, 32, &models.set), 0);
    ASSERT_EQ(faceDetectorCreateWithModels(nullptr, &large, 2, 8, 32, &models.set), 0);
    std::vector<uint8_t> px = detfix::yuy2Photo(40, 32, {{27, 20, 7}});
    const detfix::Result want = detfix::detect(large, detfix::yuy2Record(px, 40, 32));
    ASSERT_EQ(want.boxes.size(), 1u);
    const detfix::Result got = detfix::detect(small, detfix::yuy2Record(px, 40, 32));
    EXPECT_TRUE(detfix::sameResult(got, want));
    EXPECT_EQ(detStateOf(small)->W, 40);
    EXPECT_EQ(detStateOf(small)->H, 32);
    faceDetectorDestroy(nullptr, small);
    faceDetectorDestroy(nullptr, large);
}

TEST_F(Detector, ArgumentsShapesAndFormats)
{
    std::vector<uint8_t> px = detfix::yuy2Photo(161, 121, {{50, 60, 16}});
    OffscreenImage im = detfix::yuy2Record(px, 161, 121);
    FaceBox boxes[32];
    int32_t codes[32];
    FaceBoxList list{boxes, 0, codes};
    EXPECT_EQ(faceDetectorDetect(nullptr, det_, &im, 1, &list, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(im.width, 160);  // odd sides rounded down in the caller's record
    EXPECT_EQ(im.height, 120);
    EXPECT_EQ(list.count, 1);

    // A refused shape reports no faces, not the previous photo's.
    struct Shape {
        int w, h;
    } refused[] = {{160, 20}, {20, 160}, {0, 0}};
    for (const Shape& s : refused) {
        list.count = 5;
        OffscreenImage r = im;
        r.width = s.w;
        r.height = s.h;
        EXPECT_EQ(faceDetectorDetect(nullptr, det_, &r, 1, &list, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(list.count, 0) << s.w << "x" << s.h;
    }
    // An unsupported format is an argument fault with no faces.
    list.count = 5;
    OffscreenImage bad = im;
    bad.format = 0x12345;
    EXPECT_EQ(faceDetectorDetect(nullptr, det_, &bad, 1, &list, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(list.count, 0);
    // A pitch given in pixels instead of bytes, or missing planes: refused
    // before a byte is read (the address sanitizer sees any read past the rows).
    {
        std::vector<uint8_t> y(160 * 120, 128), u(80 * 120, 128), v(80 * 120, 128);
        auto planar = [&](uint32_t format) {
            OffscreenImage r{};
            r.format = format;
            r.width = 160;
            r.height = 120;
            r.plane[0] = y.data();
            r.pitch[0] = 160;
            if (format != 0x701) {
                r.plane[1] = u.data();
                r.plane[2] = v.data();
                r.pitch[1] = r.pitch[2] = 80;
            }
            return r;
        };
        struct Case {
            const char* what;
            OffscreenImage image;
        };
        std::vector<Case> cases;
        OffscreenImage c = im;
        c.pitch[0] = 160; // pixels, not bytes
        cases.push_back({"packed pitch in pixels", c});
        c = im;
        c.pitch[0] = -320;
        cases.push_back({"packed negative pitch", c});
        c = im;
        c.plane[0] = nullptr;
        cases.push_back({"packed null plane", c});
        for (uint32_t format : {0x601u, 0x603u}) {
            for (int p = 0; p < 3; ++p) {
                c = planar(format);
                c.pitch[p] = p == 0 ? 159 : 79;
                cases.push_back({"planar short pitch", c});
                c = planar(format);
                c.plane[p] = nullptr;
                cases.push_back({"planar null plane", c});
            }
        }
        c = planar(0x701);
        c.pitch[0] = 80;
        cases.push_back({"luma short pitch", c});
        for (Case& k : cases) {
            list.count = 5;
            EXPECT_EQ(faceDetectorDetect(nullptr, det_, &k.image, 1, &list, nullptr, nullptr, nullptr, nullptr), 2)
                << k.what;
            EXPECT_EQ(list.count, 0) << k.what;
        }
        // The same planes with pitches that hold their rows are scanned.
        for (uint32_t format : {0x601u, 0x603u, 0x701u}) {
            OffscreenImage ok = planar(format);
            EXPECT_EQ(faceDetectorDetect(nullptr, det_, &ok, 1, &list, nullptr, nullptr, nullptr, nullptr), 0);
        }
    }
    EXPECT_EQ(faceDetectorDetect(nullptr, nullptr, &im, 1, &list, nullptr, nullptr, nullptr, nullptr), 4);
    EXPECT_EQ(faceDetectorDetect(nullptr, det_, &im, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(faceDetectorDetect(nullptr, det_, nullptr, 1, &list, nullptr, nullptr, nullptr, nullptr), 2);

    FaceDetector* d = nullptr;
    EXPECT_EQ(faceDetectorCreate(nullptr, &d, 2, 32, 0), 2);
    EXPECT_EQ(faceDetectorCreate(nullptr, &d, 2, 0, 32), 2);
    EXPECT_EQ(d, nullptr);
    // A model that cannot be built: status 1, no handle.
    detfix::Models broken;
    detfix::buildModels(broken);
    broken.set.pair[3].size = 20;
    EXPECT_EQ(faceDetectorCreateWithModels(nullptr, &d, 2, 8, 32, &broken.set), 1);
    EXPECT_EQ(d, nullptr);

    EXPECT_EQ(faceDetectorSetMaxOutput(det_, 1), 0);
    list.count = 0;
    im = detfix::yuy2Record(px, 160, 120);
    std::vector<uint8_t> two = detfix::yuy2Photo(160, 120, {{50, 60, 16}, {120, 50, 14}});
    OffscreenImage im2 = detfix::yuy2Record(two, 160, 120);
    EXPECT_EQ(faceDetectorDetect(nullptr, det_, &im2, 1, &list, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(faceDetectorSetMaxOutput(nullptr, 1), 2);
    EXPECT_EQ(faceDetectorSetRankMode(nullptr, 1), 2);
    EXPECT_EQ(faceDetectorSetParams(det_, 0, 0), 2);
    EXPECT_EQ(faceDetectorSetParams(det_, 1, 3), 2);
    EXPECT_EQ(faceDetectorSetParams(det_, 1, -2), 0);
    EXPECT_EQ(faceDetectorSetRankModeAlias(det_, 7), 0);
    EXPECT_EQ(faceDetectorCheck(det_), 0);
    EXPECT_EQ(faceDetectorCheckCopy(nullptr), 2);
    // Mode 3 scans the upright plan only, and still finds the disks.
    EXPECT_EQ(faceDetectorSetOrientationMode(det_, 3), 0);
    EXPECT_EQ(faceDetectorSetMaxOutput(det_, 0), 0);
    const detfix::Result r3 = detfix::detect(det_, im2);
    EXPECT_EQ(r3.boxes.size(), 2u);
}

TEST(DetectorBuiltin, PlaceholderModelsLoadAndFindNothing)
{
    FaceDetector* det = nullptr;
    ASSERT_EQ(faceDetectorCreate(nullptr, &det, 2, 32, 32), 0);
    std::vector<uint8_t> px = detfix::yuy2Photo(320, 240, {{100, 100, 30}}, 9);
    const detfix::Result r = detfix::detect(det, detfix::yuy2Record(px, 320, 240));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.boxes.empty());
    faceDetectorDestroy(nullptr, det);
    faceDetectorDestroy(nullptr, nullptr);
}

TEST(DetectorGrouping, ComparisonsAndBoxes)
{
    const DetCandidate a{0, 32, 0, 0, 20, 20, 1}, b{0, 32, 0, 0, 30, 30, 1}, c{0, 32, 3, -4, 29, 29, 1};  // centres 7 apart
    EXPECT_EQ(candidatesSame(&a, &b), 0);  // 30 is not below 3 x 20 / 2
    EXPECT_EQ(candidatesSame(&a, &c), 1);
    struct Ov {
        FaceBox n, h;
        int32_t want;
    } ov[] = {
        {{0, 0, 19, 19}, {0, 0, 19, 19}, 2},
        {{0, 0, 9, 9}, {0, 0, 99, 99}, 3},
        {{0, 0, 19, 19}, {30, 30, 49, 49}, 0},
        {{0, 0, 9, 9}, {5, 5, 104, 104}, 1},
    };
    for (const Ov& o : ov)
        EXPECT_EQ(classifyRectOverlap(&o.n, &o.h), o.want);
    // Squaring at the top edge moves the left edge instead of shrinking.
    const FaceBox top{40, 0, 59, 19};
    const FaceBox sq = faceBoxSquare(&top, 1.1, 200, 200);
    EXPECT_EQ(sq.top, 0);
    EXPECT_EQ(sq.right - sq.left, sq.bottom - sq.top);
    EXPECT_GT(sq.left, 40 - 11);
    int32_t squared = 0;
    struct Code {
        int32_t kind, code, squared;
    } codes[] = {{31, 1, 1}, {32, 4, 1}, {35, 5, 1}, {36, 12, 1}, {43, 1, 0}, {46, 5, 0}, {47, 12, 0},
                 {63, 2, 1}, {67, 7, 1}, {68, 6, 1}, {79, 6, 0}, {95, 3, 1}, {99, 11, 1}, {100, 10, 1},
                 {111, 10, 0}, {60, 4, 1}};
    for (const Code& c2 : codes) {
        EXPECT_EQ(detKindCode(c2.kind, &squared), c2.code) << c2.kind;
        EXPECT_EQ(squared, c2.squared) << c2.kind;
    }
}

// Groups of kind 32 + 14 need more than 4 members to be accepted at once.
TEST_F(Detector, GroupSupportLimits)
{
    DetState* st = detStateOf(det_);
    st->W = st->H = 200;
    st->plan = 1;
    st->hits.count = 0;
    st->maskW = st->maskH = 100;
    for (int n : {4, 5}) {
        DetSequence* src = seqCreate(sizeof(DetCandidate), nullptr);
        DetSequence* pending = seqCreate(sizeof(DetCandidate), nullptr);
        st->work[0] = seqCreate(sizeof(DetCandidate), nullptr);
        st->work[1] = seqCreate(sizeof(DetCandidate), nullptr);
        for (int i = 0; i < n; ++i) {
            const DetCandidate c{10 + i, 32 + 14, 50 + i, 50, 40, 40, 1};
            seqPush(src, &c);
        }
        const DetCandidate lone{5, 32 + 3, 150, 150, 20, 20, 1};
        seqPush(src, &lone);
        st->hits.count = 0;
        detCommitGroups(st, src, pending, 1);
        EXPECT_EQ(src->total, 1);  // the lone candidate waits
        EXPECT_EQ(st->hits.count, n == 5 ? 1 : 0);
        EXPECT_EQ(pending->total, n == 5 ? 0 : 1);
        seqFree(&src);
        seqFree(&pending);
        seqFree(&st->work[0]);
        seqFree(&st->work[1]);
    }
    st->hits.count = 0;
}

// A formed pair leaves the window mask with a margin, is queued as pending
// (kind 0 as the plan's group kind) and goes through ranking.
TEST_F(Detector, MergeAndRankQueuesTheFormedPair)
{
    DetState* st = detStateOf(det_);
    st->W = st->H = 160;
    st->plan = 1;
    st->maskW = st->maskH = 80;
    ASSERT_GE(st->maskStride, 80);
    ASSERT_GE((st->Hs + 1) / 2, 80);
    for (const bool covered : {false, true}) {
        for (int r = 0; r < 80; ++r)
            std::fill(st->mask + r * st->maskStride, st->mask + r * st->maskStride + 80, uint8_t{1});
        st->hits.count = 0;
        if (covered) {
            st->hits.boxes[0] = FaceBox{90, 90, 140, 140};
            st->hits.count = 1;
        }
        st->pending[0] = seqCreate(sizeof(DetCandidate), nullptr);
        st->verify = seqCreate(sizeof(DetCandidate), nullptr);
        DetSequence* wins = seqCreate(sizeof(DetCandidate), nullptr);
        st->pairingId = 1;
        DetCandidate out{};
        const DetCandidate a{10, 32, 100, 100, 40, 0, 1}, b{20, 32, 104, 102, 40, 0, 1};
        seqPush(wins, &a);
        EXPECT_EQ(detMergeAndRank(st, wins, &out), 0);
        seqPush(wins, &b);
        ASSERT_EQ(detMergeAndRank(st, wins, &out), 1);
        EXPECT_EQ(out.score, 20);
        EXPECT_EQ(out.kind, 32);
        EXPECT_EQ(out.x, 102);
        EXPECT_EQ(out.y, 101);
        EXPECT_EQ(out.width, 40);
        EXPECT_EQ(out.neighbours, 2);
        // Margin 6: working pixels 96..147 by 95..146, mask rows 47..71, columns 48..73.
        struct Cell {
            int r, c, v;
        } cells[] = {{47, 48, 0}, {71, 73, 0}, {72, 48, 1}, {47, 74, 1}, {46, 48, 1}, {47, 47, 1}};
        for (const Cell& c : cells)
            EXPECT_EQ(st->mask[c.r * st->maskStride + c.c], c.v) << c.r << "," << c.c;
        EXPECT_EQ(st->pending[0]->total, 0);
        if (covered) {
            EXPECT_EQ(st->verify->total, 0);  // its centre lies in the hit
        } else {
            ASSERT_EQ(st->verify->total, 1);
            EXPECT_EQ(static_cast<DetCandidate*>(seqGetElem(st->verify, 0))->kind, 31);
        }
        seqFree(&wins);
        seqFree(&st->pending[0]);
        seqFree(&st->verify);
    }
    st->hits.count = 0;
}

}  // namespace
