/*
 * Tests the slide row from the bottom up: fixed-point helpers and surface building as free
 * functions, then layout, navigation and input through the widget, and finally rendered pixels.
 * Angles count 1024 to the turn, and 1024 also stands for one in fixed-point values. Navigation
 * calls only set a target and a step; the centre index follows as animation ticks run. Tests
 * therefore read the target right after the call, or run the ticks by hand without waiting for the
 * timer. Rendering tests call render(), then grab(), and read the frame buffer afterwards.
 */
#include "QPictureFlow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace pictureflow;

namespace {

// A single colour survives scaling unchanged, so tests can compare pixels exactly wherever the
// slide lands.
QImage solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Runs the animation tick by tick until it stops; returns the ticks taken.
int runAnimation(QPictureFlow& flow)
{
    int ticks = 0;
    // The limit of 1000 ticks keeps an animation that never settles from hanging the test run.
    while (flow.animator().step != 0 && ticks < 1000) {
        // The slot is called by name. Within one thread the call is direct, so step is up to date
        // when the loop checks it again.
        QMetaObject::invokeMethod(&flow, "updateAnimation");
        ++ticks;
    }
    return ticks;
}

} // namespace

TEST(PictureFlowMath, SineTableAndFixedPointHelpers)
{
    // Entry i samples the sine half a unit past angle 16 * i and rounds down, which is why angle 0
    // gives 3 and angle 512 gives -4. Entry 64 completes the turn, so the last interval has an
    // upper neighbour too.
    for (int i = 0; i <= 64; ++i)
        EXPECT_EQ(kSinTable[i], int(std::floor(1024.0 * std::sin(2.0 * M_PI * (16 * i + 0.5) / 1024.0)))) << i;
    struct Case {
        int angle;
        int sine;
    };
    // Table entries, an interpolated value, wrap-around and negative angles.
    const Case cases[] = { { 0, 3 }, { 8, 53 }, { 256, 1023 }, { 512, -4 }, { 768, -1024 },
                           { 1024, 3 }, { -256, -1024 }, { 199, 961 } };
    // Angles between entries are interpolated: 8 lies halfway between entry 0 (3) and entry 1
    // (103), which gives 53.
    for (const Case& c : cases)
        EXPECT_EQ(fixedSin(c.angle), c.sine) << c.angle;
    // This 677 and the 961 for angle 199 above are the factors in the default layout's offsets.
    EXPECT_EQ(1024 - fixedCos(199), 677);
    EXPECT_EQ(fixedMul(3 * 1024, 512), 1536);
    EXPECT_EQ(fixedDiv(3 * 1024, 2 * 1024), 1536);
    // A zero divisor yields 0 instead of a fault.
    EXPECT_EQ(fixedDiv(5, 0), 0);
    // Blend weights run to 256, so 128 is half, and the result is cut off: 255 * 128 / 256 = 127.5
    // becomes 127.
    EXPECT_EQ(blendColor(qRgb(255, 100, 0), qRgb(0, 0, 200), 128), qRgb(127, 50, 100));
}

TEST(PictureFlowState, DefaultLayout)
{
    QPictureFlow flow;
    const QPictureFlowState& st = flow.state();
    EXPECT_EQ(flow.slideSize(), QSize(150, 200));
    // Half the slide width, 75, times 1 - cos(199), plus a full width of 150: 50775 + 153600 =
    // 204375. The vertical offset uses sin(199) in the same way.
    EXPECT_EQ(st.offsetX, 75 * 677 + 150 * 1024);
    EXPECT_EQ(st.offsetY, 75 * 961 + 150 * 256);
    ASSERT_EQ(st.leftSlides.size(), 6u);
    ASSERT_EQ(st.rightSlides.size(), 6u);
    // Each slot further out adds a spacing of 40, so slot 2 sits at -(204375 + 81920) = -286295.
    // Left slots have negative positions.
    EXPECT_EQ(st.leftSlides[2].cx, -(st.offsetX + 40 * 2 * 1024));
    EXPECT_EQ(st.rightSlides[0].angle, -199);
    // Slides fade towards the ends of the row: the centre has full weight 256, slot 4 half of it,
    // and slot 5 none.
    EXPECT_EQ(st.leftSlides[4].blend, 128);
    EXPECT_EQ(st.rightSlides[5].blend, 0);
    EXPECT_EQ(st.centerSlide.blend, 256);
}

