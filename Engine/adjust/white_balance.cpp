// White balance: a temperature and tint become a chromaticity on Robertson's
// isotemperature lines, a Bradford adaptation of that white to D50 becomes a
// 3 x 3 matrix in linear R, G, B, and the matrix is applied per pixel through
// the 12-bit linear-light tables.
#include "adjust_common.h"
#include "engine_size.h"
#include "kernels_avx2.h"
#include "white_balance_internal.h"

#include <cmath>
#include <cstdlib>

namespace adjust {

// Robertson (1968) as printed in Wyszecki and Stiles, Color Science (2nd ed.,
// table 1(3.11)): reciprocal temperature, u, v, slope. The u of the 325 mired
// line is printed there as 0.24702, a misprint of 0.24792 (the printed value
// falls off the smooth black-body locus that its neighbours follow).
const IsotemperatureLine kIsotemperature[kIsotemperatureLines] = {
    {0, 0.18006, 0.26352, -0.24341},
    {10, 0.18066, 0.26589, -0.25479},
    {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},
    {40, 0.18293, 0.27407, -0.30470},
    {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},
    {70, 0.18611, 0.28342, -0.37915},
    {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},
    {100, 0.19032, 0.29326, -0.47888},
    {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471},
    {175, 0.20525, 0.31647, -0.84901},
    {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},
    {250, 0.22511, 0.33439, -1.4512},
    {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},
    {325, 0.24792, 0.34655, -2.4681},
    {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},
    {400, 0.27218, 0.35407, -4.3633},
    {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},
    {475, 0.29685, 0.35823, -8.5955},
    {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},
    {550, 0.32129, 0.36011, -23.325},
    {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};

// A tint of 1 is a step of -1/3000 along the isotemperature direction in uv.
static const double kTintStep = -1.0 / 3000;

// Linear sRGB to XYZ (D50), four and five digits, and the Bradford cone matrix.
static const Mat3 kSrgbToXyz4 = mat3Set(0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141);
// whiteBalanceBuildMatrix derives the adapted white with the four-digit matrix and returns to R,
// G, B with this one. The two differ in the last digits, so even a D50 target gives a product
// slightly off the identity.
static const Mat3 kSrgbToXyz5 =
    mat3Set(0.43607, 0.38515, 0.14307, 0.22249, 0.71687, 0.06061, 0.01392, 0.09708, 0.7141);
static const Mat3 kBradford = mat3Set(0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296);

// The table below is indexed by mode - 2, so its entries must stay in ascending mode order without
// gaps; the mode field itself is not searched.
struct Preset {
    uint32_t mode;
    int temperature;
    int tint;
};
static const Preset kPresets[6] = {
    {2, 5500, 10}, {3, 6500, 10}, {4, 7500, 10}, {5, 2850, 0}, {6, 3800, 21}, {7, 5500, 0},
};

// The transform of the last request, in B, G, R order. Process-wide: white
// balance runs on one thread at a time.
static WhiteBalanceTransform g_transform;

// Unit vector along a line of slope dv/du. The du part is always positive, which keeps the
// directions of neighbouring lines on the same side, so they can be blended without cancelling. A
// slope of -116.45 gives about (0.0086, -0.99996).
static void unitDirection(double slope, double* du, double* dv)
{
    const double len = std::sqrt(1 + slope * slope);
    *du = 1 / len;
    *dv = slope / len;
}

// Interpolates between the two isotemperature lines around the reciprocal temperature, then steps
// along the blended line direction by the tint. The temperature must be positive, since it is
// divided into 1e6. chromaToTemperature is the approximate inverse and has to use the same tint
// scale and direction.
Chroma temperatureToChroma(double temperature, double tint)
{
    const double r = 1e6 / temperature;
    const double offset = tint * kTintStep;
    // Starting at the last pair covers 600 mired and beyond (about 1667 K and cooler), where the
    // search finds no larger entry and the formula below extrapolates with a zero or negative f.
    int i = 29;
    for (int k = 0; k < 30; ++k)
        if (kIsotemperature[k + 1].mired > r) {
            i = k;
            break;
        }
    const IsotemperatureLine& a = kIsotemperature[i];
    const IsotemperatureLine& b = kIsotemperature[i + 1];
    // Weight of the lower-mired line. 6500 K is 153.8 mired, between 150 and 175, so f = (175 -
    // 153.8) / 25 = 0.85. 5000 K is exactly 200 mired and, because the search compares strictly,
    // becomes the lower line with f = 1.
    const double f = (b.mired - r) / (b.mired - a.mired);
    double u = a.u * f + b.u * (1 - f);
    double v = a.v * f + b.v * (1 - f);

    double du1, dv1, du2, dv2;
    unitDirection(a.slope, &du1, &dv1);
    unitDirection(b.slope, &du2, &dv2);
    double du = du1 * f + du2 * (1 - f);
    double dv = dv1 * f + dv2 * (1 - f);
    // A blend of two unit vectors is shorter than 1 unless they coincide. Without rescaling, one
    // unit of tint would be a smaller step between lines than on them.
    const double len = std::sqrt(du * du + dv * dv);
    du /= len;
    dv /= len;

    // offset is negative for a positive tint, and dv is negative for these slopes, so a positive
    // tint lowers u and raises v. Tint 10 is a step of 10 / 3000 = 0.0033.
    u += du * offset;
    v += dv * offset;
    // CIE 1960 u, v to x, y: x = 3u / (2u - 8v + 4) and y = 2v / (2u - 8v + 4), with numerator and
    // denominator halved.
    const double d = u - 4 * v + 2;
    return Chroma{1.5 * u / d, v / d};
}

// Robertson's method: walks the lines from hot to cool until the point changes side, weighs the
// two lines around it by their distances, and reads the tint as the remaining offset along the
// blended direction. Results stay within about 1667 K and 100000 K.
void chromaToTemperature(Chroma c, double* temperature, double* tint)
{
    // The reverse of the x, y conversion in temperatureToChroma: u = 4x / (3 - 2x + 12y) and v =
    // 6y / (3 - 2x + 12y), halved in the same way.
    const double d = 1.5 - c.x + 6 * c.y;
    const double u = 2 * c.x / d;
    const double v = 3 * c.y / d;

    double prevDt = 0, prevDu = 0, prevDv = 0;
    unitDirection(kIsotemperature[0].slope, &prevDu, &prevDv);
    int i = 1;
    double dt = 0, du = 0, dv = 0;
    for (; i <= 30; ++i) {
        const IsotemperatureLine& line = kIsotemperature[i];
        unitDirection(line.slope, &du, &dv);
        // Cross product with a unit direction, hence the signed perpendicular distance from the
        // line: positive while the point lies on the cooler side, zero or negative once the line
        // has been reached or passed.
        dt = (v - line.v) * du - (u - line.u) * dv;
        if (dt <= 0 || i == 30)
            break;
        prevDt = dt;
        prevDu = du;
        prevDv = dv;
    }
    // Turns the distance past the line into a positive length. If the walk ended at the last line
    // with the point still beyond it, this becomes 0, so f is 0 and the temperature stays at 1e6 /
    // 600, about 1667 K.
    dt = -std::fmin(dt, 0.0);
    const double f = i == 1 ? 0.0 : dt / (prevDt + dt);
    const IsotemperatureLine& a = kIsotemperature[i - 1];
    const IsotemperatureLine& b = kIsotemperature[i];
    *temperature = 1e6 / (a.mired * f + b.mired * (1 - f));

    // What is left after removing the interpolated black-body point. Its projection on the blended
    // unit direction, times -3000, undoes kTintStep.
    const double uu = u - (a.u * f + b.u * (1 - f));
    const double vv = v - (a.v * f + b.v * (1 - f));
    double ddu = du * (1 - f) + prevDu * f;
    double ddv = dv * (1 - f) + prevDv * f;
    const double len = std::sqrt(ddu * ddu + ddv * ddv);
    ddu /= len;
    ddv /= len;
    *tint = (uu * ddu + vv * ddv) * -3000;
}

// Gives the white with Y = 1. Bounding x and y from below keeps the divisions by y finite, and
// bounding their sum keeps Z positive.
Vec3 chromaToXYZ(Chroma c)
{
    double x = c.x < 0.01 ? 0.01 : c.x;
    double y = c.y < 0.01 ? 0.01 : c.y;
    // Shrinks both by one factor, which keeps their ratio: 0.7 and 0.4 add up to 1.1 and become
    // 0.63 and 0.36, leaving 0.01 for z.
    if (x + y > 0.99) {
        const double s = 0.99 / (x + y);
        x *= s;
        y *= s;
    }
    return Vec3{{x / y, 1.0, (1 - x - y) / y}};
}

Chroma XYZToChroma(const Vec3& xyz)
{
    const double sum = xyz.v[0] + xyz.v[1] + xyz.v[2];
    // Black has no chromaticity, so it counts as the D50 white. A sum that is not a number fails
    // this test too and takes the same fallback.
    if (sum > 0)
        return Chroma{xyz.v[0] / sum, xyz.v[1] / sum};
    return kD50;
}

// Converts both whites to cone responses, scales each response by the ratio of the two, and
// converts back. The product is read right to left: into cone space, scale, out again. Ratios are
// held at 0.1 or more, so no cone channel collapses to zero and the result stays invertible for
// whiteBalanceBuildMatrix.
Mat3 bradfordAdaptation(Chroma white1, Chroma white2)
{
    const Vec3 rho1 = mat3MulVec(kBradford, chromaToXYZ(white1));
    const Vec3 rho2 = mat3MulVec(kBradford, chromaToXYZ(white2));
    Mat3 d = mat3Set(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int k = 0; k < 3; ++k)
        d.m[k][k] = std::fmax(rho2.v[k] / rho1.v[k], 0.1);
    Mat3 inv;
    mat3Inverse(kBradford, &inv);
    return mat3Mul(inv, mat3Mul(d, kBradford));
}

Chroma whiteBalanceNeutralToChroma(const Vec3& rgb)
{
    return XYZToChroma(mat3MulVec(kSrgbToXyz4, rgb));
}

void whiteBalanceBuildMatrix(Chroma target)
{
    // Takes D50 to the target, the opposite of the correction. Its inverse is used further down,
    // and this direction is needed first because it shows which R, G, B a white surface has under
    // the target.
    const Mat3 ca = bradfordAdaptation(kD50, target);
    Mat3 aInv;
    mat3Inverse(kSrgbToXyz4, &aInv);
    Mat3 w = mat3Mul(aInv, ca);
    const Vec3 d50 = chromaToXYZ(kD50);
    // Scales so that the brightest channel of the target's white is exactly full level; the other
    // channels of levels then lie below 1 unless they tie with it.
    w = mat3Scale(w, 1 / vec3Max(mat3MulVec(w, d50)));
    const Vec3 levels = mat3MulVec(w, d50);

    Mat3 bInv, wInv;
    mat3Inverse(kSrgbToXyz5, &bInv);
    mat3Inverse(w, &wInv);
    // Undoes the target's cast: w inverted leads from R, G, B under the target to XYZ under D50,
    // and the second inverse leads back to R, G, B. A pixel equal to levels therefore comes out
    // close to (1, 1, 1).
    const Mat3 rgbMatrix = mat3Mul(bInv, wInv);

    const Mat3 bgr = mat3Reverse(rgbMatrix);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            g_transform.matrix[i][j] = bgr.m[i][j];
        // Reversed like the matrix, because pixels are stored B, G, R. These levels become the
        // clip values of the pixel loop: input brighter than the target's white is cut to it, so
        // blown highlights end neutral instead of tinted.
        g_transform.levels[i] = levels.v[2 - i];
    }
}

// Does no range check of its own; whiteBalanceSetTarget clamps or picks the values beforehand. The
// default pair is overwritten after the build, so it must stay last.
int whiteBalanceSetTemperature(int temperature, int tint)
{
    whiteBalanceBuildMatrix(temperatureToChroma(temperature, tint));
    if (temperature == 5000 && tint == 10) {
        // The computed transform is only close to the identity here (D50 lies
        // at about 5000.7 K, tint 9.56); the defaults must leave images alone.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                g_transform.matrix[i][j] = i == j ? 1.0 : 0.0;
            g_transform.levels[i] = 1.0;
        }
    }
    return ENGINE_OK;
}

