/*
 * Scales float weights to fixed-point integers and appends them, low byte first, to one growing
 * buffer. The order of the appends is the file format: header, 39-point stages and scores, then
 * the 10-point and 5-point sets, and a checksum last. One ExportReport is passed through the
 * helpers and gathers the clip count and the first size error, which ends the export with an empty
 * result. A finished buffer can be checked by loading it and creating an aligner over it.
 */
#include "aligner_export.h"

#include <cmath>
#include <cstring>

#include "face_align.h"

namespace facetrain {

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Rounds half up through floor, turns NaN into 0 without counting it, and counts each value it
// saturates. At the stage scale of 4194304 a weight of 0.001 becomes 4194, while 0.01 would be
// 41943 and is held at 32767.
int64_t quantize(float v, double scale, int64_t lo, int64_t hi, int64_t* clipped) {
    double q = std::floor(static_cast<double>(v) * scale + 0.5);
    if (!(q == q)) q = 0;
    if (q < static_cast<double>(lo)) {
        ++*clipped;
        return lo;
    }
    if (q > static_cast<double>(hi)) {
        ++*clipped;
        return hi;
    }
    return static_cast<int64_t>(q);
}

bool putStage(std::vector<uint8_t>& out, const std::vector<float>& m, size_t count, const char* name,
              ExportReport* r) {
    // The size is tested before any byte is written; an empty matrix passes and becomes count
    // zeros.
    if (!m.empty() && m.size() != count) {
        r->error = std::string("wrong size: ") + name;
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        int64_t q = m.empty() ? 0 : quantize(m[i], 4194304.0, INT16_MIN, INT16_MAX, &r->clipped);
        uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(q));
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return true;
}

bool putScore(std::vector<uint8_t>& out, const std::vector<float>& s, size_t count, const char* name,
              ExportReport* r) {
    if (!s.empty() && s.size() != count) {
        r->error = std::string("wrong size: ") + name;
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        int64_t q = s.empty() ? 0 : quantize(s[i], 67108864.0, INT32_MIN, INT32_MAX, &r->clipped);
        putU32(out, static_cast<uint32_t>(static_cast<int32_t>(q)));
    }
    return true;
}

}  // namespace

std::vector<uint8_t> exportAlignerTables(const AlignerWeights& w, ExportReport* report) {
    ExportReport local;
    ExportReport* r = report ? report : &local;
    *r = ExportReport();
    std::vector<uint8_t> out;
    out.reserve(lmTableFileSize());
    out.insert(out.end(), {'L', 'M', 'A', 'L'});
    putU32(out, LM_TABLE_VERSION);
    putU32(out, 0);
    // Rows times columns, 2K by 72K + 1: K = 39 gives 78 by 2809.
    const size_t s39 = 78u * 2809u, s10 = 20u * 721u, s5 = 10u * 361u;
    bool ok = true;
    for (int s = 0; s < 4 && ok; ++s) ok = putStage(out, w.fresh39[s], s39, "fresh39", r);
    for (int s = 0; s < 4 && ok; ++s) ok = putStage(out, w.track39[s], s39, "track39", r);
    ok = ok && putScore(out, w.score39, 2304, "score39", r);
    for (int s = 0; s < 4 && ok; ++s) ok = putStage(out, w.stages10[s], s10, "stages10", r);
    ok = ok && putScore(out, w.score10, 720, "score10", r);
    for (int s = 0; s < 4 && ok; ++s) ok = putStage(out, w.stages5[s], s5, "stages5", r);
    if (!ok) return {};
    // The checksum covers all bytes before it, header included, so it has to be appended last.
    putU32(out, lmTableChecksum(out.data(), out.size()));
    return out;
}

std::vector<uint8_t> placeholderAlignerTables(int32_t scoreWeight) {
    AlignerWeights w;
    // The score scale is a power of two, so the export multiplies this back exactly: 600 comes out
    // as 600.
    const float unit = static_cast<float>(scoreWeight) / 67108864.0f;
    w.score39.assign(2304, unit);
    w.score10.assign(720, unit);
    return exportAlignerTables(w, nullptr);
}

std::string validateAlignerTables(const std::vector<uint8_t>& bytes) {
    // The loader reads in place and wants 4-byte alignment: a vector's block has it.
    LandmarkTableSet set;
    if (lmLoadTables(bytes.data(), bytes.size(), &set) != LM_OK) return "not a valid aligner table file";
    LandmarkAligner* a = lmCreateWithTables(nullptr, &set);
    if (!a) return "the aligner could not be created over the tables";
    lmDestroy(nullptr, &a);
    return std::string();
}

}  // namespace facetrain
