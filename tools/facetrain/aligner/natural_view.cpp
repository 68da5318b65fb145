/*
 * Makes varied training photos out of labelled ones and runs the program's face detector on them.
 * A look is drawn from a random generator first and applied later: the photo is shrunk to a chosen
 * face width, blurred, given noise, pasted on a background window and passed through JPEG, with
 * the labels moved along at each change of geometry. The result can be packed as YUY2, the layout
 * in which the detector and the aligner receive it. Detected boxes are then matched to labelled
 * faces by overlap and converted to the aligner's box form. Colour is held as three grey planes of
 * equal size, so the grey-image steps run once per plane.
 */
#include "natural_view.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace facetrain {

// Leaves `out` untouched when the image cannot be read, since the planes are built in a local and
// moved over at the end.
bool loadColour(const std::string& path, ColourPhoto* out) {
    QImage img(QString::fromStdString(path));
    if (img.isNull()) return false;
    img = img.convertToFormat(QImage::Format_RGB888);
    ColourPhoto c;
    GreyImage* planes[3] = {&c.r, &c.g, &c.b};
    for (GreyImage* p : planes) {
        p->width = img.width();
        p->height = img.height();
        p->px.resize(static_cast<size_t>(img.width()) * static_cast<size_t>(img.height()));
    }
    for (int32_t y = 0; y < img.height(); ++y) {
        // Rows are fetched one by one because QImage pads each line to a multiple of 4 bytes: 5
        // RGB pixels take 15 bytes but the next row starts at 16.
        const uint8_t* row = img.constScanLine(y);
        const size_t o = static_cast<size_t>(y) * static_cast<size_t>(img.width());
        for (int32_t x = 0; x < img.width(); ++x)
            for (int k = 0; k < 3; ++k) planes[k]->px[o + static_cast<size_t>(x)] = row[3 * x + k];
    }
    *out = std::move(c);
    return true;
}

// The labels come out the same for each plane, so the first call's are kept and the other two
// discarded. Working in locals lets `dst` and `dstLabels` be the same objects as the inputs.
void mirrorColour(const ColourPhoto& src, const LabelledPhoto& labels, ColourPhoto* dst, LabelledPhoto* dstLabels) {
    ColourPhoto c;
    LabelledPhoto L, unused;
    mirrorPhoto(src.r, labels, &c.r, &L);
    mirrorPhoto(src.g, labels, &c.g, &unused);
    mirrorPhoto(src.b, labels, &c.b, &unused);
    *dst = std::move(c);
    *dstLabels = std::move(L);
}

// Uses the same scheme as mirrorColour: one angle for the three planes keeps them in register, and
// only the first set of labels is kept.
void rotateColour(const ColourPhoto& src, const LabelledPhoto& labels, double degrees, ColourPhoto* dst,
                  LabelledPhoto* dstLabels) {
    ColourPhoto c;
    LabelledPhoto L, unused;
    rotatePhoto(src.r, labels, degrees, &c.r, &L);
    rotatePhoto(src.g, labels, degrees, &c.g, &unused);
    rotatePhoto(src.b, labels, degrees, &c.b, &unused);
    *dst = std::move(c);
    *dstLabels = std::move(L);
}

