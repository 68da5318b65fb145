// The detector's public entry points: set-up (buffers, the 27 cascades and
// their preparation), detection front end and output, the setters and the
// five-class orientation classifier.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "det_state.h"
#include "engine_size.h"

using namespace facemodel;

static constexpr int32_t kMaxScale = 40;  // working side 800: level positions need 10 bits

// Also takes a half-built state: faceDetectorOpen zeroes the block first and calls this from each
// later failing step, so members not yet reached are still null.
static void detStateFree(DetState* st)
{
    if (!st)
        return;
    for (int32_t k = 0; k < kPairKinds; ++k)
        fdPairCascadeFree(&st->pair[k]);
    for (int32_t a = 0; a < kBoostCascades; ++a)
        fdCascadeFree(&st->boost[a]);
    detArenaFree(&st->arena);
    void* p = st->outBoxes;
    detAlignedFree(&p, st->ctx);
    p = st->outCodes;
    detAlignedFree(&p, st->ctx);
    detAlignedFree(&st->hitBlock, st->ctx);
    // The state was made by placement new in a raw block, so its destructor is called by hand
    // before the block is given back; no member may be read after this.
    st->~DetState();
    void* s = st;
    detAlignedFree(&s, nullptr);
}

// Adds up the bytes of every buffer, creates one arena of that size and carves the buffers from
// it. On false the caller must release the state, as parts may already be allocated.
static bool carveBuffers(DetState* st)
{
    const int32_t Ws = st->Ws, Hs = st->Hs, Lw = st->Lw, Lh = st->Lh;
    const int64_t levelRows = Lh + 12;
    int64_t total = 0;
    const int64_t planeBytes = static_cast<int64_t>(detRowStep(Ws, DET_DEPTH_U8, 1)) * Hs;
    const int64_t levelPlane = static_cast<int64_t>(detRowStep(Lw, DET_DEPTH_U8, 1)) * Lh;
    // Counts the top-left positions of a 20 x 20 window in the largest level. At scale 1 the level
    // is 52 x 52, which gives 33 * 33 = 1089 windows; carriedCap is then 512, since 1089 / 40 is
    // only 27.
    st->windowCap = (Lw - 19) * (Lh - 19);
    if (st->windowCap < 1)
        st->windowCap = 1;
    st->carriedCap = st->windowCap / 40 > 512 ? st->windowCap / 40 : 512;
    st->maskStride = (Ws + 1) / 2;
    // This sum has to cover every allocation made from the arena below. A buffer that is added or
    // enlarged there needs its bytes added here too, or a later allocation may find the arena
    // full.
    total += 2 * planeBytes + st->maskStride * static_cast<int64_t>((Hs + 1) / 2);
    total += 3 * static_cast<int64_t>(Ws) * Hs + 4 * (2 * static_cast<int64_t>(Ws) + kDetFilterPad);
    total += 2 * static_cast<int64_t>(Hs + 3) * DET_ROW * 4;
    total += 4 * levelPlane + 4 * 36 * 36;
    total += levelRows * DET_ROW * (2 + 4) + 40 * 40 * 2;
    total += 2 * 4 * static_cast<int64_t>(2 * (Lw > Lh ? Lw : Lh) + 2);
    total += 52 * 52 + 2 * 52 * 52 * 4;
    // Five lists of 8 bytes a window, which are windows and the four scratch lists, then switchOff
    // at 4 bytes a window.
    total += 8 * static_cast<int64_t>(st->windowCap) * 5 + 4 * static_cast<int64_t>(st->windowCap);
    total += static_cast<int64_t>(DET_KINDS) * 3 * st->carriedCap * 8;
    total += 64 * 1024 + 40 * 256;  // headers and alignment
    // Refuses totals above 1 GiB less 1 MiB before anything is requested.
    if (total > 0x3ff00000)
        return false;
    st->arena = detArenaCreate(total, st->ctx);
    if (!st->arena)
        return false;
    DetArena* a = st->arena;
    // Packs the width into the low 32 bits and the height into the high 32. The width must not be
    // negative, or its sign bits would overwrite the height.
    auto size = [](int32_t w, int32_t h) { return static_cast<int64_t>(w) | static_cast<int64_t>(h) << 32; };
    st->plane = detImageHeaderCreate(size(Ws, Hs), DET_DEPTH_U8, 1, a);
    st->second = detImageHeaderCreate(size(Ws, Hs), DET_DEPTH_U8, 1, a);
    st->filterPlanes = static_cast<uint8_t*>(detArenaAlloc(3 * static_cast<int64_t>(Ws) * Hs, a));
    st->filterRows = static_cast<int32_t*>(detArenaAlloc(4 * (2 * static_cast<int64_t>(Ws) + kDetFilterPad), a));
    st->mask = static_cast<uint8_t*>(detArenaAlloc(st->maskStride * static_cast<int64_t>((Hs + 1) / 2), a));
    st->workSumH = detImageHeaderCreate(size(DET_ROW, Hs + 3), DET_DEPTH_S32, 1, a);
    st->secondSumH = detImageHeaderCreate(size(DET_ROW, Hs + 3), DET_DEPTH_S32, 1, a);
    uint8_t* levelBlock = static_cast<uint8_t*>(detArenaAlloc(4 * levelPlane, a));
    uint8_t* setB = static_cast<uint8_t*>(detArenaAlloc(4 * 36 * 36, a));
    if (!st->plane || !st->second || !st->filterPlanes || !st->filterRows || !st->mask || !st->workSumH || !st->secondSumH || !levelBlock || !setB)
        return false;
    // The four levels of each set are slices of one block, so levelA[l] starts l * levelPlane
    // bytes in; the headers only point at these pixels.
    for (int32_t l = 0; l < 4; ++l) {
        st->levelA[l] = detImageHeaderWrap(size(Lw, Lh), DET_DEPTH_U8, 1, levelBlock + l * levelPlane, a);
        st->levelB[l] = detImageHeaderWrap(size(36, 36), DET_DEPTH_U8, 1, setB + l * 36 * 36, a);
        if (!st->levelA[l] || !st->levelB[l])
            return false;
    }
    std::memset(levelBlock, 0, static_cast<size_t>(4 * levelPlane));
    std::memset(setB, 0, 4 * 36 * 36);
    st->levelSumH = detImageHeaderCreate(size(DET_ROW, static_cast<int32_t>(levelRows)), DET_DEPTH_S16, 1, a);
    st->levelSqH = detImageHeaderCreate(size(DET_ROW, static_cast<int32_t>(levelRows)), DET_DEPTH_S32, 1, a);
    st->firstSumH = detImageHeaderCreate(size(37, 39), DET_DEPTH_S16, 1, a);
    // The longer side sizes both tables, so either one can serve rows or columns.
    const int32_t M = Lw > Lh ? Lw : Lh;
    st->resizeTable[0] = static_cast<int32_t*>(detArenaAlloc(4 * (2 * static_cast<int64_t>(M) + 2), a));
    st->resizeTable[1] = static_cast<int32_t*>(detArenaAlloc(4 * (2 * static_cast<int64_t>(M) + 2), a));
    st->canvas = detImageHeaderCreate(size(DET_CANVAS, DET_CANVAS), DET_DEPTH_U8, 1, a);
    st->canvasSumH = detImageHeaderCreate(size(DET_CANVAS + 1, DET_CANVAS + 1), DET_DEPTH_S32, 1, a);
    st->canvasSqH = detImageHeaderCreate(size(DET_CANVAS + 1, DET_CANVAS + 1), DET_DEPTH_S32, 1, a);
    st->windows = static_cast<uint32_t*>(detArenaAlloc(8 * static_cast<int64_t>(st->windowCap), a));
    for (int32_t i = 0; i < 4; ++i)
        st->scratch[i] = static_cast<uint32_t*>(detArenaAlloc(8 * static_cast<int64_t>(st->windowCap), a));
    st->switchOff = static_cast<uint32_t*>(detArenaAlloc(4 * static_cast<int64_t>(st->windowCap), a));
    for (int32_t k = 0; k < DET_KINDS; ++k)
        st->carried[k] = static_cast<uint32_t*>(detArenaAlloc(3 * 8 * static_cast<int64_t>(st->carriedCap), a));
    // These checks must stay ahead of the clearing below, which reads the headers' data, rowStep
    // and height.
    if (!st->levelSumH || !st->levelSqH || !st->firstSumH || !st->resizeTable[0] || !st->resizeTable[1] ||
        !st->canvas || !st->canvasSumH || !st->canvasSqH || !st->windows || !st->switchOff)
        return false;
    for (int32_t i = 0; i < 4; ++i)
        if (!st->scratch[i])
            return false;
    for (int32_t k = 0; k < DET_KINDS; ++k)
        if (!st->carried[k])
            return false;
    // Integral rows beyond the image are read (with zero weight) by the
    // resize and the block means: keep them defined.
    std::memset(st->workSumH->data, 0, static_cast<size_t>(st->workSumH->rowStep) * st->workSumH->height);
    std::memset(st->secondSumH->data, 0, static_cast<size_t>(st->secondSumH->rowStep) * st->secondSumH->height);
    std::memset(st->levelSumH->data, 0, static_cast<size_t>(st->levelSumH->rowStep) * st->levelSumH->height);
    std::memset(st->levelSqH->data, 0, static_cast<size_t>(st->levelSqH->rowStep) * st->levelSqH->height);
    std::memset(st->firstSumH->data, 0, static_cast<size_t>(st->firstSumH->rowStep) * st->firstSumH->height);
    std::memset(st->plane->data, 0, static_cast<size_t>(planeBytes));
    std::memset(st->second->data, 0, static_cast<size_t>(planeBytes));
    return true;
}

