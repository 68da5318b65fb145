// The natural-looking copies the aligner trainer and the landmark benchmark
// make: labels must follow the pixels through the shrink and the paste, the
// photo must reach the aligner as the program holds it, and a labelled face
// must find the detection that covers it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "natural_view.h"

using namespace facetrain;

namespace {

// Builds small synthetic photos whose right answers are known beforehand and runs them through the
// natural copy, the YUY2 conversion and the detection matching. Photo and background are filled
// with different flat colours, so a pixel read back tells which of the two it came from. The main
// case plants a bright square under a label, has the photo shrunk and pasted, and compares the
// square's measured centre with the moved label. The background goes through prepareBackground
// before makeNaturalCopy gets it.
ColourPhoto flat(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    ColourPhoto c;
    const uint8_t v[3] = {r, g, b};
    GreyImage* planes[3] = {&c.r, &c.g, &c.b};
    for (int k = 0; k < 3; ++k) {
        planes[k]->width = w;
        planes[k]->height = h;
        planes[k]->px.assign(static_cast<size_t>(w) * static_cast<size_t>(h), v[k]);
    }
    return c;
}

// A photo with one labelled face whose point 0 carries a bright square.
void markedPhoto(ColourPhoto* c, LabelledPhoto* L) {
    *c = flat(200, 160, 90, 80, 70);
    // The pixel centres run from 116.5 to 123.5 and from 76.5 to 83.5, so their mean is (120, 80),
    // the very point labelled below. Square and label have to be changed together.
    for (int32_t y = 76; y < 84; ++y)
        for (int32_t x = 116; x < 124; ++x) {
            const size_t i = static_cast<size_t>(y) * 200 + static_cast<size_t>(x);
            c->r.px[i] = c->g.px[i] = c->b.px[i] = 250;
        }
    L->width = 200;
    L->height = 160;
    LabelledFace f;
    f.x = 60;
    f.y = 40;
    f.w = 80;
    f.h = 90;
    f.agree = true;
    f.lm39.assign(39, PointF{100, 90});
    f.lm39[0] = PointF{120, 80};
    f.lm68.assign(68, PointF{100, 90});
    f.lm68[30] = PointF{120, 80};
    L->faces.push_back(f);
}

}  // namespace

TEST(NaturalView, LabelsFollowThePixelsThroughShrinkAndPaste) {
    ColourPhoto src;
    LabelledPhoto L;
    markedPhoto(&src, &L);
    std::vector<ColourPhoto> backgrounds{flat(400, 300, 10, 20, 30)};
    prepareBackground(&backgrounds[0]);
    ASSERT_EQ(backgrounds[0].width(), kBackgroundLong);
    struct Case {
        double faceWidth, placeX, placeY;
    };
    // The source face is 80 wide, so widths 40, 20 and 56 mean scales of 0.5, 0.25 and 0.7, and
    // the 200 x 160 photo covers about 100 x 80, 50 x 40 and 140 x 112 pixels.
    const Case cases[] = {{40, 0.0, 0.0}, {40, 1.0, 1.0}, {20, 0.3, 0.7}, {56, 0.5, 0.25}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.faceWidth);
        NaturalLook look;
        look.faceWidth = k.faceWidth;
        look.background = 0;
        look.canvasLong = 700;
        look.placeX = k.placeX;
        look.placeY = k.placeY;
        ColourPhoto out;
        LabelledPhoto M;
        makeNaturalCopy(src, L, look, backgrounds, &out, &M);
        ASSERT_EQ(M.width, out.width());
        ASSERT_EQ(M.height, out.height());
        EXPECT_EQ(out.width(), 700);
        const LabelledFace& f = M.faces[0];
        EXPECT_NEAR(f.w, k.faceWidth, 0.5);
        EXPECT_NEAR(f.h / f.w, 90.0 / 80.0, 0.02);
        // The bright square's centre (area-weighted) sits where the label went.
        double sx = 0, sy = 0, sw = 0;
        for (int32_t y = 0; y < out.height(); ++y)
            for (int32_t x = 0; x < out.width(); ++x) {
                const double v = out.r.at(x, y) - 90.0;
                // Red less 90 is about 0 on the photo, about -80 on the background and up to 160
                // on the square, so this cut keeps only the square and its blended rim. Weighting
                // by the excess gives a centre finer than one pixel.
                if (v > 20) {
                    sx += v * (x + 0.5);
                    sy += v * (y + 0.5);
                    sw += v;
                }
            }
        ASSERT_GT(sw, 0);
        EXPECT_NEAR(sx / sw, f.lm39[0].x, 0.6);
        EXPECT_NEAR(sy / sw, f.lm39[0].y, 0.6);
        // Both landmark sets started from the same point, so they must come out equal to the last
        // bit, not just close.
        EXPECT_EQ(f.lm68[30].x, f.lm39[0].x);
        EXPECT_EQ(f.lm68[30].y, f.lm39[0].y);
        // The photo's own corner holds its colour, the canvas the background's.
        const int32_t ox = static_cast<int32_t>(std::lround(f.x - 60 * k.faceWidth / 80));
        // The pasted photo's corner is the moved box less the face's scaled offset: at width 40
        // the offset (60, 40) becomes (30, 20).
        const int32_t oy = static_cast<int32_t>(std::lround(f.y - 40 * k.faceWidth / 80));
        EXPECT_NEAR(out.g.at(ox + 1, oy + 1), 80, 1);
        // Samples background on the side the photo leaves free: near the left or top edge if the
        // photo starts more than 5 pixels in, otherwise near the opposite edge. Blue is 30 there
        // and 70 on the photo.
        EXPECT_EQ(out.b.at(ox > 5 ? 1 : out.width() - 2, oy > 5 ? 1 : out.height() - 2), 30);
    }
}

