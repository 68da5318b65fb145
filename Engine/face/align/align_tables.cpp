// Constant tables of the landmark aligner: mean shapes, yaw weights, gradient
// magnitude and angle look-ups, orientation bins and cell positions, and the
// loader of the trained table file.
#include <cmath>
#include <cstring>

#include "align_internal.h"

// Supplies the aligner's read-only numbers from three sources: literals compiled in, look-ups
// computed on first use, and trained tables read from a byte block. The computed look-ups live in
// one shared GradientTables object reached through three accessors. lmLoadTables verifies a block
// and hands out pointers into it without copying, and lmBuiltinTables does this once for the
// embedded block and keeps the outcome.
const float kLmMean39[2 * 39] = {
    44.0115f, 69.9591f,  47.7732f, 112.128f,  68.203f,  145.506f,  100.807f, 161.071f, 132.924f, 144.976f,
    152.633f, 111.254f,  155.7f,   69.0271f,  65.9645f, 69.356f,   72.0782f, 65.5475f, 75.6992f, 65.0234f,
    79.3303f, 65.6165f,  85.2775f, 69.9802f,  78.939f,  71.8102f,  75.4343f, 72.0676f, 71.9959f, 71.735f,
    115.206f, 69.8324f,  121.04f,  65.3256f,  124.647f, 64.6547f,  128.276f, 65.1196f, 134.393f, 68.8145f,
    128.505f, 71.3142f,  125.07f,  71.7021f,  121.619f, 71.509f,   86.0132f, 103.162f, 115.067f, 102.93f,
    79.3861f, 122.321f,  92.7304f, 116.625f,  100.647f, 116.717f,  108.413f, 116.529f, 121.692f, 121.878f,
    109.261f, 132.977f,  100.773f, 134.597f,  92.1807f, 133.105f,  91.567f,  121.649f, 100.668f, 121.928f,
    109.67f,  121.545f,  109.891f, 125.703f,  100.716f, 126.914f,  91.4161f, 125.834f,
};

const float kLmMean10[2 * 10] = {
    32.98225f, 34.678f,  42.63875f, 34.9901f, 57.603f,  34.9162f, 67.1965f, 34.40725f, 43.0066f, 51.581f,
    57.5335f,  51.465f,  39.69305f, 61.1605f, 50.3235f, 58.3585f, 60.846f,  60.939f,   50.3865f, 67.2985f,
};

// Must stay in the same coordinate frame as kLmMean39, because lmShapeFrom5 fits a transform on
// these five points and applies it to those 39.
const float kLmMean5[2 * 5] = {
    77.1878f, 75.2324f, 124.897f, 75.6046f, 100.283f, 104.151f, 79.8354f, 126.834f, 121.198f, 127.271f,
};

const float kLmYawWeights[2 * 24] = {
    -68.407715f, -5.873949f,  -28.66821f,  -5.5780463f,  -31.538612f, -0.64255714f, -31.31086f, -3.7255216f,
    -32.690598f, 3.9941165f,  -27.283884f, 7.612921f,    -64.69983f,  7.4157333f,   -29.465776f, 6.781584f,
    52.168644f,  11.750566f,  50.663063f,  -13.337084f,  -53.667416f, -5.44043f,    42.22457f,  -3.7825234f,
    66.56673f,   -0.90518963f, 44.10183f,  1.4646512f,   -49.988655f, 5.4499745f,   12.137144f, -2.6043224f,
    34.94714f,   0.6563237f,  9.98376f,    4.5398173f,   11.072667f,  -5.5003896f,  53.963177f, -1.4830328f,
    12.570334f,  2.2314866f,  -2.6253662f, -1.820355f,   33.651684f,  -0.95273024f, -3.7036636f, -0.25114536f,
};

// Entry i holds i - 1 modulo 8, so a bin number from -1 to 8 can be wrapped by looking it up at
// bin + 1: -1 becomes 7 and 8 becomes 0.
const int8_t kLmBinWrap[10] = {7, 0, 1, 2, 3, 4, 5, 6, 7, 0};

