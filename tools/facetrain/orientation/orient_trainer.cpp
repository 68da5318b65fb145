/*
 * Learns which way up a face window is and provides the helpers around that. trainOrientation
 * draws one pool of pixel pairs and boosts a set of tests for each of the classes from 1 up, where
 * every round depends on the sample weights left by the round before. orientClassify sums the
 * weights of the tests that hold, so its comparisons must match the training ones, ties included.
 * parseOrientation fills the same model from bytes. The quarter-turn functions turn photos and
 * face boxes in step and name the resulting class.
 */
#include "orient_trainer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "face_model_limits.h"
#include "pair_trainer.h"

namespace facetrain {

namespace {

constexpr int32_t kSide = facemodel::kWindow;
constexpr int32_t kTests = facemodel::kOrientTests;
constexpr int32_t kClasses = facemodel::kOrientClasses;
constexpr int32_t kNormaliser = 65536;

struct PixelPair {
    uint16_t a = 0, b = 0;  // pixel indices y * 20 + x in the window
};

// Seeded pool of pairs of two different window pixels.
std::vector<PixelPair> pairPool(int32_t count, uint32_t seed)
{
    TrainRng rng(seed * 2654435761u + 12345u);
    std::vector<PixelPair> pool;
    pool.reserve(static_cast<size_t>(count > 0 ? count : 0));
    // Rejected pairs do not count, so the loop runs until `count` pairs are stored. The same pair
    // may appear twice, and a count of zero or less gives an empty pool.
    while (static_cast<int32_t>(pool.size()) < count) {
        PixelPair p;
        p.a = static_cast<uint16_t>(rng.next() % (kSide * kSide));
        p.b = static_cast<uint16_t>(rng.next() % (kSide * kSide));
        if (p.a != p.b)
            pool.push_back(p);
    }
    return pool;
}

// For every pair of the pool, the sums of two per-sample values over the
// samples whose first pixel is brighter than the second. Threads split the
// pool, and every pair's sums run over the samples in order, so the result
// does not depend on the thread count.
void brighterSums(const std::vector<OrientSample>& samples, const std::vector<double>& va,
                  const std::vector<double>& vb, const std::vector<PixelPair>& pool, int32_t threads,
                  std::vector<double>* sa, std::vector<double>* sb)
{
    sa->assign(pool.size(), 0.0);
    sb->assign(pool.size(), 0.0);
    const size_t n = static_cast<size_t>(threads < 1 ? 1 : threads);
    runOnThreads(static_cast<int32_t>(n), [&](size_t t) {
        // Neighbouring ranges share their boundary, so they cover the pool without overlap and the
        // threads need no lock. With 20000 pairs and 3 threads they start at 0, 6666 and 13333.
        const size_t k0 = pool.size() * t / n, k1 = pool.size() * (t + 1) / n;
        double* A = sa->data();
        double* B = sb->data();
        for (size_t i = 0; i < samples.size(); ++i) {
            const uint8_t* px = samples[i].px.data();
            const double a = va[i], b = vb[i];
            for (size_t k = k0; k < k1; ++k) {
                // Strictly brighter: equal pixels fall on the other side, as they do in trainClass
                // and orientClassify.
                const bool on = px[pool[k].a] > px[pool[k].b];
                A[k] += on ? a : 0.0;
                B[k] += on ? b : 0.0;
            }
        }
    });
}

// One class against the rest: 29 pair tests by real boosting and the bias.
std::array<OrientTest, kTests> trainClass(const std::vector<OrientSample>& samples, int32_t cls,
                                          const std::vector<PixelPair>& pool, const OrientConfig& cfg)
{
    const size_t n = samples.size();
    std::vector<uint8_t> positive(n);
    size_t nPos = 0;
    for (size_t i = 0; i < n; ++i) {
        positive[i] = samples[i].cls == cls;
        nPos += positive[i];
    }
    const size_t nNeg = n - nPos;
    // Both sides start with half the weight.
    std::vector<double> weight(n);
    // With 100 positives and 300 negatives each positive gets 0.005 and each negative about
    // 0.00167, so the rarer side is not drowned out. An empty side divides by 1 instead of 0.
    for (size_t i = 0; i < n; ++i)
        weight[i] = positive[i] ? 0.5 / static_cast<double>(nPos ? nPos : 1) : 0.5 / static_cast<double>(nNeg ? nNeg : 1);
    // Keeps the logarithms below finite when one side of a test holds no weight of a class. With
    // 400 samples, weights 0.5 and 0 give 0.5 * ln(0.5025 / 0.0025), about 2.65.
    const double eps = 1.0 / static_cast<double>(n ? n : 1);

    std::array<OrientTest, kTests> tests{};
    double bias = 0;
    std::vector<double> pos, neg, wp(n), wn(n);
    // Starts at 1 because slot 0 is kept for the bias, which is known only after the last round.
    for (int32_t r = 1; r < kTests; ++r) {
        for (size_t i = 0; i < n; ++i) {
            wp[i] = positive[i] ? weight[i] : 0.0;
            wn[i] = positive[i] ? 0.0 : weight[i];
        }
        // Only the brighter side is summed; the other side follows by subtracting from the totals.
        brighterSums(samples, wp, wn, pool, cfg.threads, &pos, &neg);
        double totalPos = 0, totalNeg = 0;
        // Needed again in each round: the reweighting makes all weights together sum to 1, but
        // shifts the share of each class.
        for (size_t i = 0; i < n; ++i)
            (positive[i] ? totalPos : totalNeg) += weight[i];
        size_t best = 0;
        double bestZ = 0;
        for (size_t k = 0; k < pool.size(); ++k) {
            // Half the boosting normaliser Z, where smaller means a cleaner split: 0 when each
            // side holds one class only, 0.5 when a test tells nothing and the classes weigh the
            // same. Rounding can push a difference just below zero, and the clamp keeps the square
            // root from giving NaN.
            const double z = std::sqrt(pos[k] * neg[k]) +
                             std::sqrt(std::max(0.0, totalPos - pos[k]) * std::max(0.0, totalNeg - neg[k]));
            // On equal values the earlier pair stays, so the choice is fixed by the pool's order.
            if (k == 0 || z < bestZ) {
                bestZ = z;
                best = k;
            }
        }
        // Outputs of the brighter and the not-brighter side; the test counts
        // on the side with the larger output and adds the difference, the
        // other side's output goes into the bias.
        const double up = 0.5 * std::log((pos[best] + eps) / (neg[best] + eps));
        const double down = 0.5 * std::log((std::max(0.0, totalPos - pos[best]) + eps) /
                                           (std::max(0.0, totalNeg - neg[best]) + eps));
        const PixelPair p = pool[best];
        OrientTest& t = tests[static_cast<size_t>(r)];
        // Splits the index back into column and row: with a side of 20, index 47 is x 7, y 2.
        t.dx1 = p.a % kSide;
        t.dy1 = p.a / kSide;
        t.dx2 = p.b % kSide;
        t.dy2 = p.b / kSide;
        t.order = up >= down ? -1 : 0;
        // With up 0.8, down -0.3 and a scale of 1024 the weight is 1126 and the bias takes -0.3.
        // The brighter side then totals 0.8 and the other side -0.3, as boosting asked.
        t.weight = static_cast<int32_t>(std::lround(std::fabs(up - down) * cfg.weightScale));
        bias += std::min(up, down);
        double sum = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* px = samples[i].px.data();
            const double h = px[p.a] > px[p.b] ? up : down;
            // Samples the test gets right lose weight and the others gain: an output of 0.8
            // multiplies a positive by about 0.45 and a negative by about 2.23. The unrounded
            // outputs are used, so integer rounding does not build up over the rounds.
            weight[i] *= std::exp(positive[i] ? -h : h);
            sum += weight[i];
        }
        for (double& w : weight)
            w /= sum;
    }
    // A pixel is never brighter than itself: the bias test always counts.
    tests[0] = OrientTest{0, 0, 0, 0, 0, static_cast<int32_t>(std::lround(bias * cfg.weightScale))};
    return tests;
}

}  // namespace

