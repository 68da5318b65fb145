/*
 * Draws a row of slides in perspective, the middle one facing the viewer and the others tilted at
 * its sides, into a software frame buffer. Positions, sines and ray slopes are integers with 1024
 * standing for one, and 1024 angle steps make a full turn. The widget's calls change the shared
 * state and start a zero-delay timer, which marks the frame dirty and asks for a repaint; the
 * paint event then renders and copies the buffer. During a move, a 30 ms timer lets the animator
 * rewrite the slides' places before the same path runs.
 */
#include "QPictureFlow.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>

namespace pictureflow {

// One entry for every 16 angle steps. The 65th repeats the first, so that interpolating from the
// 64th can read its neighbour.
const int32_t kSinTable[65] = {
    3,     103,   202,   300,   394,   485,   571,   652,   726,   793,   853,   904,   947,
    980,   1004,  1019,  1023,  1018,  1003,  978,   944,   901,   849,   789,   721,   647,
    566,   479,   388,   294,   196,   97,    -4,    -104,  -203,  -301,  -395,  -486,  -572,
    -653,  -727,  -794,  -854,  -905,  -948,  -981,  -1005, -1020, -1024, -1019, -1004, -979,
    -945,  -902,  -850,  -790,  -722,  -648,  -567,  -480,  -389,  -295,  -197,  -98,   3,
};

// Interpolates between two table entries. Angle 199 gives i = 12 and g = 7, so 947 + 33 * 7 / 16 =
// 961. A negative angle is first lifted by full turns: -100 becomes 924.
int32_t fixedSin(int32_t angle)
{
    int32_t a = angle;
    while (a < 0)
        a += 1024;
    a &= 1023;
    const int32_t i = a >> 4;
    const int32_t g = a & 15;
    return kSinTable[i] + ((kSinTable[i + 1] - kSinTable[i]) * g) / 16;
}

// The cosine is the sine a quarter turn (256 steps) further on.
int32_t fixedCos(int32_t angle)
{
    return fixedSin(angle + 256);
}

int64_t fixedMul(int64_t a, int64_t b)
{
    return (a * b) >> 10;
}

// Returns the quotient with 10 fraction bits: 1024 / 3072 gives 341, about a third. A zero divisor
// gives 0, so a caller for whom that is a wrong answer has to test for it first.
int64_t fixedDiv(int64_t a, int64_t b)
{
    if (b == 0)
        return 0;
    return (a * (int64_t(1) << 20) / b) >> 10;
}

// The weight of c1 runs from 0 (only c2) to 256 (only c1): red 200 and 100 at 128 give 100 + 50 =
// 150. The result is opaque.
QRgb blendColor(QRgb c1, QRgb c2, int blend)
{
    const int r = qRed(c1) * blend / 256 + qRed(c2) * (256 - blend) / 256;
    const int g = qGreen(c1) * blend / 256 + qGreen(c2) * (256 - blend) / 256;
    const int b = qBlue(c1) * blend / 256 + qBlue(c2) * (256 - blend) / 256;
    return qRgb(r, g, b);
}

// One smoothing sweep along a line of n pixels starting at p, stepping by `step`
// pixels: an exponential follower on the three colour bytes.
static void blurLine(QRgb* p, int n, int step)
{
    if (n <= 0)
        return;
    // The running colours hold 4 extra fraction bits, so that halving small differences is not
    // lost at once to rounding.
    int ar = qRed(*p) * 16;
    int ag = qGreen(*p) * 16;
    int ab = qBlue(*p) * 16;
    for (int i = 1; i < n; ++i) {
        p += step;
        // Each pixel moves the running value halfway to its own colour: after red 0, a red of 255
        // is written as 127. The line's first pixel stays as it is.
        ar += ((qRed(*p) * 16) - ar) >> 1;
        ag += ((qGreen(*p) * 16) - ag) >> 1;
        ab += ((qBlue(*p) * 16) - ab) >> 1;
        *p = qRgba(ar >> 4, ag >> 4, ab >> 4, qAlpha(*p));
    }
}

// Blurs the rectangle x0..x1, y0..y1 (inclusive) of a 32-bit image in place: two
// passes of a downward, rightward, upward and leftward sweep.
static void blurRect(QImage& img, int x0, int y0, int x1, int y1)
{
    // The bounds are clipped here because blurLine writes wherever it is pointed.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, img.width() - 1);
    y1 = std::min(y1, img.height() - 1);
    if (x0 > x1 || y0 > y1)
        return;
    // Counted in pixels, which holds only for images with 4 bytes a pixel.
    const int stride = img.bytesPerLine() / 4;
    QRgb* base = reinterpret_cast<QRgb*>(img.bits());
    const int cols = x1 - x0 + 1;
    const int rows = y1 - y0 + 1;
    // A sweep smears colour in its own direction; the opposite sweep in the same pass balances the
    // shift.
    for (int pass = 0; pass < 2; ++pass) {
        for (int x = x0; x <= x1; ++x)
            blurLine(base + y0 * stride + x, rows, stride);
        for (int y = y0; y <= y1; ++y)
            blurLine(base + y * stride + x0, cols, 1);
        for (int x = x0; x <= x1; ++x)
            blurLine(base + y1 * stride + x, rows, -stride);
        for (int y = y0; y <= y1; ++y)
            blurLine(base + y * stride + x1, cols, -1);
    }
}

// Builds the picture on its side: each scan line of the result is one column of the slide, so the
// renderer reads a screen column along consecutive memory. Along a line come h / 3 pixels of
// background, h of picture, then the reflection. For h = 300 that is 0 to 99, 100 to 399 and 400
// to 599.
QImage makeSurface(const QImage& image, int w, int h, QRgb background, int reflection)
{
    if (w <= 0 || h <= 0)
        return QImage();
    QImage letterbox(w, h, QImage::Format_RGB32);
    letterbox.fill(background);
    if (!image.isNull()) {
        // The picture keeps its proportions and is centred; the background fills the bars beside
        // it.
        const QImage scaled = image.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&letterbox);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawImage((w - scaled.width()) / 2, (h - scaled.height()) / 2, scaled);
    }