TEST(PictureFlowNavigation, CentreIndexClampsAndEmitsOnlyOnAnimation)
{
    QPictureFlow flow;
    for (int i = 0; i < 5; ++i)
        flow.addSlide(solid(8, 8, qRgb(i * 40, 0, 0)));
    QSignalSpy changed(&flow, &QPictureFlow::centerIndexChanged);
    // setCenterIndex jumps straight to the clamped index and emits nothing, unlike the animated
    // move below.
    flow.setCenterIndex(100);
    EXPECT_EQ(flow.centerIndex(), 4);
    flow.setCenterIndex(-3);
    EXPECT_EQ(flow.centerIndex(), 0);
    EXPECT_EQ(changed.count(), 0);

    flow.showSlide(3);
    EXPECT_EQ(flow.animator().step, 1);
    runAnimation(flow);
    EXPECT_EQ(flow.centerIndex(), 3);
    // The animation passes 1, 2 and 3 and emits once for each. This must be an ASSERT, since
    // reading entries 0 and 2 needs them to exist.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(changed.at(2).at(0).toInt(), 3);
    // Arrival lays the row out afresh around the new centre.
    EXPECT_EQ(flow.state().centerSlide.angle, 0);
    EXPECT_EQ(flow.state().leftSlides[0].slideIndex, 2);
    // The frame position carries 16 fractional bits, so resting on slide 3 means exactly 3 *
    // 65536.
    EXPECT_EQ(flow.animator().frame, 3 * 65536);
}

TEST(PictureFlowNavigation, EmptyListStartsNothing)
{
    QPictureFlow flow;
    // An empty list offers no slide to move to, so all three calls must leave the row at rest and
    // the timer stopped.
    flow.showNext();
    flow.showPrevious();
    flow.showSlide(4);
    EXPECT_EQ(flow.animator().step, 0);
    EXPECT_FALSE(flow.animator().animateTimer.isActive());
}

TEST(PictureFlowNavigation, RedirectsWhileMoving)
{
    QPictureFlow flow;
    for (int i = 0; i < 6; ++i)
        flow.addSlide(solid(8, 8, qRgb(0, i * 40, 0)));
    flow.setCenterIndex(2);

    flow.showNext();  // idle: towards 3
    EXPECT_EQ(flow.animator().target, 3);
    EXPECT_EQ(flow.animator().step, 1);
    flow.showNext();  // moving right: accelerate to centre + 2
    EXPECT_EQ(flow.animator().target, 4);
    flow.setCenterIndex(5);
    // No tick runs in between, so the centre is still 5 when showNext turns the row round, and 5
    // is the target again.
    flow.showPrevious();
    flow.showNext();  // moving left: turn back to the current centre
    EXPECT_EQ(flow.animator().target, 5);

    // From centre 4 the second call would aim at 4 + 2 = 6, past the last index of 5.
    flow.setCenterIndex(4);
    flow.showNext();
    flow.showNext();  // capped at the last slide
    EXPECT_EQ(flow.animator().target, 5);
}

TEST(PictureFlowInput, KeysAndClicks)
{
    QPictureFlow flow;
    // With a width of 200 the dividing line for clicks lies at x = 100.
    flow.resize(200, 100);
    for (int i = 0; i < 20; ++i)
        flow.addSlide(solid(8, 8, qRgb(0, 0, i * 10)));

    struct KeyCase {
        int start;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int target;
    };
    const KeyCase keys[] = {
        { 3, Qt::Key_Left, Qt::ControlModifier, 0 },   // 3 - 10 clamps to 0
        { 3, Qt::Key_Right, Qt::ControlModifier, 13 },
        { 3, Qt::Key_Left, Qt::NoModifier, 2 },
        { 3, Qt::Key_Right, Qt::NoModifier, 4 },
        { 15, Qt::Key_Right, Qt::ControlModifier, 19 },
    };
    for (const KeyCase& k : keys) {
        // Each case counts on setCenterIndex to put the row at rest, so the motion begun by the
        // previous key does not affect the next target.
        flow.setCenterIndex(k.start);
        QKeyEvent press(QEvent::KeyPress, k.key, k.mods);
        QCoreApplication::sendEvent(&flow, &press);
        EXPECT_TRUE(press.isAccepted());
        EXPECT_EQ(flow.animator().target, k.target) << k.start << " " << k.key;
    }
    // Key events start out accepted, so the widget has to ignore keys it does not use for this to
    // hold.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&flow, &other);
    EXPECT_FALSE(other.isAccepted());

    flow.setCenterIndex(5);
    QTest::mouseClick(&flow, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));  // exactly the middle
    // The middle column counts as left: only x beyond half the width moves forward.
    EXPECT_EQ(flow.animator().target, 4);
    flow.setCenterIndex(5);
    QTest::mouseClick(&flow, Qt::LeftButton, Qt::NoModifier, QPoint(101, 50));
    EXPECT_EQ(flow.animator().target, 6);
}