static const int8_t kCells9[2 * 9] = {-1, 1, 0, 3, 0, 2, 0, 1, 1, 3, 1, 2, 1, 1, 2, 3, 2, 2};
static const int8_t kCells15[2 * 15] = {-1, 2, -1, 1, -1, 0, 0, 4, 0, 3, 0, 2, 0, 1, 0, 0,
                                        1,  4, 1,  3, 1,  2, 1, 1, 1, 0, 2, 4, 2, 3};
static const int8_t kCells30[2 * 30] = {-1, 9,  -1, 7,  -1, 5,  -1, 3,  -1, 1,  0, 19, 0, 17, 0, 15, 0, 13, 0, 11,
                                        0,  9,  0,  7,  0,  5,  0,  3,  0,  1,  1, 19, 1, 17, 1, 15, 1, 13, 1, 11,
                                        1,  9,  1,  7,  1,  5,  1,  3,  1,  1,  2, 19, 2, 17, 2, 15, 2, 13, 2, 11};

// Only these three patch sizes have a table, and each table has as many pairs as the patch number.
// S must not be null, as it is written in every case, with 0 for an unknown size. The returned
// pointer refers to static storage.
const int8_t* lmCellTable(int32_t patch, int32_t* S) {
    switch (patch) {
    case 9: *S = 3; return kCells9;
    case 15: *S = 5; return kCells15;
    case 30: *S = 20; return kCells30;
    default: *S = 0; return nullptr;
    }
}

namespace {

// Takes roughly 390 KB, so it belongs in static storage and not on the stack.
struct GradientTables {
    uint16_t magnitude[65536];
    uint16_t angle[256 * 511];
    int8_t bins[2 * 360];

    GradientTables() {
        for (int gx = 0; gx < 256; ++gx) {
            for (int gy = 0; gy < 256; ++gy) {
                // round(sqrt(.)) half up: the root of an integer is never exactly x.5.
                double r = std::sqrt(static_cast<double>(gx * gx + gy * gy));
                // Indexed by absolute gradients, gx as the row: (3, 4) is stored at 4 + 256 * 3
                // and holds 5. The largest value, for (255, 255), is 361, which is why a byte
                // would not do.
                magnitude[gy + 256 * gx] = static_cast<uint16_t>(std::floor(r + 0.5));
            }
        }
        const double toDegrees = 180.0 / 3.14159265358979323846;
        for (int gy = 0; gy < 256; ++gy) {
            for (int gx = -255; gx <= 255; ++gx) {
                // The small bias keeps exact angles (45, 90, 135 degrees) from
                // falling one degree short through rounding of atan2.
                double a = std::floor(std::atan2(static_cast<double>(gy), static_cast<double>(gx)) * toDegrees + 1e-9);
                if (a < 0) a = 0;
                if (a > 180) a = 180;
                // Only gy from 0 up is tabulated, so angles stay within 0 to 180. Adding 255
                // shifts gx to a non-negative column: gx = -1, gy = 1 is at index 765 and holds
                // 135.
                angle[511 * gy + gx + 255] = static_cast<uint16_t>(a);
            }
        }
        for (int o = 0; o < 360; ++o) {
            // Bins are 45 degrees wide with edges at 22.5, 67.5 and so on; angles below 22.5 get
            // bin -1 and those near 360 get 7.
            int b = static_cast<int>(std::floor((o - 22.5) / 45.0));
            bins[2 * o] = static_cast<int8_t>(b);
            // Twice the distance in degrees from o to the upper edge of its bin; doubling keeps
            // the half degree in an integer. For o = 100, b is 1 and the value is 135 + 90 - 200 =
            // 25. Values run from 1 to 89 and fit int8_t.
            bins[2 * o + 1] = static_cast<int8_t>(135 + 90 * b - 2 * o);
        }
    }
};

const GradientTables& gradientTables() {
    static const GradientTables tables;  // built once, on first use
    return tables;
}

}  // namespace