    QImage surface(2 * h, w, QImage::Format_RGB32);
    surface.fill(background);
    const int hofs = h / 3;
    auto copySlide = [&]() {
        for (int x = 0; x < w; ++x) {
            QRgb* row = reinterpret_cast<QRgb*>(surface.scanLine(x));
            for (int y = 0; y < h; ++y)
                row[hofs + y] = letterbox.pixel(x, y);
        }
    };
    copySlide();

    if (reflection == 1 || reflection == 2) {
        const int ht = h - hofs;
        for (int x = 0; x < w; ++x) {
            QRgb* row = reinterpret_cast<QRgb*>(surface.scanLine(x));
            // Mirrors the picture from its bottom row upwards, fading out. With ht = 200 the
            // weight is 128 (half) at y = 0, 64 at y = 100 and 0 at the end.
            for (int y = 0; y < ht; ++y)
                row[h + hofs + y] = blendColor(letterbox.pixel(x, h - 1 - y), background, 128 * (ht - y) / ht);
        }
        if (reflection == 2) {
            // The blur starts at h, but the picture reaches to h + hofs - 1, so its lowest third
            // is blurred as well. Copying the slide again restores it.
            blurRect(surface, h, 0, 2 * h - 1, w - 1);
            copySlide();
        }
    }
    return surface;
}

} // namespace pictureflow

using namespace pictureflow;

// ---------------------------------------------------------------------------
// State

QPictureFlowState::QPictureFlowState() = default;

QPictureFlowState::~QPictureFlowState()
{
    clearImages();
}

// Has to run after each change of slideWidth, and before resetSlides, which reads the results. The
// factors belong to the angle: fixedSin(199) is 961 and 1024 - fixedCos(199) is 677, so a new
// angle needs new factors. A width of 100 gives offsetX = 50 * 677 + 102400 = 136250, about 133
// pixels.
void QPictureFlowState::computeOffsets()
{
    const int32_t w = slideWidth;
    const int32_t h2 = w / 2;
    angle = 199;
    spacing = 40;
    offsetX = h2 * 677 + w * 1024;
    offsetY = h2 * 961 + w * 256;
}

