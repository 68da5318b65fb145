// Pixel-pair features of one 20 x 20 window, computed with the detector's
// own routines (16-bit integral, block means of the four levels, the
// window's inverse deviation and the lookup index), so a trained model
// scores a window exactly as the detector's classifier does.
#pragma once

#include <array>
#include <cstdint>

#include <cstddef>

#include "cascade_export.h"
#include "face_model_limits.h"

struct PairCascade;

namespace facetrain {

// The four level planes of a window (level l: the mean of the 2^l block at
// each position, row-major 20 x 20 at l * 400; positions whose block runs
// past the window are 0) and the window's inverse deviation.
struct WindowPlanes {
    std::array<uint8_t, 4 * 400> planes{};
    uint32_t inv = 0;
    uint8_t at(uint16_t point) const
    {
        const int32_t x = point & 31, y = (point >> 5) & 31, l = point >> 10;
        return planes[static_cast<size_t>(l * 400 + y * 20 + x)];
    }
};

// Makes WindowPlanes from windows. Holds the integral buffers (rows as long
// as the scan's) and a small cascade whose normaliser the detector computes.
class WindowEncoder {
public:
    WindowEncoder();
    ~WindowEncoder();
    WindowEncoder(const WindowEncoder&) = delete;
    WindowEncoder& operator=(const WindowEncoder&) = delete;
    bool ok() const { return cascade_ != nullptr; }
    // `window`: 20 x 20 pixels, rows `stride` bytes apart.
    void encode(const uint8_t* window, int32_t stride, WindowPlanes* out);

private:
    PairCascade* cascade_ = nullptr;
    uint16_t* sum_ = nullptr;  // 21 rows of the scan's row length
    uint32_t* sq_ = nullptr;
};

// The feature value: the first g points' pixels less the last g points'.
int32_t pairFeatureValue(const WindowPlanes& w, const PairFeature& f);
// The lookup bin the detector reads for the feature.
inline int32_t pairFeatureBin(const WindowPlanes& w, const PairFeature& f, int32_t value)
{
    return facemodel::lookupIndex(value, w.inv, f.p0, f.p1);
}
// A stage's score (sum of looked-up entries, 32-bit wrap-around).
int32_t pairStageScore(const WindowPlanes& w, const PairStage& s);
// The classifier over stages first..end-1 as the detector runs it: 1 when
// every stage's score exceeds its threshold, else -j for the failing stage
// j; *margin the mean of (score - threshold) >> 10 over the stages run.
int32_t pairClassify(const WindowPlanes& w, const PairModel& m, int32_t first, int32_t end, uint32_t* margin);

}  // namespace facetrain

namespace facetrain {

// The detector's own classifier on one window: the window laid out as a
// level of the scan (contiguous level planes, integrals with the scan's row
// length), the cascade prepared for it, its normaliser and classifier run
// over every stage from the first. Result and margin as pairClassify. The
// cascade's per-scale preparation is replaced by this window's.
int32_t detectorClassifyWindow(PairCascade* c, const uint8_t* window, int32_t stride, uint32_t* margin);

}  // namespace facetrain
