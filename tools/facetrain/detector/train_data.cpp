/*
 * Turns labelled photo files into what detector training consumes: grey pixels, skin masks, face
 * and ignore boxes, and 20 x 20 window crops. Labels come in as one JSON object per line, and a
 * hash of the name found in each file name decides whether the photo trains or validates. Photos
 * can then be turned or mirrored, with their labels moved by the same geometry so that boxes and
 * landmarks stay on the pixels. A face box becomes a square window, is checked against the photo
 * or its turned cover, and is cut out through the detector's own integral and resize routines. The
 * functions keep no state between calls.
 */
#include "train_data.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cmath>

#include "det_internal.h"

namespace facetrain {

namespace {

// Entries that are not two-element arrays are dropped, so a damaged list comes back shorter and
// later points move up an index. A caller that relies on positions has to check the size first, as
// drawGlasses does with its 39 points.
std::vector<PointF> readPoints(const QJsonValue& v)
{
    std::vector<PointF> pts;
    for (const QJsonValue& p : v.toArray()) {
        const QJsonArray a = p.toArray();
        if (a.size() == 2)
            pts.push_back(PointF{a[0].toDouble(), a[1].toDouble()});
    }
    return pts;
}

// Takes [x, y, w, h] and rejects empty or negative sizes. The outputs are already written when the
// size test fails, so they mean something only after true.
bool readBox(const QJsonValue& v, double* x, double* y, double* w, double* h)
{
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        return false;
    *x = a[0].toDouble();
    *y = a[1].toDouble();
    *w = a[2].toDouble();
    *h = a[3].toDouble();
    return *w > 0 && *h > 0;
}

}  // namespace

// Wraps readLabels for command-line use: the reason for a failure goes to stderr and only the flag
// comes back.
bool loadDataLabels(const std::string& dir, std::vector<LabelledPhoto>* photos)
{
    std::string error;
    if (!readLabels(dir + "/labels.jsonl", photos, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// All or nothing: photos gather in a local list that replaces *out only after the last line has
// parsed, so a failure leaves the caller's list as it was and sets *error.
bool readLabels(const std::string& path, std::vector<LabelledPhoto>* out, std::string* error)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = "cannot read " + path;
        return false;
    }
    std::vector<LabelledPhoto> photos;
    int line = 0;
    while (!f.atEnd()) {
        const QByteArray bytes = f.readLine().trimmed();
        // Counted before the blank-line test, so the number in an error message matches the line
        // in the file.
        ++line;
        if (bytes.isEmpty())
            continue;
        QJsonParseError pe{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
        if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
            *error = path + ":" + std::to_string(line) + ": not a JSON object";
            return false;
        }
        const QJsonObject o = doc.object();
        LabelledPhoto p;
        p.file = o.value("file").toString().toStdString();
        p.width = o.value("width").toInt();
        p.height = o.value("height").toInt();
        // An absent or mistyped field reads as an empty string or 0 in Qt's JSON classes, so this
        // one test also catches missing keys.
        if (p.file.empty() || p.width < 1 || p.height < 1) {
            *error = path + ":" + std::to_string(line) + ": no file or size";
            return false;
        }
        for (const QJsonValue& fv : o.value("faces").toArray()) {
            const QJsonObject fo = fv.toObject();
            LabelledFace face;
            // A bad face box fails the whole file, whereas a bad ignore box further down is merely
            // skipped. Angles, the agree flag and landmarks are optional and default to 0, false
            // and empty.
            if (!readBox(fo.value("box"), &face.x, &face.y, &face.w, &face.h)) {
                *error = path + ":" + std::to_string(line) + ": bad face box";
                return false;
            }
            face.roll = fo.value("roll").toDouble();
            face.yaw = fo.value("yaw").toDouble();
            face.pitch = fo.value("pitch").toDouble();
            face.agree = fo.value("agree").toBool();
            face.lm68 = readPoints(fo.value("lm68"));
            face.lm39 = readPoints(fo.value("lm39"));
            p.faces.push_back(face);
        }
        for (const QJsonValue& iv : o.value("ignore").toArray()) {
            IgnoreBox b;
            if (readBox(iv.toObject().value("box"), &b.x, &b.y, &b.w, &b.h))
                p.ignore.push_back(b);
        }
        photos.push_back(std::move(p));
    }
    *out = std::move(photos);
    return true;
}

// Reduces a file name to the key that groups photos of one person, so they all fall on the same
// side of the training split. For example "x/lfw_A_B_0001.jpg" gives "A_B" and
// "wm_12_34_A_0007.png" gives "A". Names in neither pattern keep their whole stem and so form
// their own group.
std::string photoIdentity(const std::string& file)
{
    std::string stem = file;
    const size_t slash = stem.find_last_of('/');
    if (slash != std::string::npos)
        stem = stem.substr(slash + 1);
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos)
        stem = stem.substr(0, dot);
    // Strips one trailing "_digits" group: "A_0001" becomes "A", while "A_b1" and "A_" come back
    // unchanged.
    auto dropNumber = [](const std::string& s) {
        const size_t u = s.find_last_of('_');
        if (u == std::string::npos || u + 1 >= s.size())
            return s;
        for (size_t i = u + 1; i < s.size(); ++i)
            if (s[i] < '0' || s[i] > '9')
                return s;
        return s.substr(0, u);
    };
    if (stem.rfind("lfw_", 0) == 0)
        return dropNumber(stem.substr(4));
    if (stem.rfind("wm_", 0) == 0) {
        // wm_A_B_NAME_NNNN with numeric A and B.
        const std::string rest = stem.substr(3);
        size_t a = rest.find('_');
        size_t b = a == std::string::npos ? a : rest.find('_', a + 1);
        auto numeric = [](const std::string& s) {
            return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (b != std::string::npos && numeric(rest.substr(0, a)) && numeric(rest.substr(a + 1, b - a - 1))) {
            const std::string named = dropNumber(rest.substr(b + 1));
            // An unchanged name means there was no trailing number, so the pattern does not hold
            // and the full stem is used instead.
            if (!named.empty() && named != rest.substr(b + 1))
                return named;
        }
    }
    return stem;
}

// Takes a 32-bit FNV-1a hash of the name modulo 10, which holds out about one identity in ten. The
// answer depends on the name alone, so adding or reordering photos never moves an identity across
// the split; changing the hash or photoIdentity would.
bool isValidationIdentity(const std::string& identity)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : identity) {
        h ^= c;
        h *= 16777619u;
    }
    return h % 10u == 0u;
}

