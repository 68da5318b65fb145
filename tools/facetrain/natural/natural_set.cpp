/*
 * Makes a labelled picture set by copying colour photos of one identity split and by pasting faces
 * of that split onto face-free photos. The build first gathers backgrounds and usable faces, then
 * for each composite draws a background, a size and positions, pastes cuts that clash with no
 * earlier face, and degrades the result with blur, noise and JPEG. Each paste also moves the
 * face's labels into the composite, and one JSON line per picture records them. One seeded
 * generator feeds the composites in sequence, so the order and number of its draws are part of the
 * result.
 */
#include "natural_set.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace facetrain {

// Each call moves the state by a fixed odd step and scrambles a copy of it, so the seed alone
// fixes the sequence. An extra draw anywhere shifts what all later callers get.
uint64_t NaturalRandom::next()
{
    // splitmix64
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double NaturalRandom::uniform(double lo, double hi)
{
    // The top 53 bits, which a double holds exactly, are divided by 2^53, giving a fraction from 0
    // to just under 1. A fraction of 0.5 between 0.8 and 1.25 gives 1.025.
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

int32_t NaturalRandom::below(int32_t n)
{
    // With n of 1 or less nothing is drawn, so the sequence does not advance. The remainder
    // favours low values slightly, which does not matter for counts far below 2^64.
    return n <= 1 ? 0 : static_cast<int32_t>(next() % static_cast<uint64_t>(n));
}

double NaturalRandom::normal()
{
    // Box-Muller; u1 kept away from 0.
    const double u1 = uniform(1e-12, 1.0), u2 = uniform(0.0, 1.0);
    // Only the cosine half of the pair is used, so each call costs two draws and keeps nothing for
    // the next.
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

FaceCut faceCutOf(const LabelledFace& f, int32_t photoWidth, int32_t photoHeight)
{
    // Head and shoulders: hair above the forehead, the ears, the neck and the
    // top of the shoulders below the chin.
    const double cx = f.x + f.w / 2;
    // The edges are rounded outwards and then clipped to the photo. A 48 x 52 box at (100, 100)
    // spans 71.2 to 176.8 across and 71.4 to 198.8 down, so the cut starts at (71, 71) and
    // measures 106 x 128. A box wholly off the photo ends with a zero width or height.
    const double x0 = cx - 1.1 * f.w, x1 = cx + 1.1 * f.w;
    const double y0 = f.y - 0.55 * f.h, y1 = f.y + f.h + 0.9 * f.h;
    FaceCut c;
    c.x = std::max(0, static_cast<int32_t>(std::floor(x0)));
    c.y = std::max(0, static_cast<int32_t>(std::floor(y0)));
    const int32_t r = std::min(photoWidth, static_cast<int32_t>(std::ceil(x1)));
    const int32_t b = std::min(photoHeight, static_cast<int32_t>(std::ceil(y1)));
    c.w = std::max(0, r - c.x);
    c.h = std::max(0, b - c.y);
    return c;
}

// Size of a cut once its face box is `width` pixels wide. The placement search and pasteFace both
// call it, so the area tested for clashes is the area drawn. The face's width must not be 0.
void pastedSize(const LabelledFace& f, const FaceCut& cut, double width, int32_t* w, int32_t* h)
{
    const double s = width / f.w;
    *w = std::max(1, static_cast<int32_t>(std::lround(cut.w * s)));
    *h = std::max(1, static_cast<int32_t>(std::lround(cut.h * s)));
}

// Ramp from 0 to 1 that is flat at both ends, so a blend has no visible edge where it starts or
// stops; 0.25 gives 0.15625.
static double smoothStep(double t)
{
    t = std::min(1.0, std::max(0.0, t));
    return t * t * (3 - 2 * t);
}

// Draws one face's cut with its top left corner at (dx, dy), which may lie off the canvas, and
// appends the moved labels to *dstLabels. The checks that return false come before any change to
// *dst or *dstLabels, so a caller can simply go on after a refusal.
bool pasteFace(const QImage& src, const LabelledPhoto& srcLabels, size_t face, double width, int32_t dx,
               int32_t dy, double gain, QImage* dst, LabelledPhoto* dstLabels)
{
    if (face >= srcLabels.faces.size() || src.isNull() ||
        (dst->format() != QImage::Format_RGB888 && dst->format() != QImage::Format_Grayscale8))
        return false;
    const LabelledFace& f = srcLabels.faces[face];
    const FaceCut cut = faceCutOf(f, src.width(), src.height());
    if (cut.w < 1 || cut.h < 1 || !(width > 0))
        return false;
    int32_t pw = 0, ph = 0;
    pastedSize(f, cut, width, &pw, &ph);
    // (Smooth scaling may hand back another pixel format: convert after it.)
    const QImage patch = src.copy(cut.x, cut.y, cut.w, cut.h)
                             .scaled(pw, ph, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB888);
    // The scale after rounding to whole pixels, which the labels must follow. The 106 x 128 cut of
    // a 48-pixel face pasted at 30 becomes 66 x 80, so across it is 66 / 106 and the labelled
    // width 29.9, not 30.
    const double sx = static_cast<double>(pw) / cut.w, sy = static_cast<double>(ph) / cut.h;
    // A rounded rectangle with a soft edge: the cut fades into the background
    // over a tenth of the face's width, so no hard seam frames the head, and
    // a tight crop loses no more than the outer edge of its cheeks.
    const double hw = pw / 2.0, hh = ph / 2.0, radius = 0.3 * std::min(hw, hh);
    // At least 1.5 pixels, so small faces get a soft edge too.
    const double feather = std::max(1.5, 0.1 * width);
    const bool grey = dst->format() == QImage::Format_Grayscale8;
    for (int32_t v = 0; v < ph; ++v) {
        const int32_t y = dy + v;
        if (y < 0 || y >= dst->height())
            continue;
        const uint8_t* p = patch.constScanLine(v);
        uchar* q = dst->scanLine(y);
        const double ey = std::fabs(v + 0.5 - hh) - (hh - radius);
        for (int32_t u = 0; u < pw; ++u) {
            const int32_t x = dx + u;
            if (x < 0 || x >= dst->width())
                continue;
            const double ex = std::fabs(u + 0.5 - hw) - (hw - radius);
            // Distance inside the rounded rectangle's edge.
            const double inside = radius - std::hypot(std::max(ex, 0.0), std::max(ey, 0.0)) - std::min(std::max(ex, ey), 0.0);
            // For a 66 x 80 patch and a width of 30 the radius is 9.9 and the feather 3. The
            // leftmost pixel at mid-height has ex = 9.4, lies 0.5 inside and gets a weight of
            // about 0.07; the corner pixel has ex = ey = 9.4, lies 3.4 outside and is skipped.
            const double a = smoothStep(inside / feather);
            if (a <= 0)
                continue;
            double rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] = std::min(255.0, p[3 * u + c] * gain);
            if (grey) {
                // The colours are weighted to luma after the gain and its clipping, so grey and
                // colour composites brighten alike.
                const double yv = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
                q[x] = static_cast<uchar>(std::lround(a * yv + (1 - a) * q[x]));
            } else {
                for (int c = 0; c < 3; ++c)
                    q[3 * x + c] = static_cast<uchar>(std::lround(a * rgb[c] + (1 - a) * q[3 * x + c]));
            }
        }
    }
    // Labels are mapped without clipping: landmarks and box edges outside the cut or the canvas
    // keep their true positions.
    auto mapX = [&](double x) { return (x - cut.x) * sx + dx; };
    auto mapY = [&](double y) { return (y - cut.y) * sy + dy; };
    LabelledFace g = f;
    g.x = mapX(f.x);
    g.y = mapY(f.y);
    g.w = f.w * sx;
    g.h = f.h * sy;
    for (PointF& pt : g.lm68)
        pt = PointF{mapX(pt.x), mapY(pt.y)};
    for (PointF& pt : g.lm39)
        pt = PointF{mapX(pt.x), mapY(pt.y)};
    dstLabels->faces.push_back(g);
    // What else the cut shows: other faces and doubtful regions of the source
    // are not counted either way in the composite.
    auto addIgnore = [&](double x, double y, double w, double h) {
        // Only the part inside the cut was pasted, so the region is clipped to it, and one that
        // merely touches the cut is dropped.
        const double l = std::max(x, double(cut.x)), t = std::max(y, double(cut.y));
        const double r = std::min(x + w, double(cut.x + cut.w)), b = std::min(y + h, double(cut.y + cut.h));
        if (r > l && b > t)
            dstLabels->ignore.push_back(IgnoreBox{mapX(l), mapY(t), (r - l) * sx, (b - t) * sy});
    };
    for (size_t i = 0; i < srcLabels.faces.size(); ++i)
        if (i != face)
            addIgnore(srcLabels.faces[i].x, srcLabels.faces[i].y, srcLabels.faces[i].w, srcLabels.faces[i].h);
    for (const IgnoreBox& b : srcLabels.ignore)
        addIgnore(b.x, b.y, b.w, b.h);
    return true;
}

static QJsonArray round1(std::initializer_list<double> v)
{
    QJsonArray a;
    for (double d : v)
        a.append(std::round(d * 10) / 10);
    return a;
}

static QJsonArray pointsJson(const std::vector<PointF>& pts)
{
    QJsonArray a;
    for (const PointF& p : pts)
        a.append(round1({p.x, p.y}));
    return a;
}

// Builds one picture's record as compact JSON without line breaks, as a file of one record per
// line needs. Boxes and points are rounded to tenths of a pixel, angles are not. Landmark keys are
// left out when the face has none.
std::string labelLine(const LabelledPhoto& p, const std::string& source, const std::string& origin)
{
    QJsonObject o;
    o.insert("file", QString::fromStdString(p.file));
    o.insert("width", p.width);
    o.insert("height", p.height);
    o.insert("source", QString::fromStdString(source));
    o.insert("origin", QString::fromStdString(origin));
    QJsonArray faces;
    for (const LabelledFace& f : p.faces) {
        QJsonObject fo;
        fo.insert("box", round1({f.x, f.y, f.w, f.h}));
        if (!f.lm68.empty())
            fo.insert("lm68", pointsJson(f.lm68));
        if (!f.lm39.empty())
            fo.insert("lm39", pointsJson(f.lm39));
        fo.insert("roll", f.roll);
        fo.insert("yaw", f.yaw);
        fo.insert("pitch", f.pitch);
        fo.insert("agree", f.agree);
        faces.append(fo);
    }
    o.insert("faces", faces);
    QJsonArray ignore;
    for (const IgnoreBox& b : p.ignore) {
        QJsonObject io;
        io.insert("box", round1({b.x, b.y, b.w, b.h}));
        io.insert("why", "composite");
        ignore.append(io);
    }
    o.insert("ignore", ignore);
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// Indices into the photo list, which must not change while these are in use.
struct FaceRef {
    size_t photo, face;
};

bool isColourPhoto(const LabelledPhoto& p)
{
    return p.file.rfind("images/wm_", 0) == 0;
}

std::string baseName(const std::string& file)
{
    const size_t s = file.find_last_of('/');
    return s == std::string::npos ? file : file.substr(s + 1);
}

// Separable Gaussian blur of every channel (sigma in pixels, edges repeated).
void blurImage(QImage* img, double sigma)
{
    if (sigma < 0.2)
        return;
    // Three deviations each way hold nearly all the weight: a sigma of 0.5 gives r = 2 and five
    // weights. Dividing by their sum keeps flat areas at their brightness; the centre weight then
    // is about 0.787.
    const int32_t r = static_cast<int32_t>(std::ceil(3 * sigma));
    std::vector<double> k(static_cast<size_t>(2 * r + 1));
    double sum = 0;
    for (int32_t i = -r; i <= r; ++i)
        sum += k[static_cast<size_t>(i + r)] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double& v : k)
        v /= sum;
    const int32_t w = img->width(), h = img->height();
    const int32_t ch = img->format() == QImage::Format_Grayscale8 ? 1 : 3;
    // The horizontal pass is kept as doubles, so values are rounded only once, and the vertical
    // pass can overwrite the image without reading its own results.
    std::vector<double> tmp(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(ch));
    for (int32_t y = 0; y < h; ++y) {
        const uchar* row = img->constScanLine(y);
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < ch; ++c) {
                double s = 0;
                for (int32_t i = -r; i <= r; ++i)
                    s += k[static_cast<size_t>(i + r)] * row[ch * std::min(w - 1, std::max(0, x + i)) + c];
                tmp[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * static_cast<size_t>(ch) +
                    static_cast<size_t>(c)] = s;
            }
    }
    for (int32_t y = 0; y < h; ++y) {
        uchar* row = img->scanLine(y);
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < ch; ++c) {
                double s = 0;
                for (int32_t i = -r; i <= r; ++i) {
                    const int32_t yy = std::min(h - 1, std::max(0, y + i));
                    s += k[static_cast<size_t>(i + r)] *
                         tmp[(static_cast<size_t>(yy) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                                 static_cast<size_t>(ch) +
                             static_cast<size_t>(c)];
                }
                row[ch * x + c] = static_cast<uchar>(std::lround(std::min(255.0, std::max(0.0, s))));
            }
    }
}

// Adds independent noise to each byte, so colour channels vary separately. It takes two draws per
// byte, which makes the generator's state afterwards depend on the canvas's size and format.
void addNoise(QImage* img, double sigma, NaturalRandom* rng)
{
    if (sigma <= 0)
        return;
    const int32_t ch = img->format() == QImage::Format_Grayscale8 ? 1 : 3;
    for (int32_t y = 0; y < img->height(); ++y) {
        uchar* row = img->scanLine(y);
        for (int32_t x = 0; x < img->width() * ch; ++x)
            row[x] = static_cast<uchar>(std::lround(std::min(255.0, std::max(0.0, row[x] + sigma * rng->normal()))));
    }
}

struct Placed {
    double x0, y0, x1, y1;  // a pasted face's box
};

// Grows the placed box by a fraction of its size on every side before the test: one from 100 to
// 200 with a grow of 0.1 blocks 90 to 210. Edges that just touch do not overlap.
bool overlaps(double ax0, double ay0, double ax1, double ay1, const Placed& b, double grow)
{
    const double gw = (b.x1 - b.x0) * grow, gh = (b.y1 - b.y0) * grow;
    return ax0 < b.x1 + gw && ax1 > b.x0 - gw && ay0 < b.y1 + gh && ay1 > b.y0 - gh;
}

}  // namespace

