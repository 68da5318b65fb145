/*
 * Runs spot detection on painted synthetic faces and checks the label map, the status codes and
 * the small geometry and plane routines, mostly against numbers worked out by hand. The end-to-end
 * tests build an image, a skin mask, landmarks and a face box, pass them to spotDetect, and read
 * the labels back relative to the map's own origin and scale. A face too small to work on is a
 * success with null labels, so these tests look at both the status and the pointer. The helper
 * tests at the end need no image and call the routines directly on tiny arrays.
 */
#include "spot_detect.h"
#include "spot_synthetic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Owns the image and the mask and frees both. The landmark reference points into the struct's own
// pts array, so a copied Synth would still refer to the landmarks of the original; the tests keep
// each one as a local.
struct Synth {
    spotsynth::Face face;
    EngineImage img{};
    MaskPlane mask{};
    LandmarkPoint pts[16];
    LandmarkRef ref{pts, 16};
    explicit Synth(LayoutCode layout = LAYOUT_I420, bool dots = true)
    {
        EXPECT_EQ(imageCreate(nullptr, &img, layout, face.width, face.height), ENGINE_OK);
        EXPECT_EQ(imageLayoutPlanes(&img), ENGINE_OK);
        spotsynth::paint(face, &img, dots);
        spotsynth::skinMask(face, &mask);
        // The landmarks are copied out of the face so that a test can move a point the detector
        // sees while the painted face stays as it was.
        std::memcpy(pts, face.pts, sizeof(pts));
    }
    ~Synth()
    {
        imageFree(nullptr, &img);
        planeFree(nullptr, &mask);
    }
    EngineStatus detect(SpotMap* map)
    {
        const int32_t boxes[1][4] = {{face.box[0], face.box[1], face.box[2], face.box[3]}};
        return spotDetect(nullptr, &img, &mask, boxes, &ref, 1, map);
    }
};

// There is no bounds check, so the point has to lie inside the map's box. The subtraction of x0
// and y0 is enough only while one label covers one image pixel.
int labelAt(const SpotMap& m, int x, int y) // image coordinates, scale 1
{
    return m.labels[(y - m.y0) * m.labelStride + (x - m.x0)];
}

} // namespace

TEST(SpotDetect, FindsDotsAndSparesFaceParts)
{
    for (LayoutCode l : {LAYOUT_I420, LAYOUT_NV12, LAYOUT_YUY2, LAYOUT_UYVY, LAYOUT_Y1VY0U, LAYOUT_I422}) {
        Synth s(l);
        SpotMap m;
        ASSERT_EQ(s.detect(&m), ENGINE_OK) << std::hex << l;
        ASSERT_NE(m.labels, nullptr);
        EXPECT_EQ(m.scale, 0x10000);
        int found = 0;
        for (const auto& d : s.face.dots) {
            bool hit = false;
            // A dot counts as found if a spot label lies anywhere in the 3 x 3 block around its
            // centre, so a label one pixel off still passes.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    hit |= labelAt(m, d.x + dx, d.y + dy) == SPOT_LABEL_SPOT;
            found += hit;
        }
        EXPECT_EQ(found, int(s.face.dots.size())) << std::hex << l;
        // No spot on eyes, brows or lips, and those are excluded from healing.
        const int H = int((int64_t(m.y1 - m.y0) << 16) / m.scale);
        int spotsOnParts = 0, partsAsSkin = 0, spots = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < m.labelWidth; ++x) {
                const int v = m.labels[y * m.labelStride + x];
                spots += v == SPOT_LABEL_SPOT;
                // Adding the origin turns label coordinates back into face coordinates, which
                // works because the scale was checked to be 1.0 above.
                if (spotsynth::partAt(s.face, x + m.x0, y + m.y0)) {
                    spotsOnParts += v == SPOT_LABEL_SPOT;
                    partsAsSkin += v == SPOT_LABEL_SKIN;
                }
            }
        EXPECT_EQ(spotsOnParts, 0);
        EXPECT_LT(partsAsSkin, 400) << "most of the eyes, brows and lips are excluded";
        // This bounds the average only: with 10 dots there may be fewer than 300 spot pixels in
        // total, however they are shared out.
        EXPECT_LT(spots, 30 * int(s.face.dots.size())) << "spots stay small";
        spotMapFree(nullptr, &m);
        EXPECT_EQ(m.labels, nullptr);
    }
}