// The order of the draws is part of the result: adding, removing or swapping one changes the later
// values for the same generator state. The background index takes a draw only when there are
// backgrounds. Both `minWorking` and `maxWorking` must be above 0 because of the logarithm.
NaturalLook drawNaturalLook(std::mt19937& rng, int32_t face, int32_t backgrounds, double minWorking,
                            double maxWorking) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    NaturalLook k;
    k.face = face;
    // Log-uniform between 640 and about 1280, so equal ratios are equally likely: a draw of 0.5
    // gives 905.
    k.canvasLong = std::floor(640.0 * std::exp(u(rng) * std::log(2.0)));
    const double working = minWorking * std::exp(u(rng) * std::log(maxWorking / minWorking));
    // The working width is the face's width once the canvas's long side is brought to 640, so a
    // working width of 50 on a canvas of 1280 asks for a face of 100 pixels.
    k.faceWidth = working * k.canvasLong / 640.0;
    k.background = backgrounds > 0 ? static_cast<int32_t>(rng() % static_cast<uint32_t>(backgrounds)) : -1;
    k.placeX = u(rng);
    k.placeY = u(rng);
    // The product of two draws favours small values: the mean is 0.325, although the range reaches
    // 1.3.
    k.blur = 1.3 * u(rng) * u(rng);
    k.noise = 5.0 * u(rng);
    // One draw in five gives 0, which skips the JPEG step; the rest give a quality from 35 to 90.
    k.jpegQuality = (rng() % 5u) == 0 ? 0 : 35 + static_cast<int32_t>(rng() % 56u);
    k.noiseSeed = static_cast<uint32_t>(rng());
    return k;
}

namespace {

// Area resize of one plane to w x h: each output pixel is the mean of the
// source area it covers (fractional pixels weighted), so small copies carry
// the detail a camera at that size would have, not aliasing.
GreyImage areaResize(const GreyImage& src, int32_t w, int32_t h) {
    // Works out one axis at a time. Going from 5 pixels to 2, the step is 2.5: output 0 takes
    // pixels 0 to 2 with weights 0.4, 0.4, 0.2 and output 1 takes pixels 2 to 4 with 0.2, 0.4,
    // 0.4. The weights of an output add up to 1, so brightness is kept.
    auto weights = [](int32_t from, int32_t to) {
        // For each output index: first source index and weights.
        std::vector<std::pair<int32_t, std::vector<double>>> out(static_cast<size_t>(to));
        const double step = static_cast<double>(from) / to;
        for (int32_t i = 0; i < to; ++i) {
            const double a = i * step, b = std::min<double>(from, (i + 1) * step);
            int32_t s = static_cast<int32_t>(std::floor(a));
            std::vector<double> wts;
            for (int32_t j = s; j < from && j < b; ++j) {
                const double lo = std::max<double>(a, j), hi = std::min<double>(b, j + 1);
                wts.push_back(std::max(0.0, hi - lo) / (b - a));
            }
            // Guards against an interval that rounding has left without a source pixel; the index
            // is held inside the source and that pixel gets the full weight.
            if (wts.empty()) {
                s = std::min(from - 1, s);
                wts.push_back(1.0);
            }
            out[static_cast<size_t>(i)] = {s, std::move(wts)};
        }
        return out;
    };
    const auto wx = weights(src.width, w), wy = weights(src.height, h);
    // The horizontal pass is kept in doubles so that rounding to a byte happens just once, after
    // the vertical pass.
    std::vector<double> rows(static_cast<size_t>(src.height) * static_cast<size_t>(w));
    for (int32_t y = 0; y < src.height; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const auto& e = wx[static_cast<size_t>(x)];
            double s = 0;
            for (size_t k = 0; k < e.second.size(); ++k) s += e.second[k] * src.at(e.first + static_cast<int32_t>(k), y);
            rows[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = s;
        }
    GreyImage g;
    g.width = w;
    g.height = h;
    g.px.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        const auto& e = wy[static_cast<size_t>(y)];
        for (int32_t x = 0; x < w; ++x) {
            double s = 0;
            for (size_t k = 0; k < e.second.size(); ++k)
                s += e.second[k] * rows[static_cast<size_t>(e.first + static_cast<int32_t>(k)) * static_cast<size_t>(w) +
                                        static_cast<size_t>(x)];
            g.px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, s))));
        }
    }
    return g;
}