// Writes the pictures and labels.jsonl below outDir. It stops at the first failure with a message
// in *error, which must not be null, and leaves what was written so far in place.
bool buildNaturalSet(const std::string& dataDir, const std::string& outDir, const NaturalOptions& o,
                     std::string* error)
{
    std::vector<LabelledPhoto> photos;
    if (!readLabels(dataDir + "/labels.jsonl", &photos, error))
        return false;
    // Photographs only (renders and textures look like no scene a group
    // stands in; SOURCES.tsv gives each file's kind), large enough not to be
    // blown up much.
    std::vector<std::string> photoNames;
    {
        QFile tsv(QString::fromStdString(dataDir + "/negatives/SOURCES.tsv"));
        if (tsv.open(QIODevice::ReadOnly))
            while (!tsv.atEnd()) {
                // The first column is the file name and the fifth its kind; trimming removes the
                // line end from the last column. When the table cannot be opened no name is kept,
                // and the build stops below for lack of backgrounds.
                const QList<QByteArray> cols = tsv.readLine().split('\t');
                if (cols.size() > 4 && cols[4].trimmed() == "photo")
                    photoNames.push_back(cols[0].trimmed().toStdString());
            }
    }
    std::vector<std::string> backgrounds;
    // The list comes sorted by name, so a drawn index means the same photo on every run.
    for (const std::string& file : listImages(dataDir + "/negatives")) {
        if (std::find(photoNames.begin(), photoNames.end(), baseName(file)) == photoNames.end())
            continue;
        const QImage probe(QString::fromStdString(file));
        if (!probe.isNull() && std::max(probe.width(), probe.height()) >= 480)
            backgrounds.push_back(file);
    }
    if (backgrounds.empty()) {
        *error = "no face-free photos in " + dataDir + "/negatives";
        return false;
    }
    if (!QDir().mkpath(QString::fromStdString(outDir + "/images"))) {
        *error = "cannot make " + outDir + "/images";
        return false;
    }
    QFile labels(QString::fromStdString(outDir + "/labels.jsonl"));
    if (!labels.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = "cannot write " + outDir + "/labels.jsonl";
        return false;
    }
    // A short write counts as a failure, so a cut-off record is reported.
    auto writeLine = [&](const std::string& line) {
        const std::string l = line + "\n";
        return labels.write(l.data(), static_cast<qint64>(l.size())) == static_cast<qint64>(l.size());
    };

    // The split's faces: all for grey composites, those of colour photos for
    // colour ones. A face whose box runs much past its photo is left out: its
    // pasted cut would be a face cut off at a straight edge.
    std::vector<FaceRef> colourFaces, allFaces;
    long copied = 0, copiedFaces = 0;
    for (size_t i = 0; i < photos.size(); ++i) {
        const LabelledPhoto& p = photos[i];
        // The split goes by identity, not by photo, so a person's pictures all fall on the same
        // side.
        if (isValidationIdentity(photoIdentity(p.file)) != o.validation)
            continue;
        if (o.photos && isColourPhoto(p)) {
            std::vector<uint8_t> bytes;
            LabelledPhoto q = p;
            // The prefix keeps copies apart from the composites in the same folder. The bytes are
            // copied as they are, so the labels still fit.
            q.file = "images/photo_" + baseName(p.file);
            if (!readBytes(dataDir + "/" + p.file, &bytes) || !writeBytes(outDir + "/" + q.file, bytes) ||
                !writeLine(labelLine(q, "photo", baseName(p.file)))) {
                *error = "cannot copy " + p.file;
                return false;
            }
            ++copied;
            copiedFaces += static_cast<long>(p.faces.size());
        }
        for (size_t f = 0; f < p.faces.size(); ++f) {
            const LabelledFace& face = p.faces[f];
            const double l = std::max(0.0, face.x), t = std::max(0.0, face.y);
            const double r = std::min(double(p.width), face.x + face.w), b = std::min(double(p.height), face.y + face.h);
            // Share of the box that lies on the photo. A 50-pixel box starting at x = -8 and
            // otherwise inside keeps 42 / 50 = 0.84 and is left out. An empty box gets 0 without a
            // division by its area.
            const double inside = (r > l && b > t) ? (r - l) * (b - t) / (face.w * face.h) : 0;
            if (inside < 0.9 || face.w < 24)
                continue;
            allFaces.push_back(FaceRef{i, f});
            if (isColourPhoto(p))
                colourFaces.push_back(FaceRef{i, f});
        }
    }
    // Both lists are needed because the pictures alternate between them. With no composites
    // wanted, a set of copied photos alone is valid.
    if (o.composites > 0 && (colourFaces.empty() || allFaces.empty())) {
        *error = "no faces to paste in the split";
        return false;
    }

    // Copying photos draws nothing, so the composites are the same with or without them. Each
    // picture continues the sequence where the previous one stopped: a higher count keeps the
    // earlier pictures, but they cannot be made out of order.
    NaturalRandom rng(o.seed);
    long pasted = 0;
    for (int32_t n = 0; n < o.composites; ++n) {
        // Every second picture is black and white, made from every face of the
        // split; the others are in colour, from the colour photos' faces.
        const bool grey = (n % 2) == 1;
        const std::vector<FaceRef>& pool = grey ? allFaces : colourFaces;
        QImage bg(QString::fromStdString(backgrounds[static_cast<size_t>(rng.below(static_cast<int32_t>(backgrounds.size())))]));
        if (bg.isNull()) {
            *error = "cannot read a face-free photo";
            return false;
        }
        const double fit = static_cast<double>(o.longSide) / std::max(bg.width(), bg.height());
        QImage canvas = bg.scaled(std::max(1, static_cast<int32_t>(std::lround(bg.width() * fit))),
                                  std::max(1, static_cast<int32_t>(std::lround(bg.height() * fit))),
                                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB888);
        if (grey)
            canvas = canvas.convertToFormat(QImage::Format_Grayscale8);
        // Mirrored before any face is pasted, so no labels need turning round.
        if (rng.below(2))
            canvas = canvas.mirrored(true, false);
        LabelledPhoto out;
        char name[64];
        std::snprintf(name, sizeof name, "images/composite_%04d.jpg", static_cast<int>(n));
        out.file = name;
        out.width = canvas.width();
        out.height = canvas.height();
        // A group shares a size: every face within a quarter of the picture's.
        const double base = std::exp(rng.uniform(std::log(o.minWidth), std::log(o.maxWidth)));
        // Both limits are included: 4 and 12 give 4 plus 0 to 8.
        const int32_t want = o.minFaces + rng.below(o.maxFaces - o.minFaces + 1);
        std::vector<Placed> placed;
        // Crowded or small pictures may not take every face, so the search gives up after 60 tries
        // per wanted face. A picture with fewer faces, or none, is still written.
        for (int32_t tries = 0; tries < 60 * want && static_cast<int32_t>(placed.size()) < want; ++tries) {
            const FaceRef ref = pool[static_cast<size_t>(rng.below(static_cast<int32_t>(pool.size())))];
            const LabelledPhoto& sp = photos[ref.photo];
            const LabelledFace& face = sp.faces[ref.face];
            // The base is drawn evenly in its logarithm, so with limits of 24 and 120 half the
            // pictures have one below 53.7, not 72. The limits are applied again here, as the
            // variation can pass them.
            const double width = std::min(o.maxWidth, std::max(o.minWidth, base * rng.uniform(0.8, 1.25)));
            const double gain = rng.uniform(0.85, 1.15);
            const FaceCut cut = faceCutOf(face, sp.width, sp.height);
            int32_t pw = 0, ph = 0;
            pastedSize(face, cut, width, &pw, &ph);
            const double s = width / face.w;
            // The cut may run past the picture's sides and bottom (a group
            // member cut off by the frame) but the face box stays inside.
            const double fx = (face.x - cut.x) * s, fy = (face.y - cut.y) * s, fw = width, fh = face.h * s;
            // The box needs a pixel free on each side; otherwise the ranges drawn from next would
            // be reversed.
            if (fw + 2 > out.width || fh + 2 > out.height)
                continue;
            const double bx = rng.uniform(1, out.width - fw - 1), by = rng.uniform(1, out.height - fh - 1);
            // The cut's corner is found by stepping back from the face box, so it may be negative;
            // pasteFace skips the pixels that fall outside.
            const int32_t dx = static_cast<int32_t>(std::lround(bx - fx)), dy = static_cast<int32_t>(std::lround(by - fy));
            // Later cuts are drawn over earlier ones: a new cut must leave the
            // faces already placed uncovered, and its face keep clear of them.
            bool clash = false;
            for (const Placed& q : placed)
                clash = clash || overlaps(dx, dy, dx + pw, dy + ph, q, 0.1) ||
                        overlaps(bx, by, bx + fw, by + fh, q, 0.3);
            if (clash)
                continue;
            // The photo is decoded only once a place is found, since most of the cost of a try
            // lies here. pasteFace works out the cut again from the decoded size, so the label's
            // width and height must match the image.
            const QImage src(QString::fromStdString(dataDir + "/" + sp.file));
            if (src.isNull()) {
                *error = "cannot read " + sp.file;
                return false;
            }
            LabelledPhoto one;
            one.faces.clear();
            if (!pasteFace(src, sp, ref.face, width, dx, dy, gain, &canvas, &one))
                continue;
            out.faces.push_back(one.faces[0]);
            out.ignore.insert(out.ignore.end(), one.ignore.begin(), one.ignore.end());
            const LabelledFace& g = one.faces[0];
            // The labelled box after rounding is stored, not the drawn one, so later clash tests
            // use what the set will say.
            placed.push_back(Placed{g.x, g.y, g.x + g.w, g.y + g.h});
        }
        // The camera: a little lens and focus blur, sensor noise, JPEG.
        blurImage(&canvas, rng.uniform(0.0, 0.9));
        // Noise follows the blur, which would otherwise smooth it away.
        addNoise(&canvas, rng.uniform(0.0, 5.0), &rng);
        // Quality from 60 to 92.
        const int quality = 60 + rng.below(33);
        // The label line is written only after the image is saved, so no record names a picture
        // that failed to save.
        if (!canvas.save(QString::fromStdString(outDir + "/" + out.file), "JPG", quality) ||
            !writeLine(labelLine(out, "composite", baseName(out.file)))) {
            *error = "cannot write " + out.file;
            return false;
        }
        pasted += static_cast<long>(out.faces.size());
    }
    std::printf("natural set (%s identities): %ld photos with %ld faces, %d composites with %ld faces on %zu face-free "
                "photos, in %s\n",
                o.validation ? "validation" : "training", copied, copiedFaces, static_cast<int>(o.composites), pasted, backgrounds.size(),
                outDir.c_str());
    return true;
}

}  // namespace facetrain
