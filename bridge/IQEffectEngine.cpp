#include "IQEffectEngine.h"

#include "engine_core.h"

#include <QColor>
#include <QPainter>

#include <libyuv/planar_functions.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Runs f (QRgb -> QRgb) over every pixel of a deep copy of `source`, with the
// semantics of QImage::pixel / QImage::setPixel. The common 24- and 32-bit
// formats are walked through their scan lines, which gives the same values
// as the per-pixel calls at a fraction of the cost.
template <class F>
QImage mapPixels(const QImage& source, F f)
{
    QImage out = source.copy();
    if (out.isNull())
        return out;
    const int w = out.width();
    const int h = out.height();
    switch (out.format()) {
    case QImage::Format_RGB888:
        for (int y = 0; y < h; ++y) {
            uchar* p = out.scanLine(y);
            for (int x = 0; x < w; ++x, p += 3) {
                const QRgb o = f(qRgb(p[0], p[1], p[2]));
                p[0] = static_cast<uchar>(qRed(o));
                p[1] = static_cast<uchar>(qGreen(o));
                p[2] = static_cast<uchar>(qBlue(o));
            }
        }
        break;
    case QImage::Format_RGB32:
        for (int y = 0; y < h; ++y) {
            auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x)
                p[x] = 0xff000000u | f(0xff000000u | p[x]);
        }
        break;
    case QImage::Format_ARGB32:
        for (int y = 0; y < h; ++y) {
            auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x)
                p[x] = f(p[x]);
        }
        break;
    default:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.setPixel(x, y, f(out.pixel(x, y)));
        break;
    }
    return out;
}

// Grey level of each pixel of a (greyscale) image, read as its red component.
std::vector<int> redPlane(const QImage& img)
{
    const int w = img.width();
    const int h = img.height();
    std::vector<int> g(static_cast<size_t>(w) * static_cast<size_t>(h));
    const QImage rgb = img.format() == QImage::Format_RGB888 ? img : img.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x)
            g[static_cast<size_t>(y) * w + x] = p[3 * x];
    }
    return g;
}

inline void setRgb888(QImage& img, int x, int y, int r, int g, int b)
{
    uchar* p = img.scanLine(y) + 3 * x;
    p[0] = static_cast<uchar>(r);
    p[1] = static_cast<uchar>(g);
    p[2] = static_cast<uchar>(b);
}

} // namespace

int max3(int a, int b, int c) { return std::max(a, std::max(b, c)); }
int min3(int a, int b, int c) { return std::min(a, std::min(b, c)); }
int clampInt(int lo, int x, int hi) { return x > hi ? hi : std::max(x, lo); }

QImage effectWarm(const QImage& source, int amount)
{
    return mapPixels(source, [amount](QRgb c) {
        return qRgba(clamp255(qRed(c) + amount), clamp255(qGreen(c) + amount), qBlue(c), 255);
    });
}

QImage effectCool(const QImage& source, int amount)
{
    return mapPixels(source, [amount](QRgb c) {
        return qRgba(qRed(c), qGreen(c), clamp255(qBlue(c) + amount), 255);
    });
}

QImage effectGreyscale(const QImage& source)
{
    return mapPixels(source, [](QRgb c) {
        const int y = (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c) + 500) / 1000;
        return qRgba(y, y, y, 255);
    });
}

QImage effectOldPhoto(const QImage& source)
{
    // Each sum in double, then to float, then truncated: the rounding steps are
    // part of the look and decide values at the clamp boundary.
    return mapPixels(source, [](QRgb c) {
        const double r = qRed(c), g = qGreen(c), b = qBlue(c);
        const float nr = static_cast<float>(0.393 * r + 0.769 * g + 0.189 * b);
        const float ng = static_cast<float>(0.349 * r + 0.686 * g + 0.168 * b);
        const float nb = static_cast<float>(0.272 * r + 0.534 * g + 0.131 * b);
        return qRgba(clamp255(static_cast<int>(nr)), clamp255(static_cast<int>(ng)),
                     clamp255(static_cast<int>(nb)), 255);
    });
}

QImage effectSepia(const QImage& source)
{
    return mapPixels(source, [](QRgb c) {
        const int m = (qRed(c) + qGreen(c) + qBlue(c)) / 3;
        const int r = std::min(static_cast<int>(std::floor(1.176 * m)), 255);
        const int g = std::min(static_cast<int>(std::floor(0.837 * m)), 255);
        const int b = std::min(static_cast<int>(std::floor(0.558 * m)), 255);
        return qRgba(r, g, b, qAlpha(c));
    });
}