TEST(SpotDetect, FlatFaceHasNoSpots)
{
    Synth s(LAYOUT_I420);
    SamplePlane p{};
    ASSERT_EQ(samplePlaneAlloc(nullptr, &p, SAMPLE_U8, s.img.width, s.img.height), ENGINE_OK);
    std::memset(p.data, 140, size_t(p.stride) * size_t(p.height));
    // Channel 0 becomes a constant 140 while the mask and the landmarks stay as they were, so the
    // detector still has a face to work on but no contrast in that channel.
    ASSERT_EQ(healPlaneToChannel(&s.img, &p, 0), ENGINE_OK);
    samplePlaneFree(nullptr, &p);
    SpotMap m;
    ASSERT_EQ(s.detect(&m), ENGINE_OK);
    // Without this check a detector that returned no map would pass as having found no spots.
    ASSERT_NE(m.labels, nullptr);
    // The scale is 16.16 fixed point, so the number of label rows is the box height divided by it:
    // 400 rows at 0x20000 give 200. The 64-bit shift matters from a height of 32768, where
    // shifting by 16 passes the 32-bit range.
    const int H = int((int64_t(m.y1 - m.y0) << 16) / m.scale);
    int spots = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < m.labelWidth; ++x)
            spots += m.labels[y * m.labelStride + x] == SPOT_LABEL_SPOT;
    EXPECT_EQ(spots, 0);
    spotMapFree(nullptr, &m);
}

TEST(SpotDetect, FaceScaleAndTooSmallFaces)
{
    // One side above 150 is enough: 151 x 100 and 100 x 151 give a map, 150 x 150 does not. An
    // empty or negative width gives none even when the height is large. The scale of 0 in the rows
    // without a map is never compared.
    struct Case {
        int w, h, scale;
        bool planes;
    } cases[] = {{150, 150, 0, false}, {151, 100, 0x10000, true}, {100, 151, 0x10000, true},
                 {0, 320, 0, false},    {-5, 400, 0, false},      {300, 300, 0x10000, true}};
    for (const Case& c : cases) {
        Synth s;
        s.ref.count = 0; // no landmark shapes: the boxes do not fit the face
        const int32_t boxes[1][4] = {{50, 40, 50 + c.w, 40 + c.h}};
        SpotMap m;
        ASSERT_EQ(spotDetect(nullptr, &s.img, &s.mask, boxes, &s.ref, 1, &m), ENGINE_OK) << c.w << "x" << c.h;
        EXPECT_EQ(m.labels != nullptr, c.planes) << c.w << "x" << c.h;
        if (c.planes) {
            EXPECT_EQ(m.scale, c.scale);
        }
        spotMapFree(nullptr, &m);
    }
    // 600 x 400 on a larger image: scale 2.0, normalised width about half the grown box.
    {
        spotsynth::Face big;
        EngineImage img{};
        ASSERT_EQ(imageCreate(nullptr, &img, LAYOUT_I420, 800, 600), ENGINE_OK);
        EXPECT_EQ(imageLayoutPlanes(&img), ENGINE_OK);
        // I420 takes one and a half bytes per pixel, here 480000 for luma and 120000 for each
        // chroma plane, so this paints a uniform grey.
        std::memset(img.data, 128, size_t(800 * 600 * 3 / 2));
        MaskPlane mask{};
        // The mask has a quarter of the image's width and height, so the detector has to map
        // between the two resolutions.
        ASSERT_EQ(planeCreate(nullptr, &mask, 200, 150), ENGINE_OK);
        planeFill(&mask, 255);
        LandmarkPoint pts[16];
        // The face's landmarks are stretched to suit the wider box: x becomes 2x - 40 and y
        // becomes 100 + y / 2, so (200, 190) moves to (360, 195).
        for (int i = 0; i < 16; ++i)
            pts[i] = {200 + 2 * big.pts[i].x - 240, 100 + big.pts[i].y / 2};
        LandmarkRef ref{pts, 16};
        const int32_t boxes[1][4] = {{100, 100, 700, 500}};
        SpotMap m;
        ASSERT_EQ(spotDetect(nullptr, &img, &mask, boxes, &ref, 1, &m), ENGINE_OK);
        EXPECT_EQ(m.scale, 0x20000);
        EXPECT_EQ(m.labelWidth, ((m.x1 - m.x0) << 16) / 0x20000);
        spotMapFree(nullptr, &m);
        planeFree(nullptr, &mask);
        imageFree(nullptr, &img);
    }
    // A box of 40000 pixels: the scale is computed in 64 bits (the face is
    // then only a few rows high at the working scale: no map).
    {
        // Only the size and layout are filled in and there are no pixels behind them, so the
        // detector has to give up before it reads the image. In 32 bits 40000 << 16 would
        // overflow, as it is about 2.6 billion.
        EngineImage img{};
        img.width = 40000;
        img.height = 400;
        img.layout = LAYOUT_I420;
        MaskPlane mask{};
        ASSERT_EQ(planeCreate(nullptr, &mask, 10000, 100), ENGINE_OK);
        planeFill(&mask, 255);
        LandmarkPoint pts[16] = {};
        LandmarkRef ref{pts, 16};
        const int32_t boxes[1][4] = {{0, 0, 40000, 400}};
        SpotMap m;
        EXPECT_EQ(spotDetect(nullptr, &img, &mask, boxes, &ref, 1, &m), ENGINE_OK);
        EXPECT_EQ(m.labels, nullptr);
        planeFree(nullptr, &mask);
    }
    Synth s;
    SpotMap m;
    const int32_t boxes[1][4] = {{60, 90, 340, 390}};
    EXPECT_EQ(spotDetect(nullptr, &s.img, &s.mask, boxes, &s.ref, 0, &m), ENGINE_ERR_NULL_ARG);
    // Only the layout of this copy differs. It is not freed here, because s frees the image.
    EngineImage rgb = s.img;
    rgb.layout = LAYOUT_RGB;
    EXPECT_EQ(spotDetect(nullptr, &rgb, &s.mask, boxes, &s.ref, 1, &m), ENGINE_ERR_FORMAT);
    // Both calls above failed, so a refused call has to leave the map in a state that can still be
    // freed.
    spotMapFree(nullptr, &m);
}