bool loadGrey(const std::string& path, GreyImage* out)
{
    QImage img(QString::fromStdString(path));
    if (img.isNull())
        return false;
    img = img.convertToFormat(QImage::Format_Grayscale8);
    GreyImage g;
    g.width = img.width();
    g.height = img.height();
    g.px.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
    // Copied row by row because QImage may pad its scan lines to a multiple of four bytes, while
    // GreyImage rows are packed at exactly width bytes.
    for (int y = 0; y < g.height; ++y)
        std::copy_n(img.constScanLine(y), g.width, g.px.begin() + static_cast<ptrdiff_t>(y) * g.width);
    *out = std::move(g);
    return true;
}

// Integer conversion for inputs of 0..255. Y needs no clamp: black gives 16, and white gives (220
// * 255 + 128) / 256 + 16 = 219 + 16 = 235. Equal r, g and b cancel out in U and V, leaving 128.
void rgbToYuv(int r, int g, int b, uint8_t* y, uint8_t* u, uint8_t* v)
{
    *y = static_cast<uint8_t>((66 * r + 129 * g + 25 * b + 128) / 256 + 16);
    *u = static_cast<uint8_t>(std::min(255, std::max(0, (-38 * r - 74 * g + 112 * b + 128) / 256 + 128)));
    *v = static_cast<uint8_t>(std::min(255, std::max(0, (112 * r - 94 * g - 18 * b + 128) / 256 + 128)));
}

// The mask has one byte per pixel at the same positions as the grey plane. Only U and V reach the
// skin test, so brightness affects the mask just as far as it shifts chroma. *grey may already be
// filled when false is returned only if loadGrey itself succeeded, so use both outputs only after
// true.
bool loadGreyAndSkin(const std::string& path, GreyImage* grey, GreyImage* skin)
{
    QImage img(QString::fromStdString(path));
    if (img.isNull() || !loadGrey(path, grey))
        return false;
    img = img.convertToFormat(QImage::Format_RGB888);
    GreyImage m;
    m.width = img.width();
    m.height = img.height();
    m.px.resize(static_cast<size_t>(m.width) * static_cast<size_t>(m.height));
    for (int y = 0; y < m.height; ++y) {
        const uint8_t* p = img.constScanLine(y);
        for (int x = 0; x < m.width; ++x) {
            uint8_t Y, U, V;
            rgbToYuv(p[3 * x], p[3 * x + 1], p[3 * x + 2], &Y, &U, &V);
            m.px[static_cast<size_t>(y) * m.width + x] = detSkinChroma(U, V) ? 255 : 0;
        }
    }
    *skin = std::move(m);
    return true;
}

