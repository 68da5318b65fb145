#include "heal_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A bordered (w + 2) x (h + 2) 8-bit plane and a w x h region mask.
struct Fixture {
    int w, h;
    SamplePlane plane{};
    MaskPlane mask{};
    Fixture(int w_, int h_) : w(w_), h(h_)
    {
        EXPECT_EQ(samplePlaneAlloc(nullptr, &plane, SAMPLE_U8, w + 2, h + 2), ENGINE_OK);
        EXPECT_EQ(planeCreate(nullptr, &mask, w, h), ENGINE_OK);
        planeFill(&mask, 0);
        mask.left = mask.top = 0;
        mask.right = w;
        mask.bottom = h;
    }
    ~Fixture()
    {
        samplePlaneFree(nullptr, &plane);
        planeFree(nullptr, &mask);
    }
    uint8_t& P(int bx, int by) { return plane.data[by * plane.stride + bx]; } // bordered coordinates
    uint8_t& M(int x, int y) { return mask.data[y * mask.stride + x]; }
    void fill(const std::function<int(int, int)>& f) // bordered coordinates
    {
        for (int y = 0; y < h + 2; ++y)
            for (int x = 0; x < w + 2; ++x)
                P(x, y) = uint8_t(std::max(0, std::min(255, f(x, y))));
    }
    std::vector<uint8_t> snapshot()
    {
        std::vector<uint8_t> v;
        for (int y = 0; y < h + 2; ++y)
            for (int x = 0; x < w + 2; ++x)
                v.push_back(P(x, y));
        return v;
    }
};

// Float reference: conjugate gradients in double on the same 5-point system
// (4 f(p) - sum of region neighbours = guidance differences + known values).
// With limit < 0 it runs to convergence from 0; otherwise it starts from the
// solver's one-dimensional estimate and stops as the solver does (after
// limit - 1 steps, or once the squared residual is at most 10 levels^2).
// Returns the solution per bordered pixel (NaN outside).
std::vector<double> referenceSolve(Fixture& f, int limit = -1)
{
    const int W = f.w, H = f.h;
    auto inR = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H && healInRegion(f.M(x, y)); };
    std::vector<int> idx(size_t(W * H), -1);
    std::vector<int> px, py;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (inR(x, y)) {
                idx[size_t(y * W + x)] = int(px.size());
                px.push_back(x);
                py.push_back(y);
            }
    const size_t n = px.size();
    std::vector<double> b(n), x(n, 0.0), r(n), p(n), q(n);
    if (limit >= 0) {
        Fixture g(W, H);
        for (int y = 0; y < H + 2; ++y)
            for (int xx = 0; xx < W + 2; ++xx)
                g.P(xx, y) = f.P(xx, y);
        for (int y = 0; y < H; ++y)
            for (int xx = 0; xx < W; ++xx)
                g.M(xx, y) = f.M(xx, y);
        EXPECT_EQ(healEstimate1D(nullptr, &g.plane, &g.mask, &g.plane), ENGINE_OK);
        for (size_t i = 0; i < n; ++i)
            x[i] = g.P(px[i] + 1, py[i] + 1);
    }
    const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (size_t i = 0; i < n; ++i) {
        const double P = f.P(px[i] + 1, py[i] + 1);
        for (int k = 0; k < 4; ++k) {
            const int qx = px[i] + dx[k], qy = py[i] + dy[k];
            const double Pq = f.P(qx + 1, qy + 1);
            b[i] += inR(qx, qy) ? P - Pq : Pq;
        }
    }
    auto apply = [&](const std::vector<double>& v, std::vector<double>& out) {
        for (size_t i = 0; i < n; ++i) {
            double s = 4 * v[i];
            for (int k = 0; k < 4; ++k) {
                const int qx = px[i] + dx[k], qy = py[i] + dy[k];
                if (inR(qx, qy))
                    s -= v[size_t(idx[size_t(qy * W + qx)])];
            }
            out[i] = s;
        }
    };
    apply(x, q);
    double rr = 0;
    for (size_t i = 0; i < n; ++i) {
        r[i] = b[i] - q[i];
        p[i] = r[i];
        rr += r[i] * r[i];
    }
    const int steps = limit < 0 ? 20000 : limit - 1;
    for (int it = 0; it < steps && rr > (limit < 0 ? 1e-18 : 10.0); ++it) {
        apply(p, q);
        double pq = 0;
        for (size_t i = 0; i < n; ++i)
            pq += p[i] * q[i];
        const double a = rr / pq;
        double nr = 0;
        for (size_t i = 0; i < n; ++i) {
            x[i] += a * p[i];
            r[i] -= a * q[i];
            nr += r[i] * r[i];
        }
        for (size_t i = 0; i < n; ++i)
            p[i] = r[i] + nr / rr * p[i];
        rr = nr;
    }
    std::vector<double> out(size_t((W + 2) * (H + 2)), NAN);
    for (size_t i = 0; i < n; ++i)
        out[size_t((py[i] + 1) * (W + 2) + px[i] + 1)] = std::max(0.0, std::min(255.0, x[i]));
    return out;
}