TEST(SpotDetect, EyeShapeOutsideThePlaneStopsDetection)
{
    Synth s;
    // With a box starting at x = 60 these two points land at x = 0 and x = 20, both left of the
    // grown box.
    s.pts[0] = {s.face.box[0] - 60, 190}; // grown box starts at 32: the eye quad leaves the plane
    s.pts[1] = {s.face.box[0] - 40, 150};
    SpotMap m;
    EXPECT_EQ(s.detect(&m), ENGINE_ERR_DEPTH);
    spotMapFree(nullptr, &m);
}

TEST(SpotDetect, FaceBoxOrientationAndShapes)
{
    // Grown box: m = ((w * 92668 >> 16) / 2 - w / 2) / 2, snapped to 4 s.
    int32_t out[4];
    // For a width of 280 the margin is 395 / 2 - 140 = 57, halved to 28, and it is used on all
    // four sides: 32, 62, 368, 418. Snapping outwards to multiples of 16 gives 32, 48, 368, 432.
    const int32_t box[4] = {60, 90, 340, 390};
    spotFaceBox(out, box, 400, 480, 4);
    EXPECT_EQ(out[0], 32);
    EXPECT_EQ(out[1], 48);
    EXPECT_EQ(out[2], 368);
    EXPECT_EQ(out[3], 432);
    // At s = 1 the bottom edge 418 snaps to 420. The right edge 368 is cut to the image width of
    // 350, which is no multiple of 4, so the limit wins over the snapping.
    spotFaceBox(out, box, 350, 430, 1);
    EXPECT_EQ(out[2], 350);
    EXPECT_EQ(out[3], 420);

    // The code follows the direction in which the first four points run: rightwards 1, downwards
    // 2, upwards 3, leftwards 4. The last row repeats the downward points with a count of 15 and
    // expects 1, the fallback when there are too few landmarks.
    struct O {
        LandmarkPoint a0, a1, b0, b1;
        int count, code;
    } os[] = {{{0, 10}, {10, 10}, {30, 12}, {40, 12}, 16, 1}, {{40, 10}, {30, 10}, {10, 12}, {0, 12}, 16, 4},
              {{10, 0}, {10, 10}, {12, 30}, {12, 40}, 16, 2}, {{10, 40}, {10, 30}, {12, 10}, {12, 0}, 16, 3},
              {{10, 0}, {10, 10}, {12, 30}, {12, 40}, 15, 1}};
    for (const O& o : os) {
        LandmarkPoint p[16] = {o.a0, o.a1, o.b0, o.b1};
        LandmarkRef r{p, o.count};
        EXPECT_EQ(spotOrientation(&r), o.code);
    }

    LandmarkPoint q1, q2;
    // The two results lie on the perpendicular through the segment's midpoint, each half the third
    // argument away: (10, 10) with 10 gives (10, 5) and (10, 15). Packing x * 1000 + y compares
    // both coordinates at once.
    spotQuadFromSegment({0, 10}, {20, 10}, 10, &q1, &q2);
    EXPECT_EQ(q1.x * 1000 + q1.y, 10005);
    EXPECT_EQ(q2.x * 1000 + q2.y, 10015);
    spotQuadFromSegment({7, 0}, {7, 20}, 8, &q1, &q2);
    EXPECT_EQ(q1.x * 1000 + q1.y, 3010);
    EXPECT_EQ(q2.x * 1000 + q2.y, 11010);
    spotQuadFromSegment({0, 0}, {20, 20}, 16, &q1, &q2); // perpendicular through (10, 10) at distance 8
    for (LandmarkPoint q : {q1, q2}) {
        // Coordinates are whole numbers, so a diagonal offset of 8 / sqrt(2), about 5.66 per axis,
        // cannot be met exactly; hence the tolerance of one.
        EXPECT_NEAR(std::hypot(q.x - 10, q.y - 10), 8.0, 1.0);
        EXPECT_NEAR(q.x + q.y, 20, 1);
    }

    std::vector<uint8_t> plane(40 * 30, 9);
    planeFillDisc(plane.data(), 40, 40, 30, {20, 15}, 3, 1);
    int n = 0;
    for (uint8_t v : plane)
        n += v == 1;
    // The bound is strict, so an offset of -3 already gives 9 and adds nothing. All 5 x 5 offsets
    // from -2 to 2 pass, since the corners give 8.
    EXPECT_EQ(n, 25); // dx, dy in -3..2 with dx^2 + dy^2 < 9
    const LandmarkPoint sq[4] = {{5, 5}, {14, 5}, {14, 12}, {5, 12}};
    std::fill(plane.begin(), plane.end(), 9);
    planeFillPolygon(plane.data(), 40, 40, 30, sq, 4, 0);
    n = 0;
    for (uint8_t v : plane)
        n += v == 0;
    // Columns 5 to 14 plus the extra one make 11, and rows 5 to 12 are both included, which makes
    // 8.
    EXPECT_EQ(n, 11 * 8); // one column past the right edge
    std::fill(plane.begin(), plane.end(), 9);
    // The points are the left, top, right and bottom extremes, so the centre is (20, 15) with half
    // axes 10 and 4. The pixel (11, 15) gives 0.81 and is filled; (12, 11) gives 1.64 and is not.
    const LandmarkPoint el[4] = {{10, 15}, {20, 11}, {30, 15}, {20, 19}};
    planeFillEllipse(plane.data(), 40, 40, 30, el, 0);
    EXPECT_EQ(plane[15 * 40 + 20], 0);
    EXPECT_EQ(plane[15 * 40 + 11], 0);
    EXPECT_EQ(plane[11 * 40 + 12], 9);
    EXPECT_EQ(plane[15 * 40 + 32], 9);
}