// Averages linear light over blocks, keeping those whose colour is plausibly grey, and turns the
// average into gains of at least 1. The outputs are written only on success.
int whiteBalanceEstimate(double* gainB, double* gainG, double* gainR, const uint8_t* data, int width,
                         int height, int stride, const uint16_t* decodeTable)
{
    constexpr int kBlock = 128;
    // Partial blocks at the right and bottom edges are ignored: 300 x 260 pixels give 2 x 2
    // blocks. An image under 128 pixels in either direction has no blocks and ends with three
    // gains of 1.
    const int bw = width > 0 ? width / kBlock : 0;
    const int bh = height > 0 ? height / kBlock : 0;
    const int blocks = bw * bh;
    double* sums = nullptr;
    if (blocks > 0) {
        int64_t bytes = 0;
        if (!engineSizeMul3(&bytes, blocks, 3, sizeof(double)))
            return ENGINE_ERR_NO_MEMORY;
        sums = static_cast<double*>(adjustCalloc(1, static_cast<size_t>(bytes)));
        if (!sums)
            return ENGINE_ERR_NO_MEMORY;
    }
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            // Integer sums are exact (at most 16384 * 4095 per block).
            int64_t sb = 0, sg = 0, sr = 0;
            for (int y = 0; y < kBlock; ++y) {
                const uint8_t* p = rowAt(data, by * kBlock + y, stride) + static_cast<ptrdiff_t>(bx) * kBlock * 3;
                for (int x = 0; x < kBlock; ++x, p += 3) {
                    sb += decodeTable[p[0]];
                    sg += decodeTable[p[1]];
                    sr += decodeTable[p[2]];
                }
            }
            double* s = sums + 3 * (by * bw + bx);
            s[0] = static_cast<double>(sb);
            s[1] = static_cast<double>(sg);
            s[2] = static_cast<double>(sr);
        }

    double avg[3] = {0, 0, 0};
    // Blocks near grey first, then looser bounds, then any block with blue and red.
    const double bounds[3][2] = {{0.5, 2.0}, {0.3, 3.0}, {0, 0}};
    // The first pass that accepts a block decides, so looser bounds come into play only when the
    // stricter ones reject everything. Sums in the ratio B 10, G 15, R 25 give G/B 1.5 and G/R 0.6
    // and pass at once; with R 40, G/R is 0.375 and the block waits for the second pass.
    for (int pass = 0; pass < 3; ++pass) {
        double total[3] = {0, 0, 0};
        int chosen = 0;
        for (int k = 0; k < blocks; ++k) {
            const double* s = sums + 3 * k;
            // Both sums are divisors in the ratio test, and the last pass needs this check as
            // well, since it has no other.
            if (s[0] == 0 || s[2] == 0)
                continue;
            if (pass < 2) {
                const double gb = s[1] / s[0], gr = s[1] / s[2];
                const double lo = bounds[pass][0], hi = bounds[pass][1];
                if (!(gb > lo && gb < hi && gr > lo && gr < hi))
                    continue;
            }
            total[0] += s[0];
            total[1] += s[1];
            total[2] += s[2];
            ++chosen;
        }
        if (chosen > 0) {
            const double n = static_cast<double>(kBlock * kBlock) * chosen;
            for (int c = 0; c < 3; ++c)
                avg[c] = total[c] / n;
            break;
        }
    }
    std::free(sums);
    // A channel without light, or an image without an accepted block, would otherwise divide by
    // zero in the gains.
    for (double& a : avg)
        if (a == 0)
            a = 1.0;
    // The strongest channel gets gain 1 and the others are raised to it: averages of 1000, 2000
    // and 1600 give gains 2, 1 and 1.25.
    double m = avg[0];
    if (avg[1] > m)
        m = avg[1];
    if (avg[2] > m)
        m = avg[2];
    *gainB = m / avg[0];
    *gainG = m / avg[1];
    *gainR = m / avg[2];
    return ENGINE_OK;
}