QImage effectBrighten(const QImage& source, int offset)
{
    return mapPixels(source, [offset](QRgb c) {
        return qRgba(clamp255(qRed(c) + offset), clamp255(qGreen(c) + offset),
                     clamp255(qBlue(c) + offset), qAlpha(c));
    });
}

QImage effectMetal(const QImage& source)
{
    if (source.isNull())
        return QImage();
    const QImage grey = effectGreyscale(effectBrighten(source, -100));
    QImage out = source.copy();
    QPainter painter(&out);
    painter.setOpacity(0.5);
    painter.drawImage(0, 0, grey);
    painter.end();
    return out;
}

QImage effectContour(const QImage& source)
{
    if (source.isNull())
        return QImage();
    static const int k1[3][3] = {{1, 0, -1}, {2, 0, -2}, {1, 0, -1}};
    static const int k2[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
    const int w = source.width();
    const int h = source.height();
    const std::vector<int> grey = redPlane(effectGreyscale(source));
    std::vector<float> mag(grey.size());
    float maxMag = 0.0f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int gx = 0, gy = 0;
            for (int r = 0; r < 3; ++r) {
                const int ty = y + 2 - r;
                if (ty >= h)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    const int tx = x + 2 - c;
                    if (tx >= w)
                        continue;
                    const int v = grey[static_cast<size_t>(ty) * w + tx];
                    gx += k1[r][c] * v;
                    gy += k2[r][c] * v;
                }
            }
            const float m = static_cast<float>(std::fabs(static_cast<double>(gx)) + std::fabs(static_cast<double>(gy)));
            mag[static_cast<size_t>(y) * w + x] = m;
            maxMag = std::max(maxMag, m);
        }
    }
    QImage out(w, h, QImage::Format_RGB888);
    if (out.isNull())
        return out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int level = 0;
            if (maxMag > 0.0f)
                level = 255 - static_cast<int>(static_cast<double>(mag[static_cast<size_t>(y) * w + x]) * 255.0 / maxMag);
            QColor col;
            col.setHsv(0, 0, level, 255);
            setRgb888(out, x, y, col.red(), col.green(), col.blue());
        }
    }
    return out;
}

QImage effectGreyAverage(const QImage& source)
{
    return mapPixels(source, [](QRgb c) {
        const int m = (qRed(c) + qGreen(c) + qBlue(c)) / 3;
        return qRgba(m, m, m, 255);
    });
}

QImage effectLevels(const QImage& source, int percent, int offset)
{
    return mapPixels(source, [percent, offset](QRgb c) {
        auto level = [&](int v) {
            return clamp255(static_cast<int>(std::floor(v * percent / 100.0 - 150 + offset)));
        };
        return qRgba(level(qRed(c)), level(qGreen(c)), level(qBlue(c)), 255);
    });
}

QImage effectInvert(const QImage& source)
{
    return mapPixels(source, [](QRgb c) {
        return qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), 255);
    });
}

QImage effectThreshold(const QImage& source)
{
    const bool alpha = source.hasAlphaChannel();
    return mapPixels(source, [alpha](QRgb c) {
        const int v = qRed(c) + qGreen(c) + qBlue(c) >= 384 ? 255 : 0;
        return qRgba(v, v, v, alpha ? qAlpha(c) : 255);
    });
}

QImage effectSharpen(const QImage& source)
{
    if (source.isNull())
        return QImage();
    const QImage src = source.convertToFormat(QImage::Format_RGB888);
    const int w = src.width();
    const int h = src.height();
    QImage out(w, h, QImage::Format_RGB888);
    if (out.isNull())
        return out;
    // Edge pixels repeat outwards so the border keeps its level.
    auto at = [&](int x, int y, int ch) {
        x = std::min(std::max(x, 0), w - 1);
        y = std::min(std::max(y, 0), h - 1);
        return static_cast<int>(src.constScanLine(y)[3 * x + ch]);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v[3];
            for (int ch = 0; ch < 3; ++ch) {
                const int c = at(x, y, ch);
                v[ch] = clamp255(c + 4 * c - at(x - 1, y, ch) - at(x + 1, y, ch) - at(x, y - 1, ch) - at(x, y + 1, ch));
            }
            setRgb888(out, x, y, v[0], v[1], v[2]);
        }
    return out;
}