// Builds a detector in a fixed order: state, sizes, output lists, arena, cascades, their scale
// preparation, and last the handle. Each failing step releases what was built so far, and *out is
// written only on success.
static int32_t faceDetectorOpen(memCtx ctx, FaceDetector** out, int32_t orientationMode, int32_t scale,
                                int32_t maxFaces, const DetModelSet* models)
{
    if (!out || !models || maxFaces < 1 || scale < 1 || scale > kMaxScale)
        return FACE_DET_BAD_ARGUMENT;
    void* block = detAlignedAlloc(sizeof(DetState), ctx);
    if (!block)
        return FACE_DET_NO_MEMORY;
    std::memset(block, 0, sizeof(DetState));
    DetState* st = new (block) DetState();
    st->ctx = ctx;
    st->scale = scale;
    st->maxFaces = maxFaces;
    st->outputCap = maxFaces;
    st->workers = 4;
    for (int32_t i = 0; i < 4; ++i)
        st->busy[i].store(0);
    // Working size of the set-up square of side 20 x scale.
    const int32_t side = 20 * scale;
    const int32_t limit = scale < 2 ? 40 : side;
    double f = side <= limit ? 1.0 : static_cast<double>(side) / limit;
    // Scale 1 gives a side of 20, which is raised to 40 just below; scale 10 gives 200.
    st->Ws = st->Hs = static_cast<int32_t>(side / f + 0.5);
    // A detection keeps photos up to the limit unreduced (40 for scale 1,
    // beyond its 20 x 20 square): the buffers hold that much.
    if (st->Ws < limit)
        st->Ws = st->Hs = limit;
    // Levels may be up to 1.2 times the working size, plus a margin of 4: a side of 40 gives 52,
    // and 200 gives 244.
    st->Lw = st->Lh = st->Ws * 6 / 5 + 4;
    const int64_t outBytes = 16 * static_cast<int64_t>(maxFaces);
    st->outBoxes = static_cast<FaceBox*>(detAlignedAlloc(outBytes, ctx));
    st->outCodes = static_cast<int32_t*>(detAlignedAlloc(4 * static_cast<int64_t>(maxFaces), ctx));
    st->hitBlock = detAlignedAlloc(outBytes + 8 * static_cast<int64_t>(maxFaces), ctx);
    if (!st->outBoxes || !st->outCodes || !st->hitBlock) {
        detStateFree(st);
        return FACE_DET_NO_MEMORY;
    }
    std::memset(st->hitBlock, 0, static_cast<size_t>(outBytes + 8 * static_cast<int64_t>(maxFaces)));
    // One block holds three arrays in a row: boxes of 16 bytes, then kinds, then scores, 4 bytes
    // each. For 10 faces they start at bytes 0, 160 and 200. faceDetectorDetect clears the same 24
    // bytes a face.
    st->hits.boxes = static_cast<FaceBox*>(st->hitBlock);
    st->hits.kinds = reinterpret_cast<int32_t*>(st->hits.boxes + maxFaces);
    st->hits.scores = st->hits.kinds + maxFaces;
    // An unknown mode is not an error here; it becomes 1.
    st->orientationMode = orientationMode >= 1 && orientationMode <= 6 ? orientationMode : 1;
    if (!carveBuffers(st)) {
        detStateFree(st);
        return FACE_DET_NO_MEMORY;
    }
    for (int32_t k = 0; k < kPairKinds; ++k) {
        const int32_t p = kPairPartner[k];
        // A partner has to be built before the cascade that refers to it, so kPairPartner must
        // name a lower index; a higher one would pass a null partner. The boost loop below depends
        // on the same rule.
        st->pair[k] = fdPairCascadeBuild(ctx, p >= 0 ? st->pair[p] : nullptr, models->pair[k].bytes,
                                         models->pair[k].size, kScaleCount);
        // Kinds with a spare stage need one more than the minimum, because the preparation loop
        // below takes one off their count. That leaves at least kPairMinStages in every kind.
        if (!st->pair[k] || st->pair[k]->stageCount < kPairMinStages + (pairKindHasSpareStage(k) ? 1 : 0)) {
            detStateFree(st);
            return FACE_DET_MODEL_FAILED;
        }
    }
    for (int32_t a = 0; a < kBoostCascades; ++a) {
        const int32_t p = kBoostPartner[a];
        st->boost[a] = fdCascadeBuild(ctx, p >= 0 ? st->boost[p] : nullptr, models->boost[a].bytes,
                                      models->boost[a].size, kScaleCount);
        if (!st->boost[a]) {
            detStateFree(st);
            return FACE_DET_MODEL_FAILED;
        }
    }
    // Lists each boost cascade once. If kBoostCascades grows, the list must grow with it: missing
    // entries would read as 0 and prepare cascade 0 again, leaving the new ones unprepared.
    static const int32_t prepOrder[kBoostCascades] = {6, 7, 8, 9, 10, 0, 1, 2, 3, 4, 5};
    for (int32_t i = 0; i < kBoostCascades; ++i)
        fdCascadeSetScale(st->boost[prepOrder[i]], st->canvasSumH, st->canvasSqH, st->levelSumH);
    for (int32_t k = 0; k < kPairKinds; ++k) {
        // The preparation runs while the spare stage is still counted; only afterwards is the
        // count reduced, so these two steps must not be swapped.
        fdCascadeSetScaleAlt(st->pair[k], st->firstSumH, st->levelSqH, st->levelSumH, st->levelA, st->levelB);
        if (pairKindHasSpareStage(k))
            --st->pair[k]->stageCount;
    }
    st->plan = st->orientationMode == 4 ? 2 : (st->orientationMode == 5 ? 3 : 1);
    st->minScale = 0.9999999999999998;
    // The handle comes from calloc and is released with free in faceDetectorDestroy, whereas the
    // state uses the aligned allocator.
    FaceDetector* det = static_cast<FaceDetector*>(std::calloc(1, sizeof(FaceDetector)));
    if (!det) {
        detStateFree(st);
        return FACE_DET_NO_MEMORY;
    }
    det->state = st;
    det->hits = &st->hits;
    det->outputRecord = FaceBoxList{st->outBoxes, 0, st->outCodes};
    // The handle points into itself here, so it must not be copied by value.
    det->output = &det->outputRecord;
    *out = det;
    return FACE_DET_OK;
}