// Largest distance between the solver's region pixels and the rounded reference.
double maxDeviation(Fixture& f, const std::vector<double>& ref)
{
    double worst = 0;
    for (int y = 0; y < f.h + 2; ++y)
        for (int x = 0; x < f.w + 2; ++x) {
            const double v = ref[size_t(y * (f.w + 2) + x)];
            if (!std::isnan(v))
                worst = std::max(worst, std::fabs(double(f.P(x, y)) - std::round(v)));
        }
    return worst;
}

} // namespace

TEST(HealSolver, OnePixelRegionClosedForms)
{
    // u above, w below, l left, r right; the patch value itself is guidance only.
    struct Case {
        int u, w, l, r, centre;
    } cases[] = {{10, 20, 30, 40, 200}, {255, 255, 0, 0, 7}, {1, 2, 2, 2, 128}, {0, 0, 0, 0, 255}};
    for (const Case& c : cases) {
        for (int limit : {-1, 0, 1, 2, 7}) {
            Fixture f(3, 3);
            f.fill([](int, int) { return 99; });
            f.M(1, 1) = 128;
            f.P(2, 1) = uint8_t(c.u);
            f.P(2, 3) = uint8_t(c.w);
            f.P(1, 2) = uint8_t(c.l);
            f.P(3, 2) = uint8_t(c.r);
            f.P(2, 2) = uint8_t(c.centre);
            ASSERT_EQ(spotSolveRegion(nullptr, &f.plane, &f.mask, limit, &f.plane), ENGINE_OK);
            int want;
            if (limit < 0)
                want = c.centre;
            else if (limit < 2) {
                const int col = ((c.u + c.w) * 1024 + 2047) >> 11;
                want = (col + (((c.l + c.r) * 1024 + 2047) >> 11) + 1) >> 1;
            } else
                want = (c.u + c.w + c.l + c.r) / 4;
            EXPECT_EQ(f.P(2, 2), want) << "limit " << limit << " case " << c.u << "," << c.w << "," << c.l << ","
                                       << c.r;
            EXPECT_EQ(f.P(1, 1), 99) << "non-region pixels are never written";
        }
    }
}

