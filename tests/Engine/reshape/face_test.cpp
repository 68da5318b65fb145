// The edit handle, the per-face set-up and whole edits on synthetic faces.
#include <gtest/gtest.h>

#include <vector>

#include "engine_testing.h"
#include "reshape.h"
#include "reshape_private.h"
#include "reshape_test_util.h"

using namespace rtest;

namespace {

const uint32_t kFormats[] = {0x501, 0x506, 0x601, 0x603, 0x605, 0x801, 0x802, 0x803};

struct FaceList {
    std::vector<FaceBox> boxes;
    std::vector<int32_t> codes;
    std::vector<LandmarkPoint> points;
    WarpFaceSet set() const
    {
        return {boxes.data(), codes.data(), static_cast<int32_t>(codes.size()), points.data(),
                static_cast<int32_t>(points.size())};
    }
    void add(const std::vector<LandmarkPoint>& pts, int32_t code)
    {
        int32_t l = pts[0].x, t = pts[0].y, r = l, b = t;
        for (auto& p : pts) {
            l = std::min(l, p.x);
            r = std::max(r, p.x);
            t = std::min(t, p.y);
            b = std::max(b, p.y);
        }
        boxes.push_back({l, t, r, b});
        codes.push_back(code);
        points.insert(points.end(), pts.begin(), pts.end());
    }
};

YuvImage faceImage(uint32_t f, int w, int h)
{
    YuvImage img(f, w, h);
    fillLuma(img, [](int x, int y) { return 40 + ((x * 3 + y * 5) % 150) + ((x / 7 + y / 5) % 2) * 30; });
    return img;
}

int32_t runEdit(int32_t type, int32_t planeMode, int32_t strength, YuvImage& img, const FaceList& faces,
                YuvImage* dst = nullptr)
{
    FaceWarp* h = nullptr;
    int32_t st = warpOpen(type, planeMode, &h);
    if (st)
        return st;
    int32_t pair[2] = {strength, type == 0 ? strength : 0};
    warpSetStrength(h, pair);
    OffscreenImage src = img.view();
    WarpFaceSet set = faces.set();
    OffscreenImage d;
    if (dst)
        d = dst->view();
    st = warpApply(h, &src, &set, dst ? &d : &src);
    warpClose(h);
    return st;
}

// The per-face set-up on one face: a handle of `type` (both planes) and a face
// picture whose face box is the whole picture; the handle closes with it.
struct RegionSetup {
    FaceWarp* h = nullptr;
    YuvImage img;
    OffscreenImage v;
    FaceBox box;
    WarpRegionList* list = nullptr;

    RegionSetup(int32_t type, uint32_t format, int width, int height)
        : img(faceImage(format, width, height)), box{0, 0, width - 1, height - 1}
    {
        if (warpOpen(type, 2, &h) != 0)
            h = nullptr;
        v = img.view();
    }
    ~RegionSetup() { warpClose(h); }
    RegionSetup(const RegionSetup&) = delete;
    RegionSetup& operator=(const RegionSetup&) = delete;

    // Sets up the face's regions at strength 50 (no second strength).
    int32_t region(int32_t orientation, const LandmarkPoint* pts, int32_t count, int32_t warpType)
    {
        const int32_t pair[2] = {50, 0};
        return warpFaceRegion(h, &v, &box, orientation, pts, count, warpType, pair, &list);
    }
};

} // namespace

