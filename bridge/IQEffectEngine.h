// Quick effects: one-click looks computed on Qt images, without the image
// engine. IQEffectEngine keeps the committed image as a 24-bit Qt image and
// renders the chosen effect from it into a B,G,R buffer; the Effect tab renders
// its previews with the same static apply().
#pragma once

#include "IQBandPool.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <mutex>

class IQEffectEngine {
public:
    // Effect indexes, also the ids of the Effect tab's buttons.
    enum Effect {
        NoEffect = 0,
        Warm = 1,
        Cool = 2,
        Greyscale = 3,
        OldPhoto = 4,
        Sepia = 5,
        Metal = 6,
        Contour = 7,
        EffectCount = 8
    };

    IQEffectEngine();
    ~IQEffectEngine();

    // Stores the index the next render uses. Safe to call while a render runs.
    void setEffect(int effect);
    // The pixels are read as B,G,R rows of `stride` bytes; `source` becomes a
    // deep 24-bit copy with R,G,B in Qt's order.
    void setSource(const uint8_t* bgr, int width, int height, int stride);
    void setSourceImage(const QImage& image);
    // The source, safe to ask while the engine thread sets a new one.
    QImage sourceImage() const;

    static bool isValidEffect(int effect) { return effect >= 0 && effect < EffectCount; }
    // The effect applied to `source`; a null image for an index outside 0..7.
    // Index 0 returns the source itself (shared).
    static QImage apply(const QImage& source, int effect);

    // Renders apply(source, effect) and writes it into the B,G,R buffer, only
    // where the buffer and the result overlap. Returns 0; a null render (bad
    // index or no source) writes nothing.
    int processToBuffer(uint8_t* bgr, int width, int height, int stride);
    // The same render for the controller, which must not take a buffer that
    // was not drawn for a result: 0 when the render covered the whole buffer;
    // ENGINE_ERR_FAILED (no source, unknown effect), ENGINE_ERR_NO_MEMORY (the
    // render could not be made) or ENGINE_ERR_SIZE (it does not cover the
    // buffer) with the buffer untouched.
    int render(uint8_t* bgr, int width, int height, int stride);

    // Threads of render() and setSource(): 0 (the default) works in bands
    // of rows on a worker pool, 1 on the calling thread; the bytes are the
    // same.
    void setThreadCount(int n) { bands_.setThreadCount(n); }

    std::atomic<int> effect{0};
    // Written under sourceLock by the setters; read it directly only where no
    // run can set it (sourceImage() otherwise).
    QImage source;
    mutable std::mutex sourceLock;

private:
    IQBandPool bands_;

    // render() of a 24-bit source, in bands of rows; Contour's own two passes.
    int renderBands(const QImage& from, int index, uint8_t* bgr, int width, int height, int stride);
    int renderContour(const QImage& from, uint8_t* bgr, int width, int height, int stride);
};

// The effect routines. R, G, B, A are the components Qt reads for a pixel; to
// clamp is to limit to 0..255. Unless said otherwise the result has the
// source's format and size.
QImage effectWarm(const QImage& source, int amount);
QImage effectCool(const QImage& source, int amount);
QImage effectGreyscale(const QImage& source);
QImage effectOldPhoto(const QImage& source);
QImage effectSepia(const QImage& source);
QImage effectMetal(const QImage& source);
QImage effectContour(const QImage& source); // always Format_RGB888

QImage effectBrighten(const QImage& source, int offset);
QImage effectGreyAverage(const QImage& source);
QImage effectLevels(const QImage& source, int percent, int offset);
QImage effectInvert(const QImage& source);
QImage effectThreshold(const QImage& source);
QImage effectSharpen(const QImage& source);   // Format_RGB888
QImage effectBinarize(const QImage& source);  // Format_RGB888
QImage effectOutline(const QImage& source);   // Format_RGB888
QImage effectSaturation(const QImage& source, int percent);
QImage effectSetAlpha(int alpha, const QImage& source); // Format_ARGB32
QImage effectMirrorHorizontal(const QImage& source);
QImage effectMirrorVertical(const QImage& source);

int max3(int a, int b, int c);
int min3(int a, int b, int c);
// hi when x > hi, else the larger of x and lo.
int clampInt(int lo, int x, int hi);