void whiteBalanceFromGains(int* temperature, int* tint, double gainR, double gainG, double gainB)
{
    // The reciprocal gains are the average colour up to a common factor, which the chromaticity
    // cancels. Note the order R, G, B here, while the estimate delivers B, G, R.
    const Vec3 neutral{{1 / gainR, 1 / gainG, 1 / gainB}};
    double t = 0, tn = 0;
    chromaToTemperature(whiteBalanceNeutralToChroma(neutral), &t, &tn);
    // Rounded in double and clamped before the conversion to int.
    t = std::trunc(t / 50 + 0.5) * 50;
    // Rounds halves away from zero on both sides: 9.56 becomes 10 and -3.5 becomes -4.
    tn = tn > 0 ? std::trunc(tn + 0.5) : std::trunc(tn - 0.5);
    *temperature = static_cast<int>(std::fmin(std::fmax(t, 2000.0), 12000.0));
    *tint = static_cast<int>(std::fmin(std::fmax(tn, -150.0), 150.0));
}

int whiteBalanceAutoTarget(int* temperature, int* tint, const uint8_t* data, int width, int height, int stride,
                           const uint16_t* decodeTable)
{
    // Equal gains, as for an image without whole blocks, describe D50. That is about 5000.7 K and
    // tint 9.56, which round to 5000 and 10, so such an image ends with the identity transform.
    double gb = 1, gg = 1, gr = 1;
    const int status = whiteBalanceEstimate(&gb, &gg, &gr, data, width, height, stride, decodeTable);
    if (status != ENGINE_OK)
        return status;
    int t = 5000, tn = 10;
    whiteBalanceFromGains(&t, &tn, gr, gg, gb);
    *temperature = clampI32(t, 3800, 8500);
    *tint = tn < 0 ? 0 : tn;
    return ENGINE_OK;
}