// Returns indices into `photos`, in ascending order, so they hold only while that list is neither
// reordered nor shortened.
std::vector<size_t> trainingPhotos(const std::vector<LabelledPhoto>& photos)
{
    std::vector<size_t> train;
    for (size_t i = 0; i < photos.size(); ++i)
        if (!isValidationIdentity(photoIdentity(photos[i].file)))
            train.push_back(i);
    return train;
}

// Scrambles a key so that neighbouring inputs give unrelated outputs. Each step can be undone (xor
// with a right shift, multiplication by an odd number), so distinct keys never collide; 0 stays 0.
uint32_t mixKey(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Overlap area over union area for two squares given by top-left corner and side. Sides of 10 at
// (0, 0) and (5, 0) share 50 of 150, giving 1/3; squares apart give 0 because the overlaps are
// clamped. At least one side must be positive, or the division is 0 / 0.
double squareIou(double ax, double ay, double as, double bx, double by, double bs)
{
    const double ix = std::max(0.0, std::min(ax + as, bx + bs) - std::max(ax, bx));
    const double iy = std::max(0.0, std::min(ay + as, by + bs) - std::max(ay, by));
    const double inter = ix * iy;
    return inter / (as * as + bs * bs - inter);
}

// Shrinks by averaging source blocks and never enlarges: a photo already small enough is returned
// as a copy. 1000 x 500 with a long side of 640 gives f = 1.5625 and a 640 x 320 result.
GreyImage resizeLongSide(const GreyImage& g, int32_t longSide)
{
    const int32_t have = std::max(g.width, g.height);
    if (have <= longSide)
        return g;
    const double f = static_cast<double>(have) / longSide;
    GreyImage r;
    r.width = std::max(1, static_cast<int32_t>(g.width / f));
    r.height = std::max(1, static_cast<int32_t>(g.height / f));
    r.px.resize(static_cast<size_t>(r.width) * static_cast<size_t>(r.height));
    for (int32_t y = 0; y < r.height; ++y)
        for (int32_t x = 0; x < r.width; ++x) {
            // Block edges are truncated, so neighbouring blocks meet without overlap and vary in
            // size: at f = 1.5625, output column 0 averages source column 0 and output column 1
            // averages columns 1 and 2. The max keeps each block at least one pixel wide.
            const int32_t x0 = static_cast<int32_t>(x * f), x1 = std::max(x0 + 1, static_cast<int32_t>((x + 1) * f));
            const int32_t y0 = static_cast<int32_t>(y * f), y1 = std::max(y0 + 1, static_cast<int32_t>((y + 1) * f));
            uint32_t s = 0, n = 0;
            for (int32_t yy = y0; yy < y1 && yy < g.height; ++yy)
                for (int32_t xx = x0; xx < x1 && xx < g.width; ++xx, ++n)
                    s += g.at(xx, yy);
            r.px[static_cast<size_t>(y) * static_cast<size_t>(r.width) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(n ? (s + n / 2) / n : 0);
        }
    return r;
}

bool readBytes(const std::string& path, std::vector<uint8_t>* out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> b;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        b.insert(b.end(), buf, buf + n);
    // Has to be asked before fclose, since the stream is gone afterwards. A short read is thereby
    // told apart from the end of the file, and *out stays untouched on error.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (ok)
        *out = std::move(b);
    return ok;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a failed write, and because
    // buffered data may fail to reach the disk only at that point.
    return std::fclose(f) == 0 && ok;
}

bool saveGrey(const std::string& path, const GreyImage& g)
{
    QImage img(g.width, g.height, QImage::Format_Grayscale8);
    for (int y = 0; y < g.height; ++y)
        std::copy_n(g.px.begin() + static_cast<ptrdiff_t>(y) * g.width, g.width, img.scanLine(y));
    return img.save(QString::fromStdString(path), "PNG");
}

// Turns photo and labels clockwise about the photo's centre onto a canvas large enough for all of
// it. Results are built in locals and stored last, so dst may be src and dstLabels may be the
// input labels.
void rotatePhoto(const GreyImage& src, const LabelledPhoto& labels, double degrees, GreyImage* dst,
                 LabelledPhoto* dstLabels)
{
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double W = src.width, H = src.height;
    // Size of the turned photo's bounding box: 100 x 50 at 30 degrees needs 86.6 + 25 = 111.6, so
    // 112 wide, and 50 + 43.3 = 93.3, so 94 high.
    const int32_t outW = static_cast<int32_t>(std::ceil(std::fabs(W * c) + std::fabs(H * s)));
    const int32_t outH = static_cast<int32_t>(std::ceil(std::fabs(W * s) + std::fabs(H * c)));
    const double cx = W / 2, cy = H / 2, ox = outW / 2.0, oy = outH / 2.0;
    // Clockwise as displayed with y down: x' = c x - s y, y' = s x + c y.
    auto fwd = [&](PointF p) { return PointF{c * (p.x - cx) - s * (p.y - cy) + ox, s * (p.x - cx) + c * (p.y - cy) + oy}; };
    GreyImage g;
    g.width = outW;
    g.height = outH;
    g.px.assign(static_cast<size_t>(outW) * static_cast<size_t>(outH), 128);
    for (int32_t y = 0; y < outH; ++y)
        for (int32_t x = 0; x < outW; ++x) {
            // Inverse turn of the output pixel's centre, bilinear sample.
            const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
            const double sx = c * dx + s * dy + cx - 0.5, sy = -s * dx + c * dy + cy - 0.5;
            const int32_t x0 = static_cast<int32_t>(std::floor(sx)), y0 = static_cast<int32_t>(std::floor(sy));
            // Bilinear sampling needs all four neighbours; pixels without them keep the 128 fill.
            // No output pixel therefore mixes photo and fill, which windowCovered relies on.
            if (x0 < 0 || y0 < 0 || x0 + 1 >= src.width || y0 + 1 >= src.height)
                continue;
            const double fx = sx - x0, fy = sy - y0;
            const double v = (1 - fy) * ((1 - fx) * src.at(x0, y0) + fx * src.at(x0 + 1, y0)) +
                             fy * ((1 - fx) * src.at(x0, y0 + 1) + fx * src.at(x0 + 1, y0 + 1));
            g.px[static_cast<size_t>(y) * static_cast<size_t>(outW) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, v))));
        }
    LabelledPhoto L = labels;
    L.width = outW;
    L.height = outH;
    for (LabelledFace& f : L.faces) {
        // Only the box's centre is turned; its width and height stay and the tilt goes into roll.
        // Growing it like an ignore region would change the window size that windowOfBox derives
        // from it.
        const PointF ctr = fwd(PointF{f.x + f.w / 2, f.y + f.h / 2});
        f.x = ctr.x - f.w / 2;
        f.y = ctr.y - f.h / 2;
        f.roll += degrees;
        for (PointF& p : f.lm68)
            p = fwd(p);
        for (PointF& p : f.lm39)
            p = fwd(p);
    }
    for (IgnoreBox& b : L.ignore) {
        // An ignore region grows to the bounding box of its turned corners.
        const PointF q[4] = {fwd({b.x, b.y}), fwd({b.x + b.w, b.y}), fwd({b.x, b.y + b.h}), fwd({b.x + b.w, b.y + b.h})};
        double x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
        for (const PointF& p : q) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        b = IgnoreBox{x0, y0, x1 - x0, y1 - y0};
    }
    *dst = std::move(g);
    *dstLabels = std::move(L);
}

