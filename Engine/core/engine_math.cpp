// Selection routines, table-driven single-precision maths, integer square
// roots, the seeded generator and 64-bit arithmetic on word pairs.
#include "engine_core.h"
#include "engine_math_tables.h"

#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// Quickselect
// ---------------------------------------------------------------------------

template <typename T>
static int32_t partition(T* a, int32_t lo, int32_t hi)
{
    // The last sample is the pivot. On return everything left of the returned index is below it
    // and everything from there to hi is not: {3, 1, 2} becomes {1, 2, 3} and returns 1.
    const T p = a[hi];
    int32_t i = lo, k = hi;
    for (;;) {
        // Stops at a[hi] at the latest, because the pivot is not below itself.
        while (a[i] < p)
            ++i;
        do {
            --k;
        } while (k >= 0 && !(a[k] < p));
        if (i >= k) {
            const T t = a[i];
            a[i] = a[hi];
            a[hi] = t;
            return i;
        }
        const T t = a[i];
        a[i] = a[k];
        a[k] = t;
        ++i;
    }
}

int32_t partitionU8(uint8_t* a, int32_t lo, int32_t hi)
{
    return (a && lo >= 0 && lo <= hi) ? partition(a, lo, hi) : lo;
}

int32_t partitionU16(uint16_t* a, int32_t lo, int32_t hi)
{
    return (a && lo >= 0 && lo <= hi) ? partition(a, lo, hi) : lo;
}

// Narrows [lo, hi] until a pivot lands on count / 2, reordering the array in place. An even count
// gives the upper middle sample: of four, the third smallest.
template <typename T>
static int32_t select(T* a, int32_t count)
{
    const int32_t mid = count / 2;
    int32_t lo = 0, hi = count - 1;
    int32_t q = partition(a, lo, hi);
    while (q != mid) {
        if (mid < q)
            hi = q - 1;
        else
            lo = q + 1;
        q = partition(a, lo, hi);
    }
    return int32_t(a[mid]);
}

// sampleCode is not a bit width: 16 means bytes and 32 means 16-bit samples. Samples are unsigned,
// so -1 cannot be mistaken for a median.
int32_t arrayMedian(void* a, int32_t count, int32_t sampleCode)
{
    if (!a || count < 1)
        return -1;
    if (sampleCode == 16)
        return select(static_cast<uint8_t*>(a), count);
    if (sampleCode == 32)
        return select(static_cast<uint16_t*>(a), count);
    return -1;
}

// The strict comparison keeps the lowest index on a tie.
int32_t histogramArgMax(const uint16_t* hist, int32_t count, int32_t sampleCode)
{
    if (sampleCode != 32 || !hist)
        return -1;
    if (count < 2)
        return 0;
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i)
        if (hist[i] > hist[best])
            best = i;
    return best;
}

// ---------------------------------------------------------------------------
// Exponential and logarithm
// ---------------------------------------------------------------------------

static constexpr double kLn2 = 0.693147;
static constexpr float kPi = 3.1415927f;

// Multiplies one table entry each for the whole part, the 1/4096 steps and the 2^-20 steps of |x|;
// a negative x takes the reciprocal. For 2.5, n = 2, k = 2048 and j = 0.
float fastExp(float x)
{
    if (std::isnan(x))
        return x;
    const bool negative = x < 0.0f;
    const float a = negative ? -x : x;
    // expIntTable ends at e^88, so larger magnitudes must leave before it is indexed.
    if (!(a < 89.0f))
        return negative ? 0.0f : std::numeric_limits<float>::infinity();
    float r;
    if (a <= 1.0f) {
        // a = 1 reaches k = 4096, the last table entry. a = 0.5001 gives k = 2048 and j = 524392 -
        // 524288 = 104.
        const int32_t k = int32_t(4096.0f * a);
        const int32_t j = int32_t(1048576.0f * a) - 256 * k;
        r = float(expFineTable[j] * expFracTable[k]);
    } else {
        const int32_t n = int32_t(a);
        const float f = a - float(n);
        const int32_t k = int32_t(4096.0f * f);
        const int32_t j = int32_t(1048576.0f * f) - 256 * k;
        r = float(expIntTable[n] * expFracTable[k] * expFineTable[j]);
    }
    return negative ? 1.0f / r : r;
}

float fastExpClamped(float x)
{
    return x < -88.0f ? 0.0f : fastExp(x);
}