TEST(NaturalView, OwnFramingWithoutEffectsKeepsThePhoto) {
    ColourPhoto src;
    LabelledPhoto L;
    markedPhoto(&src, &L);
    ColourPhoto out;
    LabelledPhoto M;
    // The background list is empty, so a default look has to work without one and return the
    // planes byte for byte.
    makeNaturalCopy(src, L, NaturalLook(), {}, &out, &M);
    EXPECT_EQ(out.r.px, src.r.px);
    EXPECT_EQ(out.g.px, src.g.px);
    EXPECT_EQ(out.b.px, src.b.px);
    EXPECT_EQ(M.faces[0].x, L.faces[0].x);
    EXPECT_EQ(M.faces[0].lm39[0].x, L.faces[0].lm39[0].x);
}

TEST(NaturalView, Yuy2HoldsEachPixelsLumaAndEvenWidth) {
    // The odd width matters: YUY2 stores pixels in pairs, so the seventh column has no partner and
    // is dropped.
    ColourPhoto c = flat(7, 3, 0, 0, 0);
    for (size_t i = 0; i < c.r.px.size(); ++i) {
        c.r.px[i] = static_cast<uint8_t>(37 * i);
        c.g.px[i] = static_cast<uint8_t>(255 - 11 * i);
        c.b.px[i] = static_cast<uint8_t>(90 + 5 * i);
    }
    Yuy2Photo p;
    toYuy2(c, &p);
    EXPECT_EQ(p.width, 6);
    EXPECT_EQ(p.height, 3);
    const GreyImage luma = p.luma();
    const LandmarkImage li = p.landmarkImage();
    EXPECT_EQ(li.format, FORMAT_YUY2);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            uint8_t Y, U, V;
            rgbToYuv(c.r.at(x, y), c.g.at(x, y), c.b.at(x, y), &Y, &U, &V);
            EXPECT_EQ(luma.at(x, y), Y) << x << "," << y;
            // YUY2 bytes run Y0 U Y1 V, which puts the luma of column x at byte 2x of its row,
            // such as byte 6 for x = 3. Chroma is shared by a pair, so only luma can be checked
            // pixel by pixel.
            EXPECT_EQ(li.data[static_cast<size_t>(y) * static_cast<size_t>(li.pitch) + 2 * static_cast<size_t>(x)], Y);
        }
}

TEST(NaturalView, LabelledFaceTakesTheDetectionThatCoversItBest) {
    LabelledFace f;
    f.x = 100;
    f.y = 100;
    f.w = 50;
    f.h = 60;
    struct Case {
        std::vector<FaceBox> boxes;
        int32_t expected;
    };
    // Box corners are inclusive: {100, 100, 149, 159} is the labelled 50 x 60 face itself.
    // Measured as overlap over union, the shifted box reaches about 0.81, the loose one about 0.60
    // and the small inner one 400 / 3000, or 0.13, which is under the 0.4 asked for below.
    const Case cases[] = {
        {{}, -1},
        {{{300, 300, 349, 359}}, -1},                      // elsewhere
        {{{300, 300, 349, 359}, {102, 104, 151, 163}}, 1},  // the second one
        {{{95, 95, 160, 170}, {100, 100, 149, 159}}, 1},    // the closer of two
        {{{110, 110, 129, 129}}, -1},                      // inside, too small
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.boxes.size());
        EXPECT_EQ(matchDetection(k.boxes, f, 0.4), k.expected);
    }
    int32_t box[4];
    alignerBoxOf(FaceBox{10, 20, 59, 79}, box);
    // The aligner's box holds corner differences, 59 - 10 and 79 - 20, one less than the inclusive
    // pixel counts of 50 and 60.
    EXPECT_EQ(box[2], 49);
    EXPECT_EQ(box[3], 59);
}