static DetModelSet builtinModels()
{
    DetModelSet m{};
    for (int32_t k = 0; k < kPairKinds; ++k)
        m.pair[k] = detBuiltinPairModel(k);
    for (int32_t a = 0; a < kBoostCascades; ++a)
        m.boost[a] = detBuiltinBoostModel(a);
    return m;
}

int32_t faceDetectorCreateWithModels(memCtx ctx, FaceDetector** out, int32_t orientationMode, int32_t scale,
                                     int32_t maxFaces, const DetModelSet* models)
{
    return faceDetectorOpen(ctx, out, orientationMode, scale, maxFaces, models);
}

int32_t faceDetectorCreate(memCtx ctx, FaceDetector** out, int32_t orientationMode, int32_t scale, int32_t maxFaces)
{
    // The set only has to live through this call: the detector is handed the byte pointers and
    // sizes in it, not its address.
    const DetModelSet m = builtinModels();
    return faceDetectorOpen(ctx, out, orientationMode, scale, maxFaces, &m);
}

void faceDetectorDestroy(memCtx ctx, FaceDetector* det)
{
    (void)ctx;
    if (!det)
        return;
    // The state's buffers go back through the context stored at creation, so the ctx argument
    // plays no part.
    detStateFree(det->state);
    std::free(det);
}

