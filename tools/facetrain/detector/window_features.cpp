/*
 * Scores a 20 x 20 window with a pixel-pair model in two ways. The encoder turns the window's
 * pixels into block-mean planes and an inverse deviation, and the functions after it go from
 * points to a feature value, a bin, a stage score and a verdict on those planes. The last function
 * instead hands the window to a cascade in the detector's own form. The encoder binds its integral
 * buffers to its small cascade once, so each encode has to refill those same buffers before it
 * asks for the deviation.
 */
#include "window_features.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "det_internal.h"

namespace facetrain {

namespace {
constexpr int32_t kRows = facemodel::kWindow + 1;
}

WindowEncoder::WindowEncoder()
{
    // Any well-formed cascade carries the normaliser; a placeholder will do.
    const std::vector<uint8_t> image = exportPair(placeholderPair(facemodel::kPairMinStages));
    // The cascade keeps pointers into its image only for lookup rows, which
    // the normaliser never reads; it is built from a private copy anyway.
    cascade_ = fdPairCascadeBuild(nullptr, nullptr, image.data(), static_cast<int64_t>(image.size()),
                                  facemodel::kScaleCount);
    sum_ = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(kRows) * DET_ROW, sizeof(uint16_t)));
    sq_ = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(kRows) * DET_ROW, sizeof(uint32_t)));
    // ok() looks only at cascade_, so a failed buffer has to take the cascade with it; the
    // destructor frees the buffers.
    if (!cascade_ || !sum_ || !sq_) {
        fdPairCascadeFree(&cascade_);
        return;
    }
    DetImageHeader hs{DET_IMAGE_HEADER, DET_ROW, kRows, DET_DEPTH_S16, 1, 2 * DET_ROW, reinterpret_cast<uint8_t*>(sum_)};
    DetImageHeader hq{DET_IMAGE_HEADER, DET_ROW, kRows, DET_DEPTH_S32, 1, 4 * DET_ROW, reinterpret_cast<uint8_t*>(sq_)};
    DetImageHeader* none[4] = {nullptr, nullptr, nullptr, nullptr};
    fdCascadeSetScaleAlt(cascade_, &hs, &hq, &hs, none, none);
    fdWindowSetCornersAlt(cascade_, 1.0);
    // The cascade's rows pointed into `image`; nothing reads them from here on.
    for (int32_t s = 0; s < cascade_->stageCount; ++s)
        cascade_->stages[s].rows = nullptr;
}

WindowEncoder::~WindowEncoder()
{
    fdPairCascadeFree(&cascade_);
    std::free(sum_);
    std::free(sq_);
}

void WindowEncoder::encode(const uint8_t* window, int32_t stride, WindowPlanes* out)
{
    constexpr int32_t M = facemodel::kWindow;
    // Starts from zeroed planes, so positions the block means below leave out stay 0.
    WindowPlanes w;
    for (int32_t y = 0; y < M; ++y)
        std::memcpy(w.planes.data() + y * M, window + static_cast<ptrdiff_t>(y) * stride, M);
    fdIntegralU16(w.planes.data(), M, sum_, 2 * DET_ROW, sq_, 4 * DET_ROW,
                  static_cast<int64_t>(M) | static_cast<int64_t>(M) << 32);
    for (int32_t k = 1; k <= facemodel::kPairMaxLevel; ++k) {
        DetImageHeader dst{DET_IMAGE_HEADER, M, M, DET_DEPTH_U8, 1, M, w.planes.data() + k * M * M};
        // Only positions whose whole block fits: 19 a side at level 1, 17 at level 2, 13 at level
        // 3.
        const int32_t n = M - (1 << k) + 1;
        fdBlockMeanIntegral(&dst, sum_, DET_ROW, n, n, k, 0, 0);
    }
    uint32_t entry[2] = {0, 0};
    fdWindowInvStd(cascade_, cascade_->scaleCount - 1, entry, 1);
    w.inv = entry[1];
    *out = w;
}

