// Landmark aligner: the aligner handle, the model record and its three
// configurations, the multi-face entry and the tracking assignment.
#include <algorithm>
#include <cstring>

#include "align_internal.h"
#include "engine_size.h"

static const int32_t kShapeFloats = 2 * LM_MAX_POINTS;  // one shape of the largest configuration

// Also the way out for a half-built record: lmModelCreateWithTables zeroes the record first, so
// members it did not get are null here. The stage tables, score weights and table set are borrowed
// and are not freed.
void lmModelFree(memCtx ctx, LandmarkModel** model) {
    if (!model || !*model) return;
    LandmarkModel* m = *model;
    lmImageFree(ctx, m->frame);
    lmImageFree(ctx, m->frameSpare);
    lmImageFree(ctx, m->magnitude);
    lmImageFree(ctx, m->orientation);
    memFree(ctx, m->features);
    memFree(ctx, m->descriptorScratch);
    memFree(ctx, m->delta);
    memFree(ctx, m->rawDelta);
    // Base of the block that imageShape through uprightShape point into, so those are not freed on
    // their own.
    memFree(ctx, m->meanShapes);
    memFree(ctx, m->affine);
    if (m->pool) (void)taskPoolDestroy(m->pool);
    memFree(ctx, m);
    *model = nullptr;
}

// Allocates once for the largest configuration; lmSetMode later changes only sizes, pointers and
// contents. tables is kept by pointer, so it has to outlive the model.
LandmarkModel* lmModelCreateWithTables(memCtx ctx, const LandmarkTableSet* tables) {
    if (!tables) return nullptr;
    LandmarkModel* m = static_cast<LandmarkModel*>(memAlloc(ctx, static_cast<int32_t>(sizeof(LandmarkModel))));
    if (!m) return nullptr;
    std::memset(m, 0, sizeof(LandmarkModel));
    m->frameSize = LM_MAX_FRAME;
    m->stageCount = LM_STAGES;
    m->featureLength = LM_MAX_FEATURES;
    m->pointCount = 39;
    m->descriptorLength = LM_DESCRIPTOR;
    m->patchSize = 15;
    m->tables = tables;
    m->frame = lmImageCreate(ctx, LM_MAX_FRAME, LM_MAX_FRAME, 0);
    m->frameSpare = lmImageCreate(ctx, LM_MAX_FRAME, LM_MAX_FRAME, 0);
    m->magnitude = lmImageCreate(ctx, LM_MAX_FRAME, LM_MAX_FRAME, 1);
    m->orientation = lmImageCreate(ctx, LM_MAX_FRAME, LM_MAX_FRAME, 1);
    m->features = static_cast<int32_t*>(memAlloc(ctx, LM_MAX_FEATURES * 4));
    m->descriptorScratch = static_cast<int32_t*>(memAlloc(ctx, LM_DESCRIPTOR * 4));
    m->delta = static_cast<float*>(memAlloc(ctx, kShapeFloats * 4));
    m->rawDelta = static_cast<int32_t*>(memAlloc(ctx, kShapeFloats * 4));
    // Mean shape in four rotations, then the five working shapes.
    m->meanShapes = static_cast<float*>(memAlloc(ctx, 9 * kShapeFloats * 4));
    m->affine = static_cast<LandmarkAffine*>(memAlloc(ctx, static_cast<int32_t>(sizeof(LandmarkAffine))));
    if (!m->frame || !m->frameSpare || !m->magnitude || !m->orientation || !m->features || !m->descriptorScratch ||
        !m->delta || !m->rawDelta || !m->meanShapes || !m->affine) {
        lmModelFree(ctx, &m);
        return nullptr;
    }
    std::memset(m->features, 0, LM_MAX_FEATURES * 4);
    std::memset(m->descriptorScratch, 0, LM_DESCRIPTOR * 4);
    std::memset(m->delta, 0, kShapeFloats * 4);
    std::memset(m->rawDelta, 0, kShapeFloats * 4);
    std::memset(m->meanShapes, 0, 9 * kShapeFloats * 4);
    // Nine shapes of 78 floats share the block: the four rotations fill floats 0 to 311,
    // imageShape starts at 312 and uprightShape ends at 701.
    m->imageShape = m->meanShapes + 4 * kShapeFloats;
    m->frameShape = m->imageShape + kShapeFloats;
    m->previousImageShape = m->frameShape + kShapeFloats;
    m->initialShape = m->previousImageShape + kShapeFloats;
    m->uprightShape = m->initialShape + kShapeFloats;
    m->orientationTable = lmAngleTable();
    lmRotationMatrix(0.0f, LM_MAX_FRAME, LM_MAX_FRAME, m->affine);
    m->mode = -1;
    // Has to follow the allocations and the pointer setup, as it writes the plane headers, the
    // mean shapes and the start shape.
    lmSetMode(m, 1);
    return m;
}