TEST(SpotPlaneHelpers, ResizeExpandDistanceSmoothAndValueBox)
{
    // Nearest resize takes the floor of x * sw / dw.
    const uint8_t src[2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t down[3] = {}, up[8 * 4] = {};
    planeResizeNearestFast(src, 4, 4, 2, down, 3, 3, 1);
    EXPECT_EQ(std::vector<uint8_t>(down, down + 3), (std::vector<uint8_t>{1, 2, 3}));
    // Row 3, column 2 of the result reads source row 3 * 2 / 4 = 1 and column 2 * 4 / 8 = 1, which
    // holds 6.
    planeResizeNearestFast(src, 4, 4, 2, up, 8, 8, 4);
    EXPECT_EQ(up[0 * 8 + 7], 4);
    EXPECT_EQ(up[3 * 8 + 2], 6);
    EXPECT_EQ(up[1 * 8 + 1], 1);

    // Label expansion: each labelled pixel as a 2 x 3 block, others untouched.
    const uint8_t lab[2 * 2] = {9, 0, 0, 9};
    std::vector<uint8_t> big(4 * 6, 5);
    planeExpandLabel(lab, 2, 2, 2, big.data(), 4, 4, 6, 9);
    const std::vector<uint8_t> want = {9, 9, 5, 5, 9, 9, 5, 5, 9, 9, 5, 5, 5, 5, 9, 9, 5, 5, 9, 9, 5, 5, 9, 9};
    EXPECT_EQ(big, want);

    // The distance is to the endless line, not the segment: (7, -3) lies beyond the end of the
    // vertical one at x = 1 and still gives 6. When both ends coincide it is the distance to that
    // point.
    struct Dist {
        LandmarkPoint p, a, b;
        float want;
    } dists[] = {{{0, 5}, {0, 0}, {10, 0}, 5.0f},
                 {{3, 4}, {0, 0}, {0, 0}, 5.0f},
                 {{0, 2}, {0, 0}, {2, 2}, 1.41421356f},
                 {{7, -3}, {1, 1}, {1, 9}, 6.0f}};
    for (const Dist& d : dists)
        EXPECT_NEAR(pointLineDistance(d.p, d.a, d.b), d.want, 1e-5f);

    // 1-2-1 smoothing: the horizontal pass keeps the first and last columns,
    // the vertical pass the first and last rows.
    std::vector<uint8_t> s(5 * 5, 0);
    // The horizontal pass turns 160 into 40, 80, 40 and puts 10 beside the corner's 40. The
    // vertical pass then gives (10 + 40) / 4 = 12 at row 1, column 1, so the division rounds down.
    s[2 * 5 + 2] = 160;
    s[0] = 40;
    ASSERT_EQ(planeSmooth121(nullptr, s.data(), 5, 5, 5), ENGINE_OK);
    const std::vector<uint8_t> smooth = {40, 10, 0, 0, 0, 10, 12, 20, 10, 0, 0, 20, 40, 20, 0,
                                         0, 10, 20, 10, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(s, smooth);

    int32_t box[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(planeValueBox(s.data(), 5, 5, 5, 20, box));
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{1, 1, 3, 3}));
    // A value that does not occur returns false and leaves the box from the previous call in
    // place.
    EXPECT_FALSE(planeValueBox(s.data(), 5, 5, 5, 99, box));
    EXPECT_EQ(box[0], 1);
}

TEST(SpotPlaneHelpers, TrimColumnsAtDipsInTheOuterQuarters)
{
    const int W = 40, H = 10;
    struct Case {
        // Each column keeps its top pixels as skin and loses the rest. In the first case the left
        // cut falls at column 5, the middle of the empty run, and columns 0 to 4 are cleared. On
        // the right columns 35 to 39 go, including the single skin pixel left in column 35.
        std::vector<std::pair<int, int>> counts;   // column, skin pixels (others H)
        int clearedLeft, clearedRight;             // columns cleared at each end
    } cases[] = {
        {{{4, 0}, {5, 0}, {6, 0}, {34, 0}, {35, 1}}, 5, 5},
        {{{5, 1}, {34, 1}}, 0, 0},   // shallow dips: smoothed count above a fifth
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> p(size_t(W * H), 255);
        for (const auto& col : c.counts)
            for (int y = col.second; y < H; ++y)
                p[size_t(y * W + col.first)] = 0;
        const std::vector<uint8_t> before = p;
        ASSERT_EQ(spotTrimColumns(nullptr, p.data(), W, W, H), ENGINE_OK);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool cleared = x < c.clearedLeft || x >= W - c.clearedRight;
                ASSERT_EQ(p[size_t(y * W + x)], cleared ? 0 : before[size_t(y * W + x)]) << x << "," << y;
            }
    }
}