// Flips the pixels left to right and moves the labels to match. Roll and yaw change sign, while
// pitch is unaffected by a horizontal flip.
void mirrorPhoto(const GreyImage& src, const LabelledPhoto& labels, GreyImage* dst, LabelledPhoto* dstLabels)
{
    GreyImage g = src;
    for (int32_t y = 0; y < g.height; ++y)
        std::reverse(g.px.begin() + static_cast<ptrdiff_t>(y) * g.width,
                     g.px.begin() + static_cast<ptrdiff_t>(y + 1) * g.width);
    LabelledPhoto L = labels;
    const double W = src.width;
    for (LabelledFace& f : L.faces) {
        // The old right edge becomes the new left edge: with W = 100, a box at x = 10 of width 30
        // lands at 60. Points use W - x, not W - 1 - x, because coordinates are continuous and
        // pixel centres lie at half values.
        f.x = W - f.x - f.w;
        f.roll = -f.roll;
        f.yaw = -f.yaw;
        for (PointF& p : f.lm68)
            p.x = W - p.x;
        for (PointF& p : f.lm39)
            p.x = W - p.x;
    }
    for (IgnoreBox& b : L.ignore)
        b.x = W - b.x - b.w;
    *dst = std::move(g);
    *dstLabels = std::move(L);
}