TEST(WarpHandle, OpenAndStrengthClamping)
{
    FaceWarp* h = nullptr;
    EXPECT_EQ(warpOpen(1, 0, &h), WARP_ERR_ARG);
    EXPECT_EQ(warpOpen(1, 3, &h), WARP_ERR_ARG);
    EXPECT_EQ(warpOpen(1, 1, nullptr), WARP_ERR_ARG);
    EXPECT_EQ(h, nullptr);
    memTestFailAfter(2);
    EXPECT_EQ(warpOpen(1, 2, &h), WARP_ERR_NO_MEMORY);
    memTestFailAfter(-1);
    ASSERT_EQ(warpOpen(0, 2, &h), 0);
    EXPECT_EQ(h->strength, 50);
    EXPECT_EQ(h->secondStrength, 50);
    warpClose(h);
    ASSERT_EQ(warpOpen(3, 2, &h), 0);
    EXPECT_EQ(h->secondStrength, 0);

    struct {
        int32_t in[2], pair[2], kept[2];
    } cases[] = {
        {{3, 150}, {3, 100}, {5, 100}}, {{-7, 0}, {0, 0}, {0, 0}},   {{1, 4}, {1, 4}, {5, 5}},
        {{5, 99}, {5, 99}, {5, 99}},    {{100, 101}, {100, 100}, {100, 100}}, {{0, -1}, {0, 0}, {0, 0}},
    };
    for (auto& c : cases) {
        int32_t pair[2] = {c.in[0], c.in[1]};
        ASSERT_EQ(warpSetStrength(h, pair), 0);
        EXPECT_EQ(pair[0], c.pair[0]);
        EXPECT_EQ(pair[1], c.pair[1]);
        EXPECT_EQ(h->strength, c.kept[0]);
        EXPECT_EQ(h->secondStrength, c.kept[1]);
    }
    int32_t pair[2] = {10, 10};
    EXPECT_EQ(warpSetStrength(nullptr, pair), WARP_ERR_ARG);
    EXPECT_EQ(warpClose(h), 0);
    EXPECT_EQ(warpClose(nullptr), 0);
}

TEST(WarpApply, StrengthZeroIsIdentityForEveryTypeAndFormat)
{
    FaceList faces;
    faces.add(face95({64, 60, 0.6, 0}), 1);
    for (uint32_t f : kFormats)
        for (int32_t type = 0; type <= 5; ++type) {
            YuvImage img = faceImage(f, 128, 120), before = img;
            YuvImage dst(f, 128, 120);
            fillRandom(dst, 3);
            YuvImage dstBefore = dst;
            EXPECT_EQ(runEdit(type, 2, 0, img, faces, &dst), 0);
            EXPECT_TRUE(dst == dstBefore) << "separate destination touched, type " << type << " format " << f;
            EXPECT_EQ(runEdit(type, 2, 0, img, faces), 0);
            EXPECT_TRUE(img == before) << type << " " << f;
        }
}

TEST(WarpApply, ArgumentsFormatsAndSkippedFaces)
{
    FaceList faces;
    faces.add(face95({64, 60, 0.6, 0}), 1);
    YuvImage img = faceImage(0x501, 128, 120);
    OffscreenImage v = img.view();
    WarpFaceSet set = faces.set();
    FaceWarp* h = nullptr;
    ASSERT_EQ(warpOpen(1, 2, &h), 0);
    EXPECT_EQ(warpApply(nullptr, &v, &set, nullptr), WARP_ERR_ARG);
    EXPECT_EQ(warpApply(h, nullptr, &set, nullptr), WARP_ERR_ARG);
    EXPECT_EQ(warpApply(h, &v, nullptr, nullptr), WARP_ERR_ARG);
    WarpFaceSet noCodes = set;
    noCodes.orientations = nullptr;
    EXPECT_EQ(warpApply(h, &v, &noCodes, nullptr), WARP_ERR_ARG);
    YuvImage other(0x501, 126, 120);
    OffscreenImage ov = other.view();
    EXPECT_EQ(warpApply(h, &v, &set, &ov), WARP_ERR_ARG);
    WarpFaceSet noBoxes = set;
    noBoxes.boxes = nullptr;
    EXPECT_EQ(warpApply(h, &v, &noBoxes, nullptr), WARP_ERR_ARG);
    WarpFaceSet noPoints = set;
    noPoints.points = nullptr;
    EXPECT_EQ(warpApply(h, &v, &noPoints, nullptr), WARP_ERR_ARG);

    // Unsupported formats: 3 at the first face with a valid orientation, 0 when none has one.
    OffscreenImage rgb = v;
    rgb.format = 0x201;
    EXPECT_EQ(warpApply(h, &rgb, &set, nullptr), WARP_ERR_UNSUPPORTED);
    FaceList skipped;
    skipped.add(face95({64, 60, 0.6, 0}), 0);
    skipped.add(face95({64, 60, 0.6, 0}), 5);
    WarpFaceSet sk = skipped.set();
    EXPECT_EQ(warpApply(h, &rgb, &sk, nullptr), 0);
    YuvImage before = img;
    EXPECT_EQ(warpApply(h, &v, &sk, nullptr), 0);
    EXPECT_TRUE(img == before);
    // Landmark counts other than 4, 16, 95.
    FaceList odd;
    odd.add(std::vector<LandmarkPoint>(24, LandmarkPoint{60, 60}), 1);
    WarpFaceSet os = odd.set();
    EXPECT_EQ(warpApply(h, &v, &os, nullptr), WARP_ERR_UNSUPPORTED);
    // Landmarks far outside any image.
    FaceList far;
    auto farPts = face95({64, 60, 0.6, 0});
    farPts[81].x = 2000000000;
    far.add(farPts, 1);
    WarpFaceSet fs = far.set();
    EXPECT_EQ(warpApply(h, &v, &fs, nullptr), WARP_ERR_ARG);
    // All three groups degenerate.
    FaceList same;
    same.add(std::vector<LandmarkPoint>(95, LandmarkPoint{60, 60}), 1);
    WarpFaceSet ss = same.set();
    EXPECT_EQ(warpApply(h, &v, &ss, nullptr), WARP_ERR_ARG);
    warpClose(h);
}