const uint16_t* lmMagnitudeTable() { return gradientTables().magnitude; }
const uint16_t* lmAngleTable() { return gradientTables().angle; }
const int8_t* lmBinTable() { return gradientTables().bins; }

// --- table file -------------------------------------------------------------------

static const size_t kHeaderBytes = 12;
// Counts of int16_t values, not bytes. The first factor is two coordinates for each of the 39, 10
// or 5 points.
static const size_t kStage39 = 78u * 2809u;
static const size_t kStage10 = 20u * 721u;
static const size_t kStage5 = 10u * 361u;

// Must match the walk in lmLoadTables block for block; the literals 8 and 4 assume that LM_STAGES
// is 4. The closing 4 is the checksum.
size_t lmTableFileSize() {
    return kHeaderBytes + 2 * 8 * kStage39 + 4 * 2304 + 2 * 4 * kStage10 + 4 * 720 + 2 * 4 * kStage5 + 4;
}

// This is 32-bit FNV-1a, relying on unsigned wrap-around. It reveals accidental damage but is no
// proof of origin.
uint32_t lmTableChecksum(const uint8_t* bytes, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

static uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The aligner reads its little-endian tables in place"
#endif

// The tables are used in place, so the block must outlive the set and stay unchanged. It must
// start on a 4-byte boundary because the score tables are read as int32_t; each stage block is a
// multiple of 4 bytes long, which keeps the later tables aligned. The exact size is tested before
// any byte is read.
int32_t lmLoadTables(const uint8_t* bytes, size_t size, LandmarkTableSet* out) {
    if (!bytes || !out || size != lmTableFileSize() || (reinterpret_cast<uintptr_t>(bytes) & 3u) != 0)
        return LM_ERR_TABLES;
    if (std::memcmp(bytes, "LMAL", 4) != 0 || readU32(bytes + 4) != LM_TABLE_VERSION || readU32(bytes + 8) != 0)
        return LM_ERR_TABLES;
    // The last four bytes hold the checksum and are left out of the sum.
    if (lmTableChecksum(bytes, size - 4) != readU32(bytes + size - 4)) return LM_ERR_TABLES;
    // Filled locally and copied at the end, so out is untouched when a check fails.
    LandmarkTableSet t;
    const uint8_t* p = bytes + kHeaderBytes;
    for (int s = 0; s < LM_STAGES; ++s, p += 2 * kStage39) t.fresh39[s] = reinterpret_cast<const int16_t*>(p);
    for (int s = 0; s < LM_STAGES; ++s, p += 2 * kStage39) t.track39[s] = reinterpret_cast<const int16_t*>(p);
    t.score39 = reinterpret_cast<const int32_t*>(p);
    p += 4 * 2304;
    for (int s = 0; s < LM_STAGES; ++s, p += 2 * kStage10) t.stages10[s] = reinterpret_cast<const int16_t*>(p);
    t.score10 = reinterpret_cast<const int32_t*>(p);
    p += 4 * 720;
    for (int s = 0; s < LM_STAGES; ++s, p += 2 * kStage5) t.stages5[s] = reinterpret_cast<const int16_t*>(p);
    *out = t;
    return LM_OK;
}

// The embedded table file (generated from models/aligner/ at build time).
alignas(16) static const char kBuiltinTableBytes[] =
#include "aligner_tables.inc"
    ;

const LandmarkTableSet* lmBuiltinTables() {
    struct Holder {
        LandmarkTableSet set;
        bool ok;
        Holder() : set(), ok(false) {
            // The embedded bytes are a string literal, so sizeof counts a terminating zero that is
            // not part of the table; without the -1 the size test would fail.
            ok = lmLoadTables(reinterpret_cast<const uint8_t*>(kBuiltinTableBytes), sizeof(kBuiltinTableBytes) - 1,
                              &set) == LM_OK;
        }
    };
    static const Holder holder;
    // The outcome is fixed on first use: if the block was refused then, every later call also
    // returns null, so callers must test for it.
    return holder.ok ? &holder.set : nullptr;
}