// Lays the row out at rest around centerIndex, six slides to a side. Near the ends some indices
// are negative or beyond the last slide; the renderer finds no surface for those and draws
// nothing.
void QPictureFlowState::resetSlides()
{
    centerSlide.slideIndex = centerIndex;
    centerSlide.angle = 0;
    centerSlide.cx = 0;
    centerSlide.cy = 0;
    centerSlide.blend = 256;

    // The fifth slide is half faded and the sixth invisible; the sixth is there to fade in when
    // the row moves.
    auto blendAt = [](int i) { return i == 5 ? 0 : (i == 4 ? 128 : 256); };
    leftSlides.resize(6);
    for (int i = 0; i < 6; ++i) {
        QPictureFlowSlide& s = leftSlides[size_t(i)];
        s.angle = angle;
        s.cx = -(offsetX + spacing * i * 1024);
        s.cy = offsetY;
        s.slideIndex = centerIndex - 1 - i;
        s.blend = blendAt(i);
    }
    rightSlides.resize(6);
    for (int i = 0; i < 6; ++i) {
        QPictureFlowSlide& s = rightSlides[size_t(i)];
        s.angle = -angle;
        s.cx = offsetX + spacing * i * 1024;
        s.cy = offsetY;
        s.slideIndex = centerIndex + 1 + i;
        s.blend = blendAt(i);
    }
}

// The index must be valid, as nothing is checked here. The state owns its copy of the image, and a
// null image is stored as a null pointer. The fresh serial tells the renderer that a surface
// cached for this index is out of date.
void QPictureFlowState::setImage(int index, const QImage& image)
{
    delete slideImages[size_t(index)];
    slideImages[size_t(index)] = image.isNull() ? nullptr : new QImage(image);
    slideSerials[size_t(index)] = nextSerial++;
}

// Both lists are emptied together because they share indices. The serial counter runs on, so a
// later slide at the same index cannot match an old cached surface.
void QPictureFlowState::clearImages()
{
    for (QImage* img : slideImages)
        delete img;
    slideImages.clear();
    slideSerials.clear();
}

// ---------------------------------------------------------------------------
// Animator

QPictureFlowAnimator::QPictureFlowAnimator()
{
    animateTimer.setInterval(30);
}

// During a move only the target changes; update() turns the direction round if needed.
void QPictureFlowAnimator::start(int slide)
{
    target = slide;
    if (!animateTimer.isActive() && state) {
        step = (target < state->centerSlide.slideIndex) ? -1 : 1;
        animateTimer.start(30);
    }
}

// frame counts slides with 16 fraction bits: slide 3 is 196608.
void QPictureFlowAnimator::stop(int slide)
{
    step = 0;
    target = slide;
    frame = slide * 65536;
    animateTimer.stop();
}

