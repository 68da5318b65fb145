// The face-detection benchmark's scoring: squares of boxes, IoU, pairing of
// boxes with labels, ignore regions, and boxes found on quarter-turned photos
// mapped back.
#include "detect_score.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace facebench;

TEST(FaceDetectScore, SquareAndIouKnownValues)
{
    // A 40 x 10 box is scored as the 20 x 20 square about its centre.
    const Square s = squareOf(10, 20, 40, 10);
    EXPECT_DOUBLE_EQ(s.cx, 30);
    EXPECT_DOUBLE_EQ(s.cy, 25);
    EXPECT_DOUBLE_EQ(s.side, 20);
    // Its own square turned a quarter (10 x 40 about the same centre) is the same square.
    const Square t = squareOf(25, 5, 10, 40);
    EXPECT_DOUBLE_EQ(iou(s, t), 1.0);

    struct Case {
        Square a, b;
        double iou;
    } cases[] = {
        {{0, 0, 10}, {5, 0, 10}, 50.0 / 150.0},   // half overlap along x
        {{0, 0, 10}, {0, 0, 5}, 0.25},            // concentric, half the side
        {{0, 0, 10}, {10, 0, 10}, 0.0},           // touching edges
        {{0, 0, 10}, {0, 0, 10.0 / std::sqrt(2.0)}, 0.5},
        {{0, 0, 0}, {0, 0, 0}, 0.0},              // empty squares, no division by zero
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(iou(c.a, c.b), c.iou, 1e-12);
        EXPECT_NEAR(iou(c.b, c.a), c.iou, 1e-12);
    }
}

TEST(FaceDetectScore, PairsGreedilyOneBoxPerLabelAndSkipsIgnoredBoxes)
{
    Truth t;
    t.faces = {{100, 100, 40}, {140, 100, 40}};  // two neighbouring faces
    t.ignore = {Region{300, 300, 50, 50}};
    // A box on each face, one in the ignore region, one far from everything.
    const std::vector<Square> boxes = {{108, 100, 40}, {140, 100, 40}, {320, 320, 30}, {500, 500, 30}};
    Score s;
    scorePhoto(t, boxes, &s);
    EXPECT_EQ(s.photos, 1);
    EXPECT_EQ(s.faces, 2);
    EXPECT_EQ(s.found, 2);
    EXPECT_EQ(s.falsePos, 1);  // only the far box; the ignored one does not count

    // Two boxes on one face: one finds it, the other is false.
    Truth one;
    one.faces = {{100, 100, 40}};
    Score d;
    scorePhoto(one, {{100, 100, 40}, {102, 100, 40}}, &d);
    EXPECT_EQ(d.found, 1);
    EXPECT_EQ(d.falsePos, 1);

    // Pairing goes by falling IoU over all pairs: box X overlaps label A at
    // 0.6 and label B at 0.9, box Y only A at 0.54; X goes to B and Y to A.
    // (Each label taking its best box in turn would give A X and B nothing.)
    Truth ab;
    ab.faces = {{100, 100, 40}, {112, 100, 40}};
    Score e;
    scorePhoto(ab, {{110, 100, 40}, {88, 100, 40}}, &e);
    EXPECT_EQ(e.found, 2);
    EXPECT_EQ(e.falsePos, 0);
    // A box too small for IoU 0.5 (concentric, side ratio 0.7) is false, and
    // its size is recorded against the label's.
    Score f;
    scorePhoto(one, {{100, 100, 28}}, &f);
    EXPECT_EQ(f.found, 0);
    EXPECT_EQ(f.falsePos, 1);
    ASSERT_EQ(f.sideRatio.size(), 1u);
    EXPECT_DOUBLE_EQ(f.sideRatio[0], 0.7);
    // Face-free photo: every box is false; the recall of no faces is 0.
    Score g;
    scorePhoto(Truth{}, {{10, 10, 20}, {50, 50, 20}}, &g);
    EXPECT_EQ(g.falsePos, 2);
    EXPECT_EQ(g.recall(), 0.0);
}