// The window shares the box's centre, and its side comes from the geometric mean of width and
// height, so a 40 x 90 box counts as a square of 60 before the factor is applied.
WindowSquare windowOfBox(const LabelledFace& f)
{
    return WindowSquare{f.x + f.w / 2, f.y + f.h / 2, std::sqrt(f.w * f.h) * kBoxToWindow};
}

// Lets a window overhang each border by 5% of its side, so a side of 100 may stick out by 5
// pixels; cropWindow fills such a rim by repeating edge pixels.
bool windowOnPhoto(const WindowSquare& sq, int32_t width, int32_t height)
{
    const double slack = 0.05 * sq.side;
    return sq.cx - sq.side / 2 >= -slack && sq.cy - sq.side / 2 >= -slack && sq.cx + sq.side / 2 <= width + slack &&
           sq.cy + sq.side / 2 <= height + slack;
}

// Turns the photo in place and sends an all-white copy through the same turn. In `cover`, 255 then
// marks real photo content and 128 marks fill, which is the input windowCovered expects.
void turnPhotoWithCover(GreyImage* g, LabelledPhoto* labels, double degrees, GreyImage* cover)
{
    GreyImage white = *g;
    std::fill(white.px.begin(), white.px.end(), static_cast<uint8_t>(255));
    LabelledPhoto turned, unused;
    GreyImage tg;
    rotatePhoto(*g, *labels, degrees, &tg, &turned);
    rotatePhoto(white, *labels, degrees, cover, &unused);
    *g = std::move(tg);
    *labels = std::move(turned);
}

// Tests only the four corners, each pulled in by 5% of the side (45 from the centre for a side of
// 100). That is enough because a turned photo is a convex shape: if the corners lie in it, so does
// everything between them. Any limit above the 128 fill and up to 255 would separate the two
// values.
bool windowCovered(const GreyImage& cover, const WindowSquare& sq)
{
    const double h = sq.side / 2 - 0.05 * sq.side;
    for (int c = 0; c < 4; ++c) {
        const int32_t cx = static_cast<int32_t>(sq.cx + (c & 1 ? h : -h));
        const int32_t cy = static_cast<int32_t>(sq.cy + (c & 2 ? h : -h));
        if (cx < 0 || cy < 0 || cx >= cover.width || cy >= cover.height || cover.at(cx, cy) < 250)
            return false;
    }
    return true;
}

double kindTurn(int kind)
{
    return kind == 3 || kind == 7 ? -30.0 : kind == 5 ? 30.0 : 0.0;
}

// Accepts faces whose roll lies within 15 degrees of the kind's turn and whose yaw exceeds its
// minimum; -1000 means no yaw limit. Kind 7 takes roll -20 with yaw 12, since |-20 + 30| = 10. Yaw
// is signed, so a face at yaw -25 can only meet a positive minimum after mirrorPhoto.
bool kindTakesFace(int kind, const LabelledFace& f)
{
    const double minYaw = kind == 1 || kind == 5 || kind == 7 ? 10.0 : kind == 9 ? 20.0 : -1000.0;
    return std::fabs(f.roll - kindTurn(kind)) < 15 && f.yaw > minYaw;
}