GreyImage turnQuarters(const GreyImage& src, int32_t quarters)
{
    // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 3
    // and 5 becomes 1.
    const int32_t q = ((quarters % 4) + 4) % 4;
    GreyImage out;
    out.width = q % 2 ? src.height : src.width;
    out.height = q % 2 ? src.width : src.height;
    out.px.resize(src.px.size());
    const int32_t W = src.width, H = src.height;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            int32_t tx = x, ty = y;
            if (q == 1) {  // counterclockwise: the top-right corner goes to the top left
                tx = y;
                ty = W - 1 - x;
            } else if (q == 2) {
                tx = W - 1 - x;
                ty = H - 1 - y;
            } else if (q == 3) {
                tx = H - 1 - y;
                ty = x;
            }
            out.px[static_cast<size_t>(ty) * static_cast<size_t>(out.width) + static_cast<size_t>(tx)] = src.at(x, y);
        }
    return out;
}

LabelledFace turnFaceQuarters(const LabelledFace& f, int32_t width, int32_t height, int32_t quarters)
{
    const int32_t q = ((quarters % 4) + 4) % 4;
    LabelledFace out = f;
    // Continuous coordinates: pixel x covers [x, x + 1).
    const double cx = f.x + f.w / 2, cy = f.y + f.h / 2;
    double tx = cx, ty = cy;
    // Edges are turned here, not pixel indices, so there is no minus 1 as in turnQuarters. In a
    // photo 100 wide, a box at (10, 30) of size 20 x 40 has its centre at (20, 50), which moves to
    // (50, 80); the turned box is 40 x 20 at (30, 70).
    if (q == 1) {
        tx = cy;
        ty = width - cx;
    } else if (q == 2) {
        tx = width - cx;
        ty = height - cy;
    } else if (q == 3) {
        tx = height - cy;
        ty = cx;
    }
    if (q % 2) {
        out.w = f.h;
        out.h = f.w;
    }
    out.x = tx - out.w / 2;
    out.y = ty - out.h / 2;
    // The copied landmarks still hold positions in the unturned photo, so they are dropped.
    out.lm68.clear();
    out.lm39.clear();
    return out;
}