int32_t pairFeatureValue(const WindowPlanes& w, const PairFeature& f)
{
    const size_t g = f.pairs.size();
    int32_t v = 0;
    // t counts points, two to a pair, so the sign can change inside a pair: with g = 3, both
    // points of pair 0 and the first of pair 1 are added, the other three subtracted.
    for (size_t t = 0; t < 2 * g; ++t) {
        const int32_t px = w.at(f.pairs[t >> 1][t & 1]);
        v += t < g ? px : -px;
    }
    return v;
}

int32_t pairStageScore(const WindowPlanes& w, const PairStage& s)
{
    // Unsigned sums wrap where signed overflow would be undefined.
    uint32_t score = 0;
    for (const PairFeature& f : s.features)
        score += static_cast<uint32_t>(static_cast<int32_t>(f.row[static_cast<size_t>(pairFeatureBin(w, f, pairFeatureValue(w, f)))]));
    return static_cast<int32_t>(score);
}

int32_t pairClassify(const WindowPlanes& w, const PairModel& m, int32_t first, int32_t end, uint32_t* margin)
{
    const int32_t n = end < static_cast<int32_t>(m.stages.size()) ? end : static_cast<int32_t>(m.stages.size());
    if (first >= n) {
        *margin = 0;
        return 1;
    }
    int32_t acc = 0;
    for (int32_t j = first; j < n; ++j) {
        const PairStage& st = m.stages[static_cast<size_t>(j)];
        const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(pairStageScore(w, st)) - static_cast<uint32_t>(st.threshold));
        // A score equal to the threshold fails too. Both exits divide by the full range, so
        // differences 2048 and 5120 followed by a failure in a range of three give (2 + 5) / 3 =
        // 2. Failure at stage 0 returns 0, so callers must test for a positive result.
        if (d <= 0) {
            *margin = static_cast<uint32_t>(acc / (n - first));
            return -j;
        }
        acc += d >> 10;
    }
    *margin = static_cast<uint32_t>(acc / (n - first));
    return 1;
}

}  // namespace facetrain

namespace facetrain {

int32_t detectorClassifyWindow(PairCascade* c, const uint8_t* window, int32_t stride, uint32_t* margin)
{
    // Twelve spare rows: a level 3 block at row 19 ends at integral row 27, inside the 32.
    constexpr int32_t M = facemodel::kWindow, rows = M + 12;
    std::vector<uint8_t> planes(4 * M * M, 0);
    std::vector<uint16_t> sum(static_cast<size_t>(rows) * DET_ROW, 0);
    std::vector<uint32_t> sq(static_cast<size_t>(rows) * DET_ROW, 0);
    for (int32_t y = 0; y < M; ++y)
        std::memcpy(planes.data() + y * M, window + static_cast<ptrdiff_t>(y) * stride, M);
    fdIntegralU16(planes.data(), M, sum.data(), 2 * DET_ROW, sq.data(), 4 * DET_ROW,
                  static_cast<int64_t>(M) | static_cast<int64_t>(M) << 32);
    DetImageHeader hp[4];
    DetImageHeader* p[4];
    for (int32_t l = 0; l < 4; ++l) {
        hp[l] = DetImageHeader{DET_IMAGE_HEADER, M, M, DET_DEPTH_U8, 1, M, planes.data() + l * M * M};
        p[l] = &hp[l];
    }
    for (int32_t k = 1; k <= 3; ++k)
        fdBlockMeanIntegral(&hp[k], sum.data(), DET_ROW, M, M, k, 0, 0);
    DetImageHeader hs{DET_IMAGE_HEADER, DET_ROW, rows, DET_DEPTH_S16, 1, 2 * DET_ROW, reinterpret_cast<uint8_t*>(sum.data())};
    DetImageHeader hq{DET_IMAGE_HEADER, DET_ROW, rows, DET_DEPTH_S32, 1, 4 * DET_ROW, reinterpret_cast<uint8_t*>(sq.data())};
    fdCascadeSetScaleAlt(c, &hs, &hq, &hs, p, p);
    fdWindowSetCornersAlt(c, 1.0);
    uint32_t entry[2] = {0, 0};
    fdWindowInvStd(c, c->scaleCount - 1, entry, 1);
    return fdPixelPairClassify(c, entry, 1, margin, 0);
}

}  // namespace facetrain