// A record with a missing plane or a pitch shorter than its row is refused
// before anything is written, at any strength, as source or destination.
TEST(WarpApply, MissingPlanesAndShortPitchesAreRefusedFirst)
{
    FaceList faces;
    faces.add(face95({64, 60, 0.6, 0}), 1);
    const WarpFaceSet set = faces.set();
    enum Fault { NullPlane, ShortPitch };
    for (uint32_t f : kFormats)
        for (int plane = 0; plane < 3; ++plane)
            for (Fault fault : {NullPlane, ShortPitch})
                for (int32_t strength : {0, 60})
                    for (bool faultyDst : {false, true}) {
                        YuvImage img = faceImage(f, 128, 120);
                        if (img.p[plane].empty())
                            continue;
                        YuvImage dst(f, 128, 120);
                        fillRandom(dst, 5);
                        const YuvImage imgBefore = img, dstBefore = dst;
                        OffscreenImage s = img.view(), d = dst.view();
                        OffscreenImage& bad = faultyDst ? d : s;
                        if (fault == NullPlane)
                            bad.plane[plane] = nullptr;
                        else
                            bad.pitch[plane] = (plane == 0 && img.isPacked() ? 2 * 128 : (plane == 0 ? 128 : 64)) - 1;
                        if (fault == ShortPitch && (f == 0x801 || f == 0x802 || f == 0x803) && plane == 1)
                            bad.pitch[1] = 127; // interleaved chroma: a row is the image width
                        FaceWarp* h = nullptr;
                        ASSERT_EQ(warpOpen(1, 2, &h), 0);
                        int32_t pair[2] = {strength, 0};
                        warpSetStrength(h, pair);
                        EXPECT_EQ(warpApply(h, &s, &set, &d), WARP_ERR_ARG)
                            << std::hex << f << std::dec << " plane " << plane << " fault " << fault << " strength "
                            << strength << " dst " << faultyDst;
                        if (!faultyDst) {
                            EXPECT_EQ(warpApply(h, &s, &set, nullptr), WARP_ERR_ARG);
                        }
                        warpClose(h);
                        EXPECT_TRUE(img == imgBefore);
                        EXPECT_TRUE(dst == dstBefore);
                    }
}

