// Aligner table exporter: turns trained regression and score weights into the
// landmark aligner's table file, and checks an exported file through the
// engine's own loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace facetrain {

// Trained weights in the aligner's units. Stage matrices are row-major
// [2K][72K + 1] (row 2i: point i's x increment, 2i+1: its y increment, last
// column the bias), in frame pixels per Q12 feature unit; score weights per
// Q12 feature unit. Empty vectors export as zeros.
struct AlignerWeights {
    std::vector<float> fresh39[4];
    std::vector<float> track39[4];
    std::vector<float> score39;   // 2304
    std::vector<float> stages10[4];
    std::vector<float> score10;   // 720
    std::vector<float> stages5[4];
};

struct ExportReport {
    int64_t clipped = 0;  // values saturated to the int16 / int32 range
    std::string error;    // empty on success
};

// The table file for `w`; report.error names the first matrix of a wrong size.
std::vector<uint8_t> exportAlignerTables(const AlignerWeights& w, ExportReport* report);
// Tables that load and run but carry no training: every stage weight 0 (the
// aligner keeps the mean shape fitted to the face box) and every score weight
// `scoreWeight` in table units, so a textured face passes the tracking check
// and a flat one does not.
std::vector<uint8_t> placeholderAlignerTables(int32_t scoreWeight = 600);
// Loads `bytes` with the engine's loader; empty string when valid.
std::string validateAlignerTables(const std::vector<uint8_t>& bytes);

}  // namespace facetrain
