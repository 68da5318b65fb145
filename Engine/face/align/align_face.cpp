// Landmark aligner: per-face alignment (fresh, tracking and seeded modes) for
// the 39-, 10- and 5-point configurations.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "align_internal.h"

namespace {

// Holds what differs between the configurations, so alignFace serves them with one body.
// scoreValues must stay 72 times scorePoints, since each scored point yields 72 descriptor values:
// 39 points score 32 of them from point 7 on, hence 32 * 72 = 2304.
struct Variant {
    int32_t K;
    bool yawShift;        // 39 points: yaw shift and refit from the upright shape
    bool fixMouth;
    bool trackingSet;     // a separate stage set when a previous shape is known
    int32_t scorePoints;  // first point and count scored
    int32_t scoreFirst;
    int32_t scoreValues;
    float scoreFactor;
    float accept;
    int32_t smoothNumerator;  // s = numerator * crop.size / F
    bool roundHalf;
    const int32_t* refitWeights;  // tracking refit of the 10- and 5-point models
};

const int32_t kRefit10[10] = {3, 3, 3, 3, 3, 3, 1, 1, 1, 1};
const int32_t kRefit5[5] = {1, 1, 1, 1, 1};

const Variant kVariant39 = {39, true, true, true, 32, 7, 2304, 1.0f, 0.3f, 1, true, nullptr};
const Variant kVariant10 = {10, false, false, false, 10, 0, 720, 2.0f, 0.4f, 2, false, kRefit10};
const Variant kVariant5 = {5, false, false, false, 5, 0, 360, 2.0f, 0.4f, 2, false, kRefit5};

// Truncates toward zero, so callers floor first. NaN becomes 0, and the bound of 2^30 keeps the
// cast defined.
int32_t toInt(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::max(-1073741824.0, std::min(1073741824.0, v)));
}

// Points given to the yaw score: 7, 9, ..., 21, then 23..38.
void yawPoints(const float* upright, float out[48]) {
    int32_t n = 0;
    for (int32_t i = 7; i <= 21; i += 2, ++n) {
        out[2 * n] = upright[2 * i];
        out[2 * n + 1] = upright[2 * i + 1];
    }
    for (int32_t i = 23; i <= 38; ++i, ++n) {
        out[2 * n] = upright[2 * i];
        out[2 * n + 1] = upright[2 * i + 1];
    }
}

// Codes 2 and 3 undo each other; the others are their own inverse.
int32_t inverseMode(int32_t code) { return code == 2 ? 3 : code == 3 ? 2 : code; }