// Cuts the window at its own size and shrinks it to 20 x 20 with the detector's routines, so
// training sees pixels made by the same resize code. Windows smaller than kWindow are refused, and
// *out is written only on success.
bool cropWindow(const GreyImage& img, const WindowSquare& sq, std::array<uint8_t, 400>* out)
{
    const int32_t n = static_cast<int32_t>(std::lround(sq.side));
    if (n < facemodel::kWindow || img.width < 1 || img.height < 1)
        return false;
    const int32_t x0 = static_cast<int32_t>(std::lround(sq.cx - n / 2.0));
    const int32_t y0 = static_cast<int32_t>(std::lround(sq.cy - n / 2.0));
    // (n + 1) x (n + 1) pixels: the resize reads one integral column and row
    // past the source size.
    const int32_t m = n + 1;
    std::vector<uint8_t> crop(static_cast<size_t>(m) * static_cast<size_t>(m));
    if (sq.turn == 0) {
        for (int32_t y = 0; y < m; ++y)
            for (int32_t x = 0; x < m; ++x) {
                // Coordinates are clamped to the photo, so a window over the border repeats the
                // edge pixels and never reads outside.
                const int32_t sx = std::min(img.width - 1, std::max(0, x0 + x));
                const int32_t sy = std::min(img.height - 1, std::max(0, y0 + y));
                crop[static_cast<size_t>(y) * static_cast<size_t>(m) + static_cast<size_t>(x)] = img.at(sx, sy);
            }
    } else {
        // A turned window: each crop pixel's centre turned about the
        // window's centre, sampled bilinearly (edges repeated).
        const double a = sq.turn * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
        auto px = [&img](int32_t x, int32_t y) {
            return static_cast<double>(img.at(std::min(img.width - 1, std::max(0, x)), std::min(img.height - 1, std::max(0, y))));
        };
        for (int32_t y = 0; y < m; ++y)
            for (int32_t x = 0; x < m; ++x) {
                const double dx = x0 + x + 0.5 - sq.cx, dy = y0 + y + 0.5 - sq.cy;
                // The same inverse turn as in rotatePhoto: the crop shows what an upright window
                // would see had the photo been turned clockwise by sq.turn degrees about the
                // window's centre.
                const double fx = sq.cx + c * dx + s * dy - 0.5, fy = sq.cy - s * dx + c * dy - 0.5;
                const int32_t ix = static_cast<int32_t>(std::floor(fx)), iy = static_cast<int32_t>(std::floor(fy));
                const double tx = fx - ix, ty = fy - iy;
                const double v = (px(ix, iy) * (1 - tx) + px(ix + 1, iy) * tx) * (1 - ty) +
                                 (px(ix, iy + 1) * (1 - tx) + px(ix + 1, iy + 1) * tx) * ty;
                crop[static_cast<size_t>(y) * static_cast<size_t>(m) + static_cast<size_t>(x)] =
                    static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::floor(v + 0.5))));
            }
    }
    // An integral image has one more row and column than its source, hence m + 1. The headers
    // below merely point into these local buffers, so the vectors must outlive both detector
    // calls.
    std::vector<int32_t> sum(static_cast<size_t>(m + 1) * static_cast<size_t>(m + 1));
    DetImageHeader src{DET_IMAGE_HEADER, m, m, DET_DEPTH_U8, 1, m, crop.data()};
    DetImageHeader hs{DET_IMAGE_HEADER, m + 1, m + 1, DET_DEPTH_S32, 1, 4 * (m + 1), reinterpret_cast<uint8_t*>(sum.data())};
    fdIntegralFromHeadersAlt(&src, &hs, nullptr);
    std::array<uint8_t, 400> w{};
    DetImageHeader dst{DET_IMAGE_HEADER, 20, 20, DET_DEPTH_U8, 1, 20, w.data()};
    std::vector<int32_t> table(2 * (20 + 1) + 2);
    // The source size is passed as n x n although the crop is m x m, the extra row and column
    // being there only for the read past the end. The m + 1 here is the integral's row length in
    // ints, whereas the header above gives its step in bytes.
    fdResizeBilinear(table.data(), &src, &dst, sum.data(), m + 1, n, n, 20, 20);
    *out = w;
    return true;
}

// Sorted by name so that the order is repeatable between runs. The paths include the folder, and a
// folder that does not exist gives an empty list.
std::vector<std::string> listImages(const std::string& folder)
{
    QDir d(QString::fromStdString(folder));
    const QStringList names = d.entryList({"*.jpg", "*.jpeg", "*.png"}, QDir::Files, QDir::Name);
    std::vector<std::string> out;
    for (const QString& n : names)
        out.push_back(d.filePath(n).toStdString());
    return out;
}


// Coverage (0..1) of a pixel by a band of half-width `half` about the rim
// at distance `d` from it, with a one-pixel soft edge.
static double bandCoverage(double d, double half)
{
    // With half = 1, a pixel on the rim's centre line gets 1.5, clamped to 1; at distance 1 it
    // gets 0.5, and from 1.5 on nothing.
    const double c = half + 0.5 - std::fabs(d);
    return c <= 0 ? 0 : (c >= 1 ? 1 : c);
}