TEST(PictureFlowSurface, LayoutAndReflection)
{
    const QRgb bg = qRgb(10, 20, 30);
    const QImage img = solid(40, 60, qRgb(200, 100, 50));
    const int w = 40;
    const int h = 60;
    const int hofs = h / 3;
    // A surface is stored turned on its side: each row holds one column of the slide. For a 40 by
    // 60 slide it is 120 wide and 40 high, with background at x 0 to 19, the slide at 20 to 79 and
    // the reflection from 80 on.
    const QImage plain = makeSurface(img, w, h, bg, 0);
    ASSERT_EQ(plain.size(), QSize(2 * h, w));
    EXPECT_EQ(plain.pixel(0, 5), bg);               // above the slide
    EXPECT_EQ(plain.pixel(hofs, 5), qRgb(200, 100, 50));
    EXPECT_EQ(plain.pixel(hofs + h - 1, 5), qRgb(200, 100, 50));
    for (int x = h + hofs; x < 2 * h; ++x)          // no reflection in mode 0
        ASSERT_EQ(plain.pixel(x, 7), bg);

    const QImage mirrored = makeSurface(img, w, h, bg, 1);
    // The reflection is 40 pixels long. Its weight starts at 128 next to the slide and falls to
    // 128 / 40 = 3 at the far end.
    const int ht = h - hofs;
    EXPECT_EQ(mirrored.pixel(h + hofs, 3), blendColor(qRgb(200, 100, 50), bg, 128));
    EXPECT_EQ(mirrored.pixel(h + hofs + ht - 1, 3), blendColor(qRgb(200, 100, 50), bg, 128 / ht));

    // The blurred reflection keeps the slide itself sharp.
    QImage ramp(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ramp.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * 5) & 255, (y * 3) & 255));
    const QImage sharp = makeSurface(ramp, w, h, bg, 1);
    const QImage blurred = makeSurface(ramp, w, h, bg, 2);
    bool reflectionDiffers = false;
    for (int x = 0; x < w; ++x) {
        for (int p = hofs; p < hofs + h; ++p)
            ASSERT_EQ(blurred.pixel(p, x), sharp.pixel(p, x));
        for (int p = hofs + h; p < 2 * h; ++p)
            reflectionDiffers |= blurred.pixel(p, x) != sharp.pixel(p, x);
    }
    EXPECT_TRUE(reflectionDiffers);
}

TEST(PictureFlowSurface, EmptySlotShowsBlankAndNewImagesNeverReuseOldSurfaces)
{
    QPictureFlow flow;
    flow.addSlide(solid(16, 16, qRgb(255, 0, 0)));
    flow.addSlide(solid(16, 16, qRgb(0, 255, 0)));
    const QImage* red = flow.slideSurface(0);
    ASSERT_NE(red, nullptr);
    // The default 150 by 200 slide gives a surface 400 wide with the slide at x 66 to 265. Row 75
    // is the slide's middle column.
    const int mid = 200;  // middle of the surface row: inside the slide
    EXPECT_EQ(red->pixel(mid, 75), qRgb(255, 0, 0));

    // Replacing a slide frees its image; the new one often lands at the same
    // address. The surface must follow the new picture all the same.
    for (int round = 0; round < 4; ++round) {
        // The colours alternate, starting from the red slide above, so a surface left over from
        // the previous round always has the wrong colour.
        const QRgb c = round % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
        flow.setSlide(0, solid(16, 16, c));
        EXPECT_EQ(flow.slideSurface(0)->pixel(mid, 75), c) << round;
    }
    // Removing a slide moves the later ones down: slot 0 now shows green.
    flow.removeSlide(0);
    EXPECT_EQ(flow.slideSurface(0)->pixel(mid, 75), qRgb(0, 255, 0));

    flow.setSlide(0, QImage());
    // The pointer is kept to compare identity below, not just content. The gradient check then
    // reads two surface rows, which are two columns of the slide, so the blank slide brightens
    // from left to right.
    const QImage* blank = flow.slideSurface(0);
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(flow.slide(0).isNull());
    flow.addSlide(QImage());
    EXPECT_EQ(flow.slideSurface(1), blank);  // one blank surface for every empty slot
    // The blank surface is a dark-to-light gradient.
    EXPECT_LT(qGray(blank->pixel(100, 10)), qGray(blank->pixel(100, 140)));
    // An index outside the list gives null, while an empty slot inside it gives the blank surface.
    EXPECT_EQ(flow.slideSurface(7), nullptr);
    EXPECT_EQ(flow.slideSurface(-1), nullptr);
}