// The image is read only in the automatic mode; an unknown mode returns before the transform is
// touched.
int whiteBalanceSetTarget(uint32_t mode, int temperature, int tint, const uint8_t* data, int width,
                          int height, int stride, const uint16_t* decodeTable)
{
    switch (mode) {
    case WB_MODE_RESET:
        return whiteBalanceSetTemperature(5000, 10);
    case WB_MODE_AUTO: {
        int t = 5000, tn = 10;
        const int status = whiteBalanceAutoTarget(&t, &tn, data, width, height, stride, decodeTable);
        return status != ENGINE_OK ? status : whiteBalanceSetTemperature(t, tn);
    }
    case WB_MODE_CUSTOM:
        return whiteBalanceSetTemperature(clampI32(temperature, 2000, 12000), clampI32(tint, -150, 150));
    default:
        if (mode >= 2 && mode <= 7) {
            // Mode 5, for example, reads entry 3: 2850 K, tint 0. The presets go in unclamped
            // because they all lie inside the custom range.
            const Preset& p = kPresets[mode - 2];
            return whiteBalanceSetTemperature(p.temperature, p.tint);
        }
        return ENGINE_ERR_MODE;
    }
}

WhiteBalanceQ10 whiteBalanceToQ10(const WhiteBalanceTransform& t)
{
    WhiteBalanceQ10 q;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            q.q[i][j] = static_cast<int>(t.matrix[i][j] * 1024 + 0.5); // truncates toward zero
        // A level of 1.0 gives 4095.5, truncated to 4095, the top of the 12-bit range and the
        // value isIdentity looks for.
        const int c = static_cast<int>(t.levels[i] * 4095 + 0.5);
        q.clip[i] = clampI32(c, 0, 4095);
    }
    return q;
}