// One animation step: advances frame, derives the centre index and the progress towards its
// neighbour, and places the slides accordingly.
void QPictureFlowAnimator::update()
{
    if (!animateTimer.isActive() || step == 0 || !state)
        return;

    const int64_t d = std::llabs(int64_t(frame) - int64_t(target) * 65536);
    int32_t speed = 2079;
    // Within two slides of the target the speed follows a sine. It joins the constant speed at
    // 1056 + 1023 = 2079, is 1059 at one slide's distance, and would sink to 1056 - 1024 = 32, so
    // it does not reach zero before the target. At full speed a step adds 33264, about half a
    // slide.
    if (d < 131072) {
        const int32_t a = int32_t((d - 65536) / 256);
        speed = 1056 + fixedSin(a);
    }
    frame += speed * step * 16;

    int32_t index = frame >> 16;
    const int32_t pos = frame & 0xFFFF;
    const int32_t neg = 65536 - pos;
    int32_t tick = pos;
    // Moving left, the slide being left behind is the one above the floor. From slide 3, frame
    // 190000 has floor 2 and pos 58928, so index is 3 and tick 6608: progress away from index in
    // either direction.
    if (step < 0) {
        tick = neg;
        index += 1;
    }
    const int32_t ftick = tick >> 6;

    QPictureFlowState& st = *state;
    // On reaching a new slide, frame snaps to its exact position, and the side slides are
    // renumbered around it.
    if (st.centerIndex != index) {
        st.centerIndex = index;
        frame = index * 65536;
        st.centerSlide.slideIndex = index;
        for (size_t i = 0; i < st.leftSlides.size(); ++i)
            st.leftSlides[i].slideIndex = index - 1 - int32_t(i);
        for (size_t i = 0; i < st.rightSlides.size(); ++i)
            st.rightSlides[i].slideIndex = index + 1 + int32_t(i);
    }

    // The centre slide swings towards the side it leaves for: halfway through (tick 32768) it has
    // turned by 99 of 199 steps and covered half of both offsets.
    st.centerSlide.angle = (tick * step * st.angle) >> 16;
    st.centerSlide.cx = int32_t(-step * fixedMul(st.offsetX, ftick));
    st.centerSlide.cy = int32_t(fixedMul(st.offsetY, ftick));

    // resetSlides puts each slide on its exact resting place, so the interpolation below is
    // skipped.
    if (st.centerIndex == target) {
        stop(target);
        st.resetSlides();
        return;
    }

    for (size_t i = 0; i < st.leftSlides.size(); ++i) {
        QPictureFlowSlide& s = st.leftSlides[i];
        s.angle = st.angle;
        // A full tick shifts the row by one spacing, to the places where the next index's layout
        // begins.
        s.cx = -(st.offsetX + st.spacing * int32_t(i) * 1024 + step * st.spacing * ftick);
        s.cy = st.offsetY;
    }
    for (size_t i = 0; i < st.rightSlides.size(); ++i) {
        QPictureFlowSlide& s = st.rightSlides[i];
        s.angle = -st.angle;
        s.cx = st.offsetX + st.spacing * int32_t(i) * 1024 - step * st.spacing * ftick;
        s.cy = st.offsetY;
    }

    // The neighbour coming to the middle replaces the place the loop gave it: its angle and
    // offsets shrink to zero as the centre slide's grow.
    if (step > 0) {
        const int32_t f = neg >> 6;
        if (!st.rightSlides.empty()) {
            QPictureFlowSlide& s = st.rightSlides[0];
            s.angle = (-(neg * st.angle)) >> 16;
            s.cx = int32_t(fixedMul(st.offsetX, f));
            s.cy = int32_t(fixedMul(st.offsetY, f));
        }
    } else {
        const int32_t f = pos >> 6;
        if (!st.leftSlides.empty()) {
            QPictureFlowSlide& s = st.leftSlides[0];
            s.angle = (pos * st.angle) >> 16;
            s.cx = int32_t(-fixedMul(st.offsetX, f));
            s.cy = int32_t(fixedMul(st.offsetY, f));
        }
    }

    // The target may have been moved to the other side during the animation; the next step then
    // runs back.
    if (target < index && step > 0)
        step = -1;
    if (target > index && step < 0)
        step = 1;

    // The outermost slides fade in and out as the row moves.
    const int32_t f = pos >> 9;
    auto fade = [&](std::vector<QPictureFlowSlide>& side, const int32_t last[3]) {
        const int n = int(side.size());
        for (int i = 0; i < n; ++i)
            side[size_t(i)].blend = 256;
        for (int k = 0; k < 3 && n - 1 - k >= 0; ++k)
            side[size_t(n - 1 - k)].blend = last[k];
    };
    // Entry 0 is the outermost slide, and f goes up to 127. Moving right, the left side fades from
    // 0, 128, 256 towards 0, 0, 128 and the right side from 0, 128, 256 towards 128, 256, 256: the
    // resting values shifted by one slide.
    if (step > 0) {
        const int32_t left[3] = { 0, 128 - f, 256 - f };
        const int32_t right[3] = { f, 128 + f, 256 };
        fade(st.leftSlides, left);
        fade(st.rightSlides, right);
    } else {
        const int32_t left[3] = { 128 - f, 256 - f, 256 };
        const int32_t right[3] = { 0, f, 128 + f };
        fade(st.leftSlides, left);
        fade(st.rightSlides, right);
    }
}

// ---------------------------------------------------------------------------
// Renderer

QPictureFlowSoftwareRenderer::QPictureFlowSoftwareRenderer()
{
    // Each surface is inserted at cost 1, so at most 100 are kept.
    surfaceCache.setMaxCost(100);
}

QPictureFlowSoftwareRenderer::~QPictureFlowSoftwareRenderer()
{
    surfaceCache.clear();
    delete blankSurface;
}

