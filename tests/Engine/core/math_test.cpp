/*
 * Checks the table-driven maths of the engine: lookup tables, median and histogram selection, fast
 * float functions, integer roots, the random generator and 64-bit arithmetic on pairs of 32-bit
 * words. Many comparisons are exact on purpose, since results built from rounded table entries are
 * part of the behaviour being held fixed. Separate sweeps then bound the error against the
 * standard library, and the generator is compared with a reference computed in the test.
 */
#include "engine_core.h"
#include "engine_math_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

TEST(Tables, SpotValues)
{
    EXPECT_EQ(expIntTable[0], 1.0);
    EXPECT_EQ(expIntTable[1], 2.718282);
    EXPECT_EQ(expIntTable[2], 7.389056);
    // This is e^10 rounded to the nearest float, where neighbouring values lie 1/512 apart; six
    // correct decimals would end in .465795. Recomputing the entry in double would change it.
    EXPECT_EQ(expIntTable[10], 22026.464844);
    // The index counts steps of 1/4096: entry 1 is e^(1/4096) and entry 4096 is e. The logarithm
    // table holds ln(1 + k/4096) in the same way.
    EXPECT_EQ(expFracTable[1], 1.000244);
    EXPECT_EQ(expFracTable[2], 1.000488);
    EXPECT_EQ(expFracTable[4096], 2.718282);
    EXPECT_EQ(logFracTable[1], 0.000244);
    EXPECT_EQ(logFracTable[4095], 0.693025);
    EXPECT_EQ(logFracTable[4096], 0.693147);
    // The fine table divides one such step by 1024. Entry 2 is about 0.00000048, which six
    // decimals round to 0.
    EXPECT_EQ(logFineTable[2], 0.0);
    EXPECT_EQ(logFineTable[1023], 0.000244);
    EXPECT_EQ(cosQuarterTable[0], 1024);
    // Entries are quarter degrees scaled by 1024 and cut off, not rounded: the cosine of 0.25
    // degrees gives 1023.99, stored as 1023.
    EXPECT_EQ(cosQuarterTable[1], 1023);
    EXPECT_EQ(cosQuarterTable[359], 4);
    EXPECT_EQ(cosQuarterTable[360], 0);
    const uint16_t sinHead[4] = {0, 4, 8, 13};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(sinQuarterTable[k], sinHead[k]);
    // Entry 120 is 30 degrees, stored as 511 although the exact product is 512; fastSin returns
    // 511/1024 for that angle.
    EXPECT_EQ(sinQuarterTable[120], 511);
    EXPECT_EQ(sinQuarterTable[360], 1024);
}

TEST(Selection, MedianAndArgMax)
{
    uint8_t a[5] = {5, 1, 4, 2, 3};
    EXPECT_EQ(arrayMedian(a, 5, 16), 3);
    uint8_t b[4] = {9, 1, 7, 3};
    EXPECT_EQ(arrayMedian(b, 4, 16), 7) << "index 2 of the sorted order";
    uint8_t c[5] = {5, 1, 4, 2, 3};
    // A last argument of 8 is refused for bytes, where 16 is accepted. The refusal must leave the
    // array in its old order.
    EXPECT_EQ(arrayMedian(c, 5, 8), -1);
    const uint8_t c0[5] = {5, 1, 4, 2, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c[i], c0[i]);
    EXPECT_EQ(arrayMedian(c, 0, 16), -1);
    uint16_t w[7] = {1000, 70, 70, 65535, 3, 70, 900};
    EXPECT_EQ(arrayMedian(w, 7, 32), 70);

    // Random arrays with many repeats: the median equals the sorted one.
    uint32_t s = 12345;
    for (int n = 1; n < 60; ++n) {
        std::vector<uint8_t> v(static_cast<size_t>(n));
        for (auto& x : v) {
            s = s * 1664525u + 1013904223u;
            // Takes the top bits, as the low bits of such a generator repeat quickly. Seven
            // possible values force many duplicates.
            x = uint8_t((s >> 24) % 7);
        }
        // Copied before the call, because arrayMedian gets a writable array.
        std::vector<uint8_t> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(arrayMedian(v.data(), n, 16), sorted[size_t(n / 2)]) << n;
    }

    const uint16_t h[4] = {3, 7, 7, 1};
    // Of the two equal maxima the first index wins.
    EXPECT_EQ(histogramArgMax(h, 4, 32), 1);
    EXPECT_EQ(histogramArgMax(h, 1, 32), 0);
    EXPECT_EQ(histogramArgMax(h, 4, 16), -1);
}