// Writes x as m times a power of two and adds the logarithms: 0.75 is 1.5 * 2^-1, so the result is
// ln 1.5 - ln 2.
float fastLog(float x)
{
    if (std::isnan(x) || x == std::numeric_limits<float>::infinity())
        return x;
    if (x <= 0.0f)
        return -std::numeric_limits<float>::infinity();
    int32_t e = 0;
    float m, s;
    if (x >= 1.0f) {
        // An exact power of two ends with m = 2, not 1: 8 gives e = 2 and reads
        // logFracTable[4096].
        while (x > std::ldexp(1.0f, e + 1))
            ++e;
        m = x / std::ldexp(1.0f, e);
        s = 1.0f;
    } else {
        e = 1;
        while (std::ldexp(x, e) < 1.0f)
            ++e;
        m = std::ldexp(x, e);
        s = -1.0f;
    }
    const float f = m - 1.0f;
    const float a = 4096.0f * f;
    const int32_t k = int32_t(a);
    // Logarithms add for ratios, so the part of m beyond 1 + k/4096 is divided by m itself. That
    // keeps j below 1024.
    const int32_t j = int32_t((a - float(k)) * 1024.0f / (f + 1.0f));
    return float(double(s * float(e)) * kLn2 + (logFineTable[j] + logFracTable[k]));
}

// Needs no fine table. For n = 5, c = 3, e = 2 and index = 5 * 1024 - 4096 = 1024, giving 2 ln 2 +
// ln 1.25.
float fastLogInt(int32_t n)
{
    if (n <= 1)
        return 0.0f;
    int32_t c = 1;
    // The 64-bit shift lets c reach 31 for n above 2^30.
    while ((int64_t(1) << c) < n)
        ++c;
    const int32_t e = c - 1;
    const int32_t index = c <= 12 ? n * (1 << (13 - c)) - 4096 : (n >> (c - 13)) - 4096;
    return float(double(e) * kLn2 + logFracTable[index]);
}

float fastPow(float x, float y)
{
    // Tested before the exponent, so zero to any power, zero included, is 0.
    if (x == 0.0f)
        return 0.0f;
    if (y == 0.0f)
        return 1.0f;
    if (x > 0.0f) {
        const float p = y * fastLog(x);
        return p < -88.0f ? 0.0f : fastExp(p);
    }
    if (std::isnan(x) || std::isnan(y))
        return std::numeric_limits<float>::quiet_NaN();
    // Negative base: integer powers, the fraction of y ignored.
    const double yt = std::trunc(double(y));
    // Clamped first, because casting a double outside the int64 range is undefined.
    const int64_t n = yt > 1e18 ? int64_t(1e18) : (yt < -1e18 ? -int64_t(1e18) : int64_t(yt));
    if (n == 0)
        return 1.0f;
    const float f = n > 0 ? x : 1.0f / x;
    const int64_t count = n > 0 ? n : -n;
    float r = 1.0f;
    for (int64_t i = 0; i < count; ++i) {
        const float before = std::fabs(r);
        r *= f;
        // The magnitude of the next product depends on this magnitude alone.
        // Once a step leaves it unchanged (0, infinity, a factor of +-1, or a
        // subnormal that the factor rounds back to itself), only the sign can
        // still change.
        if (std::fabs(r) == before) {
            // count - i - 1 factors remain and each flips the sign. For x = -1 and y = 5 the loop
            // stops after one step with four left, so r stays -1.
            if (f < 0.0f && ((count - i - 1) & 1))
                r = -r;
            break;
        }
    }
    return r;
}

// ---------------------------------------------------------------------------
// Square root and trigonometry
// ---------------------------------------------------------------------------

static inline float bitsToFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

static inline uint32_t floatToBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Averages two bit-level estimates of the root, q and x * r, then refines with three Newton steps.
// Zero yields a tiny positive number, not exactly 0.
float fastSqrt(float x)
{
    const int32_t i = int32_t(floatToBits(x)) >> 1;
    const float r = bitsToFloat(0x5f3759dfu - uint32_t(i));
    const float q = bitsToFloat(uint32_t(i) + 0x1fbcf800u);
    float y = 0.5f * (q + x * r);
    y = 0.5f * (y + x / y);
    y = 0.5f * (y + x / y);
    y = 0.5f * (y + x / y);
    return y;
}

float fastSqrtSafe(float x)
{
    return double(x) < 1e-6 ? 0.0f : fastSqrt(x);
}

