/*
 * Fits and runs a cascade of linear steps that moves a mean landmark shape onto a face, plus a
 * linear score that separates faces from other samples. freshFrame or seededFrame cuts the face
 * into a square frame, runStages describes the image round the current points and subtracts each
 * stage's output, and framePoints takes the result back to image pixels. trainCascade learns the
 * stage tables by ridge regression, one after another, moving its samples with the same integer
 * step that runStages uses. trainScore works on samples whose shapes are already filled in, and
 * frameScore applies the table it produces.
 */
#include "align_trainer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include <Eigen/Dense>

#include "align_internal.h"

namespace facetrain {

// Jaw 0..6 reversed; eyes: outer corners 7/19, upper lids 8..10 / 18..16,
// inner corners 11/15, lower lids 12..14 / 22..20; nostrils 23/24; outer lips:
// corners 25/29, upper 26..28 reversed, lower 30..32 reversed; inner lips
// 33..35 and 36..38 each reversed.
const int32_t kMirror39[kAlignK] = {6,  5,  4,  3,  2,  1,  0,  19, 18, 17, 16, 15, 22, 21, 20, 11, 10, 9,  8,  7,
                                    14, 13, 12, 24, 23, 29, 28, 27, 26, 25, 32, 31, 30, 35, 34, 33, 38, 37, 36};

// The point count fixes the table width at 72 * K + 1 columns: 2809, 721 and 361 for these three
// sets. A table trained with one set therefore cannot be applied with another.
const PointSet kPointSet39{39, 200, 15, kLmMean39};
const PointSet kPointSet10{10, 100, 9, kLmMean10};
const PointSet kPointSet5{5, 200, 30, kLmMean5};

namespace {

// Owns the work images for one frame size. The gradient step overwrites them, so threads must not
// share one, and F must match the frame that is copied in.
struct Planes {
    LandmarkPlane* frame = nullptr;
    LandmarkPlane* spare = nullptr;
    LandmarkPlane* magnitude = nullptr;
    LandmarkPlane* orientation = nullptr;
    explicit Planes(int32_t F = kAlignFrame) {
        frame = lmImageCreate(nullptr, F, F, 0);
        spare = lmImageCreate(nullptr, F, F, 0);
        magnitude = lmImageCreate(nullptr, F, F, 1);
        orientation = lmImageCreate(nullptr, F, F, 1);
    }
    ~Planes() {
        lmImageFree(nullptr, frame);
        lmImageFree(nullptr, spare);
        lmImageFree(nullptr, magnitude);
        lmImageFree(nullptr, orientation);
    }
    // The destructor frees all four images, so a copy would free them twice.
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;
};

constexpr size_t kFrameBytes = static_cast<size_t>(kAlignFrame) * kAlignFrame;

// NaN becomes 0 and everything else is held within plus or minus 2^30, because casting a double
// that does not fit int32_t is undefined.
int32_t toInt(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::max(-1073741824.0, std::min(1073741824.0, v)));
}

// Threads draw the next index from a shared counter, so uneven items balance out but which thread
// gets which item varies between runs. Use it where each item writes its own slot; t serves to
// pick per-thread scratch.
template <class Fn>
void parallelFor(int32_t n, int32_t threads, Fn fn) {
    std::atomic<int32_t> next{0};
    auto work = [&](int32_t t) {
        for (int32_t i = next++; i < n; i = next++) fn(i, t);
    };
    std::vector<std::thread> pool;
    for (int32_t t = 1; t < threads; ++t) pool.emplace_back(work, t);
    // The caller works as thread 0, so the work still gets done with a thread count of 1 or less.
    // Joining before return keeps everything captured by reference alive.
    work(0);
    for (auto& th : pool) th.join();
}

// Runs fn(i, t) with thread t taking i = t, t + threads, ...: sums gathered
// per thread then come out the same on every run with that thread count.
template <class Fn>
void parallelStrided(int32_t n, int32_t threads, Fn fn) {
    auto work = [&](int32_t t) {
        for (int32_t i = t; i < n; i += threads) fn(i, t);
    };
    std::vector<std::thread> pool;
    for (int32_t t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (auto& th : pool) th.join();
}

// Fills one feature row for the shape as it stands now. The byte count comes from f, so p must
// have been created with the same frame size.
void describe(const AlignFrame& f, const float* shape, Planes& p, int32_t* features, const PointSet& set = kPointSet39) {
    std::memcpy(p.frame->data, f.frame.data(), f.frame.size());
    lmGradients(p.frame, p.magnitude, p.orientation, lmAngleTable());
    int32_t scratch[72];
    lmDescribePoints(shape, set.K, set.patch, p.magnitude, p.orientation, features, scratch);
}

// Subtracts the predicted error, matching the training target of shape minus truth. Table weights
// are in units of 2^-22, and the float factor undoes that: a raw sum of 4194304 moves a coordinate
// back by 1 frame pixel.
void applyTable(const int16_t* table, const int32_t* features, float* shape, int32_t K = kAlignK) {
    int32_t raw[kAlignRows];
    lmApplyStage(table, features, raw, K);
    for (int32_t i = 0; i < 2 * K; ++i) {
        float d = static_cast<float>(raw[i]) * 2.3841858e-07f;
        shape[i] -= d;
    }
}

}  // namespace

// Builds a frame from a face box alone, with the set's mean shape as the start. The result is
// gathered in a local and moved out at the end, so a failure leaves *out untouched.
bool freshFrame(const LandmarkImage& image, const int32_t box[4], AlignFrame* out, const PointSet& set) {
    Planes p(set.frame);
    if (!p.frame) return false;
    int32_t valid[4];
    AlignFrame f;
    if (lmCropFace(p.frame, &image, box, set.frame, f.crop, &f.scale, 0, 1, valid) != LM_OK) return false;
    const uint8_t* d = static_cast<const uint8_t*>(p.frame->data);
    f.frame.assign(d, d + static_cast<size_t>(set.frame) * static_cast<size_t>(set.frame));
    std::memcpy(f.start, set.mean, sizeof(float) * 2 * static_cast<size_t>(set.K));
    *out = std::move(f);
    return true;
}

// Builds a frame from known landmarks: refits the box to them, turns the crop by their angle and
// shifts the mean start shape sideways by the yaw estimate. Works on the 39-point set only, and
// leaves *out untouched on failure.
bool seededFrame(const LandmarkImage& image, const int32_t boxIn[4], const LandmarkPoint* seed, AlignFrame* out) {
    const int32_t K = kAlignK, F = kAlignFrame;
    if (!seed || !lmPointsAny(seed, K)) return false;
    float s[kAlignRows];
    for (int32_t i = 0; i < K; ++i) {
        s[2 * i] = static_cast<float>(seed[i].x);
        s[2 * i + 1] = static_cast<float>(seed[i].y);
    }
    float angle = 0.0f;
    lmShapeAngle(s, K, &angle);
    int32_t box[4];
    std::memcpy(box, boxIn, sizeof box);
    int32_t fit[4];
    // A box fitted to the landmarks replaces the caller's box; if the fit fails, the caller's box
    // stays in use.
    if (lmShapeToBox(s, kLmMean39, K, F, F, fit) == 0) std::memcpy(box, fit, sizeof box);
    // Both sizes are divisors in the mapping below.
    if (box[2] == 0 || box[3] == 0) return false;
    float frameShape[kAlignRows];
    for (int32_t i = 0; i < K; ++i) {
        // The product is taken in 64 bits so that large coordinates cannot overflow, and the
        // division drops the fraction. With a 200-pixel frame, box x 50 and width 400, a seed x of
        // 250 gives 200 * 200 / 400 = 100.
        int64_t fx = (static_cast<int64_t>(seed[i].x) - box[0]) * F / box[2];
        int64_t fy = (static_cast<int64_t>(seed[i].y) - box[1]) * F / box[3];
        frameShape[2 * i] = static_cast<float>(fx);
        frameShape[2 * i + 1] = static_cast<float>(fy);
    }
    LandmarkAffine rot;
    // The points turn by -angle here, while the image warp below takes the matrix for +angle. That
    // second matrix is the one kept in f.affine, leading from the upright frame back to the
    // unturned crop.
    lmRotationMatrix(-angle, F, F, &rot);
    float upright[kAlignRows];
    lmApplyAffine(upright, frameShape, K, &rot);
    LandmarkAffine aff;
    lmRotationMatrix(angle, F, F, &aff);

    AlignFrame f;
    std::memcpy(f.start, kLmMean39, sizeof f.start);
    const int32_t shift = lmYawShift(upright);
    // Only the x coordinates move; the start shape is otherwise the plain mean.
    for (int32_t i = 0; i < K; ++i) f.start[2 * i] += static_cast<float>(shift);

    Planes p;
    if (!p.frame) return false;
    int32_t valid[4];
    if (lmCropFace(p.frame, &image, box, F, f.crop, &f.scale, 1, 1, valid) != LM_OK) return false;
    // The warp needs a source apart from its destination, so the crop is copied to the spare image
    // first.
    std::memcpy(p.spare->data, p.frame->data, kFrameBytes);
    lmWarpRotate(p.frame, p.spare, &aff);
    const uint8_t* d = static_cast<const uint8_t*>(p.frame->data);
    f.frame.assign(d, d + kFrameBytes);
    std::memcpy(f.affine, aff.m, sizeof f.affine);
    // Tells framePoints and imageToFrame that f.affine has to be taken into account.
    f.turned = true;
    *out = std::move(f);
    return true;
}

// The frame stays fixed while the shape moves, so features are computed afresh at the new points
// before each stage. The stages must run in training order, since each was fitted to the errors
// left by the ones before. shape must hold kAlignRows floats even for the smaller sets, because
// the whole start array is copied.
void runStages(const AlignFrame& f, const int16_t* const stages[LM_STAGES], float shape[kAlignRows],
               const PointSet& set) {
    Planes p(set.frame);
    std::memcpy(shape, f.start, sizeof f.start);
    std::vector<int32_t> features(kAlignCols);
    for (int32_t s = 0; s < LM_STAGES; ++s) {
        describe(f, shape, p, features.data(), set);
        applyTable(stages[s], features.data(), shape, set.K);
    }
}

// Goes from frame to image in the reverse order of the crop: undo the turn, then the scale and
// offset. The points end up clamped to the last valid row and column.
void framePoints(const AlignFrame& f, const float shape[kAlignRows], int32_t imageWidth, int32_t imageHeight,
                 LandmarkPoint* points, const PointSet& set) {
    const int32_t K = set.K;
    float s[kAlignRows];
    std::memcpy(s, shape, sizeof s);
    if (f.turned) {
        LandmarkAffine a;
        std::memcpy(a.m, f.affine, sizeof a.m);
        lmApplyAffine(s, s, K, &a);
    }
    // The mouth step is applied to the 39-point layout only.
    if (K == kAlignK) lmFixMouth(s, K);
    float img[kAlignRows];
    lmFrameToImage(s, img, K, f.crop[0], f.crop[1], f.scale);
    for (int32_t i = 0; i < K; ++i) {
        // floor rounds negative values down as well, so -0.5 becomes -1 where a bare cast would
        // give 0.
        points[i].x = toInt(std::floor(static_cast<double>(img[2 * i])));
        points[i].y = toInt(std::floor(static_cast<double>(img[2 * i + 1])));
    }
    lmClampPoints(points, K, 0, 0, imageWidth - 1, imageHeight - 1);
}

// Maps an image position into the frame, the opposite direction to framePoints but without its
// mouth step, rounding or clamping. With crop x 40 and scale 0.5, an image x of 240 lands at 100
// before any turn.
void imageToFrame(const AlignFrame& f, double x, double y, float* fx, float* fy) {
    double u = (x - f.crop[0]) * f.scale, v = (y - f.crop[1]) * f.scale;
    if (f.turned) {
        // The turn is a rotation: its inverse is its transpose.
        const float* m = f.affine;
        // The translation has to come off before the transpose is applied. For the quarter turn
        // {0, -1, 200, 1, 0, 0}, frame point (30, 50) maps to (150, 30); going back, du = -50 and
        // dv = 30 give (30, 50) again.
        double du = u - m[2], dv = v - m[5];
        double ru = m[0] * du + m[3] * dv;
        double rv = m[1] * du + m[4] * dv;
        u = ru;
        v = rv;
    }
    *fx = static_cast<float>(u);
    *fy = static_cast<float>(v);
}

// Rounds to the nearest multiple of 2^-22, the unit applyTable undoes. 0.001 becomes 4194, while
// 0.01 would be 41943 and is held at 32767, so the largest weight that fits is about 0.0078. NaN
// becomes 0.
int16_t quantizeStageWeight(float v) {
    double q = std::floor(static_cast<double>(v) * 4194304.0 + 0.5);
    if (!(q == q)) q = 0;
    q = std::max(-32768.0, std::min(32767.0, q));
    return static_cast<int16_t>(q);
}

// Mean point distance divided by the sample's norm, which makes faces of different size
// comparable. The floor of 1e-3 keeps a zero norm from dividing by zero.
static double sampleError(const TrainSample& s, int32_t K) {
    double sum = 0;
    for (int32_t i = 0; i < K; ++i)
        sum += std::hypot(static_cast<double>(s.shape[2 * i]) - s.truth[2 * i],
                          static_cast<double>(s.shape[2 * i + 1]) - s.truth[2 * i + 1]);
    return sum / K / std::max(1e-3f, s.norm);
}

// Reports 0 for both figures when there are no samples. With an even count the median is the upper
// of the two middle values: of 4 errors, the third smallest.
void cascadeError(const std::vector<TrainSample>& samples, double* mean, double* median, int32_t K) {
    std::vector<double> e;
    e.reserve(samples.size());
    for (const TrainSample& s : samples) e.push_back(sampleError(s, K));
    double sum = 0;
    for (double v : e) sum += v;
    *mean = e.empty() ? 0 : sum / static_cast<double>(e.size());
    if (e.empty()) {
        *median = 0;
        return;
    }
    std::nth_element(e.begin(), e.begin() + static_cast<ptrdiff_t>(e.size() / 2), e.end());
    *median = e[e.size() / 2];
}

// Overwrites each sample's shape: it starts from f.start and ends where the trained cascade leaves
// it. For each stage it describes all samples, gathers the normal equations, chooses a ridge on
// held-out groups, refits on everything, quantizes, and moves the samples on.
void trainCascade(std::vector<TrainSample>& samples, const CascadeOptions& opt, std::vector<float> weights[LM_STAGES],
                  std::vector<int16_t> tables[LM_STAGES], const PointSet& set) {
    using Eigen::MatrixXd;
    const int32_t N = static_cast<int32_t>(samples.size());
    const int32_t T = std::max(1, opt.threads);
    const int32_t K = set.K, C = 72 * K + 1, R = 2 * K;
    // One row of C features per sample, filled again for each stage and used twice: for the fit
    // and then for moving the shapes.
    std::vector<int32_t> feats(static_cast<size_t>(N) * C);
    for (TrainSample& s : samples) std::memcpy(s.shape, s.f.start, sizeof s.shape);
    if (opt.verbose) {
        double m, md;
        cascadeError(samples, &m, &md, K);
        std::printf("  start: error mean %.4f median %.4f (%d samples)\n", m, md, N);
        std::fflush(stdout);
    }
    for (int32_t st = 0; st < LM_STAGES; ++st) {
        std::vector<std::unique_ptr<Planes>> planes;
        for (int32_t t = 0; t < T; ++t) planes.emplace_back(new Planes(set.frame));
        parallelFor(N, T, [&](int32_t i, int32_t t) {
            describe(samples[i].f, samples[i].shape, *planes[t], feats.data() + static_cast<size_t>(i) * C, set);
        });
        // Normal equations; the examples of every tenth face are held out to
        // choose the ridge (examples of one face are too alike to judge it).
        struct Acc {
            // Index 0 gathers the samples used for fitting, index 1 the held-out ones. yty is the
            // sum of squared targets, needed to turn the products into an actual error.
            MatrixXd xtx[2], xty[2];
            double yty[2] = {0, 0};
        };
        std::vector<Acc> acc(T);
        const int32_t block = 128;
        const int32_t blocks = (N + block - 1) / block;
        for (Acc& a : acc)
            for (int h = 0; h < 2; ++h) {
                a.xtx[h] = MatrixXd::Zero(C, C);
                a.xty[h] = MatrixXd::Zero(C, R);
            }
        // Each thread adds to its own accumulator, so no lock is needed. Fixed block ownership
        // matters because floating-point sums depend on the order of addition.
        parallelStrided(blocks, T, [&](int32_t b, int32_t t) {
            Acc& a = acc[t];
            for (int h = 0; h < 2; ++h) {
                std::vector<int32_t> idx;
                // group decides the side, not the sample index, so all examples sharing a group
                // stay together. Groups 0, 10, 20 and so on are held out.
                for (int32_t i = b * block; i < std::min(N, (b + 1) * block); ++i)
                    if ((samples[i].group % 10 == 0) == (h == 1)) idx.push_back(i);
                if (idx.empty()) continue;
                const int32_t n = static_cast<int32_t>(idx.size());
                MatrixXd X(C, n), Y(R, n);
                for (int32_t k = 0; k < n; ++k) {
                    const int32_t* f = feats.data() + static_cast<size_t>(idx[k]) * C;
                    // Scaling by 1/4096 keeps the products in a moderate range; it is undone when
                    // the weights are stored.
                    for (int32_t j = 0; j < C; ++j) X(j, k) = f[j] / 4096.0;
                    const TrainSample& s = samples[idx[k]];
                    for (int32_t r = 0; r < R; ++r) {
                        // The target is what must be subtracted: a coordinate at 103 with its
                        // truth at 100 gives 3.
                        double y = static_cast<double>(s.shape[r]) - s.truth[r];
                        Y(r, k) = y;
                        a.yty[h] += y * y;
                    }
                }
                // Only the lower triangle is updated, which halves the work. The upper half is not
                // valid until it is mirrored after the merge.
                a.xtx[h].selfadjointView<Eigen::Lower>().rankUpdate(X);
                a.xty[h].noalias() += X * Y.transpose();
            }
        });
        MatrixXd XA = acc[0].xtx[0], XB = acc[0].xtx[1], YA = acc[0].xty[0], YB = acc[0].xty[1];
        double yyB = acc[0].yty[1];
        for (int32_t t = 1; t < T; ++t) {
            XA += acc[t].xtx[0];
            XB += acc[t].xtx[1];
            YA += acc[t].xty[0];
            YB += acc[t].xty[1];
            yyB += acc[t].yty[1];
        }
        // Releases the per-thread matrices before the solves make copies of their own. At 2809
        // columns each one takes about 63 MB, two per thread.
        acc.clear();
        // The error formula multiplies by the full matrix, so the upper half has to be filled in.
        XA = XA.selfadjointView<Eigen::Lower>();
        XB = XB.selfadjointView<Eigen::Lower>();
        // The ridge is set relative to the mean feature energy, so the same factors suit any
        // feature scale or sample count. The last column is left out, as it is in the penalty.
        const double unit = XA.diagonal().head(C - 1).mean();
        auto solve = [&](const MatrixXd& A, const MatrixXd& B, double lambda) {
            MatrixXd M = A;
            for (int32_t j = 0; j < C - 1; ++j) M(j, j) += lambda;
            // The last column escapes the ridge and gets only a tiny relative amount, plus 1e-9 so
            // that its diagonal entry cannot stay at zero.
            M(C - 1, C - 1) += 1e-9 * (M(C - 1, C - 1) + 1);
            return MatrixXd(M.llt().solve(B));
        };
        const double factors[] = {0.01, 0.03, 0.1, 0.3, 1, 3, 10, 30};
        const int32_t nf = static_cast<int32_t>(sizeof factors / sizeof factors[0]);
        std::vector<double> errs(nf);
        parallelFor(nf, T, [&](int32_t k, int32_t) {
            MatrixXd W = solve(XA, YA, factors[k] * unit);
            // Gives the summed squared error on the held-out samples without visiting them again.
            // With one sample x = 2, y = 3 and W = 1 it is 4 - 2 * 6 + 9 = 1, the same as (3 -
            // 2)^2.
            errs[k] = (W.transpose() * XB * W).trace() - 2 * (W.transpose() * YB).trace() + yyB;
        });
        double bestErr = 1e300, bestLambda = unit;
        for (int32_t k = 0; k < nf; ++k) {
            if (opt.verbose)
                std::printf("  stage %d ridge %.3g: held-out squared error %.6g\n", st, factors[k] * unit, errs[k]);
            // A NaN error fails this test and is never chosen; if no candidate passes, the ridge
            // stays at unit. Equal errors go to the smaller factor.
            if (errs[k] < bestErr) {
                bestErr = errs[k];
                bestLambda = factors[k] * unit;
            }
        }
        // With the ridge settled, the held-out samples join the final fit.
        MatrixXd W = solve(XA + XB, YA + YB, bestLambda);
        weights[st].assign(static_cast<size_t>(R) * C, 0.0f);
        tables[st].assign(static_cast<size_t>(R) * C, 0);
        int64_t clipped = 0;
        for (int32_t r = 0; r < R; ++r)
            for (int32_t j = 0; j < C; ++j) {
                // W was fitted to features divided by 4096, so the same division here makes it fit
                // raw integer features. W has one column per coordinate, while the tables store
                // one row per coordinate.
                float v = static_cast<float>(W(j, r) / 4096.0);
                weights[st][static_cast<size_t>(r) * C + j] = v;
                int16_t q = quantizeStageWeight(v);
                if (q == 32767 || q == -32768) ++clipped;
                tables[st][static_cast<size_t>(r) * C + j] = q;
            }
        // The samples move by the quantized table, not the float weights, so the next stage learns
        // to correct rounding and clamping errors too. The features are still those taken before
        // the move, as in runStages.
        parallelFor(N, T, [&](int32_t i, int32_t) {
            applyTable(tables[st].data(), feats.data() + static_cast<size_t>(i) * C, samples[i].shape, K);
        });
        if (opt.verbose) {
            double m, md;
            cascadeError(samples, &m, &md, K);
            std::printf("  stage %d: ridge %.3g, %lld weights at the int16 limit, error mean %.4f median %.4f\n", st,
                        bestLambda, static_cast<long long>(clipped), m, md);
            std::fflush(stdout);
        }
    }
}

// Skips the seven jaw points and describes the remaining 32, which gives the 32 * 72 = 2304 values
// the score uses. The frame must hold kFrameBytes bytes.
static void describeScored(const AlignFrame& f, const float* shape, Planes& p, int32_t* features) {
    std::memcpy(p.frame->data, f.frame.data(), kFrameBytes);
    lmGradients(p.frame, p.magnitude, p.orientation, lmAngleTable());
    int32_t scratch[72];
    lmDescribePoints(shape + 2 * 7, 32, 15, p.magnitude, p.orientation, features, scratch);
}

// Scores a fitted shape on its frame. The features come from describeScored, as in trainScore, and
// a table is only meaningful while both use the same points and patch size.
float frameScore(const AlignFrame& f, const float shape[kAlignRows], const int32_t* table) {
    Planes p;
    std::vector<int32_t> features(kAlignCols);
    describeScored(f, shape, p, features.data());
    float sc = 0.0f;
    lmScore(features.data(), table, 2304, &sc);
    return sc;
}

// Fits one weight vector by ridge regression with target 1 for faces and 0 for others, then stores
// it as floats and as integers. accept only affects the printed rates, not the weights.
void trainScore(const std::vector<TrainSample>& faces, const std::vector<TrainSample>& others, double accept,
                const CascadeOptions& opt, std::vector<float>* weights, std::vector<int32_t>* table) {
    using Eigen::MatrixXd;
    using Eigen::VectorXd;
    const int32_t D = 2304;
    const int32_t T = std::max(1, opt.threads);
    const int32_t nf = static_cast<int32_t>(faces.size()), n = nf + static_cast<int32_t>(others.size());
    // Presents both lists as one: indices below nf are faces, the rest are others.
    auto sampleAt = [&](int32_t i) -> const TrainSample& { return i < nf ? faces[i] : others[i - nf]; };
    // Rows are kAlignCols apart, but only the first 2304 values of each enter the fit.
    std::vector<int32_t> feats(static_cast<size_t>(n) * kAlignCols);
    std::vector<std::unique_ptr<Planes>> planes;
    for (int32_t t = 0; t < T; ++t) planes.emplace_back(new Planes());
    parallelFor(n, T, [&](int32_t i, int32_t t) {
        describeScored(sampleAt(i).f, sampleAt(i).shape, *planes[t], feats.data() + static_cast<size_t>(i) * kAlignCols);
    });
    // Each class weighs as much as the other; the examples of every tenth face
    // (and every tenth other) held out.
    const double wFace = n / (2.0 * std::max(1, nf)), wOther = n / (2.0 * std::max(1, n - nf));
    struct Acc {
        MatrixXd xtx[2];
        VectorXd xty[2];
        double yty[2] = {0, 0};
    };
    std::vector<Acc> acc(T);
    for (Acc& a : acc)
        for (int h = 0; h < 2; ++h) {
            a.xtx[h] = MatrixXd::Zero(D, D);
            a.xty[h] = VectorXd::Zero(D);
        }
    const int32_t block = 128, blocks = (n + block - 1) / block;
    parallelStrided(blocks, T, [&](int32_t b, int32_t t) {
        Acc& a = acc[t];
        for (int h = 0; h < 2; ++h) {
            std::vector<int32_t> idx;
            for (int32_t i = b * block; i < std::min(n, (b + 1) * block); ++i)
                if ((sampleAt(i).group % 10 == 0) == (h == 1)) idx.push_back(i);
            if (idx.empty()) continue;
            const int32_t m = static_cast<int32_t>(idx.size());
            MatrixXd X(D, m);
            VectorXd Y(m);
            for (int32_t k = 0; k < m; ++k) {
                const int32_t* f = feats.data() + static_cast<size_t>(idx[k]) * kAlignCols;
                // Features and target are both multiplied by the root, so the squared error
                // carries the weight itself.
                const double w = std::sqrt(idx[k] < nf ? wFace : wOther);
                for (int32_t j = 0; j < D; ++j) X(j, k) = w * f[j] / 4096.0;
                Y(k) = idx[k] < nf ? w : 0.0;
                a.yty[h] += Y(k) * Y(k);
            }
            a.xtx[h].selfadjointView<Eigen::Lower>().rankUpdate(X);
            a.xty[h].noalias() += X * Y;
        }
    });
    MatrixXd XA = acc[0].xtx[0], XB = acc[0].xtx[1];
    VectorXd YA = acc[0].xty[0], YB = acc[0].xty[1];
    double yyB = acc[0].yty[1];
    for (int32_t t = 1; t < T; ++t) {
        XA += acc[t].xtx[0];
        XB += acc[t].xtx[1];
        YA += acc[t].xty[0];
        YB += acc[t].xty[1];
        yyB += acc[t].yty[1];
    }
    acc.clear();
    XA = XA.selfadjointView<Eigen::Lower>();
    XB = XB.selfadjointView<Eigen::Lower>();
    const double unit = XA.diagonal().mean();
    const double factors[] = {0.001, 0.01, 0.1, 1, 10};
    const int32_t nl = static_cast<int32_t>(sizeof factors / sizeof factors[0]);
    std::vector<double> errs(nl);
    auto solve = [&](const MatrixXd& A, const VectorXd& B, double lambda) {
        MatrixXd M = A;
        // Unlike in the cascade, every column takes the ridge.
        M.diagonal().array() += lambda;
        return VectorXd(M.llt().solve(B));
    };
    parallelFor(nl, T, [&](int32_t k, int32_t) {
        VectorXd W = solve(XA, YA, factors[k] * unit);
        // The weighted held-out squared error, by the same expansion as in trainCascade.
        errs[k] = W.dot(XB * W) - 2 * W.dot(YB) + yyB;
    });
    int32_t best = 0;
    for (int32_t k = 1; k < nl; ++k)
        if (errs[k] < errs[best]) best = k;
    VectorXd W = solve(XA + XB, YA + YB, factors[best] * unit);
    weights->assign(D, 0.0f);
    table->assign(D, 0);
    for (int32_t j = 0; j < D; ++j) {
        const float v = static_cast<float>(W(j) / 4096.0);
        (*weights)[j] = v;
        // Units of 2^-26 in 32 bits leave room for weights up to about 32 in size; 0.001 becomes
        // 67109.
        double q = std::floor(static_cast<double>(v) * 67108864.0 + 0.5);
        q = std::max(-2147483648.0, std::min(2147483647.0, q));
        (*table)[j] = static_cast<int32_t>(q);
    }
    if (opt.verbose) {
        int32_t faceOk = 0, otherOk = 0;
        for (int32_t i = 0; i < n; ++i) {
            float sc = 0.0f;
            // The tally uses the integer table, as frameScore does, and a score must exceed accept
            // strictly. It runs over all samples, which also went into the final fit.
            lmScore(feats.data() + static_cast<size_t>(i) * kAlignCols, table->data(), D, &sc);
            if (sc > accept) ++(i < nf ? faceOk : otherOk);
        }
        std::printf("  score: ridge %.3g, faces accepted %.4f, others accepted %.4f\n", factors[best] * unit,
                    faceOk / std::max(1.0, static_cast<double>(nf)),
                    otherOk / std::max(1.0, static_cast<double>(n - nf)));
    }
}

}  // namespace facetrain
