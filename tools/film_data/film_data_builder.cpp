#include "film_data_builder.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

namespace filmdata {

// ---------------------------------------------------------------------------
// Table layout and lookup

double nodeInput(int node)
{
    return node >= 16 ? 255.0 : 16.0 * node;
}

static int entryOf(int i0, int i1, int i2)
{
    return 289 * i2 + 17 * i1 + i0;
}

static int floorDiv(int a, int b)
{
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

static int ceilDiv(int a, int b)
{
    return -floorDiv(-a, b);
}

// How far the cell whose lowest corner is entry e is turned inside out: its
// Jacobian determinant (forward differences along the three axes, planes as
// rows) beyond what an error of `eps` in every difference could explain, as a
// negative number; 0 for a cell that is not folded that clearly.
template <typename T>
double cellFold(const T* v, int e, double eps)
{
    static const int strides[3] = {1, 17, 289};
    double j[3][3];
    for (int axis = 0; axis < 3; ++axis)
        for (int p = 0; p < 3; ++p)
            j[p][axis] = static_cast<double>(v[p * kEntries + e + strides[axis]]) - v[p * kEntries + e];
    double c[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            c[r][k] = j[r1][k1] * j[r2][k2] - j[r1][k2] * j[r2][k1];
        }
    const double det = j[0][0] * c[0][0] + j[0][1] * c[0][1] + j[0][2] * c[0][2];
    double sumC = 0, sumJ = 0;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            sumC += std::abs(c[r][k]);
            sumJ += std::abs(j[r][k]);
        }
    const double slack = eps * sumC + 2.0 * eps * eps * sumJ + 6.0 * eps * eps * eps;
    return det < -slack ? det + slack : 0.0;
}

static bool isCellCorner(int e)
{
    return e % 17 < 16 && (e / 17) % 17 < 16 && e / 289 < 16;
}

// A fold is a cell of the node lattice that is turned inside out: two colours
// that swap places, which shows as reversed gradients and hard edges in
// saturated areas. Some source profiles have a few in their most saturated
// corners; relax them by smoothing the nodes of the folded cells towards their
// neighbours until none is left. Everything else stays as sampled.
static void repairFolds(std::vector<double>& v, SampleStats* stats)
{
    // The sources are 8-bit: differences within one step either way are noise.
    const double kSourceNoise = 1.0;
    static const int strides[3] = {1, 17, 289};
    std::vector<char> mark(kEntries, 0);
    std::vector<double> next;
    int folded = 0;
    const std::vector<double> original = v;
    int iter = 0;
    for (; iter < 400; ++iter) {
        folded = 0;
        for (int e = 0; e < kEntries; ++e) {
            if (!isCellCorner(e))
                continue;
            if (cellFold(v.data(), e, kSourceNoise) < 0) {
                ++folded;
                for (int c = 0; c < 8; ++c)
                    mark[e + (c & 1) * 1 + ((c >> 1) & 1) * 17 + (c >> 2) * 289] = 1;
            }
        }
        if (iter == 0 && stats)
            stats->foldedCells = folded;
        if (folded == 0)
            break;
        next = v;
        for (int e = 0; e < kEntries; ++e) {
            if (!mark[e])
                continue;
            for (int p = 0; p < 3; ++p) {
                double sum = 0;
                int n = 0;
                for (int axis = 0; axis < 3; ++axis) {
                    const int pos = (e / strides[axis]) % 17;
                    if (pos > 0) { sum += v[p * kEntries + e - strides[axis]]; ++n; }
                    if (pos < 16) { sum += v[p * kEntries + e + strides[axis]]; ++n; }
                }
                next[p * kEntries + e] = 0.5 * v[p * kEntries + e] + 0.5 * sum / n;
            }
        }
        v.swap(next);
    }
    if (stats) {
        stats->repairPasses = iter;
        stats->foldedAfter = folded;
        double change = 0;
        for (size_t k = 0; k < v.size(); ++k)
            change = std::max(change, std::abs(v[k] - original[k]));
        stats->maxRepair = change;
    }
}

std::vector<uint8_t> sampleTable(const ColourFn& fn, bool mono, SampleStats* stats)
{
    std::vector<double> v(kLutBytes);
    for (int i2 = 0; i2 < kNodes; ++i2)
        for (int i1 = 0; i1 < kNodes; ++i1)
            for (int i0 = 0; i0 < kNodes; ++i0) {
                // Byte 0 is blue, byte 2 red; the colour functions work on R, G, B.
                const double rgb[3] = {nodeInput(i2), nodeInput(i1), nodeInput(i0)};
                double out[3];
                fn(rgb, out);
                double planes[3] = {out[2], out[1], out[0]};
                if (mono) {
                    const double m = (planes[0] + planes[1] + planes[2]) / 3.0;
                    planes[0] = planes[1] = planes[2] = m;
                }
                const int e = entryOf(i0, i1, i2);
                for (int p = 0; p < 3; ++p)
                    v[p * kEntries + e] = std::clamp(planes[p], 0.0, 255.0);
            }
    // A black-and-white look has no volume to fold.
    if (!mono)
        repairFolds(v, stats);
    std::vector<int> q(kLutBytes);
    for (int k = 0; k < kLutBytes; ++k)
        q[k] = static_cast<int>(std::lround(v[k]));
    // Node 16 now holds the value at 255. The lookup gives an input of 255 as
    // (node15 + 15 node16) >> 4, so extend each line past the byte range: the
    // smallest node16 for which that truncated sum still reaches the value at
    // 255. Done one axis after the other so corners with several 16s follow the
    // same rule along every axis.
    const int strides[3] = {1, 17, 289};
    for (int axis = 0; axis < 3; ++axis) {
        const int s = strides[axis];
        for (int e = 0; e < kEntries; ++e) {
            if ((e / s) % 17 != 16)
                continue;
            for (int p = 0; p < 3; ++p) {
                int* v = &q[p * kEntries + e];
                *v = ceilDiv(16 * *v - q[p * kEntries + e - s], 15);
            }
        }
    }
    std::vector<uint8_t> table(kLutBytes);
    for (int k = 0; k < kLutBytes; ++k)
        table[k] = static_cast<uint8_t>(std::clamp(q[k], 0, 255));
    return table;
}

void lutLookup(const uint8_t* table, const uint8_t in[3], uint8_t out[3])
{
    const int i0 = in[0] >> 4, i1 = in[1] >> 4, i2 = in[2] >> 4;
    const int f0 = in[0] & 15, f1 = in[1] & 15, f2 = in[2] & 15;
    for (int p = 0; p < 3; ++p) {
        const uint8_t* plane = table + p * kEntries;
        uint32_t sum = 0;
        for (int d2 = 0; d2 < 2; ++d2)
            for (int d1 = 0; d1 < 2; ++d1)
                for (int d0 = 0; d0 < 2; ++d0) {
                    const uint32_t w = (d0 ? f0 : 16 - f0) * (d1 ? f1 : 16 - f1) * (d2 ? f2 : 16 - f2);
                    sum += w * plane[entryOf(i0 + d0, i1 + d1, i2 + d2)];
                }
        out[p] = static_cast<uint8_t>(sum >> 12);
    }
}

// ---------------------------------------------------------------------------
// Hald CLUTs

bool loadHaldClut(const std::string& path, HaldClut* out, std::string* error)
{
    QImage image(QString::fromStdString(path));
    if (image.isNull()) {
        *error = "cannot read " + path;
        return false;
    }
    // A level-L Hald image is L^3 pixels square and holds a cube of L^2 nodes per axis.
    int level = 0;
    for (int l = 2; l <= 16; ++l)
        if (l * l * l == image.width())
            level = l;
    if (level == 0 || image.width() != image.height()) {
        *error = path + ": not a square Hald CLUT image";
        return false;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int side = rgb.width();
    out->size = level * level;
    out->rgb.resize(static_cast<size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y)
        std::copy_n(rgb.constScanLine(y), side * 3, out->rgb.data() + static_cast<size_t>(y) * side * 3);
    return true;
}

void HaldClut::eval(const double in[3], double out[3]) const
{
    const int n = size;
    int idx[3];
    double t[3];
    for (int c = 0; c < 3; ++c) {
        const double pos = std::clamp(in[c], 0.0, 255.0) * (n - 1) / 255.0;
        idx[c] = std::min(static_cast<int>(pos), n - 2);
        t[c] = pos - idx[c];
    }
    for (int c = 0; c < 3; ++c)
        out[c] = 0.0;
    for (int db = 0; db < 2; ++db)
        for (int dg = 0; dg < 2; ++dg)
            for (int dr = 0; dr < 2; ++dr) {
                const double w = (dr ? t[0] : 1 - t[0]) * (dg ? t[1] : 1 - t[1]) * (db ? t[2] : 1 - t[2]);
                const size_t k = static_cast<size_t>(idx[0] + dr) + static_cast<size_t>(idx[1] + dg) * n
                               + static_cast<size_t>(idx[2] + db) * n * n;
                for (int c = 0; c < 3; ++c)
                    out[c] += w * rgb[3 * k + c];
            }
}

// ---------------------------------------------------------------------------
// Table catalogue

static const TableInfo kTables[kLutCount] = {
    {"Positive 1", "positive-01.png", false},  {"Positive 2", "positive-02.png", false},
    {"Positive 3", "positive-03.png", false},  {"Positive 4", "positive-04.png", false},
    {"Positive 5", "positive-05.png", false},  {"Positive 6", "positive-06.png", false},
    {"Positive 7", "positive-07.png", false},  {"Positive 8", "positive-08.png", false},
    {"Positive 9", "positive-09.png", false},  {"Positive 10", "positive-10.png", false},
    {"Positive 11", "positive-11.png", false}, {"Positive 12", "positive-12.png", false},
    {"Negative 1", "negative-01.png", false},  {"Negative 2", "negative-02.png", false},
    {"Negative 3", "negative-03.png", false},  {"Negative 4", "negative-04.png", false},
    {"Negative 5", "negative-05.png", false},
    {"B&W 1", "bw-01.png", true}, {"B&W 2", "bw-02.png", true}, {"B&W 3", "bw-03.png", true},
    {"B&W 4", "bw-04.png", true}, {"B&W 5", "bw-05.png", true}, {"B&W 6", "bw-06.png", true},
    {"B&W 7", "bw-07.png", true}, {"B&W 8", "bw-08.png", true}, {"B&W 9", "bw-09.png", true},
    {"Cross 1", "cross-01.png", false}, {"Cross 2", "cross-02.png", false},
    {"Contrast High", nullptr, false}, {"Contrast Med High", nullptr, false},
    {"Contrast Med Low", nullptr, false}, {"Contrast Low", nullptr, false},
    {"Saturation High", nullptr, false}, {"Saturation Med High", nullptr, false},
    {"Saturation Med Low", nullptr, false}, {"Saturation Low", nullptr, false},
    {"Black & White", nullptr, true}, {"Ferric Sulfate", nullptr, false}, {"Gold", nullptr, false},
    {"Selenium", nullptr, false}, {"Sepia Terra", nullptr, false}, {"Sepia Gold", nullptr, false},
    {"Sepia", nullptr, false},
};

const TableInfo& tableInfo(int table)
{
    return kTables[std::clamp(table, 0, kLutCount - 1)];
}

// ---------------------------------------------------------------------------
// Colour science helpers (sRGB, D65, CIE L*a*b*)

static double toLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

static double toGamma(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

static double labF(double t)
{
    const double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3.0 * d * d) + 4.0 / 29.0;
}

static double labFInv(double t)
{
    const double d = 6.0 / 29.0;
    return t > d ? t * t * t : 3.0 * d * d * (t - 4.0 / 29.0);
}

static const double kWhite[3] = {0.95047, 1.0, 1.08883};

// R, G, B in 0..1 (gamma encoded) -> L*, a*, b*.
static void rgbToLab(const double rgb[3], double lab[3])
{
    const double r = toLinear(rgb[0]), g = toLinear(rgb[1]), b = toLinear(rgb[2]);
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kWhite[0]), fy = labF(y / kWhite[1]), fz = labF(z / kWhite[2]);
    lab[0] = 116.0 * fy - 16.0;
    lab[1] = 500.0 * (fx - fy);
    lab[2] = 200.0 * (fy - fz);
}

// L*, a*, b* -> R, G, B in 0..1, unclamped (outside 0..1 when out of gamut).
static void labToRgb(const double lab[3], double rgb[3])
{
    const double fy = (lab[0] + 16.0) / 116.0;
    const double fx = fy + lab[1] / 500.0;
    const double fz = fy - lab[2] / 200.0;
    const double x = kWhite[0] * labFInv(fx), y = kWhite[1] * labFInv(fy), z = kWhite[2] * labFInv(fz);
    const double lin[3] = {
        3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
        -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
        0.0556434 * x - 0.2040259 * y + 1.0572252 * z,
    };
    for (int c = 0; c < 3; ++c)
        rgb[c] = lin[c] < 0 ? -toGamma(-lin[c]) : toGamma(lin[c]);
}

static bool inGamut(const double rgb[3])
{
    const double eps = 1e-6;
    return rgb[0] >= -eps && rgb[0] <= 1 + eps && rgb[1] >= -eps && rgb[1] <= 1 + eps
        && rgb[2] >= -eps && rgb[2] <= 1 + eps;
}

// Largest chroma the sRGB gamut holds at lightness L and hue angle h (radians).
static double maxChroma(double L, double h)
{
    double lo = 0.0, hi = 200.0;
    for (int it = 0; it < 40; ++it) {
        const double mid = 0.5 * (lo + hi);
        const double lab[3] = {L, mid * std::cos(h), mid * std::sin(h)};
        double rgb[3];
        labToRgb(lab, rgb);
        if (inGamut(rgb))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

static void labToRgb255(const double lab[3], double out[3])
{
    double rgb[3];
    labToRgb(lab, rgb);
    for (int c = 0; c < 3; ++c)
        out[c] = std::clamp(rgb[c], 0.0, 1.0) * 255.0;
}

// ---------------------------------------------------------------------------
// Contrast grades: the same S-curve on each channel, strongest for High. A film
// render follows the grade with the tone curve of the same grade (a gamma
// reflected through mid-grey that steepens the highlights for High and the
// shadows for Low); the curves flatten exactly where that one is steep, so the
// pair never gets much steeper than the S-curve alone.

double contrastStrength(int grade)
{
    static const double kStrength[4] = {0.40, 0.28, 0.16, 0.06};
    return kStrength[std::clamp(grade, 1, 4) - 1];
}

double contrastCurve(double x, double strength)
{
    // x + s * 4x(1-x)(x-1/2): fixed at 0, 1/2 and 1; slope 1+s at mid-grey and
    // 1-2s at the ends, so monotone for s < 1/2.
    return x + strength * 4.0 * x * (1.0 - x) * (x - 0.5);
}

double gradeToneCurve(int grade, double x)
{
    static const double kExp[4] = {1.0 / 1.8, 1.0 / 1.4, 1.4, 1.8};
    const double e = kExp[std::clamp(grade, 1, 4) - 1];
    const double s = std::pow(0.018, e) / 0.018;
    const double u = 1.0 - x;
    const double f = u <= 0.018 ? u * s : std::pow(u, e);
    return 1.0 - f;
}

ColourFn contrastGrade(int grade)
{
    const double s = contrastStrength(grade);
    return [s](const double in[3], double out[3]) {
        for (int c = 0; c < 3; ++c)
            out[c] = 255.0 * contrastCurve(in[c] / 255.0, s);
    };
}

// ---------------------------------------------------------------------------
// Saturation grades: chroma scaled at constant lightness. Each colour moves on
// the straight line in linear light between the grey of the same luminance and
// itself, so its CIE lightness stays and its hue barely moves; the sRGB cube is
// convex, so the line leaves the gamut once, and boosted colours approach that
// point smoothly instead of clipping at it.

ColourFn saturationGrade(int grade)
{
    static const double kFactor[4] = {1.5, 1.25, 0.75, 0.5};
    const double k = kFactor[std::clamp(grade, 1, 4) - 1];
    return [k](const double in[3], double out[3]) {
        double lin[3];
        for (int c = 0; c < 3; ++c)
            lin[c] = toLinear(in[c] / 255.0);
        const double y = 0.2126729 * lin[0] + 0.7151522 * lin[1] + 0.0721750 * lin[2];
        // Largest factor that keeps every channel inside 0..1.
        double kmax = 1e9;
        for (int c = 0; c < 3; ++c) {
            const double d = lin[c] - y;
            if (d > 1e-12)
                kmax = std::min(kmax, (1.0 - y) / d);
            else if (d < -1e-12)
                kmax = std::min(kmax, y / -d);
        }
        double f = k;
        if (k > 1.0 && kmax < 1e8) {
            // Soft knee: factors up to 30% of the room left are used as they
            // are, beyond that they approach the gamut's edge. A harder knee
            // bends the mapping so sharply near the edge that the 17-node table
            // cannot follow it without folding.
            const double knee = 0.3;
            const double x = k / kmax;
            double r = x;
            if (x > knee)
                r = knee + (1.0 - knee) * std::tanh((x - knee) / (1.0 - knee));
            f = std::max(1.0, std::min(k, r * kmax));
        }
        for (int c = 0; c < 3; ++c)
            out[c] = 255.0 * toGamma(std::clamp(y + f * (lin[c] - y), 0.0, 1.0));
    };
}

// ---------------------------------------------------------------------------
// Specials: black and white, then six tonings. A toning keeps the lightness of
// the black-and-white print and adds a toner colour whose hue moves from the
// shadows to the highlights and whose chroma vanishes at black and at white, so
// the paper stays white and the blacks neutral.

struct Toner {
    double shadowHue, highlightHue;  // degrees, CIE a*b* plane
    double chroma;                   // peak chroma
    double peak;                     // lightness (0..1) where the colour is strongest
    double density;                  // gamma on lightness (> 1 deepens the shadows)
};

static const Toner kToners[6] = {
    {258.0, 238.0, 34.0, 0.45, 1.00},  // Ferric sulfate: iron (Prussian) blue
    {285.0, 262.0, 11.0, 0.32, 1.04},  // Gold: cool blue-black
    {-4.0, 48.0, 10.0, 0.20, 1.08},    // Selenium: aubergine shadows, neutral highlights
    {46.0, 62.0, 27.0, 0.48, 1.03},    // Sepia terra: red-brown terracotta
    {62.0, 86.0, 34.0, 0.60, 0.97},    // Sepia gold: golden
    {64.0, 76.0, 22.0, 0.50, 0.98},    // Sepia: classic brown
};

static double luma601(const double rgb[3])
{
    return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
}

ColourFn specialLook(int special)
{
    if (special <= 1) {
        return [](const double in[3], double out[3]) {
            const double y = luma601(in);
            out[0] = out[1] = out[2] = y;
        };
    }
    const Toner t = kToners[std::clamp(special, 2, 7) - 2];
    return [t](const double in[3], double out[3]) {
        const double y = luma601(in) / 255.0;
        const double grey[3] = {y, y, y};
        double lab[3];
        rgbToLab(grey, lab);
        const double l = std::clamp(lab[0] / 100.0, 0.0, 1.0);
        const double L = 100.0 * std::pow(l, t.density);
        // Bell in lightness: sin(pi l^g) with l^g = 1/2 at the peak.
        const double g = std::log(0.5) / std::log(t.peak);
        const double bell = std::sin(M_PI * std::pow(l, g));
        const double s = l * l * (3.0 - 2.0 * l); // smooth move from shadow to highlight hue
        double hueDeg = t.shadowHue + (t.highlightHue - t.shadowHue) * s;
        const double h = hueDeg * M_PI / 180.0;
        // Smooth minimum with the gamut's room, so dark blues fade in gently
        // instead of with a kink.
        const double want = t.chroma * std::max(0.0, bell);
        const double room = maxChroma(L, h);
        const double c = room > 0 ? want / std::pow(1.0 + std::pow(want / room, 4.0), 0.25) : 0.0;
        const double res[3] = {L, c * std::cos(h), c * std::sin(h)};
        labToRgb255(res, out);
    };
}

// ---------------------------------------------------------------------------
// Grain-colour tables: the gain of each grain channel by the pixel's colour.
// Grain shows most in the mid-tones and fades in deep shadows and toward white.
// Colour stocks weight their three dye layers (blue the grainiest) and let each
// layer follow its own exposure as well as the pixel's lightness; black-and-white
// stocks use one gain for all three channels.

struct GrainResponse {
    double peak;       // lightness of the strongest grain (0..1)
    double breadth;    // exponent of the bell; < 1 widens it
    double shadow;     // share of the grain left at black
    double w[3];       // layer weights for bytes 0 (blue), 1 (green), 2 (red)
};

static GrainResponse grainResponse(int g)
{
    // Colour positives 1..7, colour negatives 8..12, black and white 13..21,
    // cross-processed 22..23. Faster stocks spread their grain further into the
    // shadows.
    static const GrainResponse kResp[23] = {
        {0.42, 1.00, 0.20, {0.95, 0.72, 0.84}},  // 1
        {0.42, 1.00, 0.18, {0.92, 0.70, 0.86}},  // 2
        {0.40, 0.95, 0.22, {0.95, 0.74, 0.86}},  // 3
        {0.38, 0.90, 0.22, {0.97, 0.78, 0.88}},  // 4
        {0.44, 1.05, 0.18, {0.90, 0.70, 0.80}},  // 5
        {0.43, 1.00, 0.20, {0.92, 0.72, 0.82}},  // 6
        {0.45, 1.10, 0.16, {0.90, 0.68, 0.84}},  // 7
        {0.48, 1.00, 0.24, {0.96, 0.76, 0.86}},  // 8
        {0.48, 1.00, 0.24, {0.96, 0.76, 0.88}},  // 9
        {0.47, 0.95, 0.26, {0.95, 0.78, 0.86}},  // 10
        {0.45, 0.90, 0.22, {0.98, 0.82, 0.90}},  // 11
        {0.43, 0.85, 0.25, {1.00, 0.86, 0.92}},  // 12
        {0.46, 0.95, 0.26, {0.94, 0.94, 0.94}},  // 13
        {0.44, 0.90, 0.22, {0.96, 0.96, 0.96}},  // 14
        {0.42, 0.85, 0.25, {0.98, 0.98, 0.98}},  // 15
        {0.48, 1.05, 0.22, {0.92, 0.92, 0.92}},  // 16
        {0.50, 1.10, 0.20, {0.90, 0.90, 0.90}},  // 17
        {0.46, 0.95, 0.26, {0.94, 0.94, 0.94}},  // 18
        {0.44, 0.90, 0.30, {0.95, 0.95, 0.95}},  // 19
        {0.44, 0.90, 0.22, {0.96, 0.96, 0.96}},  // 20
        {0.42, 0.85, 0.24, {0.97, 0.97, 0.97}},  // 21
        {0.50, 0.95, 0.24, {1.00, 0.70, 0.80}},  // 22
        {0.50, 0.90, 0.26, {1.00, 0.74, 0.78}},  // 23
    };
    return kResp[std::clamp(g, 1, 23) - 1];
}

static bool grainIsMono(int g)
{
    return g >= 13 && g <= 21;
}

static double grainBell(const GrainResponse& r, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const double g = std::log(0.5) / std::log(r.peak);
    const double bell = std::pow(std::sin(M_PI * std::pow(t, g)), r.breadth);
    const double u = 1.0 - t;
    return r.shadow * u * u * u + (1.0 - r.shadow) * bell;
}

std::vector<uint8_t> grainTable(int grainNumber)
{
    const GrainResponse r = grainResponse(grainNumber);
    const bool mono = grainIsMono(grainNumber);
    std::vector<uint8_t> table(kGrainBytes);
    for (int cell = 0; cell < kGrainCells; ++cell) {
        const double b[3] = {((cell & 15) << 4) + 8.0, (cell & 0xF0) + 8.0, ((cell >> 8) << 4) + 8.0};
        const double rgb[3] = {b[2], b[1], b[0]};
        const double y = luma601(rgb) / 255.0;
        const double base = grainBell(r, y);
        for (int j = 0; j < 3; ++j) {
            const double resp = mono ? base : 0.5 * base + 0.5 * grainBell(r, b[j] / 255.0);
            table[3 * cell + j] = static_cast<uint8_t>(std::lround(std::clamp(255.0 * r.w[j] * resp, 0.0, 255.0)));
        }
    }
    return table;
}

// ---------------------------------------------------------------------------
// The whole file

bool loadSources(const std::string& clutDir, Sources* out, std::string* error)
{
    // Decoding the large PNGs is most of the tool's time; read them side by side.
    Sources src;
    src.cluts.resize(kLutCount);
    std::vector<std::string> errors(kLutCount);
    std::atomic<int> next{0};
    const auto worker = [&] {
        for (int t = next++; t < kLutCount; t = next++)
            if (kTables[t].source && !loadHaldClut(clutDir + "/" + kTables[t].source, &src.cluts[t], &errors[t]))
                src.cluts[t] = HaldClut();
    };
    std::vector<std::thread> threads;
    const unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < n; ++i)
        threads.emplace_back(worker);
    for (std::thread& th : threads)
        th.join();
    for (const std::string& e : errors)
        if (!e.empty()) {
            *error = e;
            return false;
        }
    *out = std::move(src);
    return true;
}

bool buildFilmData(const Sources& sources, std::vector<uint8_t>* out, std::string* error,
                   std::vector<SampleStats>* stats)
{
    std::vector<SampleStats> st(kLutCount);
    std::vector<uint8_t> data;
    data.reserve(kFileBytes);
    for (int t = 0; t < kLutCount; ++t) {
        const TableInfo& info = kTables[t];
        std::vector<uint8_t> table;
        if (info.source) {
            const HaldClut& clut = sources.cluts[t];
            if (clut.size < 2) {
                *error = std::string("missing ") + info.source;
                return false;
            }
            table = sampleTable([&clut](const double in[3], double o[3]) { clut.eval(in, o); }, info.mono, &st[t]);
        } else if (t < kFirstSaturation) {
            table = sampleTable(contrastGrade(t - kFirstContrast + 1), false, &st[t]);
        } else if (t < kSpecialMono) {
            table = sampleTable(saturationGrade(t - kFirstSaturation + 1), false, &st[t]);
        } else {
            table = sampleTable(specialLook(t - kSpecialMono + 1), info.mono, &st[t]);
        }
        data.insert(data.end(), table.begin(), table.end());
    }
    for (int g = 1; g <= kGrainCount; ++g) {
        const std::vector<uint8_t> table = grainTable(g);
        data.insert(data.end(), table.begin(), table.end());
    }
    if (static_cast<int>(data.size()) != kFileBytes) {
        *error = "internal error: built " + std::to_string(data.size()) + " bytes";
        return false;
    }
    *out = std::move(data);
    if (stats)
        *stats = std::move(st);
    return true;
}

// ---------------------------------------------------------------------------
// Checks

static double relLuminance(const uint8_t bgr[3])
{
    return 0.0721750 * toLinear(bgr[0] / 255.0) + 0.7151522 * toLinear(bgr[1] / 255.0)
         + 0.2126729 * toLinear(bgr[2] / 255.0);
}

static std::string fmt(const char* f, double a, double b = 0, double c = 0)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

static std::string tableName(int t)
{
    return "table " + std::to_string(t) + " (" + kTables[t].name + ")";
}

// Limits of the checks. The film stocks keep their sources' own clipping knees
// (a channel that sits at 0 and then rises), which give second differences up to
// about 90; the designed looks are smooth curves. A fold tolerance of a few
// cubed steps ignores the 8-bit rounding of nearly flat cells.
static const int kMaxSecondStock = 110;
static const int kMaxSecondDesigned = 24;
// The lattice values are rounded to bytes and then truncated by the lookup, so a
// difference can be off by up to 2 steps.
static const double kLatticeRounding = 2.0;

CheckReport checkFilmData(const std::vector<uint8_t>& data)
{
    CheckReport rep;
    if (static_cast<int>(data.size()) != kFileBytes) {
        rep.problems.push_back("size is " + std::to_string(data.size()) + " bytes, expected "
                               + std::to_string(kFileBytes));
        return rep;
    }
    for (int t = 0; t < kLutCount; ++t) {
        const uint8_t* table = data.data() + static_cast<size_t>(t) * kLutBytes;
        const std::string name = tableName(t);

        // Equal planes where the stock or look is black and white.
        if (kTables[t].mono) {
            for (int e = 0; e < kEntries; ++e)
                if (table[e] != table[kEntries + e] || table[e] != table[2 * kEntries + e]) {
                    rep.problems.push_back(name + ": planes differ at entry " + std::to_string(e));
                    break;
                }
        }

        // Monotone grey axis: the lookup of every grey level, never darker than
        // the one below (relative luminance, one 8-bit step of slack for the
        // sources' own rounding).
        double prevY = -1.0;
        int worstDrop = 0;
        for (int v = 0; v < 256; ++v) {
            const uint8_t in[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
            uint8_t o[3];
            lutLookup(table, in, o);
            const double y = relLuminance(o);
            if (prevY >= 0 && y < prevY - 1e-12) {
                // Size of the drop in 8-bit steps of the brightest channel.
                const int drop = static_cast<int>(std::lround((prevY - y) * 255.0 * 8.0));
                worstDrop = std::max(worstDrop, drop);
                if (drop > 4)
                    rep.problems.push_back(name + fmt(": grey axis darkens at input %.0f", v));
            }
            prevY = y;
        }

        // The lattice of what the table gives at the node inputs 0, 16, .., 240
        // and 255 (node 16 lies past the byte range, so its own value is never
        // seen as it stands).
        std::vector<uint8_t> lattice(kLutBytes);
        for (int e = 0; e < kEntries; ++e) {
            const uint8_t in[3] = {static_cast<uint8_t>(std::min(16 * (e % 17), 255)),
                                   static_cast<uint8_t>(std::min(16 * ((e / 17) % 17), 255)),
                                   static_cast<uint8_t>(std::min(16 * (e / 289), 255))};
            uint8_t o[3];
            lutLookup(table, in, o);
            for (int p = 0; p < 3; ++p)
                lattice[p * kEntries + e] = o[p];
        }
        const int strides[3] = {1, 17, 289};
        // Banding: second differences along every line of nodes 0..15.
        int maxSecond = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const int s = strides[axis];
            for (int e = 0; e < kEntries; ++e) {
                const int pos = (e / s) % 17;
                if (pos < 1 || pos > 14)
                    continue;
                for (int p = 0; p < 3; ++p) {
                    const uint8_t* pl = lattice.data() + p * kEntries;
                    maxSecond = std::max(maxSecond, std::abs(pl[e + s] - 2 * pl[e] + pl[e - s]));
                }
            }
        }
        // Folds: no cell of the lattice may be turned inside out by more than
        // the rounding of its values can explain (two colours swapping places).
        // A black-and-white look or a toning maps everything onto one curve and
        // has no volume; for those the grey axis above is what counts.
        int folds = 0;
        if (!kTables[t].mono && !(t >= kFirstToning && t < kFirstToning + kToningCount)) {
            for (int e = 0; e < kEntries; ++e)
                if (isCellCorner(e) && cellFold(lattice.data(), e, kLatticeRounding) < 0)
                    ++folds;
        }
        if (folds > 0)
            rep.problems.push_back(name + ": " + std::to_string(folds) + " folded cells");
        const int secondLimit = kTables[t].source ? kMaxSecondStock : kMaxSecondDesigned;
        if (maxSecond > secondLimit)
            rep.problems.push_back(name + fmt(": second difference %.0f (banding)", maxSecond));

        // White stays white where the look keeps it: no more than the format's own
        // one-step loss (the identity table gives 254) and neutral for grey looks.
        const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
        uint8_t w[3], k[3];
        lutLookup(table, white, w);
        lutLookup(table, black, k);
        if (t >= kFirstContrast && t < kFirstToning) {
            if (w[0] < 254 || w[1] < 254 || w[2] < 254 || k[0] != 0 || k[1] != 0 || k[2] != 0)
                rep.problems.push_back(name + ": does not keep black and white");
        }
        if (t >= kFirstToning && (std::max({w[0], w[1], w[2]}) - std::min({w[0], w[1], w[2]}) > 2
                                  || std::min({w[0], w[1], w[2]}) < 250))
            rep.problems.push_back(name + ": paper white is tinted");
        rep.notes.push_back(name + fmt(": white -> %.0f", w[2]) + fmt(",%.0f,%.0f", w[1], w[0])
                            + fmt("; max second difference %.0f; grey-axis dip %.0f/8 step", maxSecond, worstDrop)
                            + "; folds " + std::to_string(folds));
    }

    // Tonings have their toner's colour in the mid-tones.
    struct Hue { int table; double lo, hi; };
    const Hue hues[] = {
        {37, 220, 275}, {38, 240, 300}, {39, -30, 45}, {40, 25, 65}, {41, 50, 95}, {42, 50, 90},
    };
    for (const Hue& h : hues) {
        const uint8_t* table = data.data() + static_cast<size_t>(h.table) * kLutBytes;
        const uint8_t in[3] = {110, 110, 110};
        uint8_t o[3];
        lutLookup(table, in, o);
        const double rgb[3] = {o[2] / 255.0, o[1] / 255.0, o[0] / 255.0};
        double lab[3];
        rgbToLab(rgb, lab);
        double hue = std::atan2(lab[2], lab[1]) * 180.0 / M_PI;
        if (h.lo < 0 && hue > 180)
            hue -= 360;
        if (h.lo >= 0 && hue < 0)
            hue += 360;
        const double chroma = std::hypot(lab[1], lab[2]);
        if (hue < h.lo || hue > h.hi || chroma < 4.0)
            rep.problems.push_back(tableName(h.table) + fmt(": mid-tone hue %.0f chroma %.1f", hue, chroma));
    }

    // Contrast grades with the tone curve of their grade must not over-steepen.
    for (int grade = 1; grade <= 4; ++grade) {
        const uint8_t* table = data.data() + static_cast<size_t>(kFirstContrast + grade - 1) * kLutBytes;
        double maxSlope = 0.0;
        int prev = -1;
        for (int v = 0; v < 256; ++v) {
            const uint8_t in[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
            uint8_t o[3];
            lutLookup(table, in, o);
            const int curved = static_cast<int>(std::lround(255.0 * gradeToneCurve(grade, o[1] / 255.0)));
            if (prev >= 0 && v % 8 == 0)
                maxSlope = std::max(maxSlope, (curved - prev) / 8.0);
            if (v % 8 == 0)
                prev = curved;
        }
        rep.notes.push_back(fmt("contrast grade %.0f with its tone curve: steepest slope %.2f", grade, maxSlope));
        if (maxSlope > 2.25)
            rep.problems.push_back(fmt("contrast grade %.0f over-steepens with its tone curve (slope %.2f)", grade,
                                       maxSlope));
    }

    // Grain-colour tables: strongest in the mid-tones, equal channels for the
    // black-and-white stocks.
    for (int g = 1; g <= kGrainCount; ++g) {
        const uint8_t* table = data.data() + kGrainOffset + static_cast<size_t>(g - 1) * kGrainBytes;
        auto greyCell = [](int level) { return level | (level << 4) | (level << 8); };
        const auto gain = [&](int level) {
            const uint8_t* c = table + 3 * greyCell(level);
            return (c[0] + c[1] + c[2]) / 3.0;
        };
        double mid = 0;
        for (int l = 5; l <= 9; ++l)
            mid = std::max(mid, gain(l));
        const std::string name = "grain table " + std::to_string(g);
        if (!(mid > gain(0) && mid > gain(15) && gain(15) < 0.25 * mid && gain(0) < 0.6 * mid))
            rep.problems.push_back(name + ": grain is not strongest in the mid-tones");
        if (grainIsMono(g)) {
            for (int c = 0; c < kGrainCells; ++c)
                if (table[3 * c] != table[3 * c + 1] || table[3 * c] != table[3 * c + 2]) {
                    rep.problems.push_back(name + ": channels differ for a black-and-white stock");
                    break;
                }
        }
    }
    return rep;
}

CheckReport checkAgainstSources(const std::vector<uint8_t>& data, const Sources& sources)
{
    CheckReport rep;
    if (static_cast<int>(data.size()) != kFileBytes) {
        rep.problems.push_back("wrong size");
        return rep;
    }
    for (int t = 0; t < kLutCount; ++t) {
        const TableInfo& info = kTables[t];
        if (!info.source)
            continue;
        const HaldClut& clut = sources.cluts[t];
        if (clut.size < 2) {
            rep.problems.push_back(std::string("missing ") + info.source);
            continue;
        }
        const uint8_t* table = data.data() + static_cast<size_t>(t) * kLutBytes;
        // What the format can reach at all: node 16 holds at most 255 and at
        // least 0, so a value at 255 beyond (node15 + 15 x 255) >> 4 (say white
        // after a grey node 15) is out of reach; compare with the nearest
        // reachable value.
        std::vector<uint8_t> high(table, table + kLutBytes), low(table, table + kLutBytes);
        for (int e = 0; e < kEntries; ++e)
            if (!isCellCorner(e) && (e % 17 == 16 || (e / 17) % 17 == 16 || e / 289 == 16))
                for (int p = 0; p < 3; ++p) {
                    high[p * kEntries + e] = 255;
                    low[p * kEntries + e] = 0;
                }
        int worst = 0, off = 0;
        for (int e = 0; e < kEntries; ++e) {
            const int node[3] = {e % 17, (e / 17) % 17, e / 289};
            const uint8_t in[3] = {static_cast<uint8_t>(nodeInput(node[0])), static_cast<uint8_t>(nodeInput(node[1])),
                                   static_cast<uint8_t>(nodeInput(node[2]))};
            uint8_t o[3];
            lutLookup(table, in, o);
            const double rgb[3] = {nodeInput(node[2]), nodeInput(node[1]), nodeInput(node[0])};
            double ref[3];
            clut.eval(rgb, ref);
            double want[3] = {ref[2], ref[1], ref[0]};
            if (info.mono)
                want[0] = want[1] = want[2] = (ref[0] + ref[1] + ref[2]) / 3.0;
            uint8_t hi[3], lo[3];
            lutLookup(high.data(), in, hi);
            lutLookup(low.data(), in, lo);
            int dev = 0;
            for (int p = 0; p < 3; ++p) {
                const int reachable = std::clamp(static_cast<int>(std::lround(want[p])), int(lo[p]), int(hi[p]));
                dev = std::max(dev, std::abs(o[p] - reachable));
            }
            worst = std::max(worst, dev);
            if (dev > 1)
                ++off;
        }
        rep.notes.push_back(tableName(t) + ": largest difference from " + info.source + " " + std::to_string(worst)
                            + ", " + std::to_string(off) + " of 4913 nodes off by more than 1");
        // Only relaxed folds and corners where several extended nodes meet may
        // move a node further than the rounding.
        if (off > 16 || worst > 12)
            rep.problems.push_back(tableName(t) + ": does not follow " + info.source);
    }
    return rep;
}

} // namespace filmdata