// Prepares everything that depends on the widget's size. paint() calls it again when the stored
// size no longer matches.
void QPictureFlowSoftwareRenderer::init()
{
    if (!widget)
        return;
    surfaceCache.clear();
    imageHash.clear();
    delete blankSurface;
    blankSurface = nullptr;

    size = widget->size();
    const int ww = size.width();
    const int wh = size.height();
    buffer = QImage(std::max(ww, 0), std::max(wh, 0), QImage::Format_RGB32);
    if (!buffer.isNull())
        buffer.fill(bgcolor);

    const int w = (ww + 1) / 2;
    const int h = (wh + 1) / 2;
    rays.assign(size_t(std::max(2 * w, 0)), 0);
    if (h > 0) {
        // A ray is the sideways distance per unit of depth, taken at the middle of a pixel and
        // mirrored about the centre. For 400 x 200, i = 0 gives 512 / 200 = 2 and i = 199 gives
        // 1021. As the viewer stands H away, a slide at depth 0 appears at its own size.
        for (int i = 0; i < w; ++i) {
            const int32_t g = (512 + 1024 * i) / (2 * h);
            rays[size_t(w - 1 - i)] = -g;
            rays[size_t(w + i)] = g;
        }
    }
    dirty = true;
}

// The renderer keeps ownership of the returned surface. A later call may evict it from the cache,
// so the pointer should not be held across calls.
QImage* QPictureFlowSoftwareRenderer::surface(int slideIndex)
{
    if (!state || slideIndex < 0 || slideIndex >= int(state->slideImages.size()))
        return nullptr;

    const QImage* img = state->slideImages[size_t(slideIndex)];
    // Slides without an image share one blank surface, made on first use.
    if (!img || img->isNull()) {
        surfaceCache.remove(slideIndex);
        imageHash.remove(slideIndex);
        if (!blankSurface) {
            const int sw = state->slideWidth;
            const int sh = state->slideHeight;
            if (sw <= 0 || sh <= 0)
                return nullptr;
            QImage blank(sw, sh, QImage::Format_RGB32);
            QPainter painter(&blank);
            QLinearGradient gradient(QPointF(sw * 4 / 10, 0), QPointF(sw * 6 / 10, sh));
            gradient.setColorAt(0, Qt::black);
            gradient.setColorAt(1, Qt::white);
            painter.fillRect(0, 0, sw, sh, gradient);
            painter.setPen(QPen(QColor(64, 64, 64), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(QPoint(2, 2), QPoint(sw - 2, sh - 2)));
            painter.end();
            blankSurface = new QImage(makeSurface(blank, sw, sh, state->backgroundColor, state->reflectionEffect));
        }
        return blankSurface;
    }

    const uint64_t serial = state->slideSerials[size_t(slideIndex)];
    auto it = imageHash.constFind(slideIndex);
    // A surface counts only while its serial matches; even then the cache may have evicted it, and
    // it is made again below.
    if (it != imageHash.constEnd() && it.value() == serial) {
        if (QImage* cached = surfaceCache.object(slideIndex))
            return cached;
    }
    QImage* made = new QImage(makeSurface(*img, state->slideWidth, state->slideHeight, state->backgroundColor,
                                          state->reflectionEffect));
    surfaceCache.insert(slideIndex, made, 1);
    imageHash.insert(slideIndex, serial);
    return surfaceCache.object(slideIndex);
}

// Casts one ray per screen column in col1 to col2 and draws the slide column it hits. Returns the
// range of columns drawn, or an empty rectangle; renderSlides uses it to limit the slides behind.
// A negative col2 means up to the last column.
QRect QPictureFlowSoftwareRenderer::renderSlide(const QPictureFlowSlide& slide, int col1, int col2)
{
    if (slide.blend == 0)
        return QRect();
    const QImage* src = surface(slide.slideIndex);
    if (!src || src->isNull())
        return QRect();

    // The surface lies on its side, so its height is the slide's width.
    const int sw = src->height();
    const int sh = src->width();
    const int W = buffer.width();
    const int H = buffer.height();
    if (W <= 0 || H <= 0 || int(rays.size()) < W)
        return QRect();

    if (col1 > col2)
        std::swap(col1, col2);
    if (col2 < 0)
        col2 = W - 1;
    col2 = std::min(col2, W - 1);
    col1 = std::clamp(col1, 0, W - 1);

    const int64_t sdx = fixedCos(slide.angle);
    const int64_t sdy = fixedSin(slide.angle);
    const int64_t xs = slide.cx - int64_t(state->slideWidth) * sdx / 2;
    const int64_t ys = slide.cy - int64_t(state->slideWidth) * sdy / 2;
    const int64_t dist0 = int64_t(H) * 1024;
    if (dist0 + ys == 0)
        return QRect();
    // Projects the slide's left edge to a screen column, to skip those before it. In a 400 x 200
    // frame a 150 wide slide at angle 0 in the middle starts at column 124.
    const int xi = int(std::max<int64_t>(0, (int64_t(W) * 512 + fixedDiv(xs * H, dist0 + ys)) >> 10));
    if (xi >= W)
        return QRect();

    QRect rect;
    rect.setLeft(xi);
    rect.setRight(xi - 1);
    rect.setTop(0);
    rect.setBottom(H - 1);
    bool drawn = false;

    const int stride = buffer.bytesPerLine() / 4;
    QRgb* frame = reinterpret_cast<QRgb*>(buffer.bits());
    const QRgb bg = state->backgroundColor;

    for (int x = std::max(xi, col1); x <= col2; ++x) {
        int64_t fk = rays[size_t(x)];
        int64_t hity = 0;
        if (sdy != 0) {
            fk = rays[size_t(x)] - fixedDiv(sdx, sdy);
            if (fk == 0)
                continue;  // the ray runs along the slide: no hit
            // The depth at which the ray crosses the slide's line, found by setting the ray's
            // sideways position equal to the slide's at the same depth.
            hity = -fixedDiv(int64_t(rays[size_t(x)]) * H - slide.cx + (sdx * slide.cy) / sdy, fk);
        }
        const int64_t dist = dist0 + hity;
        // The crossing lies behind the viewer.
        if (dist < 0)
            continue;
        const int64_t hitx = fixedMul(dist, rays[size_t(x)]);
        if (sdx == 0)
            continue;
        const int64_t column = sw / 2 + (fixedDiv(hitx - slide.cx, sdx) >> 10);
        // Columns grow from left to right, so past the slide's right edge there is nothing more to
        // hit, whereas before its left edge the search goes on.
        if (column >= sw)
            break;
        if (column < 0)
            continue;

        if (!drawn) {
            rect.setLeft(x);
            drawn = true;
        }
        rect.setRight(x);

        const QRgb* line = reinterpret_cast<const QRgb*>(src->constScanLine(int(column)));
        int y1 = H / 2;
        int y2 = y1 + 1;
        // The step through the slide for one screen pixel: 1024 at depth 0, one slide pixel each,
        // and 2048 at twice the distance, which shows the slide at half size.
        const int64_t dy = dist / H;
        int64_t p1 = int64_t(sh / 2) * 1024 - dy / 2;
        int64_t p2 = int64_t(sh / 2) * 1024 + dy / 2;
        const int64_t rowEnd = int64_t(sh) * 1024;
        // Draws from the middle row outwards, both halves at once, until either one reaches the
        // edge of the frame or of the surface.
        while (y1 >= 0 && y2 < H && p1 >= 0 && p2 < rowEnd) {
            QRgb c1 = line[p1 >> 10];
            QRgb c2 = line[p2 >> 10];
            if (slide.blend < 256) {
                c1 = blendColor(c1, bg, slide.blend);
                c2 = blendColor(c2, bg, slide.blend);
            }
            frame[y1 * stride + x] = c1;
            frame[y2 * stride + x] = c2;
            p1 -= dy;
            p2 += dy;
            --y1;
            ++y2;
        }
    }
    return rect;
}

void QPictureFlowSoftwareRenderer::renderSlides()
{
    if (!buffer.isNull())
        buffer.fill(state->backgroundColor);
    const QRect r = renderSlide(state->centerSlide);
    int c1 = r.left();
    int c2 = r.right();
    // A centre that draws nothing (its slide removed from the end of the list)
    // leaves the sides the columns either side of the frame's middle, not the
    // empty rectangle's column 0, which would hide every left slide.
    if (r.isEmpty()) {
        c1 = buffer.width() / 2;
        c2 = c1 - 1;
    }
    // Each side slide fills only the columns the nearer ones left free. Once a
    // side reaches the frame's edge there are none left: a farther slide must
    // not be drawn over the edge column (renderSlide would read the empty
    // range as "up to the last column" or clamp it onto the edge).
    for (const QPictureFlowSlide& s : state->leftSlides) {
        if (c1 <= 0)
            break;
        const QRect rs = renderSlide(s, 0, c1 - 1);
        if (!rs.isEmpty())
            c1 = rs.left();
    }
    for (const QPictureFlowSlide& s : state->rightSlides) {
        if (c2 + 1 >= buffer.width())
            break;
        // A slide that draws nothing leaves the limit where it was, so the next one gets the same
        // free columns.
        const QRect rs = renderSlide(s, c2 + 1, buffer.width());
        if (!rs.isEmpty())
            c2 = rs.right();
    }
    dirty = false;
}

void QPictureFlowSoftwareRenderer::paint()
{
    if (!widget)
        return;
    // Comes first because init() replaces the buffer and sets dirty, so the new buffer is filled
    // before it is shown.
    if (widget->size() != size)
        init();
    // Background and reflection are part of each cached surface, so a change of either discards
    // them.
    if (state->backgroundColor != bgcolor || state->reflectionEffect != effect) {
        bgcolor = state->backgroundColor;
        effect = state->reflectionEffect;
        surfaceCache.clear();
        imageHash.clear();
    }
    if (dirty)
        renderSlides();
    QPainter painter(widget);
    painter.drawImage(QPoint(0, 0), buffer);
}

// ---------------------------------------------------------------------------
// Widget

struct QPictureFlow::Private {
    // Declared first and so destroyed last: the animator and the renderer hold pointers to it.
    QPictureFlowState state;
    QPictureFlowAnimator animator;
    QPictureFlowSoftwareRenderer renderer;
    QTimer triggerTimer;
};

QPictureFlow::QPictureFlow(QWidget* parent)
    : QWidget(parent)
    , d(new Private)
{
    // The offsets come first because resetSlides reads them, and the renderer needs its widget
    // before init(), which otherwise returns at once.
    d->state.computeOffsets();
    d->state.resetSlides();
    d->renderer.state = &d->state;
    d->renderer.widget = this;
    d->renderer.init();
    d->animator.state = &d->state;
    connect(&d->animator.animateTimer, &QTimer::timeout, this, &QPictureFlow::updateAnimation);
    // With a single shot and no delay, several changes made in one go lead to a single render once
    // control returns to the event loop.
    d->triggerTimer.setSingleShot(true);
    d->triggerTimer.setInterval(0);
    connect(&d->triggerTimer, &QTimer::timeout, this, &QPictureFlow::render);

    setAttribute(Qt::WA_StaticContents, true);
    // The buffer covers the whole widget, so erasing the background first would only cost time and
    // flicker.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
}

QPictureFlow::~QPictureFlow() = default;

QColor QPictureFlow::backgroundColor() const
{
    return QColor(d->state.backgroundColor);
}

void QPictureFlow::setBackgroundColor(const QColor& c)
{
    d->state.backgroundColor = c.rgb();
    triggerRender();
}

QSize QPictureFlow::slideSize() const
{
    return QSize(d->state.slideWidth, d->state.slideHeight);
}

void QPictureFlow::setSlideSize(QSize size)
{
    d->state.slideWidth = size.width();
    d->state.slideHeight = size.height();
    d->state.computeOffsets();
    triggerRender();
}

int QPictureFlow::slideCount() const
{
    return int(d->state.slideImages.size());
}

QImage QPictureFlow::slide(int index) const
{
    if (index < 0 || index >= slideCount())
        return QImage();
    const QImage* img = d->state.slideImages[size_t(index)];
    return img ? *img : QImage();
}

int QPictureFlow::centerIndex() const
{
    return d->state.centerIndex;
}

int QPictureFlow::reflectionEffect() const
{
    return d->state.reflectionEffect;
}

void QPictureFlow::setReflectionEffect(int effect)
{
    d->state.reflectionEffect = effect;
    triggerRender();
}

const QPictureFlowState& QPictureFlow::state() const
{
    return d->state;
}

const QPictureFlowAnimator& QPictureFlow::animator() const
{
    return d->animator;
}

const QImage& QPictureFlow::frameBuffer() const
{
    return d->renderer.buffer;
}

const QImage* QPictureFlow::slideSurface(int index)
{
    return d->renderer.surface(index);
}

void QPictureFlow::addSlide(const QImage& image)
{
    // Both lists grow before setImage, which writes to the new index in each.
    d->state.slideImages.push_back(nullptr);
    d->state.slideSerials.push_back(0);
    d->state.setImage(slideCount() - 1, image);
    triggerRender();
}

void QPictureFlow::addSlide(const QPixmap& pixmap)
{
    addSlide(pixmap.toImage());
}

void QPictureFlow::setSlide(int index, const QImage& image)
{
    if (index < 0 || index >= slideCount())
        return;
    d->state.setImage(index, image);
    triggerRender();
}

void QPictureFlow::setSlide(int index, const QPixmap& pixmap)
{
    setSlide(index, pixmap.toImage());
}

void QPictureFlow::removeSlide(int index)
{
    if (index < 0 || index >= slideCount())
        return;
    delete d->state.slideImages[size_t(index)];
    d->state.slideImages.erase(d->state.slideImages.begin() + index);
    // Serials move along with their slides, so a surface cached under a shifted index no longer
    // matches and is made again.
    d->state.slideSerials.erase(d->state.slideSerials.begin() + index);
    triggerRender();
}

// Jumps without animation, ending one that is running, and emits no centerIndexChanged. The lower
// limit is applied last, so an empty list gives 0 rather than -1.
void QPictureFlow::setCenterIndex(int index)
{
    index = std::min(index, slideCount() - 1);
    index = std::max(index, 0);
    d->state.centerIndex = index;
    d->state.resetSlides();
    d->animator.stop(index);
    triggerRender();
}

void QPictureFlow::clear()
{
    d->state.clearImages();
    d->state.resetSlides();
    triggerRender();
}

// At rest this moves one slide. During a move to the right it heads back to the current centre.
// During a move to the left it extends the target: with centre 5 it becomes 3, so repeated calls
// keep the row going.
void QPictureFlow::showPrevious()
{
    const int step = d->animator.step;
    const int center = d->state.centerIndex;
    if (step > 0)
        d->animator.start(center);
    else if (step == 0) {
        if (center > 0)
            d->animator.start(center - 1);
    } else
        d->animator.target = std::max(0, center - 2);
}

// The mirror image of showPrevious, limited by the last slide.
void QPictureFlow::showNext()
{
    const int step = d->animator.step;
    const int center = d->state.centerIndex;
    if (step < 0)
        d->animator.start(center);
    else if (step == 0) {
        if (center < slideCount() - 1)
            d->animator.start(center + 1);
    } else
        d->animator.target = std::min(center + 2, slideCount() - 1);
}

// Out-of-range indices go to the nearest end, which the ten-slide key jumps rely on.
void QPictureFlow::showSlide(int index)
{
    if (slideCount() == 0)
        return;  // no slide to move to
    index = std::max(index, 0);
    index = std::min(index, slideCount() - 1);
    if (index == d->state.centerSlide.slideIndex)
        return;
    d->animator.start(index);
}

void QPictureFlow::render()
{
    // Without the flag the paint event would show the old buffer again.
    d->renderer.dirty = true;
    update();
}

void QPictureFlow::triggerRender()
{
    d->triggerTimer.start();
}

void QPictureFlow::updateAnimation()
{
    const int old = centerIndex();
    d->animator.update();
    triggerRender();
    // Compared after the step, so the signal comes once for each change of centre, including the
    // intermediate slides of a long move.
    if (centerIndex() != old)
        emit centerIndexChanged(centerIndex());
}

void QPictureFlow::mousePressEvent(QMouseEvent* event)
{
    const int x = qRound(event->localPos().x());
    // A press exactly on the middle column counts as the left half.
    if (x > width() / 2)
        showNext();
    else
        showPrevious();
}

void QPictureFlow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left) {
        // Control must be the only modifier. From centre 4, Ctrl+Left asks for -6, which showSlide
        // turns into 0.
        if (event->modifiers() == Qt::ControlModifier)
            showSlide(centerIndex() - 10);
        else
            showPrevious();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Right) {
        if (event->modifiers() == Qt::ControlModifier)
            showSlide(centerIndex() + 10);
        else
            showNext();
        event->accept();
        return;
    }
    // Other keys are passed on, so that a parent widget can handle them.
    event->ignore();
}

void QPictureFlow::paintEvent(QPaintEvent*)
{
    d->renderer.paint();
}

void QPictureFlow::resizeEvent(QResizeEvent* event)
{
    // Only schedules a frame; paint() notices the new size and remakes the buffer.
    triggerRender();
    QWidget::resizeEvent(event);
}