TEST(HealSolver, AgreesWithFloatReferenceOnRegionsUpTo50)
{
    // Regions of 10 x 10 to 50 x 50: smooth surroundings with a borrowed patch
    // of another brightness and some texture, as the spot healer hands them
    // over. Smooth residuals drive the step ratios far above 2.
    // Limits of 20 on the largest regions keep both solvers short of the
    // stopping test, so they take the same number of steps.
    struct Case {
        int w, h, shape, limit, noise;
    } cases[] = {{10, 10, 0, 200, 7}, {10, 10, 1, 10, 7},  {20, 30, 1, 400, 7}, {33, 17, 2, 400, 7},
                 {50, 50, 0, 20, 7},  {50, 50, 1, 20, 7},  {50, 50, 2, 20, 7},  {47, 50, 3, 1000, 7},
                 {20, 20, 0, 400, 0}, {50, 50, 1, 20, 0},  {50, 50, 0, 12, 0},  {40, 12, 2, 400, 0}};
    int32_t seed = 5;
    for (const Case& c : cases) {
        Fixture f(c.w, c.h);
        f.fill([&](int x, int y) {
            const int base = 60 + 2 * x + y;
            const bool inner = x > 2 && y > 2 && x < c.w - 1 && y < c.h - 1;
            return inner ? base + 70 + ((lcgRand(&seed) >> 5) & c.noise) : base;
        });
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                bool in = false;
                const int cx = c.w / 2, cy = c.h / 2;
                switch (c.shape) {
                case 0: // everything but a one-pixel frame
                    in = x > 0 && y > 0 && x < c.w - 1 && y < c.h - 1;
                    break;
                case 1: // a disc
                    in = (x - cx) * (x - cx) + (y - cy) * (y - cy) < (cx - 1) * (cy - 1);
                    break;
                case 2: // two blocks with an empty row between them, one touching the plane edge
                    in = y != cy && (y < cy ? x > 1 && x < c.w - 2 : x < c.w / 2);
                    break;
                default: // an L-shape with holes
                    in = (x < c.w / 3 || y > c.h / 2) && !(x % 9 == 4 && y % 7 == 3);
                }
                f.M(x, y) = in ? uint8_t(65 + (x + y) % 128) : uint8_t((x * y) % 2 ? 64 : 193);
            }
        const auto ref = referenceSolve(f, c.limit);
        ASSERT_EQ(spotSolveRegion(nullptr, &f.plane, &f.mask, c.limit, &f.plane), ENGINE_OK);
        EXPECT_LE(maxDeviation(f, ref), 1.0) << c.w << "x" << c.h << " shape " << c.shape << " limit " << c.limit;
    }
}

TEST(HealSolver, LargeStepRatiosOnSmoothResiduals)
{
    // Start one smooth mode away from the solution: the first step ratio is
    // about 1 / (smallest eigenvalue), near 100 on a 50 x 50 region, and a
    // single step lands near the solution (a 32-bit Q30 ratio would wrap and
    // step the wrong way). What is left is below the resolution of the
    // fixed-point dot products (whole levels squared).
    for (int amp : {150, -150, 250}) {
        Fixture f(50, 50);
        f.fill([](int x, int y) { return 80 + x + (x * y) % 9; });
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                f.M(x, y) = 128;
        const auto ref = referenceSolve(f);
        RegionRuns runs;
        ASSERT_EQ(healBuildRuns(nullptr, &runs, &f.mask), ENGINE_OK);
        const int n = runs.index.total;
        std::vector<int16_t> b(static_cast<size_t>(n));
        std::vector<int32_t> x(static_cast<size_t>(n)), r(x), p(x), q(x);
        ASSERT_EQ(healRhsGrid(nullptr, &f.plane, &runs, b.data()), ENGINE_OK);
        const double pi = 3.14159265358979;
        for (int y = 0; y < 50; ++y)
            for (int xx = 0; xx < 50; ++xx) {
                const double mode = amp * std::sin(pi * (xx + 1) / 51) * std::sin(pi * (y + 1) / 51);
                x[size_t(y * 50 + xx)] = int32_t(std::lround((ref[size_t((y + 1) * 52 + xx + 1)] + mode) * 524288.0));
            }
        spotSolveCG(&runs, b.data(), x.data(), r.data(), p.data(), q.data(), 3);
        double worst = 0;
        for (int y = 0; y < 50; ++y)
            for (int xx = 0; xx < 50; ++xx)
                worst = std::max(worst, std::fabs((x[size_t(y * 50 + xx)] >> 19) - ref[size_t((y + 1) * 52 + xx + 1)]));
        EXPECT_LE(worst, 0.1 * std::abs(amp)) << "amplitude " << amp;
        healFreeRuns(nullptr, &runs);
    }
}