// points is input as well as output: seeded mode reads its start shape from it. The model carries
// crop, shapes, angle and hasPrevious from call to call, so calls on one model must not overlap.
int32_t alignFace(const Variant& v, LandmarkModel* model, const LandmarkImage* image, const int32_t* boxIn,
                  int32_t code, int32_t mode, LandmarkPoint* points) {
    if (!model) return LM_ERR_NO_MODEL;
    if (!image) return LM_ERR_IMAGE;
    if (!points) return LM_ERR_NO_OUTPUT;
    const int32_t K = v.K;
    const int32_t F = model->frameSize;
    int32_t box[4] = {0, 0, 0, 0};
    if (boxIn) std::memcpy(box, boxIn, sizeof box);
    float roll = 0.0f;
    LandmarkAffine rot;

    if (mode == LM_MODE_SEEDED) {
        if (!lmPointsAny(points, K)) return LM_ERR_SEED;
        float seed[2 * LM_MAX_POINTS];
        for (int32_t i = 0; i < K; ++i) {
            seed[2 * i] = static_cast<float>(points[i].x);
            seed[2 * i + 1] = static_cast<float>(points[i].y);
        }
        float angle = 0.0f;
        lmShapeAngle(seed, K, &angle);
        int32_t fit[4];
        if (lmShapeToBox(seed, model->meanShapes, K, F, F, fit) == 0) std::memcpy(box, fit, sizeof box);
        // Guards the divisions by box width and height below.
        if (box[2] == 0 || box[3] == 0) return LM_ERR_SEED;
        // Must be set before the crop and the stage choice, which read it: the box is then taken
        // as it stands, the roll warp runs, and 39 points use the tracking stages.
        model->hasPrevious = 1;
        lmCopyPoints(model->imageShape, seed, K);
        model->angle = angle;
        for (int32_t i = 0; i < K; ++i) {
            // Image to frame pixels in whole numbers: with F = 96, box left 100 and width 120, x =
            // 160 gives 60 * 96 / 120 = 48.
            int64_t fx = (static_cast<int64_t>(points[i].x) - box[0]) * F / box[2];
            int64_t fy = (static_cast<int64_t>(points[i].y) - box[1]) * F / box[3];
            model->frameShape[2 * i] = static_cast<float>(fx);
            model->frameShape[2 * i + 1] = static_cast<float>(fy);
        }
        lmRotationMatrix(-angle, F, F, &rot);
        lmApplyAffine(model->uprightShape, model->frameShape, K, &rot);
        code = 1;
        roll = angle;
    } else {
        if (code < 1 || code > 4) code = 1;
        if (mode != LM_MODE_TRACK) mode = LM_MODE_FRESH;
        if (mode == LM_MODE_FRESH) {
            model->hasPrevious = 0;
            model->angle = 0.0f;
        } else if (!model->hasPrevious) {
            // Tracking without history uses the caller's box like a fresh call, but is still
            // scored and can start a track.
            model->angle = 0.0f;
        } else {
            int32_t fit[4];
            if (lmShapeToBox(model->frameShape, model->meanShapes + (code - 1) * 2 * LM_MAX_POINTS, K, F, F, fit) != 0)
                std::memcpy(fit, box, sizeof fit);
            // crop still describes the last call, until lmCropFace overwrites it. The fitted box
            // is in that crop's frame pixels: with crop size 200, crop left 30 and F = 96, a
            // fitted left of 24 becomes 24 * 200 / 96 + 30 = 80.
            const int64_t cs = model->crop[2];
            box[0] = static_cast<int32_t>(fit[0] * cs / F + model->crop[0]);
            box[1] = static_cast<int32_t>(fit[1] * cs / F + model->crop[1]);
            box[2] = box[3] = static_cast<int32_t>(fit[2] * cs / F);
        }
        roll = model->angle;
    }

    // The regression starts from the mean shape, turned by the kept roll.
    lmRotationMatrix(roll, F, F, model->affine);
    // Replaces the last call's shape, which the box fit above has already used. With history, the
    // warp below takes the roll out of the pixels, and the same affine puts it back into the
    // result.
    lmCopyPoints(model->frameShape, model->initialShape, K);

    if (model->hasPrevious) {
        if (v.yawShift) {
            const int32_t shift = lmYawShift(model->uprightShape);
            if (mode == LM_MODE_TRACK && shift != 0) {
                int32_t w[39];
                for (int32_t i = 0; i < 39; ++i) w[i] = i < 7 ? 0 : 1;
                lmRefitShape(model->frameShape, model->uprightShape, K, w);
            }
            for (int32_t i = 0; i < K; ++i) model->frameShape[2 * i] += static_cast<float>(shift);
        } else if (mode == LM_MODE_TRACK) {
            lmRefitShape(model->frameShape, model->uprightShape, K, v.refitWeights);
        }
    }

    float scale = 1.0f;
    int32_t valid[4];
    int32_t r = lmCropFace(model->frame, image, box, F, model->crop, &scale, model->hasPrevious, code, valid);
    if (r != LM_OK) return r;

    if (code != 1) {
        lmRotateImage(model->frameSpare, model->frame, code);
        std::memcpy(model->frame->data, model->frameSpare->data, static_cast<size_t>(F) * F);
    }
    if (model->hasPrevious) {
        std::memcpy(model->frameSpare->data, model->frame->data, static_cast<size_t>(F) * F);
        lmWarpRotate(model->frame, model->frameSpare, model->affine);
    }
    lmGradients(model->frame, model->magnitude, model->orientation, model->orientationTable);

    const int16_t* const* stages = (v.trackingSet && model->hasPrevious) ? model->trackStages : model->stages;
    // Each stage describes the patches around the points as the stage before left them, so the
    // order of stages matters. The raw sums are scaled by 2^-22, so 4194304 means one frame pixel,
    // and are subtracted.
    for (int32_t s = 0; s < LM_STAGES; ++s) {
        lmDescribePoints(model->frameShape, K, model->patchSize, model->magnitude, model->orientation,
                         model->features, model->descriptorScratch);
        lmApplyStage(stages[s], model->features, model->rawDelta, K);
        for (int32_t i = 0; i < 2 * K; ++i) {
            model->delta[i] = static_cast<float>(model->rawDelta[i]) * 2.3841858e-07f;
            model->frameShape[i] -= model->delta[i];
        }
    }

    // Scoring must happen while frameShape still lies in the warped frame that the gradient planes
    // were made from. It overwrites the features, which the stages no longer need.
    if (mode == LM_MODE_TRACK || mode == LM_MODE_SEEDED) {
        lmCopyPoints(model->uprightShape, model->frameShape, K);
        lmDescribePoints(model->frameShape + 2 * v.scoreFirst, v.scorePoints, model->patchSize, model->magnitude,
                         model->orientation, model->features, model->descriptorScratch);
        float sc = 0.0f;
        lmScore(model->features, model->scoreWeights, v.scoreValues, &sc);
        model->score = v.scoreFactor * sc;
    }

    if (model->hasPrevious) {
        lmApplyAffine(model->frameShape, model->frameShape, K, model->affine);
        // Saved before lmFrameToImage overwrites imageShape, because the smoothing takes both
        // shapes.
        lmCopyPoints(model->previousImageShape, model->imageShape, K);
    }
    if (v.fixMouth) lmFixMouth(model->frameShape, K);
    if (code != 1) lmRotatePoints(model->frameShape, model->frameShape, K, F, F, code);
    const int32_t cropLeft = model->crop[0], cropTop = model->crop[1];
    lmFrameToImage(model->frameShape, model->imageShape, K, cropLeft, cropTop, scale);

    // A seeded call skips this, as its previous shape is the seed itself. s is truncated to a
    // whole number: numerator 2, crop size 250 and F = 96 give 500 / 96 = 5. Rebuilding frameShape
    // keeps the stored state in step with the smoothed points.
    if (model->hasPrevious && mode != LM_MODE_SEEDED) {
        float s = static_cast<float>((v.smoothNumerator * static_cast<int64_t>(model->crop[2])) / F);
        lmSmoothTemporal(model->previousImageShape, model->imageShape, K, model->imageShape, s);
        lmImageToFrame(model->imageShape, model->frameShape, K, cropLeft, cropTop, scale);
    }

    // The upright shape and roll the next tracking call starts from.
    if (code != 1 || model->hasPrevious || !v.yawShift) {
        // The code is undone so that the measured angle holds only the remaining roll. It is
        // applied again afterwards, because the next tracking call fits its box with the mean
        // shape for that code.
        if (code != 1) lmRotatePoints(model->frameShape, model->frameShape, K, F, F, inverseMode(code));
        lmRotationMatrix(-model->angle, F, F, &rot);
        lmApplyAffine(model->uprightShape, model->frameShape, K, &rot);
    }
    float newAngle = 0.0f;
    lmShapeAngle(model->frameShape, K, &newAngle);
    // With 39 points a change of up to 0.04 keeps the old angle, so small jitter does not turn the
    // next crop.
    if (!v.yawShift || std::fabs(model->angle - newAngle) > 0.04f) model->angle = newAngle;
    lmRotationMatrix(model->angle, F, F, model->affine);
    if (code != 1) lmRotatePoints(model->frameShape, model->frameShape, K, F, F, code);

    bool rejected = false;
    int32_t bbox[4];
    lmShapeBox(model->imageShape, K, bbox);
    // A collapsed shape gets 0.15, below both accept limits of 0.3 and 0.4. Tracking rejects it; a
    // seeded call still returns its points with that score.
    if (model->hasPrevious && (bbox[2] <= 9 || bbox[3] <= 9)) {
        model->score = 0.15f;
        if (mode == LM_MODE_TRACK) rejected = true;
    }

    if (mode == LM_MODE_TRACK) {
        if (!rejected && model->score > v.accept) {
            for (int32_t i = 0; i < K; ++i) {
                double x = model->imageShape[2 * i], y = model->imageShape[2 * i + 1];
                points[i].x = toInt(std::floor(v.roundHalf ? x + 0.5 : x));
                points[i].y = toInt(std::floor(v.roundHalf ? y + 0.5 : y));
                if (v.roundHalf) {
                    model->previousImageShape[2 * i] = static_cast<float>(points[i].x);
                    model->previousImageShape[2 * i + 1] = static_cast<float>(points[i].y);
                }
            }
            model->hasPrevious = 1;
        } else {
            // Dropping the history makes the next tracking call start again from the caller's box.
            std::memset(points, 0, static_cast<size_t>(K) * sizeof(LandmarkPoint));
            std::memset(model->uprightShape, 0, static_cast<size_t>(K) * 2 * sizeof(float));
            model->hasPrevious = 0;
            return LM_REJECTED;
        }
    } else {
        for (int32_t i = 0; i < K; ++i) {
            points[i].x = toInt(std::floor(static_cast<double>(model->imageShape[2 * i])));
            points[i].y = toInt(std::floor(static_cast<double>(model->imageShape[2 * i + 1])));
        }
    }
    lmClampPoints(points, K, 0, 0, image->width - 1, image->height - 1);
    return LM_OK;
}

}  // namespace