TEST(WarpApply, OddSizesPerFormat)
{
    FaceList faces;
    faces.add(face4({64, 60, 0.6, 0}), 1);
    struct {
        uint32_t f;
        int w, h;
        int32_t expect;
    } cases[] = {
        {0x501, 127, 120, WARP_ERR_ARG}, {0x506, 127, 120, WARP_ERR_ARG}, {0x603, 127, 120, WARP_ERR_ARG},
        {0x803, 127, 120, WARP_ERR_ARG}, {0x601, 127, 120, WARP_ERR_ARG}, {0x601, 128, 121, WARP_ERR_ARG},
        {0x605, 128, 121, WARP_ERR_ARG}, {0x802, 127, 121, 0},            {0x801, 127, 120, 0},
        {0x501, 128, 121, 0},            {0x803, 128, 121, 0},
    };
    for (auto& c : cases)
        for (int32_t type : {1, 2, 3}) {
            YuvImage img = faceImage(c.f, c.w, c.h), before = img;
            EXPECT_EQ(runEdit(type, 2, 60, img, faces), c.expect) << c.f << " " << c.w << "x" << c.h;
            if (c.expect) {
                EXPECT_TRUE(img == before);
            } else if (type != 3) {
                EXPECT_FALSE(img == before) << "nothing changed: " << c.f << " type " << type;
            }
        }
}

TEST(WarpSetup, LandmarkSetsAndTypes)
{
    struct {
        int points;
        int32_t type;
        int32_t expect;
    } cases[] = {
        {4, 4, WARP_ERR_ARG},  {4, 5, WARP_ERR_ARG}, {16, 4, WARP_ERR_ARG}, {16, 5, WARP_ERR_ARG},
        {16, 3, 0},            {4, 3, 0},            {95, 4, 0},            {95, 5, 0},
        {4, 1, 0},             {16, 2, 0},           {95, 0, 0},            {95, 6, WARP_ERR_UNSUPPORTED},
    };
    const FacePose pose{64, 60, 0.6, 0};
    for (auto& c : cases) {
        FaceList faces;
        faces.add(c.points == 4 ? face4(pose) : c.points == 16 ? face16(pose) : face95(pose), 1);
        YuvImage img = faceImage(0x801, 128, 120);
        EXPECT_EQ(runEdit(c.type, 2, 50, img, faces), c.expect) << c.points << " points, type " << c.type;
    }
    // A 16-point set gives the same key points as the matching 4 corners.
    RegionSetup s(3, 0x801, 128, 120);
    ASSERT_NE(s.h, nullptr);
    auto p16 = face16(pose);
    ASSERT_EQ(s.region(1, p16.data(), 16, 3), 0);
    ASSERT_EQ(s.list->count, 1);
    const WarpRect r16 = s.list->rects[0];
    warpFreeControls(s.h->field);
    auto p4 = face4(pose);
    ASSERT_EQ(s.region(1, p4.data(), 4, 3), 0);
    EXPECT_EQ(std::memcmp(&r16, &s.list->rects[0], sizeof(WarpRect)), 0);
    warpFreeControls(s.h->field);
}

TEST(WarpSetup, RollFromTheEyeLine)
{
    struct {
        double angle;
        int32_t roll;
    } cases[] = {{0, 0}, {10, 0}, {20, 20}, {-20, 340}, {90, 90}, {-90, 270}, {180, 180}, {-10, 0}, {40, 40}};
    RegionSetup s(5, 0x601, 256, 256);
    ASSERT_NE(s.h, nullptr);
    for (auto& c : cases) {
        auto pts = face95({128, 128, 1.0, c.angle});
        // Exactly vertical and horizontal eye lines for the quarter turns.
        if (c.angle == 90) {
            pts[57].x = pts[39].x;
        }
        s.h->roll = -1;
        EXPECT_EQ(s.region(1, pts.data(), 95, 5), 0) << c.angle;
        EXPECT_EQ(s.h->roll, c.roll) << c.angle;
        warpFreeControls(s.h->field);
    }
    // Shorter sets keep the previous roll.
    s.h->roll = 33;
    auto p16 = face16({128, 128, 1.0, 20});
    EXPECT_EQ(s.region(1, p16.data(), 16, 3), 0);
    EXPECT_EQ(s.h->roll, 33);
    warpFreeControls(s.h->field);
}