// Searches the falling cosine table for |x| scaled to 1024, giving quarter-degree resolution.
// Magnitudes above 1 end at entry 0, so the result is 0 or pi.
float fastAcos(float x)
{
    if (std::isnan(x))
        return x;
    const float ax = std::fabs(x);
    const float prod = ax * 1024.0f;
    const double vd = std::trunc(double(prod) + 0.5);
    const int32_t v = vd > 1e6 ? 1000000 : int32_t(vd);
    const uint16_t* T = cosQuarterTable;
    // Expects T[a] >= T[b]; a tie goes to a, the smaller angle.
    auto nearer = [&](int32_t a, int32_t b) { return (int32_t(T[a]) - v > v - int32_t(T[b])) ? b : a; };
    // hi - lo stays at least 2, which keeps mid - 1 and mid + 1 inside the table.
    int32_t lo = 0, hi = 359, k;
    for (;;) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t t = T[mid];
        if (v == t) {
            k = mid;
            break;
        }
        if (v > t) {
            if (v < int32_t(T[mid - 1])) {
                k = nearer(mid - 1, mid);
                break;
            }
            if (mid <= lo + 1) {
                k = nearer(lo, mid);
                break;
            }
            hi = mid;
        } else {
            if (v > int32_t(T[mid + 1])) {
                k = nearer(mid, mid + 1);
                break;
            }
            if (hi <= mid + 1) {
                k = nearer(mid, hi);
                break;
            }
            lo = mid;
        }
    }
    float d = float(k) * 0.25f;
    if (x < 0.0f)
        d = 180.0f - d;
    return kPi * d / 180.0f;
}

// Uses atan|x| = acos(1 / sqrt(1 + x^2)) and restores the sign. When x * x overflows, the cosine
// is taken as 0 directly.
float fastAtan(float x)
{
    if (std::isnan(x))
        return x;
    const float s = x * x + 1.0f;
    const float a = std::isinf(s) ? fastAcos(0.0f) : fastAcos(1.0f / fastSqrt(s));
    return x < 0.0f ? -a : a;
}

float fastSin(float r)
{
    if (std::isnan(r) || std::isinf(r))
        return std::numeric_limits<float>::quiet_NaN();
    float d = r * 180.0f / kPi;
    if (!(std::fabs(r) < 1e8f)) // outside the domain: reduce first so the loops stay short
        d = float(std::fmod(double(d), 360.0));
    while (d > 360.0f)
        d -= 360.0f;
    while (d < 0.0f)
        d += 360.0f;
    if (d == 0.0f || d == 180.0f)
        return 0.0f;
    if (d == 90.0f)
        return 1.0f;
    if (d == 270.0f)
        return -1.0f;
    // Rounds to the nearest quarter degree. The returns below fold each quadrant onto the first:
    // 210 degrees reads -S[120].
    auto idx = [](float t) { return int32_t(std::trunc(double(4.0f * t) + 0.5)); };
    const uint16_t* S = sinQuarterTable;
    if (d <= 90.0f)
        return float(S[idx(d)]) / 1024.0f;
    if (d <= 180.0f)
        return float(S[idx(180.0f - d)]) / 1024.0f;
    if (d <= 270.0f)
        return -float(S[idx(d - 180.0f)]) / 1024.0f;
    return -float(S[idx(360.0f - d)]) / 1024.0f;
}

// The root loses the sign, so the whole-degree angle supplies it; fabs is enough because cosine is
// even.
float fastCos(float r)
{
    const float s = fastSin(r);
    if (std::isnan(s))
        return s;
    const float c = fastSqrt(1.0f - s * s);
    const double g = std::trunc(double(r * 180.0f / kPi));
    const int64_t a = int64_t(std::fmod(std::fabs(g), 360.0));
    return (a >= 91 && a <= 269) ? -c : c;
}

// Finds the floor of the root one binary digit at a time, leaving the remainder in op. For 10, one
// starts at 4, res goes 4 then 3, and op ends at 1.
int32_t intSqrt(int32_t n)
{
    if (n <= 0)
        return 0;
    uint32_t op = uint32_t(n), res = 0, one = 1u << 30;
    while (one > op)
        one >>= 2;
    while (one != 0) {
        if (op >= res + one) {
            op -= res + one;
            res = (res >> 1) + one;
        } else {
            res >>= 1;
        }
        one >>= 2;
    }
    return int32_t(res);
}

// Rounds to nearest: 6 leaves remainder 2 over root 2 and stays 2, while 7 leaves 3 and becomes 3.
uint32_t intSqrtRound(uint32_t n)
{
    uint64_t op = n, res = 0, one = uint64_t(1) << 32;
    while (one > op)
        one >>= 2;
    while (one != 0) {
        if (op >= res + one) {
            op -= res + one;
            res = (res >> 1) + one;
        } else {
            res >>= 1;
        }
        one >>= 2;
    }
    // n - res^2 is what is left in op; round up when it exceeds res.
    return uint32_t(op > res ? res + 1 : res);
}