int32_t orientClassOfQuarters(int32_t quarters)
{
    static const int32_t cls[4] = {1, 2, 4, 3};
    return cls[((quarters % 4) + 4) % 4];
}

OrientModel trainOrientation(const std::vector<OrientSample>& samples, const OrientConfig& cfg)
{
    OrientModel m;
    m.normaliser[0] = 0;
    // All classes choose from the same pool; they differ only in which samples count as positive.
    const std::vector<PixelPair> pool = pairPool(cfg.pool, cfg.seed);
    for (int32_t c = 1; c < kClasses; ++c) {
        m.tests[static_cast<size_t>(c)] = trainClass(samples, c, pool, cfg);
        m.normaliser[static_cast<size_t>(c)] = kNormaliser;
    }
    return m;
}

int32_t orientClassify(const OrientModel& m, const uint8_t* window, int32_t stride)
{
    int32_t best = 0;
    int64_t bestScore = 0;
    for (int32_t c = 0; c < kClasses; ++c) {
        const int32_t norm = m.normaliser[static_cast<size_t>(c)];
        // Also keeps the division below from dividing by zero.
        if (norm == 0)
            continue;
        int64_t sum = 0;
        for (const OrientTest& t : m.tests[static_cast<size_t>(c)]) {
            const uint8_t a = window[t.dy1 * stride + t.dx1], b = window[t.dy2 * stride + t.dx2];
            // A test that compares a pixel with itself has order 0 and a <= b, so the bias is
            // added for any window.
            if ((t.order == 0 && a <= b) || (t.order == -1 && a > b))
                sum += t.weight;
        }
        // The product needs 64 bits: it passes the 32-bit range once the sum reaches 32768.
        const int64_t score = sum * kNormaliser / norm;
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

bool parseOrientation(const std::vector<uint8_t>& bytes, OrientModel* out)
{
    const size_t words = static_cast<size_t>(kClasses) * (1 + 6 * kTests);
    if (bytes.size() < 4 * words)
        return false;
    auto word = [&](size_t i) {
        const uint8_t* p = bytes.data() + 4 * i;
        // Little-endian, whatever the host. The bytes are widened to unsigned first because
        // shifting a large top byte as a signed int would overflow.
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    };
    // Filled locally, so *out stays untouched when a coordinate is rejected.
    OrientModel m;
    // Positions in words: normalisers, then all orders, all coordinates, all weights. With 5
    // classes of 30 tests the blocks start at 0, 5, 155 and 755 and end at 905, which is 3620
    // bytes. Bytes after that are ignored.
    const size_t orders = kClasses, offsets = orders + kClasses * kTests, weights = offsets + 4 * kClasses * kTests;
    for (size_t c = 0; c < static_cast<size_t>(kClasses); ++c) {
        m.normaliser[c] = word(c);
        for (size_t t = 0; t < static_cast<size_t>(kTests); ++t) {
            const size_t i = c * kTests + t;
            OrientTest& e = m.tests[c][t];
            e.order = word(orders + i);
            e.dx1 = word(offsets + 4 * i);
            e.dy1 = word(offsets + 4 * i + 1);
            e.dx2 = word(offsets + 4 * i + 2);
            e.dy2 = word(offsets + 4 * i + 3);
            e.weight = word(weights + i);
            // The classifier reads no pixel outside the window; trained
            // tables never point there.
            for (int32_t d : {e.dx1, e.dy1, e.dx2, e.dy2})
                if (d < 0 || d >= kSide)
                    return false;
        }
    }
    *out = m;
    return true;
}

}  // namespace facetrain