TEST(FastMath, WorkedValues)
{
    EXPECT_EQ(fastExp(0.0f), 1.0f);
    EXPECT_EQ(fastExp(1.0f), float(2.718282));
    EXPECT_EQ(fastExp(-1.0f), 1.0f / float(2.718282));
    EXPECT_EQ(fastExpClamped(-88.5f), 0.0f);
    EXPECT_EQ(fastLog(1.0f), 0.0f);
    EXPECT_EQ(fastLog(2.0f), float(0.693147));
    EXPECT_EQ(fastLog(0.5f), float(-0.693147));
    EXPECT_EQ(fastLogInt(1), 0.0f);
    EXPECT_EQ(fastLogInt(2), float(0.693147));
    // Differs from std::pow, which gives 1 for 0^0.
    EXPECT_EQ(fastPow(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(fastPow(5.0f, 0.0f), 1.0f);
    // With a negative base the exponent is cut to an integer: 2.7 becomes 2 and gives 4, and -1.5
    // becomes -1 and gives -0.5.
    EXPECT_EQ(fastPow(-2.0f, 2.7f), 4.0f);
    EXPECT_EQ(fastPow(-2.0f, -1.5f), -0.5f);
    EXPECT_EQ(fastPow(-1.0f, 1e9f), 1.0f) << "long integer powers finish";
    EXPECT_EQ(fastPow(-1.0f, 1e9f + 64.0f), 1.0f);
    EXPECT_EQ(fastPow(-3.0f, 1001.0f), -std::numeric_limits<float>::infinity());
    // A product that settles on a subnormal that the factor rounds back to
    // itself keeps that magnitude from then on; only the sign still alternates.
    const float tiny = 2.0f * std::numeric_limits<float>::denorm_min();
    const struct {
        float x, y, want;
    } settled[] = {
        {-0.75f, 1099511627776.0f, tiny},     // 2^40 factors
        {-0.75f, 16777215.0f, -tiny},         // odd count
        {-4.0f / 3.0f, -1099511627776.0f, tiny}, // 1/x in the same range
    };
    for (const auto& c : settled)
        EXPECT_EQ(fastPow(c.x, c.y), c.want) << c.x << "^" << c.y;
    EXPECT_EQ(fastSqrtSafe(5e-7f), 0.0f);
    EXPECT_EQ(fastSqrt(4.0f), 2.0f);
    EXPECT_FLOAT_EQ(fastAcos(0.5f), 1.0471976f);
    // Results come in quarter-degree steps; the true angle is about 44.68 degrees. Likewise 0
    // gives 89.75 rather than 90.
    EXPECT_FLOAT_EQ(fastAcos(0.711f), 3.1415927f * 44.75f / 180.0f);
    EXPECT_FLOAT_EQ(fastAcos(0.0f), 3.1415927f * 89.75f / 180.0f);
    EXPECT_FLOAT_EQ(fastAcos(-1.0f), 3.1415927f);
    EXPECT_EQ(fastAcos(1.5f), 0.0f);
    EXPECT_FLOAT_EQ(fastAcos(0.999f), 3.1415927f * 1.25f / 180.0f);
    EXPECT_EQ(fastSin(3.1415927f / 6.0f), 511.0f / 1024.0f);
    EXPECT_EQ(fastSin(3.1415927f / 2.0f), 1.0f);
    EXPECT_EQ(fastSin(2.0f * 3.1415927f), 0.0f);
    // Just past 90 degrees the result is still positive, although the true cosine is about -0.009.
    EXPECT_GT(fastCos(90.5f * 3.1415927f / 180.0f), 0.0f);
    EXPECT_LT(fastCos(100.0f * 3.1415927f / 180.0f), 0.0f);
    EXPECT_EQ(intSqrt(0), 0);
    EXPECT_EQ(intSqrt(3), 1);
    EXPECT_EQ(intSqrt(4), 2);
    // 46340 squared is 2147395600, while 46341 squared exceeds the largest int32.
    EXPECT_EQ(intSqrt(2147483647), 46340);
    EXPECT_EQ(intSqrt(-5), 0);
    EXPECT_EQ(intSqrtRound(0), 0u);
    EXPECT_EQ(intSqrtRound(2), 1u);
    EXPECT_EQ(intSqrtRound(3), 2u);
    EXPECT_EQ(intSqrtRound(12), 3u);
    EXPECT_EQ(intSqrtRound(13), 4u);
    // The root is just below 65536 and rounds up to it, so the result needs more than 16 bits.
    EXPECT_EQ(intSqrtRound(4294967295u), 65536u);
    // Out-of-domain inputs still return.
    EXPECT_TRUE(std::isinf(fastExp(200.0f)));
    EXPECT_EQ(fastExp(-200.0f), 0.0f);
    EXPECT_TRUE(std::isinf(fastLog(0.0f)));
    EXPECT_TRUE(std::isnan(fastSin(std::numeric_limits<float>::infinity())));
    EXPECT_LE(std::fabs(fastSin(3e9f)), 1.0f);
    EXPECT_GT(fastAtan(1e30f), 1.5f);
}

TEST(FastMath, AccuracyAgainstLibm)
{
    double worstExp = 0, worstLog = 0, worstSqrt = 0, worstAcos = 0, worstSin = 0, worstCos = 0;
    // The sweep ends at 88 because e^x leaves the float range shortly after. The error is
    // relative, as the values span many magnitudes.
    for (int i = -880000; i <= 880000; i += 7) {
        const float x = float(i) / 10000.0f;
        const double want = std::exp(double(x));
        worstExp = std::max(worstExp, std::fabs(double(fastExp(x)) - want) / want);
    }
    for (int i = -300; i <= 300; ++i) {
        for (int k = 0; k < 64; ++k) {
            // The offset 0.0037 keeps samples between the 1/4096 table steps; plain multiples of
            // 1/64 would land exactly on entries.
            const float x = std::ldexp(1.0f + float(k) / 64.0f + 0.0037f, i / 10);
            if (x < std::ldexp(1.0f, -30) || x > std::ldexp(1.0f, 30))
                continue;
            worstLog = std::max(worstLog, std::fabs(double(fastLog(x)) - std::log(double(x))));
        }
    }
    for (int i = 0; i < 200000; ++i) {
        // Growing by a constant factor samples small and large values equally densely.
        const float x = float(1e-6 * std::pow(1.0002, i));
        worstSqrt = std::max(worstSqrt, std::fabs(double(fastSqrt(x)) - std::sqrt(double(x))) / std::sqrt(double(x)));
    }
    // Stops at 0.99 because closer to 1 the error passes half a degree: 0.999 gives 1.25 degrees
    // against a true 2.56.
    for (int i = -990; i <= 990; ++i) {
        const float x = float(i) / 1000.0f;
        worstAcos = std::max(worstAcos, std::fabs(double(fastAcos(x)) - std::acos(double(x))) * 180.0 / M_PI);
    }
    for (int i = -20000; i <= 20000; ++i) {
        const float r = float(i) / 1000.0f;
        worstSin = std::max(worstSin, std::fabs(double(fastSin(r)) - std::sin(double(r))));
        worstCos = std::max(worstCos, std::fabs(double(fastCos(r)) - std::cos(double(r))));
    }
    EXPECT_LT(worstExp, 2e-6);
    EXPECT_LT(worstLog, 1e-5);
    EXPECT_LT(worstSqrt, 1e-7);
    EXPECT_LE(worstAcos, 0.5);
    EXPECT_LT(worstSin, 0.005);
    // The cosine comes from sqrt(1 - s^2) of a sine in 1/1024 steps: near
    // 0 and 180 degrees that step dominates.
    EXPECT_LT(worstCos, 0.07);
    // The tolerance is just over one table step of 1/4096, about 0.000244.
    for (int n = 2; n < 5000; ++n)
        ASSERT_NEAR(fastLogInt(n), std::log(double(n)), 2.5e-4) << n;
    for (int32_t n : {0, 1, 2, 15, 16, 17, 99999, 1 << 30, 2147483647})
        EXPECT_EQ(int64_t(intSqrt(n)), int64_t(std::floor(std::sqrt(double(n))))) << n;
    for (uint32_t n = 0; n < 100000; n += 3)
        ASSERT_EQ(intSqrtRound(n), uint32_t(std::lround(std::sqrt(double(n))))) << n;
}

TEST(LcgRand, SequenceFromTheDefinition)
{
    int32_t seed = 42, ref = 42;
    for (int i = 0; i < 20; ++i) {
        int32_t r[3];
        const int32_t mod[3] = {2048, 1024, 1024};
        // Unsigned, so the multiplication wraps; overflow in int32_t would be undefined.
        uint32_t s = uint32_t(ref);
        for (int k = 0; k < 3; ++k) {
            s = s * 1103515245u + 12345u;
            // Division cuts toward zero, unlike a right shift: -1 / 65536 is 0, but -1 >> 16 is
            // -1. Negative draws also keep their sign through the remainder.
            r[k] = (int32_t(s) / 65536) % mod[k];
        }
        ref = int32_t(s);
        const int32_t want = int32_t(((uint32_t(r[0]) << 10 ^ uint32_t(r[1])) << 10) ^ uint32_t(r[2]));
        ASSERT_EQ(lcgRand(&seed), want);
        ASSERT_EQ(seed, ref);
    }
}

TEST(Int64Pairs, Arithmetic)
{
    auto pair = [](int64_t v) { return Int64Pair{uint32_t(uint64_t(v)), uint32_t(uint64_t(v) >> 32)}; };
    auto value = [](Int64Pair p) { return int64_t(uint64_t(p.hi) << 32 | p.lo); };
    Int64Pair out{7, 7};
    EXPECT_EQ(int64Mul(pair(-3), pair(5), &out), INT64_OK);
    EXPECT_EQ(value(out), -15);
    // The marker values 1 and 2 show that an overflow leaves the output untouched. The product
    // here is 2^64.
    Int64Pair keep{1, 2};
    EXPECT_EQ(int64Mul(pair(int64_t(1) << 32), pair(int64_t(1) << 32), &keep), INT64_OVERFLOW);
    EXPECT_EQ(keep.lo, 1u);
    EXPECT_EQ(keep.hi, 2u);
    EXPECT_EQ(int64Mul(pair(int64_t(1) << 33), pair(-(int64_t(1) << 31)), &out), INT64_OVERFLOW);
    EXPECT_EQ(int64Mul(pair(3000000000LL), pair(-3000000000LL), &out), INT64_OK);
    EXPECT_EQ(value(out), -9000000000000000000LL);
    EXPECT_EQ(int64Mul(pair(123456789LL), pair(-987654321LL), &out), INT64_OK);
    EXPECT_EQ(value(out), 123456789LL * -987654321LL);
    EXPECT_EQ(int64Mul(pair(1LL << 40), pair(-100), &out), INT64_OK);
    EXPECT_EQ(value(out), -(100LL << 40));

    EXPECT_EQ(mul32To64(0xFFFFFFFFu, 0xFFFFFFFFu, &out), INT64_OK);
    // Compared as unsigned because the product is above INT64_MAX.
    EXPECT_EQ(uint64_t(value(out)), 0xFFFFFFFFull * 0xFFFFFFFFull);
    int64FromInt(-2, &out);
    EXPECT_EQ(value(out), -2);
    Int64Pair v = pair(-(int64_t(5) << 40) - 3);
    // Input and output are the same pair. The shift rounds down, so the extra -3 turns -10485760
    // into -10485761.
    int64ShiftRight(&v, 19, &v);
    EXPECT_EQ(value(v), (-(int64_t(5) << 40) - 3) >> 19);
    v = pair(int64_t(1) << 50);
    // Bit 50 lies in the high word and must arrive as bit 20 of the low word.
    int64ShiftRight(&v, 30, &out);
    EXPECT_EQ(value(out), int64_t(1) << 20);
    // The return value is the sign of the stored result, not a status code.
    EXPECT_EQ(int64Add(pair(-5), pair(3), &out), -1);
    EXPECT_EQ(value(out), -2);
    EXPECT_EQ(int64Add(pair(INT64_MAX), pair(1), &out), -1) << "wraps modulo 2^64";
    EXPECT_EQ(int64Sub(pair(3), pair(3), &out), 0);
    EXPECT_EQ(int64Abs(pair(-9), &out), INT64_OK);
    EXPECT_EQ(value(out), 9);
}
