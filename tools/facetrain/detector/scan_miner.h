// Hard negatives for the pixel-pair cascades, found the way the detector
// finds candidates: each face-free photo (and its mirror and quarter turns,
// at two sizes) is scanned level by level with the detector's own level
// images, window deviations and classifier, and the windows the cascade so
// far still passes are kept. Every window of every level is tried, so later
// stages train on the face-free windows that are really left, not on a
// random sample that may hold none of them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "train_data.h"
#include "window_features.h"

namespace facetrain {

struct MineReport {
    int64_t windows = 0;  // windows tried (centred on skin-like chroma)
    int64_t passed = 0;   // windows the cascade passed
    int32_t scanned = 0;  // photo variants scanned
    int32_t variants = 0; // photo variants there are
};

// A window a cascade passes, as the square of its photo variant it covers.
struct PassedSquare {
    int32_t variant = 0;
    double x = 0, y = 0, side = 0;
};

class ScanMiner {
public:
    // Loads the face-free photos of `dir`/negatives at the detector's working
    // size (640 on the long side) and at 960, with the mask of their
    // skin-like chroma: the detector only scans windows centred on such
    // pixels, so only those windows are negatives. With `contrastPlanes`, also
    // the working-size photo's contrast-enhanced plane, which the detector's
    // second sweep scans. False when none can be read.
    bool load(const std::string& dir, bool contrastPlanes = false);
    // Photo variants scanned: every photo at both sizes (and its contrast
    // plane), mirrored or not, in four quarter turns.
    int32_t variantCount() const { return static_cast<int32_t>(images_.size()) * 8; }
    // Scans every variant with the cascade `modelBytes` (exported with the
    // program's format) and returns up to `want` windows it passes, chosen
    // evenly among all passing windows with a seeded hash, so the result does
    // not depend on the thread count. `expectedPasses` (0: unknown) is how
    // many windows of all variants the cascade is expected to pass: while
    // that is far more than needed, only a seeded choice of variants is
    // scanned (at least 256, enough for fifty times `want` passes), and
    // passing windows are kept at the rate that leaves about twice `want`.
    std::vector<WindowPlanes> mine(const std::vector<uint8_t>& modelBytes, int32_t want, double expectedPasses,
                                   uint32_t seed, int32_t threads, MineReport* report,
                                   std::vector<std::array<uint8_t, 400>>* pixels = nullptr) const;

    // Every window the cascade `modelBytes` passes on a seeded choice of
    // `maxVariants` photo variants (all when there are fewer), as squares of
    // the variants, at most `cap` of them chosen evenly with a seeded hash
    // (sorted by variant). The candidates the detector would send on.
    std::vector<PassedSquare> passedSquares(const std::vector<uint8_t>& modelBytes, int32_t maxVariants, int32_t cap,
                                            uint32_t seed, int32_t threads, MineReport* report) const;
    // Photo variant v (see variantCount).
    GreyImage variant(int32_t v) const;

private:
    // The thread-pool scan both choices above share (defined in scan_miner.cpp).
    template <class Visit>
    bool scanVariants(const std::vector<uint8_t>& modelBytes, const std::vector<std::pair<uint32_t, int32_t>>& order,
                      int32_t scanned, size_t threads, uint32_t seed, MineReport* report, Visit visit) const;

    std::vector<GreyImage> images_;  // two sizes per photo
    std::vector<GreyImage> skin_;    // their skin-chroma masks (255: skin)
};

// Every window the cascade `modelBytes` passes on one photo, whose mask of
// skin-like chroma (255: skin) is `skin`, levels from `firstScale` up, as
// squares of the photo (variant 0). Empty when the model does not load.
// `pixels`, when given, receives each window's 20 x 20 level pixels as the
// scan classified them, in the same order.
std::vector<PassedSquare> passedSquaresOf(const std::vector<uint8_t>& modelBytes, const GreyImage& img,
                                          const GreyImage& skin, double firstScale, MineReport* report,
                                          std::vector<std::array<uint8_t, 400>>* pixels = nullptr);

// One photo variant: quarter turns clockwise (0..3), then mirrored.
GreyImage turnVariant(const GreyImage& src, int32_t quarter, bool mirror);
// The detector's contrast-enhanced plane (its second sweep's) of a
// working-size photo.
GreyImage contrastPlaneOf(const GreyImage& g);
// Where the point (x, y) of turnVariant(src, quarter, mirror) lies on src
// (width W, height H): a pixel's centre maps to the centre of the pixel
// turnVariant reads for it.
void variantPointOnPhoto(double x, double y, int32_t quarter, bool mirror, int32_t W, int32_t H, double* px, double* py);

}  // namespace facetrain