TEST(PictureFlowRender, CentreSlideFacesTheViewerOverTheBackground)
{
    QPictureFlow flow;
    flow.resize(800, 300);
    flow.setBackgroundColor(QColor(1, 2, 3));
    flow.addSlide(solid(30, 40, qRgb(200, 0, 0)));
    flow.addSlide(solid(30, 40, qRgb(0, 200, 0)));
    flow.addSlide(solid(30, 40, qRgb(0, 0, 200)));
    flow.setCenterIndex(1);
    flow.render();
    // The widget is never shown; grab() delivers its pending resize and makes it paint all the
    // same.
    flow.grab();
    const QImage& frame = flow.frameBuffer();
    ASSERT_EQ(frame.size(), QSize(800, 300));
    // An exact match is possible because the centre slide is drawn at full weight, with no
    // background mixed in.
    EXPECT_EQ(frame.pixel(400, 140), qRgb(0, 200, 0));
    EXPECT_EQ(frame.pixel(0, 0), qRgb(1, 2, 3));
    // The side slides stand left and right of the centre one.
    bool redLeft = false;
    bool blueRight = false;
    // One exact pixel on each side is enough: slide 0 must show left of the middle and slide 2
    // right of it.
    for (int x = 0; x < 400; ++x)
        redLeft |= frame.pixel(x, 150) == qRgb(200, 0, 0);
    for (int x = 400; x < 800; ++x)
        blueRight |= frame.pixel(x, 150) == qRgb(0, 0, 200);
    EXPECT_TRUE(redLeft);
    EXPECT_TRUE(blueRight);
}

TEST(PictureFlowRender, ZeroSizesDrawNothingAndDoNotFault)
{
    QPictureFlow flow;
    flow.addSlide(solid(30, 40, qRgb(200, 0, 0)));
    flow.addSlide(QImage());
    // These sizes have no pixel expectations; getting through both calls is the check, above all
    // where a width or height of 0 or 1 leaves nothing once halved.
    for (QSize widgetSize : { QSize(0, 0), QSize(1, 1), QSize(300, 1), QSize(1, 300) }) {
        flow.resize(widgetSize);
        flow.render();
        flow.grab();
    }
    flow.resize(100, 100);
    flow.setSlideSize(QSize(0, 0));
    flow.render();
    flow.grab();
    // The animation has to run with slides of no size as well.
    flow.showNext();
    runAnimation(flow);
    flow.render();
    flow.grab();
    flow.clear();
    EXPECT_EQ(flow.slideCount(), 0);
    flow.render();
    flow.grab();
    // After clear() no slide may linger in the frame, so its middle shows plain background.
    EXPECT_EQ(flow.frameBuffer().pixel(50, 50), flow.backgroundColor().rgb());
}

TEST(PictureFlowRender, FartherSideSlidesStayBehindNearerOnesAtTheFrameEdges)
{
    // Seven slides in seven shades, the fourth in the centre: at these widths the
    // nearest side slide runs off each edge of the frame, the farther ones
    // partly too.
    for (int width : { 300, 350 }) {
        QPictureFlow flow;
        flow.resize(width, 300);
        // The shades run from 10 to 190 in steps of 30, so two different slides never share a
        // colour.
        for (int i = 0; i < 7; ++i)
            flow.addSlide(solid(30, 40, qRgb(30 * i + 10, 0, 0)));
        flow.setCenterIndex(3);
        flow.render();
        flow.grab();
        const QImage& frame = flow.frameBuffer();
        for (int y : { 100, 150 }) {
            // The two outermost columns must come from the same slide. A farther slide drawn over
            // the nearer one in just the edge column would make them differ.
            EXPECT_EQ(frame.pixel(0, y), frame.pixel(1, y)) << width << " row " << y;
            EXPECT_EQ(frame.pixel(width - 1, y), frame.pixel(width - 2, y)) << width << " row " << y;
        }
    }
}

TEST(PictureFlowRender, SidesStillShowWhenTheCentreSlideIsRemoved)
{
    // Removing the last slide while it is the centre keeps the centre index
    // past the list's end: the centre draws nothing, its neighbours still do.
    QPictureFlow flow;
    flow.resize(800, 300);
    flow.addSlide(solid(30, 40, qRgb(200, 0, 0)));
    flow.addSlide(solid(30, 40, qRgb(0, 200, 0)));
    flow.addSlide(solid(30, 40, qRgb(0, 0, 200)));
    flow.setCenterIndex(2);
    // Two slides remain while the centre index stays 2, so the nearest left slot shows index 1
    // (green) and the one beyond it index 0 (red).
    flow.removeSlide(2);
    flow.render();
    flow.grab();
    const QImage& frame = flow.frameBuffer();
    bool red = false;
    bool green = false;
    for (int x = 0; x < 400; ++x) {
        red |= frame.pixel(x, 150) == qRgb(200, 0, 0);
        green |= frame.pixel(x, 150) == qRgb(0, 200, 0);
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
    // Every column from the middle rightwards must be background, which covers both the empty
    // centre and the slots to its right.
    for (int x = 400; x < 800; ++x)
        EXPECT_EQ(frame.pixel(x, 150), flow.backgroundColor().rgb()) << x;
}