TEST(SpotPlaneHelpers, RefineFaceBoxGrowsToTheSkinSnappedToFours)
{
    const int W = 24, H = 20;
    // The background is 10 rather than 0 and has to count as no skin, otherwise the box would grow
    // to the crop's full width of 24.
    std::vector<uint8_t> skin(size_t(W * H), 10);
    for (int y = 2; y < 18; ++y)
        for (int x = 3; x < 19; ++x)
            skin[size_t(y * W + x)] = 200;
    skin[size_t(9 * W + 9)] = 0;   // a small hole
    struct Case {
        int in[4], out[4];
        bool empty;
    } cases[] = {
        {{8, 8, 12, 12}, {0, 0, 20, 20}, false},
        {{0, 4, 30, 10}, {0, 0, 30, 20}, false},   // a box reaching past the crop keeps its right edge
        {{8, 8, 12, 12}, {8, 8, 12, 12}, true},     // no skin: box untouched
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> crop = c.empty ? std::vector<uint8_t>(size_t(W * H), 0) : skin;
        int32_t box[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        ASSERT_EQ(spotRefineFaceBox(nullptr, crop.data(), W, W, H, box, 4), ENGINE_OK);
        EXPECT_EQ(std::vector<int32_t>(box, box + 4), std::vector<int32_t>(c.out, c.out + 4));
    }
}