TEST(WarpSetup, CloseEyeCornersAndRegionAlignment)
{
    RegionSetup s(2, 0x601, 200, 200);
    ASSERT_NE(s.h, nullptr);
    std::vector<LandmarkPoint> pts = {{100, 80}, {105, 82}, {80, 140}, {130, 140}};
    ASSERT_EQ(s.region(1, pts.data(), 4, 2), 0);
    EXPECT_EQ(s.h->radial->keyPoints[1].x, 106); // second outer corner moved 6 pixels right of the first
    for (int32_t orient = 1; orient <= 4; ++orient)
        for (int32_t type = 0; type <= 2; ++type) {
            const int32_t sp[2] = {80, 80};
            auto face = face95({100, 100, 1.0, 0});
            s.h->warpType = type;
            ASSERT_EQ(warpFaceRegion(s.h, &s.v, &s.box, orient, face.data(), 95, type, sp, &s.list), 0);
            EXPECT_EQ(s.list->count, 1);
            const int n = type == 1 ? 1 : 3;
            for (int k = 0; k < n; ++k) {
                const WarpRect r = s.list->rects[k];
                EXPECT_EQ(r.left & 1, 0);
                EXPECT_EQ(r.top & 1, 0);
                EXPECT_EQ((r.right - r.left) & 3, 0);
                EXPECT_EQ((r.bottom - r.top) & 3, 0);
                EXPECT_GE(r.left, 0);
                EXPECT_GE(r.top, 0);
                EXPECT_LE(r.right, 200);
                EXPECT_LE(r.bottom, 200);
            }
        }
}

// A turned face whose region, turned back, starts on the top row: the top is
// raised to row 2 and the height is taken from the old top, so the region
// ends on the image's last row and keeps that height.
TEST(WarpSetup, TurnedRegionRaisedFromTheTopKeepsItsHeight)
{
    struct Case {
        int32_t w, h, orientation;
        LandmarkPoint pts[4];
        WarpRect region;
    };
    const Case cases[] = {
        {62, 38, 2, {{22, 25}, {22, 1}, {39, 20}, {39, 6}}, {14, 2, 50, 38}},
        {50, 30, 3, {{37, 7}, {37, 21}, {27, 10}, {27, 18}}, {22, 2, 42, 30}},
    };
    for (const Case& c : cases) {
        RegionSetup s(1, 0x801, c.w, c.h);
        ASSERT_NE(s.h, nullptr);
        ASSERT_EQ(s.region(c.orientation, c.pts, 4, 1), 0);
        const WarpRect r = s.list->rects[0];
        EXPECT_EQ(r.left, c.region.left);
        EXPECT_EQ(r.top, c.region.top);
        EXPECT_EQ(r.right, c.region.right);
        EXPECT_EQ(r.bottom, c.region.bottom) << c.w << " x " << c.h;
    }
}

// Turning an eye region back into the image stores its lesser and greater
// corners: a region left unused in the upright frame (here its corners
// crossed) must stay unused instead of becoming a block elsewhere.
TEST(WarpSetup, TurnedEyeRegionUnusedUprightStaysUnused)
{
    RegionSetup s(2, 0x501, 52, 56);
    ASSERT_NE(s.h, nullptr);
    const LandmarkPoint pts[4] = {{14, 12}, {39, 11}, {25, 24}, {48, 54}};
    ASSERT_EQ(s.region(4, pts, 4, 2), 0);
    const WarpRect e = s.list->rects[1];
    EXPECT_TRUE(e.right - e.left < 3 || e.bottom - e.top < 3)
        << e.left << " " << e.top << " " << e.right << " " << e.bottom;
}