DetState* detStateOf(FaceDetector* det) { return det ? det->state : nullptr; }

void detSetWorkerCount(FaceDetector* det, int32_t workers)
{
    // Only two settings exist: any value above 1 means 4 workers, anything else 1. So 2 gives 4
    // and 0 gives 1; a new detector starts with 4.
    if (det && det->state)
        det->state->workers = workers > 1 ? 4 : 1;
}

// Accepts the formats detPrepareInput can read. A new format has to be added there, here and in
// pitchesHoldRows, otherwise it is refused.
static bool supportedFormat(const OffscreenImage* im)
{
    switch (im->format) {
    case FORMAT_YUY2:
    case 0x701:
        return im->plane[0] != nullptr;
    case FORMAT_I420:
    case FORMAT_I422:
        return im->plane[0] && im->plane[1] && im->plane[2];
    default:
        return false;
    }
}

// True when every plane's pitch holds a row of the (even) width: two bytes a
// pixel packed, one a pixel for luma, half the width for each chroma plane.
static bool pitchesHoldRows(const OffscreenImage* im)
{
    // Taken in 64 bits so that doubling cannot overflow. As the width is at least 2 by now, a zero
    // or negative pitch is refused too.
    const int64_t w = im->width;
    switch (im->format) {
    case FORMAT_YUY2:
        return im->pitch[0] >= 2 * w;
    case 0x701:
        return im->pitch[0] >= w;
    case FORMAT_I420:
    case FORMAT_I422:
        return im->pitch[0] >= w && im->pitch[1] >= w / 2 && im->pitch[2] >= w / 2;
    default:
        return false;
    }
}