LandmarkModel* lmModelCreate(memCtx ctx) { return lmModelCreateWithTables(ctx, lmBuiltinTables()); }

// Reconfigures the model without allocating. A mode other than 0, 1 or 2 keeps the sizes and
// tables but is still recorded; lmSetModeChecked refuses it with 2 instead. Each call on a model
// drops the previous shape, whose point count may no longer fit.
int32_t lmSetMode(LandmarkModel* m, int32_t mode) {
    if (!m) return 0;
    const float* mean = nullptr;
    const LandmarkTableSet* t = m->tables;
    if (mode == 1) {
        m->frameSize = 200; m->patchSize = 15; m->pointCount = 39;
        for (int s = 0; s < LM_STAGES; ++s) {
            m->stages[s] = t->fresh39[s];
            m->trackStages[s] = t->track39[s];
        }
        m->scoreWeights = t->score39;
        mean = kLmMean39;
    } else if (mode == 0) {
        m->frameSize = 100; m->patchSize = 9; m->pointCount = 10;
        for (int s = 0; s < LM_STAGES; ++s) m->stages[s] = m->trackStages[s] = t->stages10[s];
        m->scoreWeights = t->score10;
        mean = kLmMean10;
    } else if (mode == 2) {
        m->frameSize = 200; m->patchSize = 30; m->pointCount = 5;
        for (int s = 0; s < LM_STAGES; ++s) m->stages[s] = m->trackStages[s] = t->stages5[s];
        m->scoreWeights = t->score10;
        mean = kLmMean5;
    }
    if (mean) {
        const int32_t K = m->pointCount, F = m->frameSize;
        m->featureLength = 72 * K + 1;
        // Only the headers shrink: the blocks keep their 200 x 200 samples, and with F 100 the
        // rows lie 100 samples apart.
        m->frame->width = m->frame->height = F;
        m->frameSpare->width = m->frameSpare->height = F;
        m->magnitude->width = m->magnitude->height = F;
        m->orientation->width = m->orientation->height = F;
        float* r = m->meanShapes;
        const float fF = static_cast<float>(F);
        for (int32_t i = 0; i < K; ++i) {
            float x = mean[2 * i], y = mean[2 * i + 1];
            // Slot 0 is the mean shape as it stands; slots 1, 2 and 3 use the formulas of
            // lmRotatePoints modes 2, 3 and 4. With F 200, (60, 80) gives (80, 140), (120, 60) and
            // (140, 120). Slots lie kShapeFloats apart for every K, so their offsets do not depend
            // on the mode.
            r[2 * i] = x;                         r[2 * i + 1] = y;
            r[kShapeFloats + 2 * i] = y;          r[kShapeFloats + 2 * i + 1] = fF - x;
            r[2 * kShapeFloats + 2 * i] = fF - y; r[2 * kShapeFloats + 2 * i + 1] = x;
            r[3 * kShapeFloats + 2 * i] = fF - x; r[3 * kShapeFloats + 2 * i + 1] = fF - y;
        }
        lmCopyPoints(m->initialShape, mean, K);
    }
    m->hasPrevious = 0;
    m->mode = mode;
    return 0;
}

int32_t lmSetModeChecked(LandmarkModel* model, int32_t mode) {
    if (!model || mode < 0 || mode > 2) return 2;
    return lmSetMode(model, mode);
}

void lmDestroy(memCtx ctx, LandmarkAligner** handle) {
    if (!handle || !*handle) return;
    lmModelFree(ctx, &(*handle)->model[0]);
    lmModelFree(ctx, &(*handle)->model[1]);
    memFree(ctx, *handle);
    *handle = nullptr;
}