// The aligned eye region of a turned face may reach past its aligned face
// region (here by two rows at the bottom); the eye is still enlarged.
TEST(WarpApply, TurnedEyeReachingPastTheFaceRegionIsEnlarged)
{
    const LandmarkPoint pts[4] = {{19, 83}, {19, 29}, {57, 71}, {57, 41}};
    RegionSetup s(2, 0x501, 92, 88);
    ASSERT_NE(s.h, nullptr);
    const YuvImage before = s.img;
    ASSERT_EQ(s.region(2, pts, 4, 2), 0);
    const WarpRect face = s.list->rects[0], eye = s.list->rects[1];
    ASSERT_GT(eye.bottom, face.bottom); // the case this test is about
    int32_t p[2] = {50, 0};
    warpSetStrength(s.h, p);
    FaceList faces;
    faces.boxes.push_back(s.box);
    faces.codes.push_back(2);
    faces.points.assign(pts, pts + 4);
    WarpFaceSet set = faces.set();
    ASSERT_EQ(warpApply(s.h, &s.v, &set, &s.v), 0);
    const YuvImage& img = s.img;
    int changed = 0;
    for (int y = eye.top; y < eye.bottom; ++y)
        for (int x = eye.left; x < eye.right; ++x)
            changed += img.p[0][static_cast<size_t>(y) * img.pitch[0] + 2 * x] !=
                       before.p[0][static_cast<size_t>(y) * before.pitch[0] + 2 * x];
    EXPECT_GT(changed, 20);
}

// Face and eyes with no eye strength on turned faces: the eye regions are not
// turned back then, so they must not be used; every change stays inside the
// face region.
TEST(WarpApply, TurnedFaceWithoutEyeStrengthChangesOnlyItsRegion)
{
    const FacePose poses[] = {{60, 50, 0.8, 0}, {140, 100, 0.7, 0}, {100, 80, 1.0, 90}};
    for (const auto& pose : poses)
        for (int32_t code = 2; code <= 4; ++code) {
            FaceWarp* h = nullptr;
            ASSERT_EQ(warpOpen(0, 2, &h), 0);
            int32_t pair[2] = {50, 0};
            warpSetStrength(h, pair);
            YuvImage img = faceImage(0x501, 200, 160);
            const YuvImage before = img;
            OffscreenImage v = img.view();
            FaceList faces;
            faces.add(face95(pose), code);
            WarpFaceSet set = faces.set();
            WarpRegionList* list = nullptr;
            const int32_t sp[2] = {50, 0};
            ASSERT_EQ(warpFaceRegion(h, &v, &faces.boxes[0], code, faces.points.data(), 95, 0, sp, &list), 0);
            const WarpRect r = list->rects[0];
            ASSERT_EQ(warpApply(h, &v, &set, &v), 0);
            warpClose(h);
            int outside = 0;
            for (int y = 0; y < 160; ++y)
                for (int b = 0; b < 400; ++b) {
                    const int x = b / 2;
                    const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    outside += !in && img.p[0][static_cast<size_t>(y) * img.pitch[0] + b] !=
                                          before.p[0][static_cast<size_t>(y) * before.pitch[0] + b];
                }
            EXPECT_EQ(outside, 0) << "pose " << pose.cx << "," << pose.cy << " code " << code;
        }
}

// Every edit of every format on faces that reach the image border: the image
// planes are sized exactly, so any read or write outside them is caught.
TEST(WarpApply, FacesAtTheBorderStayInsideTheImage)
{
    const FacePose poses[] = {{10, 12, 0.9, 0}, {118, 110, 0.9, 0}, {0, 60, 0.8, 15}, {127, 0, 0.7, -25},
                              {64, 60, 0.6, 0}};
    for (uint32_t f : kFormats)
        for (const auto& pose : poses)
            for (int32_t code = 1; code <= 4; ++code)
                for (int32_t type = 0; type <= 5; ++type)
                    for (int32_t mode : {1, 2}) {
                        FaceList faces;
                        faces.add(face95(pose), code);
                        YuvImage img = faceImage(f, 128, 120);
                        const int32_t st = runEdit(type, mode, 100, img, faces);
                        EXPECT_TRUE(st == 0 || st == WARP_ERR_ARG) << st;
                    }
}