TEST(HealSolver, LongRunsWithStrongGuidance)
{
    // A one-row region 5000 pixels long between ends of 0 and 255: the
    // products of the Q11 row recurrence pass 32 bits. The estimate must be
    // the stated recurrence evaluated without overflow (here in 128 bits),
    // averaged with the column pass.
    const int n = 5000, u = 80, w = 120;
    Fixture f(n, 1);
    f.fill([&](int x, int y) {
        if (y != 1)
            return y == 0 ? u : w;
        return x == 0 ? 0 : (x == n + 1 ? 255 : 128 + (x % 3));
    });
    for (int x = 0; x < n; ++x)
        f.M(x, 0) = 128;
    const size_t nn = static_cast<size_t>(n);
    std::vector<int64_t> P(nn + 2), b(nn);
    for (int i = 0; i < n + 2; ++i)
        P[size_t(i)] = f.P(i, 1);
    for (int i = 0; i < n; ++i) {
        const int64_t m = P[size_t(i + 1)], l = P[size_t(i)], r = P[size_t(i + 2)];
        b[size_t(i)] = i == 0 ? (m - r) + l : (i == n - 1 ? (m - l) + r : 2 * m - l - r);
    }
    __extension__ typedef __int128 wide;
    std::vector<wide> c(nn), d(nn);
    c[0] = wide(b[0]) * 2048;
    for (int i = 1; i < n; ++i)
        c[size_t(i)] = c[size_t(i - 1)] * i / (i + 1) + wide(b[size_t(i)]) * 2048;
    d[nn - 1] = c[nn - 1] * n / (n + 1);
    for (int i = n - 2; i >= 0; --i)
        d[size_t(i)] = (c[size_t(i)] + d[size_t(i + 1)]) * (i + 1) / (i + 2);
    ASSERT_EQ(spotSolveRegion(nullptr, &f.plane, &f.mask, 0, &f.plane), ENGINE_OK);
    const int64_t col = ((u + w) * 1024 + 2047) >> 11;
    for (int i = 0; i < n; ++i) {
        const int64_t v = (col + int64_t((d[size_t(i)] + 2047) >> 11) + 1) >> 1;
        ASSERT_EQ(f.P(i + 1, 1), std::max<int64_t>(0, std::min<int64_t>(255, v))) << i;
    }
}

TEST(HealSolver, ClampsInsteadOfWrapping)
{
    // Guidance that pushes the solution past 255 and below 0.
    for (int sign : {1, -1}) {
        Fixture f(12, 12);
        // A patch dark at its rim and bright inside, set into bright
        // surroundings (and the mirror image): the solution passes 255 (0).
        f.fill([&](int x, int y) {
            const bool in = x >= 2 && y >= 2 && x <= 11 && y <= 11;
            const int ring = std::min(std::min(x - 2, 11 - x), std::min(y - 2, 11 - y));
            const int v = in ? 60 * ring : 250;
            return sign > 0 ? v : 255 - v;
        });
        for (int y = 1; y < 11; ++y)
            for (int x = 1; x < 11; ++x)
                f.M(x, y) = 128;
        const auto ref = referenceSolve(f, 500);
        ASSERT_EQ(spotSolveRegion(nullptr, &f.plane, &f.mask, 500, &f.plane), ENGINE_OK);
        EXPECT_LE(maxDeviation(f, ref), 1.0);
        int atLimit = 0;
        for (int y = 2; y < 12; ++y)
            for (int x = 2; x < 12; ++x)
                atLimit += f.P(x, y) == (sign > 0 ? 255 : 0);
        EXPECT_GT(atLimit, 0);
    }
}