// Body of one detection after the front end's checks.
static int32_t faceDetectorRun(DetState* st)
{
    if (st->orientationMode == 6)
        st->plan = 1;
    // Fills the working plane and mask; the integral on the next line is summed from that plane,
    // so it has to come second.
    detPrepareInput(st, 1);
    fdIntegralWithEdge(st->plane, st->W, st->H, st->workSumH);
    if (st->secondBuilt)
        fdIntegralWithEdge(st->second, st->W, st->H, st->secondSumH);
    const int32_t status = faceDetectorScan(st);
    if (status != 0) {
        // With a failed scan the count is zeroed, so faceDetectorDetect hands back an empty list
        // together with the error code.
        st->outCount = 0;
        return status;
    }
    faceCandidatesToBoxes(st);
    // Scales boxes from working pixels back to image pixels in Q10. For f = 1.6, q is 1638 and a
    // left edge of 100 becomes 159, not 160, since both steps round down. The result is not
    // clamped to the image.
    const int32_t q = static_cast<int32_t>(1024 * st->f);
    for (int32_t i = 0; i < st->outCount; ++i) {
        FaceBox& b = st->outBoxes[i];
        b.left = static_cast<int32_t>(static_cast<int64_t>(b.left) * q >> 10);
        b.top = static_cast<int32_t>(static_cast<int64_t>(b.top) * q >> 10);
        b.right = static_cast<int32_t>(static_cast<int64_t>(b.right) * q >> 10);
        b.bottom = static_cast<int32_t>(static_cast<int64_t>(b.bottom) * q >> 10);
    }
    return 0;
}