QImage effectBinarize(const QImage& source)
{
    if (source.isNull())
        return QImage();
    const int w = source.width();
    const int h = source.height();
    QImage out(w, h, QImage::Format_RGB888);
    if (out.isNull())
        return out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = source.pixel(x, y);
            const int v = 16 * qGreen(c) + 11 * qRed(c) + 5 * qBlue(c) < 4128 ? 0 : 255;
            setRgb888(out, x, y, v, v, v);
        }
    return out;
}

QImage effectOutline(const QImage& source)
{
    const QImage bin = effectBinarize(source);
    if (bin.isNull())
        return bin;
    const int w = bin.width();
    const int h = bin.height();
    auto black = [&](int x, int y) { return bin.constScanLine(y)[3 * x] == 0; };
    QImage out(w, h, QImage::Format_RGB888);
    if (out.isNull())
        return out;
    out.fill(Qt::white);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!black(x, y))
                continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx || dy) && nx >= 0 && ny >= 0 && nx < w && ny < h && !black(nx, ny))
                        edge = true;
                }
            if (edge)
                setRgb888(out, x, y, 0, 0, 0);
        }
    return out;
}

QImage effectSaturation(const QImage& source, int percent)
{
    const int k = percent * 128 / 100;
    return mapPixels(source, [k](QRgb c) {
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        const int mx = max3(r, g, b), mn = min3(r, g, b);
        if (mx == mn)
            return c;
        const int mid = (mx + mn) >> 1;
        const int sum = mx + mn;
        const int s = ((mx - mn) << 7) / (sum >= 256 ? 510 - sum : sum);
        // A spread too small for the scale (s truncated to 0) takes the
        // strongest push, that of s = 1, rather than a division by zero.
        const int f = k >= 0 ? 16384 / (s + k >= 128 ? std::max(s, 1) : 128 - k) - 128 : k;
        // Arithmetic shift: the product can be negative.
        auto adjust = [&](int v) {
            const int d = (v - mid) * f;
            return clamp255(v + (d >= 0 ? d >> 7 : -((-d + 127) >> 7)));
        };
        return qRgba(adjust(r), adjust(g), adjust(b), qAlpha(c));
    });
}

QImage effectSetAlpha(int alpha, const QImage& source)
{
    if (source.isNull())
        return QImage();
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    const int a = clamp255(alpha);
    for (int y = 0; y < out.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            p[x] = qRgba(qRed(p[x]), qGreen(p[x]), qBlue(p[x]), a);
    }
    return out;
}

QImage effectMirrorHorizontal(const QImage& source) { return source.mirrored(true, false); }
QImage effectMirrorVertical(const QImage& source) { return source.mirrored(false, true); }

IQEffectEngine::IQEffectEngine() = default;
IQEffectEngine::~IQEffectEngine() = default;

void IQEffectEngine::setEffect(int e)
{
    effect.store(e);
}

void IQEffectEngine::setSource(const uint8_t* bgr, int width, int height, int stride)
{
    QImage copy;
    if (bgr && width > 0 && height > 0 && stride >= 3 * width) {
        // The B,G,R rows with R and B swapped, in bands of rows.
        copy = QImage(width, height, QImage::Format_RGB888);
        if (!copy.isNull()) {
            uchar* bits = copy.bits();
            const int bpl = copy.bytesPerLine();
            bands_.forRows(height, [=](int y0, int y1) {
                libyuv::RAWToRGB24(bgr + static_cast<ptrdiff_t>(y0) * stride, stride,
                                   bits + static_cast<ptrdiff_t>(y0) * bpl, bpl, width, y1 - y0);
            });
        }
    }
    setSourceImage(copy);
}

void IQEffectEngine::setSourceImage(const QImage& image)
{
    std::lock_guard<std::mutex> lock(sourceLock);
    source = image;
}

QImage IQEffectEngine::sourceImage() const
{
    std::lock_guard<std::mutex> lock(sourceLock);
    return source;
}

QImage IQEffectEngine::apply(const QImage& source, int effect)
{
    switch (effect) {
    case NoEffect: return source;
    case Warm: return effectWarm(source, 30);
    case Cool: return effectCool(source, 30);
    case Greyscale: return effectGreyscale(source);
    case OldPhoto: return effectOldPhoto(source);
    case Sepia: return effectSepia(source);
    case Metal: return effectMetal(source);
    case Contour: return effectContour(source);
    default: return QImage();
    }
}

