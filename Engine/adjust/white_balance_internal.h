// Building blocks of the white balance: colour temperature and tint to and
// from chromaticity (Robertson's isotemperature lines), Bradford adaptation,
// the transform and the automatic estimate.
#pragma once

#include "adjust.h"
#include "matrix3.h"

#include <cstdint>

namespace adjust {

struct Chroma {
    double x;
    double y;
};

// One isotemperature line: reciprocal temperature (mired), black-body (u, v)
// in the CIE 1960 UCS and the slope dv/du of the line.
struct IsotemperatureLine {
    double mired;
    double u;
    double v;
    double slope;
};
constexpr int kIsotemperatureLines = 31;
extern const IsotemperatureLine kIsotemperature[kIsotemperatureLines];

constexpr Chroma kD50{0.3457, 0.3585};

Chroma temperatureToChroma(double temperature, double tint);
void chromaToTemperature(Chroma c, double* temperature, double* tint);
Vec3 chromaToXYZ(Chroma c);
Chroma XYZToChroma(const Vec3& xyz);
// Maps colours seen under white1 to how they look under white2.
Mat3 bradfordAdaptation(Chroma white1, Chroma white2);
// Chromaticity of a linear R, G, B neutral.
Chroma whiteBalanceNeutralToChroma(const Vec3& rgb);

// Builds the process-wide transform for a target white.
void whiteBalanceBuildMatrix(Chroma target);
// Transform for a temperature and tint, with 5000 K tint 10 exactly the identity.
int whiteBalanceSetTemperature(int temperature, int tint);
// Per-channel gains that make the image's average grey (over whole 128 x 128
// blocks) neutral; 0, or -201 when the block sums cannot be allocated.
int whiteBalanceEstimate(double* gainB, double* gainG, double* gainR, const uint8_t* data,
                         int width, int height, int stride, const uint16_t* decodeTable);
// Rounded (to 50 K and to a whole tint) and clamped temperature and tint of the gains.
void whiteBalanceFromGains(int* temperature, int* tint, double gainR, double gainG, double gainB);
// The automatic mode's choice: the estimate, rounded and clamped to
// 3800..8500 K and a tint of at least 0. 0, or -201 from the estimate.
int whiteBalanceAutoTarget(int* temperature, int* tint, const uint8_t* data, int width, int height, int stride,
                           const uint16_t* decodeTable);
// Picks temperature and tint by mode (estimating them in the automatic mode)
// and sets the transform. 0; -201 when the estimate runs out of memory
// (transform unchanged); -401 for a mode outside 0..8.
int whiteBalanceSetTarget(uint32_t mode, int temperature, int tint, const uint8_t* data, int width,
                          int height, int stride, const uint16_t* decodeTable);

// The transform in the fixed point of the pixel loop: Q10 matrix and 12-bit
// clip values, B, G, R order.
struct WhiteBalanceQ10 {
    int q[3][3];
    int clip[3];
};
WhiteBalanceQ10 whiteBalanceToQ10(const WhiteBalanceTransform& t);
// One pixel through the fixed-point transform and the 8-bit transfer tables.
inline void whiteBalancePixel(uint8_t* p, const WhiteBalanceQ10& t, const uint16_t* decodeTable,
                              const uint8_t* encodeTable)
{
    int lin[3];
    for (int c = 0; c < 3; ++c) {
        const int v = decodeTable[p[c]];
        lin[c] = v < t.clip[c] ? v : t.clip[c];
    }
    for (int k = 0; k < 3; ++k) {
        const int out = (t.q[k][0] * lin[0] + t.q[k][1] * lin[1] + t.q[k][2] * lin[2]) >> 10;
        p[k] = encodeTable[out < 0 ? 0 : (out > 4095 ? 4095 : out)];
    }
}
// Applies a fixed-point transform through the 8-bit transfer tables.
void whiteBalanceRows(uint8_t* bgr, int width, int height, int stride, const WhiteBalanceQ10& t,
                      const uint16_t* decodeTable, const uint8_t* encodeTable);
void whiteBalanceRowsRef(uint8_t* bgr, int width, int height, int stride, const WhiteBalanceQ10& t,
                         const uint16_t* decodeTable, const uint8_t* encodeTable);

} // namespace adjust