LandmarkAligner* lmCreateWithTables(memCtx ctx, const LandmarkTableSet* tables) {
    if (!tables) return nullptr;
    LandmarkAligner* a = static_cast<LandmarkAligner*>(memAlloc(ctx, static_cast<int32_t>(sizeof(LandmarkAligner))));
    if (!a) return nullptr;
    a->model[0] = lmModelCreateWithTables(ctx, tables);
    // The handle is not zeroed, so both slots have to be set before lmDestroy can read them; that
    // is why the second becomes null when the first fails.
    a->model[1] = a->model[0] ? lmModelCreateWithTables(ctx, tables) : nullptr;
    if (!a->model[0] || !a->model[1]) {
        lmDestroy(ctx, &a);
        return nullptr;
    }
    return a;
}

LandmarkAligner* lmCreate(memCtx ctx) { return lmCreateWithTables(ctx, lmBuiltinTables()); }

// --- boxes and tracking assignment ------------------------------------------------

int32_t lmShapeBox(const float* shape, int32_t K, int32_t box[4]) {
    if (!shape || !box || K < 3) return 1;
    int32_t minX = 65535, minY = 65535, maxX = -1048575, maxY = -65535;
    for (int32_t i = 0; i < K; ++i) {
        float fx = std::max(-1e9f, std::min(1e9f, shape[2 * i]));
        float fy = std::max(-1e9f, std::min(1e9f, shape[2 * i + 1]));
        int32_t x = fx == fx ? static_cast<int32_t>(fx) : 0;
        int32_t y = fy == fy ? static_cast<int32_t>(fy) : 0;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // Written as x, y, width, height, the sizes being largest minus smallest with no extra pixel:
    // x from 10.9 to 50 gives 10 and 40.
    box[0] = minX;
    box[1] = minY;
    box[2] = static_cast<int32_t>(static_cast<int64_t>(maxX) - minX);
    box[3] = static_cast<int32_t>(static_cast<int64_t>(maxY) - minY);
    return 0;
}

int32_t lmBoxesMatch(const int32_t a[4], const int32_t b[4]) {
    // A width of 0 marks no box. lmAssignFaces passes that for a model without a previous shape,
    // which therefore matches nothing.
    if (!a || !b || a[2] == 0 || b[2] == 0) return 0;
    const int64_t acx = a[0] + static_cast<int64_t>(a[2] / 2), acy = a[1] + static_cast<int64_t>(a[3] / 2);
    const int64_t bcx = b[0] + static_cast<int64_t>(b[2] / 2), bcy = b[1] + static_cast<int64_t>(b[3] / 2);
    // T is half the average side of the two boxes. For 100 x 100 and 120 x 120 it is 440 / 8 = 55,
    // so the centres must lie less than 55 apart on each axis.
    const int64_t T = (static_cast<int64_t>(a[2]) + a[3] + b[2] + b[3]) / 8;
    int64_t ddx = acx - bcx, ddy = acy - bcy;
    if (ddx < 0) ddx = -ddx;
    if (ddy < 0) ddy = -ddy;
    if (ddx < T && ddy < T) {
        int64_t bs = static_cast<int64_t>(b[2]) + b[3];
        if (bs != 0) {
            // The ratio is a over b, so argument order counts: a box whose size sum is 1.6 times
            // that of b fails here, while the swapped call sees 0.625 and passes. lmAssignFaces
            // gives the new box as a.
            float ratio = static_cast<float>(static_cast<int64_t>(a[2]) + a[3]) / static_cast<float>(bs);
            if (ratio > 0.5f && ratio < 1.5f) return 1;
        }
    }
    // The middle is the central half on each axis: for x 0 and width 100, centres from 26 to 74
    // count.
    auto centreInMiddle = [](const int32_t* box, int64_t cx, int64_t cy) {
        return box[0] + static_cast<int64_t>(box[2] / 4) < cx && cx < box[0] + (3 * static_cast<int64_t>(box[2])) / 4 &&
               box[1] + static_cast<int64_t>(box[3] / 4) < cy && cy < box[1] + (3 * static_cast<int64_t>(box[3])) / 4;
    };
    if (centreInMiddle(b, acx, acy)) return 1;
    if (centreInMiddle(a, bcx, bcy)) return 1;
    // Left edges are compared by the two calls below, which also choose the inner box. Boxes with
    // equal left edges do not count as nested.
    auto strictlyInside = [](const int32_t* in, const int32_t* out) {
        return static_cast<int64_t>(in[0]) + in[2] < static_cast<int64_t>(out[0]) + out[2] && in[1] > out[1] &&
               static_cast<int64_t>(in[1]) + in[3] < static_cast<int64_t>(out[1]) + out[3];
    };
    if (a[0] > b[0]) return strictlyInside(a, b) ? 1 : 0;
    if (a[0] < b[0]) return strictlyInside(b, a) ? 1 : 0;
    return 0;
}

static void forgetShape(LandmarkModel* m) {
    m->hasPrevious = 0;
    std::memset(m->imageShape, 0, static_cast<size_t>(kShapeFloats) * sizeof(float));
}

static void faceBoxAt(const FaceBoxList* faces, int32_t i, int32_t out[4]) {
    const FaceBox& b = faces->boxes[i];
    out[0] = b.left;
    out[1] = b.top;
    out[2] = b.right;   // read as width
    out[3] = b.bottom;  // read as height
}

// Matches are settled for all faces before free models are handed out. In a single pass a new face
// 0 could take the model that follows face 1; here, with only face 1 matching model 0, face 0 gets
// model 1. assignment needs one entry per face, and faces beyond the two models stay at -1.
void lmAssignFaces(const FaceBoxList* faces, LandmarkAligner* aligner, int32_t* assignment) {
    if (!faces || !aligner || !assignment || !aligner->model[0] || !aligner->model[1]) return;
    int32_t prev[2][4];
    for (int m = 0; m < 2; ++m) {
        LandmarkModel* model = aligner->model[m];
        if (!model->hasPrevious || lmShapeBox(model->imageShape, model->pointCount, prev[m]) != 0)
            std::memset(prev[m], 0, sizeof prev[m]);
    }
    bool taken[2] = {false, false};
    for (int32_t i = 0; i < faces->count; ++i) {
        int32_t box[4];
        faceBoxAt(faces, i, box);
        assignment[i] = -1;
        // A face takes one model: the first free one whose previous box it matches.
        for (int m = 0; m < 2; ++m) {
            if (!taken[m] && lmBoxesMatch(box, prev[m])) {
                assignment[i] = m;
                taken[m] = true;
                break;
            }
        }
    }
    for (int32_t i = 0; i < faces->count; ++i) {
        if (assignment[i] != -1) continue;
        int m = !taken[0] ? 0 : !taken[1] ? 1 : -1;
        if (m < 0) break;
        // A shape still held here belongs to another face, so it has to go before the model starts
        // on this one.
        forgetShape(aligner->model[m]);
        assignment[i] = m;
        taken[m] = true;
    }
    for (int m = 0; m < 2; ++m)
        if (!taken[m]) forgetShape(aligner->model[m]);
}

// --- alignment entry ----------------------------------------------------------------

static int32_t alignOne(memCtx ctx, LandmarkModel* model, const LandmarkImage* image, const int32_t box[4],
                        int32_t code, int32_t mode, LandmarkPoint* points) {
    // Configuration 0 is the ten point road; everything else, a null model included, goes to
    // lmAlign39.
    if (model && model->mode == 0) return lmAlign10(ctx, model, image, box, code, mode, points);
    return lmAlign39(ctx, model, image, box, code, mode, points);
}

void lmFaceTask(void* arg) {
    LandmarkTask* t = static_cast<LandmarkTask*>(arg);
    if (!t) return;
    t->result = alignOne(t->ctx, t->model, t->image, t->box, t->code, t->mode, t->points);
}

// Face i writes to points + i * K with K 39 or 10, so points has to hold faces->count * K entries.
// Fresh and seeded modes run the faces in turn on model 0; other modes give each followed face its
// own model, two faces at most.
int32_t lmAlignFaces(memCtx ctx, LandmarkAligner* aligner, const LandmarkImage* image, const FaceBoxList* faces,
                     int32_t mode, int32_t use39, LandmarkPoint* points) {
    if (!aligner || !aligner->model[0] || !aligner->model[1]) return LM_ERR_NO_MODEL;
    if (!image) return LM_ERR_IMAGE;
    if (!points) return LM_ERR_NO_OUTPUT;
    if (!faces) return LM_OK;
    if (faces->count > 0 && !faces->boxes) return LM_ERR_NO_OUTPUT;
    const int32_t config = use39 ? 1 : 0;
    const int32_t K = use39 ? 39 : 10;
    // Switching only on a change matters: lmSetMode drops the previous shape, so calling it for
    // every frame would end tracking.
    for (int m = 0; m < 2; ++m)
        if (aligner->model[m]->mode != config) lmSetMode(aligner->model[m], config);
    if (faces->count < 1) {
        // A frame without faces while tracking: both models are left free and
        // forget their shapes, so a face that comes back is aligned afresh
        // rather than from a shape several frames old.
        if (mode != LM_MODE_FRESH && mode != LM_MODE_SEEDED) {
            int32_t none[1];
            lmAssignFaces(faces, aligner, none);
        }
        return LM_OK;
    }
    auto codeOf = [&](int32_t i) { return faces->codes ? faces->codes[i] : 1; };

    if (mode == LM_MODE_FRESH || mode == LM_MODE_SEEDED) {
        for (int32_t i = 0; i < faces->count; ++i) {
            int32_t box[4];
            faceBoxAt(faces, i, box);
            int32_t r = alignOne(ctx, aligner->model[0], image, box, codeOf(i), mode, points + i * K);
            // The first failure ends the loop, and the points of later faces are not written.
            if (r != LM_OK) return r;
        }
        return LM_OK;
    }

    // Tracking: each model follows at most one face.
    int32_t stackAssign[8];
    int32_t* assign = stackAssign;
    if (faces->count > 8) {
        int64_t bytes = 0;
        if (!engineSizeMul(&bytes, faces->count, static_cast<int64_t>(sizeof(int32_t)))) return LM_ERR_NO_MODEL;
        assign = static_cast<int32_t*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
        if (!assign) return LM_ERR_NO_MODEL;
    }
    lmAssignFaces(faces, aligner, assign);
    int32_t result = LM_OK;
    if (faces->count == 1) {
        int32_t box[4];
        faceBoxAt(faces, 0, box);
        // assign[0] can be used as an index: a single face finds both models free and so gets one.
        result = alignOne(ctx, aligner->model[assign[0]], image, box, codeOf(0), mode, points);
    } else {
        // Indexed by model, not by face; two are enough because a model is given to at most one
        // face. The pool is handed pointers into this array, so it has to stay alive until the
        // waits are done.
        LandmarkTask tasks[2];
        int32_t ticket[2] = {-1, -1};
        int32_t assigned = 0;
        for (int32_t i = 0; i < faces->count; ++i) assigned += assign[i] >= 0;
        LandmarkModel* m0 = aligner->model[0];
        // The pool is made only when two faces are to be tracked at once; without
        // it the faces are aligned one after another on this thread.
        if (assigned > 1 && !m0->pool) m0->pool = taskPoolCreate(ctx, 2);
        for (int32_t i = 0; i < faces->count; ++i) {
            LandmarkPoint* out = points + i * K;
            int32_t m = assign[i];
            if (m < 0) {
                // A face without a model is no error: its points are zeroed, which lmPointsAny
                // reports as 0.
                std::memset(out, 0, static_cast<size_t>(K) * sizeof(LandmarkPoint));
                continue;
            }
            LandmarkTask& t = tasks[m];
            t.ctx = ctx;
            t.model = aligner->model[m];
            t.image = image;
            faceBoxAt(faces, i, t.box);
            t.code = codeOf(i);
            t.mode = mode;
            t.result = LM_OK;
            t.points = out;
            ticket[m] = m0->pool ? taskPoolSubmit(m0->pool, lmFaceTask, &t) : -1;
            // Without a pool, or when the submit gives no ticket, the face is aligned here at
            // once.
            if (ticket[m] < 0) lmFaceTask(&t);
        }
        for (int32_t i = 0; i < faces->count && result == LM_OK; ++i) {
            int32_t m = assign[i];
            if (m < 0) continue;
            if (ticket[m] >= 0) {
                (void)taskPoolWait(m0->pool, static_cast<uint32_t>(ticket[m]));
                // Marks the task as waited for, so the last loop does not wait on it again.
                ticket[m] = -1;
            }
            result = tasks[m].result;
        }
        // After a failure the loop above stops early, perhaps with a task still running. That task
        // uses this stack frame and the caller's image and points, so it is waited for before
        // returning, and its result is not looked at.
        for (int m = 0; m < 2; ++m)
            if (ticket[m] >= 0) (void)taskPoolWait(m0->pool, static_cast<uint32_t>(ticket[m]));
    }
    if (assign != stackAssign) memFree(ctx, assign);
    return result;
}