// Renders the effect as R,G,B rows, or a null image.
static QImage renderRgb(const QImage& source, int effect)
{
    QImage result = IQEffectEngine::apply(source, effect);
    if (!result.isNull() && result.format() != QImage::Format_RGB888)
        result = result.convertToFormat(QImage::Format_RGB888);
    return result;
}

// Rows and columns of the result that fall inside the buffer, R,G,B turned
// into B,G,R (the byte swap is its own inverse).
static void copyOverlap(const QImage& result, uint8_t* bgr, int width, int height, int stride)
{
    const int rows = std::min(height, result.height());
    const int cols = std::min(width, result.width());
    if (rows > 0 && cols > 0)
        libyuv::RAWToRGB24(result.constBits(), result.bytesPerLine(), bgr, stride, cols, rows);
}

int IQEffectEngine::processToBuffer(uint8_t* bgr, int width, int height, int stride)
{
    const QImage result = renderRgb(source, effect.load());
    if (!result.isNull() && bgr)
        copyOverlap(result, bgr, width, height, stride);
    return 0;
}

// ---------------------------------------------------------------------------
// Contour by rows. A result row needs the grey rows y, y + 1 and y + 2 and the
// largest magnitude of the whole image, so a banded render takes two passes:
// the largest magnitude of each band, then the result rows. Magnitudes are
// computed again in the second pass rather than kept for the whole image.