// Checks the image, derives the working size and level scale, resets what the previous call left,
// runs the detection and copies the result out. Both arrays in out must have room for maxFaces
// entries.
int32_t faceDetectorDetect(memCtx ctx, FaceDetector* det, OffscreenImage* image, int32_t scanFlag, FaceBoxList* out,
                           FaceDetectAbortFn cb, void* cbArg, void* extra1, void* extra2)
{
    (void)ctx;
    (void)extra1;
    (void)extra2;
    if (!image)
        return FACE_DET_BAD_ARGUMENT;
    // The caller's own image record is changed, 641 becoming 640, and this happens even when a
    // later check refuses the call. Even sizes let two pixels share each chroma sample.
    image->width &= ~1;
    image->height &= ~1;
    if (!det || !det->state)
        return FACE_DET_NO_MEMORY;
    if (!out || !out->boxes || !out->codes)
        return FACE_DET_BAD_ARGUMENT;
    // The ratio limit is inclusive: 700 x 100 is still searched, 702 x 100 is not.
    const int32_t w = image->width, h = image->height;
    // A refused shape finds no faces; a reused list must not keep old ones.
    if (static_cast<int64_t>(h) > 7 * static_cast<int64_t>(w) || static_cast<int64_t>(w) > 7 * static_cast<int64_t>(h) ||
        w < 2 || h < 2) {
        out->count = 0;
        return FACE_DET_OK;
    }
    if (!supportedFormat(image) || !pitchesHoldRows(image)) {
        out->count = 0;
        return FACE_DET_BAD_ARGUMENT;
    }
    DetState* st = det->state;
    // Copies the record but not the pixels, which must stay valid until the call returns.
    st->input = *image;
    st->abortFn = cb;
    st->abortArg = cbArg;
    // Must match the limit in faceDetectorOpen, from which the buffers were sized.
    const int32_t limit = st->scale < 2 ? 40 : 20 * st->scale;
    float f = 1.0f;
    if (!(limit >= w && limit >= h))
        f = static_cast<float>(w > h ? w : h) / static_cast<float>(limit);
    // Images are only ever reduced. At scale 20 the limit is 400, so 640 x 480 gives f = 1.6 and a
    // working size of 400 x 300; smaller images keep f = 1. The size is made even for the
    // half-size mask.
    st->f = f;
    st->W = static_cast<int32_t>(w / f + 0.5f) & ~1;
    st->H = static_cast<int32_t>(h / f + 0.5f) & ~1;
    if (st->W > st->Ws)
        st->W = st->Ws & ~1;
    if (st->H > st->Hs)
        st->H = st->Hs & ~1;
    if (st->W < 2 || st->H < 2) {
        out->count = 0;
        return FACE_DET_OK;
    }
    st->maskW = st->W / 2;
    st->maskH = st->H / 2;
    st->scanFlag = scanFlag == 1 ? 1 : 0;
    // Finds the largest power of 1.2 below v by going one step too far and back. For 400 x 300, v
    // is 14.95; the loop stops at n = 15 with 15.41, and levelScale becomes 12.84. As n is odd,
    // firstMarker takes the same value.
    const double v = ((st->W < st->H ? st->W : st->H) - 1) / 20.0;
    if (v > 1) {
        double s = 1.0;
        int32_t n = 0;
        while (s < v) {
            s *= 1.2;
            ++n;
        }
        s /= 1.2;
        st->levelScale = s;
        st->firstMarker = (n & 1) ? s : 0.0;
    } else {
        // A short side of 21 or less has no power of 1.2 to start from, so the scale is one step
        // below 1, that is 1 / 1.2.
        st->levelScale = 0.8333333333333334;
        st->firstMarker = 0.0;
    }
    st->minScale = 0.9999999999999998;
    st->widest = 0;
    st->hits.count = 0;
    // 24 bytes a face: a box of 16, a kind and a score. Without the resets around this line,
    // results of the previous photo would carry over.
    std::memset(st->hitBlock, 0, static_cast<size_t>(24 * static_cast<int64_t>(st->maxFaces)));
    st->plan = 1;
    st->passCounter = 0;
    st->parity = 0;
    st->finalRound = 0;
    st->outCount = 0;
    const int32_t status = faceDetectorRun(st);
    // Never copies more than maxFaces entries, the size of the state's own output lists.
    const int32_t n = st->outCount < st->maxFaces ? st->outCount : st->maxFaces;
    out->count = n;
    for (int32_t i = 0; i < n; ++i) {
        out->codes[i] = st->outCodes[i];
        out->boxes[i] = st->outBoxes[i];
    }
    return status;
}

int32_t faceDetectorSetRankMode(FaceDetector* det, int32_t mode)
{
    if (!det || !det->state)
        return FACE_DET_BAD_ARGUMENT;
    // A value outside 0 to 2 selects mode 0 and still reports success.
    det->state->rankMode = mode >= 0 && mode <= 2 ? mode : 0;
    return FACE_DET_OK;
}

int32_t faceDetectorSetRankModeAlias(FaceDetector* det, int32_t mode) { return faceDetectorSetRankMode(det, mode); }

int32_t faceDetectorCheck(FaceDetector* det) { return det && det->state ? FACE_DET_OK : FACE_DET_BAD_ARGUMENT; }
int32_t faceDetectorCheckAlias(FaceDetector* det) { return faceDetectorCheck(det); }
int32_t faceDetectorCheckCopy(FaceDetector* det) { return faceDetectorCheck(det); }