// Blurs in place with a horizontal and then a vertical pass. A sigma below 0.2 changes nothing.
// The kernel reaches 3 sigma to each side, so a sigma of 0.5 gives a radius of 2 and 5 taps;
// coordinates past the border repeat the edge pixel.
void gaussianBlur(GreyImage* g, double sigma) {
    if (sigma < 0.2) return;
    const int32_t r = static_cast<int32_t>(std::ceil(3 * sigma));
    std::vector<double> k(static_cast<size_t>(2 * r + 1));
    double sum = 0;
    for (int32_t i = -r; i <= r; ++i) sum += k[static_cast<size_t>(i + r)] = std::exp(-0.5 * i * i / (sigma * sigma));
    // Cutting off the tails leaves a sum that is not 1; dividing by it keeps flat areas at their
    // level.
    for (double& v : k) v /= sum;
    const int32_t W = g->width, H = g->height;
    std::vector<double> tmp(static_cast<size_t>(W) * static_cast<size_t>(H));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            double s = 0;
            for (int32_t i = -r; i <= r; ++i) s += k[static_cast<size_t>(i + r)] * g->at(std::min(W - 1, std::max(0, x + i)), y);
            tmp[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)] = s;
        }
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            double s = 0;
            for (int32_t i = -r; i <= r; ++i)
                s += k[static_cast<size_t>(i + r)] *
                     tmp[static_cast<size_t>(std::min(H - 1, std::max(0, y + i))) * static_cast<size_t>(W) + static_cast<size_t>(x)];
            g->px[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, s))));
        }
}

// Encodes and decodes the three planes as one colour picture, so that the compression acts on them
// together. If encoding or decoding fails, the planes stay as they were.
void jpegRoundTrip(ColourPhoto* c, int32_t quality) {
    const int32_t W = c->width(), H = c->height();
    QImage img(W, H, QImage::Format_RGB888);
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* row = img.scanLine(y);
        for (int32_t x = 0; x < W; ++x) {
            row[3 * x] = c->r.at(x, y);
            row[3 * x + 1] = c->g.at(x, y);
            row[3 * x + 2] = c->b.at(x, y);
        }
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "JPG", quality)) return;
    QImage back;
    // The copy back indexes with the old W and H, so a picture of another size must be refused
    // here.
    if (!back.loadFromData(bytes, "JPG") || back.width() != W || back.height() != H) return;
    back = back.convertToFormat(QImage::Format_RGB888);
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* row = back.constScanLine(y);
        const size_t o = static_cast<size_t>(y) * static_cast<size_t>(W);
        for (int32_t x = 0; x < W; ++x) {
            c->r.px[o + static_cast<size_t>(x)] = row[3 * x];
            c->g.px[o + static_cast<size_t>(x)] = row[3 * x + 1];
            c->b.px[o + static_cast<size_t>(x)] = row[3 * x + 2];
        }
    }
}

// Scales about the origin and then shifts, so `ox` and `oy` are in pixels of the new image. Widths
// and heights are only scaled: x = 100, w = 50 with s = 0.5 and ox = 10 becomes x = 60, w = 25.
// The image size stored in the labels is left to the caller.
void scaleLabels(LabelledPhoto* L, double s, double ox, double oy) {
    for (LabelledFace& f : L->faces) {
        f.x = f.x * s + ox;
        f.y = f.y * s + oy;
        f.w *= s;
        f.h *= s;
        for (PointF& p : f.lm68) p = PointF{p.x * s + ox, p.y * s + oy};
        for (PointF& p : f.lm39) p = PointF{p.x * s + ox, p.y * s + oy};
    }
    for (IgnoreBox& b : L->ignore) {
        b.x = b.x * s + ox;
        b.y = b.y * s + oy;
        b.w *= s;
        b.h *= s;
    }
}

}  // namespace