TEST(HealSolver, EstimateOnlyBelowTwoIterationsAndEmptyRegions)
{
    Fixture a(16, 9), b(16, 9);
    for (Fixture* f : {&a, &b}) {
        f->fill([](int x, int y) { return 40 + 9 * x + 3 * y + (x * y) % 5; });
        for (int y = 2; y < 7; ++y)
            for (int x = 3; x < 14; ++x)
                f->M(x, y) = 100;
    }
    ASSERT_EQ(spotSolveRegion(nullptr, &a.plane, &a.mask, 1, &a.plane), ENGINE_OK);
    ASSERT_EQ(healEstimate1D(nullptr, &b.plane, &b.mask, &b.plane), ENGINE_OK);
    EXPECT_EQ(a.snapshot(), b.snapshot());

    Fixture e(5, 5);
    e.fill([](int x, int) { return x; });
    RegionRuns runs;
    EXPECT_EQ(healBuildRuns(nullptr, &runs, &e.mask), ENGINE_ERR_EMPTY_REGION);
    healFreeRuns(nullptr, &runs);
    healFreeRuns(nullptr, &runs);
    // Values 64 and 193 lie outside the region.
    for (int x = 0; x < 5; ++x)
        e.M(x, 2) = x % 2 ? 64 : 193;
    EXPECT_EQ(healBuildRuns(nullptr, &runs, &e.mask), ENGINE_ERR_EMPTY_REGION);
}

TEST(HealSolver, RowIndexSegmentsCoupleOnlyOverlappingRows)
{
    // Operator check against a direct 5-point stencil on a ragged mask.
    Fixture f(9, 6);
    const char* rows[] = {".##.###..", "#######..", "...##....", ".........", "##.##.##.", ".#######."};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            f.M(x, y) = rows[y][x] == '#' ? 128 : 0;
    RegionRuns runs;
    ASSERT_EQ(healBuildRuns(nullptr, &runs, &f.mask), ENGINE_OK);
    const int n = runs.index.total;
    std::vector<int32_t> x(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    std::vector<int> pos(54, -1);
    int k = 0;
    for (int yy = 0; yy < 6; ++yy)
        for (int xx = 0; xx < 9; ++xx)
            if (rows[yy][xx] == '#') {
                pos[size_t(yy * 9 + xx)] = k;
                x[size_t(k)] = (k * 37 % 11) << 19;
                ++k;
            }
    ASSERT_EQ(k, n);
    healLaplacian(&runs, x.data(), out.data());
    for (int yy = 0; yy < 6; ++yy)
        for (int xx = 0; xx < 9; ++xx) {
            const int i = pos[size_t(yy * 9 + xx)];
            if (i < 0)
                continue;
            int64_t want = 4 * int64_t(x[size_t(i)]);
            const int nx[4] = {xx - 1, xx + 1, xx, xx}, ny[4] = {yy, yy, yy - 1, yy + 1};
            for (int q = 0; q < 4; ++q)
                if (nx[q] >= 0 && ny[q] >= 0 && nx[q] < 9 && ny[q] < 6 && pos[size_t(ny[q] * 9 + nx[q])] >= 0)
                    want -= x[size_t(pos[size_t(ny[q] * 9 + nx[q])])];
            EXPECT_EQ(out[size_t(i)], want) << xx << "," << yy;
        }
    healFreeRuns(nullptr, &runs);
}

TEST(HealSolver, GridStepsAndTwoLevelSolve)
{
    // A region 2600 pixels wide with sx = 51: coarse width 50, sampling step 52.
    {
        MaskPlane m{};
        ASSERT_EQ(planeCreate(nullptr, &m, 2600, 3), ENGINE_OK);
        planeFill(&m, 128);
        m.left = m.top = 0;
        m.right = 2600;
        m.bottom = 3;
        RegionGrid g;
        ASSERT_EQ(healGridSetup(nullptr, &g, &m, 51, 1), ENGINE_OK);
        EXPECT_EQ(g.coarse.width, 50);
        EXPECT_EQ(g.fx, 52);
        EXPECT_EQ(g.fy, 1);
        healGridFree(nullptr, &g);
        healGridFree(nullptr, &g);
        planeFree(nullptr, &m);
    }
    // Two-level solve of a 120 x 90 disc stays close to the full solution.
    Fixture f(120, 90);
    int32_t seed = 11;
    f.fill([&](int x, int y) {
        const int base = 50 + x + y;
        const int dx = x - 60, dy = y - 45;
        return dx * dx + dy * dy < 30 * 30 ? base + 60 + ((lcgRand(&seed) >> 6) & 3) : base;
    });
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const int dx = x - 60, dy = y - 45;
            f.M(x, y) = dx * dx + dy * dy < 40 * 40 ? 128 : 0;
        }
    const auto ref = referenceSolve(f);
    ASSERT_EQ(healSolveOnce(nullptr, &f.plane, &f.plane, &f.mask, 3, 2, (40 + 45) / 2), ENGINE_OK);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < 92; ++y)
        for (int x = 0; x < 122; ++x) {
            const double v = ref[size_t(y * 122 + x)];
            if (!std::isnan(v)) {
                sum += std::fabs(f.P(x, y) - v);
                ++count;
            }
        }
    EXPECT_LT(sum / count, 1.5);
    EXPECT_LE(maxDeviation(f, ref), 8.0);
}