TEST(FaceDetectScore, BoxesOnQuarterTurnedPhotosMapBack)
{
    // Pixel (2, 1) of a 7 x 5 photo, and the pixel it becomes when the photo
    // is turned clockwise by 1, 2 and 3 quarters (the turns' pixel rules:
    // (H-1-y, x), (W-1-x, H-1-y), (y, W-1-x)); boxes are centred on pixels.
    const int W = 7, H = 5, x = 2, y = 1;
    const int px[4][2] = {{x, y}, {H - 1 - y, x}, {W - 1 - x, H - 1 - y}, {y, W - 1 - x}};
    for (int q = 0; q < 4; ++q) {
        const Square back = unturn(Square{px[q][0] + 0.5, px[q][1] + 0.5, 3}, q, W, H);
        EXPECT_DOUBLE_EQ(back.cx, x + 0.5) << q;
        EXPECT_DOUBLE_EQ(back.cy, y + 0.5) << q;
        EXPECT_DOUBLE_EQ(back.side, 3) << q;
    }
}

TEST(FaceDetectScore, MergeKeepsFirstOfOverlappingBoxes)
{
    std::vector<Square> kept = {{100, 100, 40}};
    mergeByIou(&kept, {{104, 100, 40}, {300, 300, 40}, {302, 300, 40}}, 0.3);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_DOUBLE_EQ(kept[0].cx, 100);
    EXPECT_DOUBLE_EQ(kept[1].cx, 300);
}

TEST(FaceDetectScore, SizeClassesCountFacesByWorkingWidth)
{
    // A 1280 x 960 photo is scanned at half size: a 100-pixel label is a
    // 50-pixel face (30-60); a 40-pixel label is 20 working pixels, beyond
    // the scan, and neither found nor missed, and the box on it is not false.
    SizedTruth t;
    t.width = 1280;
    t.height = 960;
    t.faces = {{200, 200, 100}, {600, 200, 40}, {900, 500, 700}, {400, 700, 130}};
    t.faceWidth = {100, 40, 700, 130};
    // Found: the 100 and the 40 (its box matches it) and the close-up
    // (700 >= 0.6 x 960); missed: the 130 (65 working pixels); one false box
    // 80 photo pixels wide (40 working).
    const std::vector<Square> boxes = {{202, 200, 100}, {600, 200, 40}, {900, 500, 690}, {1100, 100, 80}};
    SizedScore s;
    scorePhotoBySize(t, boxes, &s);
    struct Row {
        int cls;
        long faces, found, falsePos;
    } rows[] = {{kSize24, 0, 0, 0}, {kSize30, 1, 1, 1}, {kSize60, 1, 0, 0}, {kSize200, 1, 1, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(s.faces[r.cls], r.faces) << r.cls;
        EXPECT_EQ(s.found[r.cls], r.found) << r.cls;
        EXPECT_EQ(s.falsePos[r.cls], r.falsePos) << r.cls;
    }
    EXPECT_EQ(s.closeUps, 1);
    EXPECT_EQ(s.closeUpsFound, 1);
    EXPECT_EQ(s.faces24(), 3);
    EXPECT_EQ(s.found24(), 2);

    // Class edges: 24 and 29.9 are 24-30, 30 is 30-60, 60 is 60-200, 200 is 200+.
    EXPECT_EQ(sizeClassOf(24), kSize24);
    EXPECT_EQ(sizeClassOf(29.9), kSize24);
    EXPECT_EQ(sizeClassOf(30), kSize30);
    EXPECT_EQ(sizeClassOf(60), kSize60);
    EXPECT_EQ(sizeClassOf(200), kSize200);
    // Photos within 640 pixels are scanned as they are.
    EXPECT_DOUBLE_EQ(workingScale(640, 480), 1.0);
    EXPECT_DOUBLE_EQ(workingScale(600, 1280), 0.5);
}