// Brings the long side to kBackgroundLong, enlarging smaller photos as well, and keeps the short
// side at 1 pixel or more. An empty photo is returned as it is, which also avoids a division by
// zero.
void prepareBackground(ColourPhoto* bg) {
    const int32_t longSide = std::max(bg->width(), bg->height());
    if (longSide == kBackgroundLong || longSide < 1) return;
    const double s = static_cast<double>(kBackgroundLong) / longSide;
    const int32_t w = std::max(1, static_cast<int32_t>(std::lround(bg->width() * s)));
    const int32_t h = std::max(1, static_cast<int32_t>(std::lround(bg->height() * s)));
    bg->r = areaResize(bg->r, w, h);
    bg->g = areaResize(bg->g, w, h);
    bg->b = areaResize(bg->b, w, h);
}

// The steps depend on their order: labels are scaled before they are shifted onto the canvas, and
// JPEG comes last so that it covers subject and background together. Without a valid face index, a
// labelled width above 0 and a wanted width above 0, the photo is neither shrunk nor pasted, but
// blur, noise and JPEG still apply.
void makeNaturalCopy(const ColourPhoto& src, const LabelledPhoto& labels, const NaturalLook& look,
                     const std::vector<ColourPhoto>& backgrounds, ColourPhoto* dst, LabelledPhoto* dstLabels) {
    ColourPhoto c = src;
    LabelledPhoto L = labels;
    const bool shrink = look.faceWidth > 0 && look.face >= 0 && look.face < static_cast<int32_t>(labels.faces.size()) &&
                        labels.faces[static_cast<size_t>(look.face)].w > 0;
    if (shrink) {
        // Capped at 1, so a face already narrower than the wanted width keeps its size.
        const double s = std::min(1.0, look.faceWidth / labels.faces[static_cast<size_t>(look.face)].w);
        const int32_t w = std::max(8, static_cast<int32_t>(std::lround(src.width() * s)));
        const int32_t h = std::max(8, static_cast<int32_t>(std::lround(src.height() * s)));
        c.r = areaResize(src.r, w, h);
        c.g = areaResize(src.g, w, h);
        c.b = areaResize(src.b, w, h);
        // The labels use the ratio of the rounded width, not `s`: a 1000 pixel wide photo with a
        // 300 pixel face and a wanted width of 100 becomes 333 wide, so the labels scale by 0.333
        // and the face is 99.9 wide.
        scaleLabels(&L, static_cast<double>(w) / src.width(), 0, 0);
        L.width = w;
        L.height = h;
    }
    // Focus blur and sensor noise belong to the subject; the background is
    // a photo of its own.
    gaussianBlur(&c.r, look.blur);
    gaussianBlur(&c.g, look.blur);
    gaussianBlur(&c.b, look.blur);
    if (look.noise > 0.05) {
        // The look carries its own seed, so applying the same look to the same photo again repeats
        // the noise. It is added after the blur, which would otherwise smooth it away, and each
        // plane takes fresh values.
        std::mt19937 rng(look.noiseSeed);
        std::normal_distribution<double> n(0.0, look.noise);
        for (GreyImage* p : {&c.r, &c.g, &c.b})
            for (uint8_t& v : p->px) v = static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, v + n(rng)))));
    }
    if (shrink && look.background >= 0 && look.background < static_cast<int32_t>(backgrounds.size())) {
        // The canvas: a window of the background (prepared at
        // kBackgroundLong pixels) canvasLong pixels on its long side, at
        // least big enough to hold the copy, wherever the seed puts it.
        const ColourPhoto& bg = backgrounds[static_cast<size_t>(look.background)];
        const int32_t w = c.width(), h = c.height();
        // This factor only sizes the window; the background itself is cropped, not resized. A 1600
        // x 1000 background with canvasLong 800 gives a window of 800 x 500, or more where the
        // copy needs it.
        const double f = std::min(1.0, look.canvasLong / std::max(bg.width(), bg.height()));
        const int32_t cw = std::max(w + 2, static_cast<int32_t>(bg.width() * f));
        const int32_t ch = std::max(h + 2, static_cast<int32_t>(bg.height() * f));
        ColourPhoto canvas;
        GreyImage* to[3] = {&canvas.r, &canvas.g, &canvas.b};
        const GreyImage* bgp[3] = {&bg.r, &bg.g, &bg.b};
        // Two separate groups of ten bits of the noise seed choose the window's corner. Dividing
        // by 1023 makes the last position reachable: with 800 pixels of slack, 512 gives 400 and
        // 1023 gives 800. A canvas larger than the background has no slack and starts at 0.
        const int32_t bx = static_cast<int32_t>((look.noiseSeed % 1024u) * std::max(0, bg.width() - cw) / 1023);
        const int32_t by = static_cast<int32_t>(((look.noiseSeed >> 10) % 1024u) * std::max(0, bg.height() - ch) / 1023);
        for (int k = 0; k < 3; ++k) {
            to[k]->width = cw;
            to[k]->height = ch;
            // Grey 128 remains wherever the canvas reaches beyond the background.
            to[k]->px.assign(static_cast<size_t>(cw) * static_cast<size_t>(ch), 128);
            for (int32_t y = 0; y < ch && by + y < bg.height(); ++y)
                std::memcpy(&to[k]->px[static_cast<size_t>(y) * static_cast<size_t>(cw)],
                            &bgp[k]->px[static_cast<size_t>(by + y) * static_cast<size_t>(bg.width()) + static_cast<size_t>(bx)],
                            static_cast<size_t>(std::min(cw, bg.width() - bx)));
        }
        // The canvas is at least 2 pixels larger than the copy on each axis, so with a placement
        // between 0 and 1 the copy stays fully inside and the row copies below stay in bounds.
        const int32_t ox = static_cast<int32_t>(std::floor(look.placeX * (cw - w)));
        const int32_t oy = static_cast<int32_t>(std::floor(look.placeY * (ch - h)));
        const GreyImage* from[3] = {&c.r, &c.g, &c.b};
        for (int k = 0; k < 3; ++k)
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(&to[k]->px[static_cast<size_t>(y + oy) * static_cast<size_t>(cw) + static_cast<size_t>(ox)],
                            &from[k]->px[static_cast<size_t>(y) * static_cast<size_t>(w)], static_cast<size_t>(w));
        c = std::move(canvas);
        scaleLabels(&L, 1.0, ox, oy);
        L.width = cw;
        L.height = ch;
    }
    if (look.jpegQuality > 0) jpegRoundTrip(&c, look.jpegQuality);
    *dst = std::move(c);
    *dstLabels = std::move(L);
}