// Callers free the grid whatever the set-up returned: a refused region must
// leave it cleared, not holding whatever the record held before.
TEST(HealSolver, RefusedGridSetupLeavesNothingToFree)
{
    MaskPlane noPixels{};
    noPixels.width = noPixels.height = 4;
    const MaskPlane* regions[] = {nullptr, &noPixels};
    for (const MaskPlane* region : regions) {
        RegionGrid g;
        std::memset(&g, 0x5A, sizeof g);
        EXPECT_EQ(healGridSetup(nullptr, &g, region, 2, 2), ENGINE_ERR_NULL_ARG);
        EXPECT_EQ(g.main.rows.spans, nullptr);
        EXPECT_EQ(g.coarse.data, nullptr);
        EXPECT_EQ(g.sx, 0);
        healGridFree(nullptr, &g);
    }
    Fixture f(8, 8);
    EXPECT_EQ(healSolveOnce(nullptr, &f.plane, &f.plane, nullptr, 2, 2, 4), ENGINE_ERR_NULL_ARG);
}

TEST(HealSolver, FeatherWeightsRiseFromTheRim)
{
    MaskPlane m{};
    ASSERT_EQ(planeCreate(nullptr, &m, 20, 20), ENGINE_OK);
    planeFill(&m, 0);
    m.left = m.top = 0;
    m.right = m.bottom = 20;
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 18; ++x)
            m.data[y * m.stride + x] = 200;
    SamplePlane w{};
    ASSERT_EQ(samplePlaneAlloc(nullptr, &w, SAMPLE_U8, 22, 22), ENGINE_OK);
    ASSERT_EQ(healSolveCoarse(nullptr, &m, 3, &w), ENGINE_OK);
    auto at = [&](int x, int y) { return int(w.data[(y + 1) * w.stride + x + 1]); };
    EXPECT_EQ(at(0, 10), 0);
    EXPECT_EQ(at(10, 10), 255);
    EXPECT_LT(at(2, 10), at(3, 10));
    EXPECT_LT(at(3, 10), at(4, 10));
    EXPECT_LE(at(4, 10), 255);
    samplePlaneFree(nullptr, &w);
    planeFree(nullptr, &m);
}