int32_t faceDetectorSetOrientationMode(FaceDetector* det, int32_t mode)
{
    if (!det || !det->state)
        return FACE_DET_BAD_ARGUMENT;
    // Differs from creation, which takes 1 to 6 and falls back to 1: here only 2 to 5 are taken
    // and the rest become 3, so modes 1 and 6 can be chosen only at creation.
    det->state->orientationMode = mode >= 2 && mode <= 5 ? mode : 3;
    return FACE_DET_OK;
}

int32_t faceDetectorSetMaxOutput(FaceDetector* det, int32_t value)
{
    if (!det || !det->state)
        return FACE_DET_BAD_ARGUMENT;
    // With maxFaces = 10, a value of 4 is kept, while 0 and 25 both give 10; the cap never exceeds
    // the output lists.
    det->state->outputCap = value >= 1 && value < det->state->maxFaces ? value : det->state->maxFaces;
    return FACE_DET_OK;
}

int32_t faceDetectorSetParams(FaceDetector* det, int32_t count, int32_t offset)
{
    // Refuses instead of falling back, and leaves both stored values alone if either is out of
    // range.
    if (!det || !det->state || count < 1 || offset < -2 || offset > 2)
        return FACE_DET_BAD_ARGUMENT;
    det->state->paramCount = count;
    det->state->paramOffset = offset;
    return FACE_DET_OK;
}

// Each class sums the weights of its pixel-pair tests that hold and divides by its own norm; the
// highest positive score wins. Class 0 is also the answer for null or short tables. The caller
// must place the whole window inside the plane, as x and y are not checked.
int32_t faceOrientationClassWith(const uint8_t* tables, int64_t bytes, const uint8_t* plane, int64_t position,
                                 int32_t stride)
{
    // One norm word per class and six words per test: an order, four offsets and a weight. The
    // section pointers below follow the same layout.
    constexpr int64_t kWords = kOrientClasses * (1 + kOrientTests * 6);
    if (!tables || !plane || bytes < 4 * kWords)
        return 0;
    // Low half x, high half y, so 3 in the low word and 5 in the high one mean column 3, row 5.
    const int32_t x = static_cast<int32_t>(position & 0xffffffff), y = static_cast<int32_t>(position >> 32);
    const uint8_t* norm = tables;
    const uint8_t* orders = norm + 4 * kOrientClasses;
    const uint8_t* offsets = orders + 4 * kOrientClasses * kOrientTests;
    const uint8_t* weights = offsets + 16 * kOrientClasses * kOrientTests;
    int32_t best = 0;
    int64_t bestScore = 0;
    for (int32_t c = 0; c < kOrientClasses; ++c) {
        const int32_t n = detReadI32(norm + 4 * c);
        // A zero norm would divide by zero below, so such a class cannot win.
        if (n == 0)
            continue;
        int64_t sum = 0;
        for (int32_t t = 0; t < kOrientTests; ++t) {
            const int32_t i = c * kOrientTests + t;
            int32_t d[4];
            for (int32_t e = 0; e < 4; ++e) {
                d[e] = detReadI32(offsets + 16 * i + 4 * e);
                // Offsets are forced into 0 to kWindow - 1, which keeps both pixels inside the
                // window whatever the table holds.
                if (d[e] < 0 || d[e] >= kWindow)
                    d[e] = d[e] < 0 ? 0 : kWindow - 1;
            }
            const uint8_t a = plane[static_cast<int64_t>(y + d[1]) * stride + x + d[0]];
            const uint8_t b = plane[static_cast<int64_t>(y + d[3]) * stride + x + d[2]];
            const bool brighter = a > b;
            const int32_t order = detReadI32(orders + 4 * i);
            // Order 0 counts when the first pixel is not brighter, ties included; order -1 counts
            // when it is. Any other order adds nothing.
            if ((order == 0 && !brighter) || (order == -1 && brighter))
                sum += detReadI32(weights + 4 * i);
        }
        // Q16 lets classes with different norms be compared: a sum of 30 over a norm of 40 scores
        // 49152. The strict comparison keeps the lower class on a tie.
        const int64_t score = (sum * 65536) / n;
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

int32_t faceOrientationClass(const uint8_t* plane, int64_t position, int32_t stride)
{
    const DetModelImage m = detBuiltinOrientationModel();
    return faceOrientationClassWith(m.bytes, m.size, plane, position, stride);
}