int32_t lcgRand(int32_t* seed)
{
    if (!seed)
        return 0;
    uint32_t s = uint32_t(*seed);
    int32_t r[3];
    const int32_t mod[3] = {2048, 1024, 1024};
    for (int i = 0; i < 3; ++i) {
        s = s * 1103515245u + 12345u;
        // The signed division makes q, and so the remainder, negative for half the states. From
        // seed 0 the second step gives q = -11299 and r = -35.
        const int32_t q = int32_t(s) / 65536;
        r[i] = q % mod[i];
    }
    *seed = int32_t(s);
    // Shifts bind tighter than ^, so r[2] is mixed in last. A negative remainder also sets the
    // high bits, so the result can be negative.
    const uint32_t v = ((uint32_t(r[0]) << 10) ^ uint32_t(r[1])) << 10 ^ uint32_t(r[2]);
    return int32_t(v);
}

// ---------------------------------------------------------------------------
// 64-bit arithmetic on word pairs
// ---------------------------------------------------------------------------

static inline uint64_t toU64(Int64Pair p)
{
    return uint64_t(p.hi) << 32 | p.lo;
}

static inline Int64Pair fromU64(uint64_t v)
{
    return Int64Pair{uint32_t(v), uint32_t(v >> 32)};
}

static inline int32_t signOf(uint64_t v)
{
    return v == 0 ? 0 : ((v >> 63) ? -1 : 1);
}

int32_t mul32To64(uint32_t a, uint32_t b, Int64Pair* out)
{
    if (out)
        *out = fromU64(uint64_t(a) * b);
    return INT64_OK;
}

void int64FromInt(int32_t v, Int64Pair* out)
{
    if (out)
        *out = fromU64(uint64_t(int64_t(v)));
}

// in is read completely before out is written, so both may be the same pair. Negative values round
// down: -1 shifted stays -1.
void int64ShiftRight(const Int64Pair* in, int32_t n, Int64Pair* out)
{
    if (!in || !out)
        return;
    const uint64_t v = toU64(*in);
    // Shifting a 64-bit word by 64 or more is undefined. The fill below skips n = 0 for the same
    // reason.
    n = n < 0 ? 0 : (n > 63 ? 63 : n);
    // Arithmetic shift done in unsigned words: fill with the sign bit.
    const uint64_t fill = (v >> 63) && n > 0 ? ~uint64_t(0) << (64 - n) : 0;
    *out = fromU64((v >> n) | fill);
}

// Wraps modulo 2^64 and returns the sign of the wrapped sum. A null out asks for the sign alone.
int32_t int64Add(Int64Pair a, Int64Pair b, Int64Pair* out)
{
    const uint64_t v = toU64(a) + toU64(b);
    if (out)
        *out = fromU64(v);
    return signOf(v);
}

int32_t int64Sub(Int64Pair a, Int64Pair b, Int64Pair* out)
{
    const uint64_t v = toU64(a) - toU64(b);
    if (out)
        *out = fromU64(v);
    return signOf(v);
}

// The most negative value has no positive counterpart and comes back unchanged.
int32_t int64Abs(Int64Pair a, Int64Pair* out)
{
    const uint64_t v = toU64(a);
    if (out)
        *out = fromU64((v >> 63) ? ~v + 1 : v);
    return INT64_OK;
}

// Multiplies magnitudes word by word and then restores the sign. INT64_OVERFLOW means the
// magnitude needs more than 64 bits, and out is left untouched.
int32_t int64Mul(Int64Pair a, Int64Pair b, Int64Pair* out)
{
    const uint64_t va = toU64(a), vb = toU64(b);
    const bool na = va >> 63, nb = vb >> 63;
    const Int64Pair ma = fromU64(na ? ~va + 1 : va), mb = fromU64(nb ? ~vb + 1 : vb);
    if (ma.hi != 0 && mb.hi != 0)
        return INT64_OVERFLOW;
    Int64Pair p0, p1, p2;
    mul32To64(ma.lo, mb.lo, &p0);
    mul32To64(ma.hi, mb.lo, &p1);
    mul32To64(mb.hi, ma.lo, &p2);
    // Collects all contributions to the upper word in 64 bits, so a carry past bit 31 shows up as
    // overflow.
    const uint64_t m = uint64_t(p1.lo) + p2.lo + p0.hi;
    if (p1.hi != 0 || p2.hi != 0 || (m >> 32) != 0)
        return INT64_OVERFLOW;
    uint64_t mag = m << 32 | p0.lo;
    if (na != nb)
        mag = ~mag + 1;
    if (out)
        *out = fromU64(mag);
    return INT64_OK;
}