TEST(WarpApply, EditsChangeOnlyTheFaceAndAreRepeatable)
{
    for (uint32_t f : kFormats)
        for (int32_t type = 0; type <= 5; ++type) {
            FaceList faces;
            faces.add(face95({70, 64, 0.7, 0}), 1);
            faces.add(face95({200, 70, 0.6, 0}), 1);
            YuvImage a = faceImage(f, 256, 140), b = a, before = a;
            ASSERT_EQ(runEdit(type, 2, 70, a, faces), 0) << type << " " << f;
            EXPECT_FALSE(a == before) << "type " << type << " format " << f;
            // Same result into a separate destination.
            YuvImage d(f, 256, 140);
            ASSERT_EQ(runEdit(type, 2, 70, b, faces, &d), 0);
            if (type != 3 && type != 4) {
                EXPECT_TRUE(d == a) << type << " " << f;
            }
            // Rows far below the faces keep their content.
            for (int x = 0; x < 256; ++x)
                EXPECT_EQ(a.Y(x, 139), before.Y(x, 139));
        }
}

TEST(WarpApply, NoseShadingTouchesOnlyLuma)
{
    for (uint32_t f : {0x601u, 0x801u, 0x501u}) {
        for (double angle : {0.0, 25.0}) {
            FaceList faces;
            faces.add(face95({128, 128, 1.2, angle}), 1);
            YuvImage img(f, 256, 256);
            fillLuma(img, [](int, int) { return 120; });
            YuvImage before = img;
            ASSERT_EQ(runEdit(5, 2, 80, img, faces), 0);
            int brighter = 0, darker = 0;
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x) {
                    brighter += img.Y(x, y) > 120;
                    darker += img.Y(x, y) < 120;
                }
            EXPECT_GT(brighter, 50) << f << " " << angle;
            EXPECT_GT(darker, 50) << f << " " << angle;
            // The ridge between the eyes' inner corners gets brighter, the sides darker.
            const LandmarkPoint ridge = FacePose{128, 128, 1.2, angle}.at(0, 5);
            EXPECT_GT(img.Y(ridge.x, ridge.y), 120);
            if (img.isPacked()) {
                for (int y = 0; y < 256; ++y)
                    for (int x = 0; x < 256; x += 2) {
                        const size_t o = static_cast<size_t>(y) * img.pitch[0] + 2 * x;
                        ASSERT_EQ(img.p[0][o + 1], before.p[0][o + 1]);
                        ASSERT_EQ(img.p[0][o + 3], before.p[0][o + 3]);
                    }
            } else {
                EXPECT_EQ(img.p[1], before.p[1]);
                EXPECT_EQ(img.p[2], before.p[2]);
            }
        }
    }
}

TEST(WarpApply, SmileLiftsTheMouthCorners)
{
    // A dark mouth line on a bright face: after the smile the dark corners sit higher.
    YuvImage img(0x601, 256, 256);
    fillLuma(img, [](int, int) { return 200; });
    const FacePose pose{128, 110, 1.5, 0};
    const LandmarkPoint l = pose.at(-25, 45), r = pose.at(25, 45);
    for (int x = l.x; x <= r.x; ++x)
        for (int y = l.y - 1; y <= l.y + 1; ++y)
            img.Y(x, y) = 20;
    FaceList faces;
    faces.add(face95(pose), 1);
    ASSERT_EQ(runEdit(3, 2, 100, img, faces), 0);
    auto darkest = [&](int x) {
        int best = 0, v = 256;
        for (int y = 0; y < 256; ++y)
            if (img.Y(x, y) < v) {
                v = img.Y(x, y);
                best = y;
            }
        return best;
    };
    EXPECT_LT(darkest(l.x + 3), l.y);
    EXPECT_LT(darkest(r.x - 3), r.y);
    EXPECT_NEAR(darkest(l.x + 3), darkest(r.x - 3), 1); // both sides alike
}