// Computes the products pixel by pixel through whiteBalancePixel. The table route of
// whiteBalanceRows performs the same integer steps, so a change to clipping, shift or clamping has
// to be made in both.
void whiteBalanceRowsRef(uint8_t* bgr, int width, int height, int stride, const WhiteBalanceQ10& t,
                         const uint16_t* decodeTable, const uint8_t* encodeTable)
{
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rowAt(bgr, y, stride);
        for (int x = 0; x < width; ++x, p += 3)
            whiteBalancePixel(p, t, decodeTable, encodeTable);
    }
}

void whiteBalanceRows(uint8_t* bgr, int width, int height, int stride, const WhiteBalanceQ10& t,
                      const uint16_t* decodeTable, const uint8_t* encodeTable)
{
#if ADJUST_HAVE_AVX2_KERNELS
    // The vector kernel needs both the processor feature and coefficients that pass its range
    // check; otherwise the table route below does the work.
    if (engineCpuHasAvx2() && whiteBalanceFitsAvx2(t)) {
        whiteBalanceRowsAvx2(bgr, width, height, stride, t, decodeTable, encodeTable);
        return;
    }
#endif
    // Each product q[k][j] * min(decode[byte], clip[j]) depends on one byte
    // only, so it comes from a table; the sums are the same integers.
    int32_t terms[3][3][256];
    for (int j = 0; j < 3; ++j)
        for (int v = 0; v < 256; ++v) {
            const int lin = decodeTable[v] < t.clip[j] ? decodeTable[v] : t.clip[j];
            for (int k = 0; k < 3; ++k)
                terms[k][j][v] = t.q[k][j] * lin;
        }
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rowAt(bgr, y, stride);
        for (int x = 0; x < width; ++x, p += 3) {
            // All three bytes are read before any is written, because the row is changed in place
            // and each output channel depends on all the inputs.
            const int b = p[0], g = p[1], r = p[2];
            for (int k = 0; k < 3; ++k) {
                // The shift removes the Q10 scale: 1280 * 2000 - 256 * 1200 = 2252800, which gives
                // 2200. Negative coefficients can push the sum below 0 and large ones above 4095,
                // so it is clamped before indexing the encode table.
                const int out = (terms[k][0][b] + terms[k][1][g] + terms[k][2][r]) >> 10;
                p[k] = encodeTable[clampI32(out, 0, 4095)];
            }
        }
    }
}