// Paints two rims and a bridge over the eyes, all sized relative to the eye distance so a style
// fits any face scale. Returns false with the image unchanged when the landmarks are incomplete or
// the eyes are under 2 pixels apart.
bool drawGlasses(GreyImage* img, const LabelledFace& face, const GlassesStyle& style)
{
    if (face.lm39.size() != 39 || img->width <= 0 || img->height <= 0)
        return false;
    PointF eye[2] = {{0, 0}, {0, 0}};
    for (int e = 0; e < 2; ++e) {
        for (int i = 0; i < 8; ++i) {
            // Each eye centre is the mean of eight landmarks, 7..14 for the first and 15..22 for
            // the second.
            eye[e].x += face.lm39[static_cast<size_t>(7 + 8 * e + i)].x / 8;
            eye[e].y += face.lm39[static_cast<size_t>(7 + 8 * e + i)].y / 8;
        }
    }
    const double dx = eye[1].x - eye[0].x, dy = eye[1].y - eye[0].y;
    const double dist = std::sqrt(dx * dx + dy * dy);
    if (dist < 2)
        return false;
    // Unit vector from the first eye to the second; projecting on it and on its perpendicular
    // makes the glasses tilt with the head.
    const double ux = dx / dist, uy = dy / dist;
    const double a = style.halfWidth * dist, b = style.halfHeight * dist;
    const double half = std::max(0.5, style.thickness * dist / 2);
    const double n = std::max(1.0, style.roundness);
    // The bridge joins the rims' inner edges along the line of the eyes.
    const PointF p0{eye[0].x + ux * a, eye[0].y + uy * a}, p1{eye[1].x - ux * a, eye[1].y - uy * a};
    const double reach = a + b + 2 * half + 2;
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(std::min(eye[0].x, eye[1].x) - reach)));
    const int32_t x1 = std::min(img->width - 1, static_cast<int32_t>(std::ceil(std::max(eye[0].x, eye[1].x) + reach)));
    const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(std::min(eye[0].y, eye[1].y) - reach)));
    const int32_t y1 = std::min(img->height - 1, static_cast<int32_t>(std::ceil(std::max(eye[0].y, eye[1].y) + reach)));
    // Bridge length between the inner rim edges: eyes 60 apart with a = 24 leave 12. When the rims
    // touch or overlap this would be zero or negative, so the floor keeps the division below
    // defined.
    const double seg = std::max(1e-9, (p1.x - p0.x) * ux + (p1.y - p0.y) * uy);
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double cover = 0;
            for (int e = 0; e < 2; ++e) {
                // The pixel in the rim's own axes; the distance to the rim
                // is approximated by the normalised radius's offset from 1
                // times the rim's local scale.
                const double rx = (px - eye[e].x) * ux + (py - eye[e].y) * uy;
                const double ry = -(px - eye[e].x) * uy + (py - eye[e].y) * ux;
                // Superellipse radius, 1 exactly on the rim: an exponent of 2 gives an ellipse and
                // larger ones squarer lenses. For a circle with a = b = 20, a pixel 21 from the
                // centre has r = 1.05 and scale 20, so its distance to the rim is 1.
                const double r = std::pow(std::pow(std::fabs(rx) / a, n) + std::pow(std::fabs(ry) / b, n), 1 / n);
                const double scale = r > 1e-9 ? std::sqrt(rx * rx + ry * ry) / r : b;
                cover = std::max(cover, bandCoverage((r - 1) * std::min(scale, a), half));
            }
            const double t = ((px - p0.x) * ux + (py - p0.y) * uy) / seg;
            if (t >= 0 && t <= 1) {
                const double off = -(px - p0.x) * uy + (py - p0.y) * ux;
                // The maximum is taken rather than a sum, so where bridge and rim overlap the
                // frame is not painted twice as strongly.
                cover = std::max(cover, bandCoverage(off, half * 0.8));
            }
            if (cover > 0) {
                uint8_t& v = img->px[static_cast<size_t>(y) * static_cast<size_t>(img->width) + static_cast<size_t>(x)];
                // Blends towards the frame's grey level by coverage: a pixel of 100 with level 20
                // and coverage 0.5 becomes 60.
                v = static_cast<uint8_t>(std::lround(v + (style.level - v) * cover));
            }
        }
    }
    return true;
}

}  // namespace facetrain