// The record points into this photo's own pixels, so it must not be used after `px` is resized or
// the photo is gone.
OffscreenImage Yuy2Photo::record() {
    OffscreenImage im{};
    im.format = FORMAT_YUY2;
    im.width = width;
    im.height = height;
    im.plane[0] = px.data();
    im.pitch[0] = pitch;
    return im;
}

// The same borrowing rule holds as for record(); the cast is there because the method is const
// while the record takes a mutable pointer.
LandmarkImage Yuy2Photo::landmarkImage() const {
    return LandmarkImage{FORMAT_YUY2, const_cast<uint8_t*>(px.data()), width, height, pitch};
}

// In YUY2 the brightness samples sit at the even bytes, so pixel x is found at byte 2x of its row.
GreyImage Yuy2Photo::luma() const {
    GreyImage g;
    g.width = width;
    g.height = height;
    g.px.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            g.px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                px[static_cast<size_t>(y) * static_cast<size_t>(pitch) + 2 * static_cast<size_t>(x)];
    return g;
}

void toYuy2(const ColourPhoto& src, Yuy2Photo* out) {
    Yuy2Photo p;
    // Two neighbouring pixels share one colour pair, so the width must be even; an odd last column
    // is dropped, 641 becoming 640. This also keeps x + 1 inside the source below.
    p.width = src.width() & ~1;
    p.height = src.height();
    p.pitch = 2 * p.width;
    p.px.assign(static_cast<size_t>(p.pitch) * static_cast<size_t>(p.height), 128);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; x += 2) {
            uint8_t y0, u0, v0, y1, u1, v1;
            rgbToYuv(src.r.at(x, y), src.g.at(x, y), src.b.at(x, y), &y0, &u0, &v0);
            rgbToYuv(src.r.at(x + 1, y), src.g.at(x + 1, y), src.b.at(x + 1, y), &y1, &u1, &v1);
            uint8_t* d = &p.px[static_cast<size_t>(y) * static_cast<size_t>(p.pitch) + 2 * static_cast<size_t>(x)];
            d[0] = y0;
            // The shared colour value is the mean of both pixels, halves rounded up: 100 and 103
            // give 102.
            d[1] = static_cast<uint8_t>((u0 + u1 + 1) / 2);
            d[2] = y1;
            d[3] = static_cast<uint8_t>((v0 + v1 + 1) / 2);
        }
    *out = std::move(p);
}