// Turns the yaw score into a horizontal shift of -6 to 6 whole frame pixels. Scores from -15 to 10
// give 0; beyond that the shift starts at 2 or -3 and grows by one per 3 of score. So -24 gives 2
// + 9 / 3 = 5, and 16 gives -6 / 3 - 3 = -5.
int32_t lmYawShift(const float* upright) {
    float pts[48];
    yawPoints(upright, pts);
    const float s = lmYawScore(pts, 24);
    float vv = 0.0f;
    if (s < -15.0f) vv = std::trunc(2.0f - (s + 15.0f) / 3.0f);
    else if (s > 10.0f) vv = std::trunc((10.0f - s) / 3.0f - 3.0f);
    return static_cast<int32_t>(std::max(-6.0f, std::min(6.0f, vv)));
}

// A null box counts as all zeros; points needs room for 39 entries.
int32_t lmAlign39(memCtx ctx, LandmarkModel* model, const LandmarkImage* image, const int32_t* box, int32_t code,
                  int32_t mode, LandmarkPoint* points) {
    (void)ctx;
    return alignFace(kVariant39, model, image, box, code, mode, points);
}

int32_t lmAlign10(memCtx ctx, LandmarkModel* model, const LandmarkImage* image, const int32_t* box, int32_t code,
                  int32_t mode, LandmarkPoint* points) {
    (void)ctx;
    return alignFace(kVariant10, model, image, box, code, mode, points);
}

int32_t lmAlign5(memCtx ctx, LandmarkModel* model, const LandmarkImage* image, const int32_t* box, int32_t code,
                 int32_t mode, LandmarkPoint* points) {
    (void)ctx;
    return alignFace(kVariant5, model, image, box, code, mode, points);
}