namespace {

// Grey level of every pixel of a 24-bit row (effectGreyscale's red), then two
// zeros: a tap past the right edge adds nothing, as a skipped tap.
void contourGreyRow(const uchar* rgb, int w, int* grey)
{
    for (int x = 0; x < w; ++x, rgb += 3)
        grey[x] = (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000;
    grey[w] = grey[w + 1] = 0;
}

// Magnitudes of row y from the grey rows y, y + 1 and y + 2 (rows past the
// bottom all zeros), with the kernels and arithmetic of effectContour.
void contourMagnitudes(const int* g0, const int* g1, const int* g2, int w, float* mag)
{
    for (int x = 0; x < w; ++x) {
        // Taps at row y + 2 - r and column x + 2 - c.
        const int gx = (g2[x + 2] - g2[x]) + 2 * (g1[x + 2] - g1[x]) + (g0[x + 2] - g0[x]);
        const int gy = -(g2[x + 2] + 2 * g2[x + 1] + g2[x]) + (g0[x + 2] + 2 * g0[x + 1] + g0[x]);
        mag[x] = static_cast<float>(std::fabs(static_cast<double>(gx)) + std::fabs(static_cast<double>(gy)));
    }
}

// Working rows of one band: three grey rows in turn, a row of zeros for the
// rows past the bottom, and a row of magnitudes.
struct ContourRows {
    std::unique_ptr<int[]> grey;
    std::unique_ptr<float[]> mag;

    bool make(int w)
    {
        const size_t rowInts = static_cast<size_t>(w) + 2;
        grey.reset(new (std::nothrow) int[4 * rowInts]);
        mag.reset(new (std::nothrow) float[static_cast<size_t>(w)]);
        if (!grey || !mag)
            return false;
        std::fill(grey.get() + 3 * rowInts, grey.get() + 4 * rowInts, 0);
        return true;
    }
};

// Walks the magnitude rows [y0, y1) of a 24-bit image, handing each to
// use(y, mag), with working rows made for the image's width.
template <class Use>
void forContourRows(const QImage& src, int y0, int y1, ContourRows& work, Use use)
{
    const int w = src.width();
    const int h = src.height();
    const size_t rowInts = static_cast<size_t>(w) + 2;
    int* const zero = work.grey.get() + 3 * rowInts;
    // Row y lives in slot y % 3.
    const auto slot = [&](int y) { return work.grey.get() + static_cast<size_t>(y % 3) * rowInts; };
    const auto greyRow = [&](int y) -> const int* { return y < h ? slot(y) : zero; };
    int loaded = y0; // the next grey row to make
    for (int y = y0; y < y1; ++y) {
        for (; loaded <= y + 2 && loaded < h; ++loaded)
            contourGreyRow(src.constScanLine(loaded), w, slot(loaded));
        contourMagnitudes(greyRow(y), greyRow(y + 1), greyRow(y + 2), w, work.mag.get());
        use(y, work.mag.get());
    }
}

// The grey shade that QColor::setHsv(0, 0, level, 255) makes, per level.
struct ContourShades {
    uchar rgb[256][3];
    ContourShades()
    {
        for (int level = 0; level < 256; ++level) {
            QColor col;
            col.setHsv(0, 0, level, 255);
            rgb[level][0] = static_cast<uchar>(col.red());
            rgb[level][1] = static_cast<uchar>(col.green());
            rgb[level][2] = static_cast<uchar>(col.blue());
        }
    }
};

const ContourShades& contourShades()
{
    static const ContourShades shades;
    return shades;
}

} // namespace

// Result rows [y0, y1) of an effect other than Contour on a 24-bit source,
// as the same rows of IQEffectEngine::apply(source, effect); a null image
// when memory runs out. Each of these effects makes a pixel from that pixel
// alone.
static QImage effectRows(const QImage& source, int effect, int y0, int y1)
{
    const QImage rows(source.constScanLine(y0), source.width(), y1 - y0, source.bytesPerLine(),
                      QImage::Format_RGB888);
    return IQEffectEngine::apply(rows, effect);
}

int IQEffectEngine::render(uint8_t* bgr, int width, int height, int stride)
{
    const int index = effect.load();
    const QImage from = sourceImage();
    if (!bgr || from.isNull() || !isValidEffect(index))
        return ENGINE_ERR_FAILED;
    if (from.format() == QImage::Format_RGB888)
        return renderBands(from, index, bgr, width, height, stride);
    const QImage result = renderRgb(from, index);
    if (result.isNull())
        return ENGINE_ERR_NO_MEMORY;
    if (result.width() < width || result.height() < height)
        return ENGINE_ERR_SIZE;
    copyOverlap(result, bgr, width, height, stride);
    return 0;
}

int IQEffectEngine::renderBands(const QImage& from, int index, uint8_t* bgr, int width, int height, int stride)
{
    // Every effect's result has the source's size.
    if (from.width() < width || from.height() < height)
        return ENGINE_ERR_SIZE;
    if (width < 1 || height < 1)
        return 0;
    if (index == Contour)
        return renderContour(from, bgr, width, height, stride);
    // The result rows are all made before any is written, so a render that
    // runs out of memory leaves the buffer as it was.
    struct Part {
        QImage rows;
        int y0 = 0, y1 = 0;
    };
    Part parts[IQBandPool::kMaxBands];
    bands_.forBands(height, [&](int band, int y0, int y1) {
        parts[band] = Part{effectRows(from, index, y0, y1), y0, y1};
    });
    for (const Part& part : parts)
        if (part.y1 > part.y0 && part.rows.isNull())
            return ENGINE_ERR_NO_MEMORY;
    bands_.forRows(height, [&](int y0, int y1) {
        for (const Part& part : parts) {
            const int a = std::max(y0, part.y0);
            const int b = std::min(y1, part.y1);
            if (a < b)
                libyuv::RAWToRGB24(part.rows.constScanLine(a - part.y0), part.rows.bytesPerLine(),
                                   bgr + static_cast<ptrdiff_t>(a) * stride, stride, width, b - a);
        }
    });
    return 0;
}

int IQEffectEngine::renderContour(const QImage& from, uint8_t* bgr, int width, int height, int stride)
{
    // Everything that can fail is had first: then the buffer is written
    // directly, band by band.
    ContourRows work[IQBandPool::kMaxBands];
    for (ContourRows& rows : work)
        if (!rows.make(from.width()))
            return ENGINE_ERR_NO_MEMORY;
    // The largest magnitude of each band of the whole source, then of all.
    float bandMax[IQBandPool::kMaxBands] = {};
    bands_.forBands(from.height(), [&](int band, int y0, int y1) {
        float m = 0.0f;
        forContourRows(from, y0, y1, work[band], [&m, &from](int, const float* mag) {
            m = std::max(m, *std::max_element(mag, mag + from.width()));
        });
        bandMax[band] = m;
    });
    const float maxMag = *std::max_element(bandMax, bandMax + IQBandPool::kMaxBands);
    const ContourShades& shades = contourShades();
    bands_.forBands(height, [&](int band, int y0, int y1) {
        forContourRows(from, y0, y1, work[band], [&](int y, const float* mag) {
            uint8_t* p = bgr + static_cast<ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x, p += 3) {
                // The level is within 0..255: no magnitude passes the largest.
                const int level =
                    maxMag > 0.0f ? 255 - static_cast<int>(static_cast<double>(mag[x]) * 255.0 / maxMag) : 0;
                const uchar* rgb = shades.rgb[level];
                p[0] = rgb[2];
                p[1] = rgb[1];
                p[2] = rgb[0];
            }
        });
    });
    return 0;
}