// Returns null when creation fails, which detectProgramFaces accepts and answers with an empty
// list. Otherwise the caller owns the detector.
FaceDetector* createProgramDetector() {
    FaceDetector* det = nullptr;
    if (faceDetectorCreate(nullptr, &det, 2, 32, 32) != FACE_DET_OK) {
        faceDetectorDestroy(nullptr, det);
        return nullptr;
    }
    return det;
}

// A failed detection and a photo without faces look alike to the caller: both give an empty list.
std::vector<FaceBox> detectProgramFaces(FaceDetector* det, Yuy2Photo& photo) {
    std::vector<FaceBox> out;
    if (!det || photo.width < 2 || photo.height < 2) return out;
    OffscreenImage im = photo.record();
    FaceBox boxes[32];
    int32_t codes[32];
    // The list writes into the two local arrays, so boxes are copied out before returning, and the
    // loop below stops at their 32 entries whatever count is reported.
    FaceBoxList list{boxes, 0, codes};
    if (faceDetectorDetect(nullptr, det, &im, 1, &list, nullptr, nullptr, nullptr, nullptr) != FACE_DET_OK) return out;
    for (int32_t i = 0; i < list.count && i < 32; ++i) out.push_back(boxes[i]);
    return out;
}

// Overlap area over joined area. Two 10 x 10 boxes shifted by 5 along one axis share 50 of 150,
// giving 0.33; two boxes without area give 0 instead of a division by zero.
double rectIou(double ax, double ay, double aw, double ah, double bx, double by, double bw, double bh) {
    const double ix = std::max(0.0, std::min(ax + aw, bx + bw) - std::max(ax, bx));
    const double iy = std::max(0.0, std::min(ay + ah, by + bh) - std::max(ay, by));
    const double inter = ix * iy, uni = aw * ah + bw * bh - inter;
    return uni > 0 ? inter / uni : 0.0;
}

// Returns the index of the box that overlaps the face best, or -1 if none reaches `minIou`.
int32_t matchDetection(const std::vector<FaceBox>& boxes, const LabelledFace& face, double minIou) {
    int32_t best = -1;
    double bestIou = minIou;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const FaceBox& b = boxes[i];
        // Right and bottom count as part of the box, hence the + 1: left 10 and right 19 make a
        // width of 10.
        const double iou = rectIou(b.left, b.top, b.right - b.left + 1.0, b.bottom - b.top + 1.0, face.x, face.y,
                                   face.w, face.h);
        // An overlap of exactly `minIou` is accepted, and among equal overlaps the later box wins.
        if (iou >= bestIou) {
            bestIou = iou;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

// Takes plain differences, without the + 1 of matchDetection: left 10 and right 19 give a width of
// 9 here.
void alignerBoxOf(const FaceBox& b, int32_t out[4]) {
    out[0] = b.left;
    out[1] = b.top;
    out[2] = b.right - b.left;
    out[3] = b.bottom - b.top;
}

}  // namespace facetrain