TEST(WarpApply, FieldAndShadingAllocationFailuresAreReported)
{
    // Types 3 and 4 run through the field warp, type 5 through the shading masks;
    // an allocation failed inside them is reported (for the one-part types 3
    // and 5 with the image unchanged). Anchor allocations that fail only drop
    // that control.
    for (int32_t type : {3, 4, 5}) {
        bool sawFailure = false;
        for (int n = 0; n < 60; ++n) {
            FaceList faces;
            faces.add(face95({128, 128, 1.2, 0}), 1);
            YuvImage img = faceImage(0x601, 256, 256), before = img;
            memTestFailAfter(n);
            const int32_t st = runEdit(type, 2, 60, img, faces);
            memTestFailAfter(-1);
            EXPECT_TRUE(st == 0 || st == ENGINE_ERR_NO_MEMORY || st == WARP_ERR_NO_MEMORY) << st;
            if (st == ENGINE_ERR_NO_MEMORY) {
                sawFailure = true;
                if (type != 4) {
                    EXPECT_TRUE(img == before) << "type " << type << " failure " << n;
                }
            }
        }
        EXPECT_TRUE(sawFailure) << "type " << type;
    }
}

TEST(WarpApply, MirroredFaceGivesMirroredNarrowing)
{
    // Image 2 is image 1 mirrored about x = W / 2 (column x of one is column
    // W - x of the other), with the face's landmarks mirrored the same way.
    // Whenever the two face regions mirror each other, so does the luma.
    const int W = 160, H = 150;
    int checked = 0;
    for (uint32_t f : {0x501u, 0x601u, 0x803u}) {
        for (int scaleStep = 0; scaleStep < 30 && checked < 3 * (f == 0x501u ? 1 : f == 0x601u ? 2 : 3); ++scaleStep) {
            const FacePose pose{74.0 + scaleStep % 5, 70.0, 0.7 + 0.01 * scaleStep, 0};
            const auto p = face4(pose);
            const std::vector<LandmarkPoint> m = {{W - p[1].x, p[1].y}, {W - p[0].x, p[0].y},
                                                  {W - p[3].x, p[3].y}, {W - p[2].x, p[2].y}};
            YuvImage a(f, W, H);
            fillLuma(a, [](int x, int y) {
                return static_cast<int>(100 + 60 * std::sin(0.13 * x) + 30 * std::cos(0.11 * y) + 0.2 * x);
            });
            YuvImage b = a;
            for (int y = 0; y < H; ++y)
                for (int x = 1; x < W; ++x)
                    b.Y(x, y) = a.Y(W - x, y);
            // The regions of both faces.
            FaceWarp* h = nullptr;
            ASSERT_EQ(warpOpen(1, 2, &h), 0);
            OffscreenImage va = a.view();
            const FaceBox box = {0, 0, W - 1, H - 1};
            const int32_t pair[2] = {70, 0};
            WarpRegionList* list = nullptr;
            ASSERT_EQ(warpFaceRegion(h, &va, &box, 1, p.data(), 4, 1, pair, &list), 0);
            const WarpRect ra = list->rects[0];
            ASSERT_EQ(warpFaceRegion(h, &va, &box, 1, m.data(), 4, 1, pair, &list), 0);
            const WarpRect rb = list->rects[0];
            warpClose(h);
            if (rb.left != W - ra.right || rb.right != W - ra.left || rb.top != ra.top || rb.bottom != ra.bottom)
                continue;
            FaceList fa, fb;
            fa.add(p, 1);
            fb.add(m, 1);
            ASSERT_EQ(runEdit(1, 2, 70, a, fa), 0);
            ASSERT_EQ(runEdit(1, 2, 70, b, fb), 0);
            // In place the pass may blend an already written inner neighbour
            // with a tiny weight (truncated steps), on one side first: allow
            // one level there, and only on a few pixels.
            int differ = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 1; x < W; ++x) {
                    ASSERT_LE(std::abs(b.Y(x, y) - a.Y(W - x, y)), 1) << f << " at " << x << "," << y;
                    differ += b.Y(x, y) != a.Y(W - x, y);
                }
            EXPECT_LT(differ, W * H / 100) << f;
            ++checked;
        }
    }
    EXPECT_GE(checked, 3);
}