// True when the pixel loop would return its input: unit matrix, no clipping, and tables that bring
// all 256 byte values back. The last part matters because even a unit matrix passes through
// decoding and encoding.
static bool isIdentity(const WhiteBalanceQ10& t, const uint16_t* decodeTable, const uint8_t* encodeTable)
{
    for (int i = 0; i < 3; ++i) {
        if (t.clip[i] != 4095)
            return false;
        for (int j = 0; j < 3; ++j)
            if (t.q[i][j] != (i == j ? 1024 : 0))
                return false;
    }
    for (int v = 0; v < 256; ++v)
        if (encodeTable[decodeTable[v]] != v)
            return false;
    return true;
}

} // namespace adjust

using namespace adjust;

// Allocates the context and both tables before testing any of them, so a single exit can release
// whatever succeeded; freeing null does nothing. On failure *out is not written. The caller owns
// the result and releases it with whiteBalanceDestroy.
int whiteBalanceCreate(WhiteBalanceContext** out)
{
    if (!out)
        return ENGINE_ERR_NULL_ARG;
    auto* ctx = static_cast<WhiteBalanceContext*>(adjustCalloc(1, sizeof(WhiteBalanceContext)));
    uint16_t* dec = static_cast<uint16_t*>(adjustMalloc(256 * sizeof(uint16_t)));
    uint8_t* enc = static_cast<uint8_t*>(adjustMalloc(4096));
    if (!ctx || !dec || !enc) {
        std::free(ctx);
        std::free(dec);
        std::free(enc);
        return ENGINE_ERR_NO_MEMORY;
    }
    buildDecodeTable8(dec);
    buildEncodeTable8(enc);
    ctx->decodeTable = dec;
    ctx->encodeTable = enc;
    *out = ctx;
    return ENGINE_OK;
}

int whiteBalanceDestroy(WhiteBalanceContext* context)
{
    if (context) {
        std::free(context->decodeTable);
        std::free(context->encodeTable);
        std::free(context);
    }
    return ENGINE_OK;
}

// The transform is set first, so the automatic mode measures the pixels before they are changed.
int whiteBalanceApply(WhiteBalanceContext* context, const WhiteBalanceSettings* settings, AdjustImage* image)
{
    const int status = whiteBalanceSetTransform(context, settings, image);
    return status != ENGINE_OK ? status : whiteBalanceApplyTransform(context, image);
}

int whiteBalanceSetTransform(const WhiteBalanceContext* context, const WhiteBalanceSettings* settings,
                             const AdjustImage* image)
{
    if (!context || !settings || !image)
        return ENGINE_ERR_NULL_ARG;
    const Geometry geo = checkGeometry(image->data, image->width, image->height, image->stride, 3);
    if (isBad(geo))
        return geometryStatus(geo);
    return whiteBalanceSetTarget(settings->mode, settings->temperature, settings->tint, image->data, image->width,
                                 image->height, image->stride, context->decodeTable);
}

// Uses whatever transform was set last, through any context, and does not check that one was set,
// so whiteBalanceSetTransform or another setter has to run first.
int whiteBalanceApplyTransform(const WhiteBalanceContext* context, AdjustImage* image)
{
    if (!context || !image)
        return ENGINE_ERR_NULL_ARG;
    const Geometry geo = checkGeometry(image->data, image->width, image->height, image->stride, 3);
    if (isBad(geo))
        return geometryStatus(geo);
    if (geo == Geometry::Empty)
        return ENGINE_OK;
    const WhiteBalanceQ10 q = whiteBalanceToQ10(g_transform);
    if (isIdentity(q, context->decodeTable, context->encodeTable))
        return ENGINE_OK; // every byte would come back unchanged
    whiteBalanceRows(image->data, image->width, image->height, image->stride, q, context->decodeTable,
                     context->encodeTable);
    return ENGINE_OK;
}

// Points at the shared transform itself, not a copy; its values change with the next build.
const WhiteBalanceTransform* whiteBalanceCurrentTransform()
{
    return &g_transform;
}

// Both calls write the same transform, so the one in effect afterwards is 7500 K with tint 10, the
// values of mode 4.
int whiteBalanceBuildPresetPair()
{
    whiteBalanceSetTemperature(2850, 0);
    whiteBalanceSetTemperature(7500, 10);
    return ENGINE_OK;
}
