// The detector's state record, shared by set-up, input preparation, the scan,
// grouping and verification. Private to the detector's sources.
#pragma once

#include <atomic>

#include "det_internal.h"

constexpr int32_t DET_CANVAS = 50;

struct DetState {
    memCtx ctx;
    DetArena* arena;

    // Set-up: buffers are sized for a working image of Ws x Hs; level
    // buffers for up to Lw x Lh (the 1.2x enlarged level of small images).
    int32_t scale;
    int32_t Ws, Hs, Lw, Lh;
    int32_t orientationMode;
    int32_t plan;
    int32_t maxFaces;
    int32_t outputCap;
    int32_t rankMode;
    int32_t paramCount, paramOffset;
    int32_t workers;

    // Per call.
    OffscreenImage input;
    int32_t scanFlag;
    float f;
    int32_t W, H;
    int32_t maskW, maskH;
    bool secondBuilt;

    DetImageHeader* plane;        // working plane, row step Ws
    DetImageHeader* second;       // filtered second plane
    uint8_t* filterPlanes;        // three Ws x Hs byte planes for building it
    int32_t* filterRows;          // 2 Ws + kDetFilterPad values for its smoothing
    uint8_t* mask;                // (Ws + 1) / 2 x (Hs + 1) / 2
    int32_t maskStride;
    DetImageHeader* workSumH;     // 32-bit integral of the working plane, DET_ROW per row
    DetImageHeader* secondSumH;

    // Level images.
    DetImageHeader* levelA[4];    // level plane and its 2x2, 4x4, 8x8 block means
    DetImageHeader* levelB[4];    // the second set of level planes (36 x 36)
    DetImageHeader* secondLevel;  // the second plane at the level's size
    DetImageHeader* levelSumH;    // 16-bit sums, DET_ROW per row
    DetImageHeader* levelSqH;     // 32-bit squared sums, DET_ROW per row
    DetImageHeader* firstSumH;    // 37 x 39 16-bit plane of the pair cascades
    int32_t* resizeTable[2];

    // Verification canvas.
    DetImageHeader* canvas;
    DetImageHeader* canvasSumH;   // 51 x 51
    DetImageHeader* canvasSqH;    // 51 x 51

    PairCascade* pair[facemodel::kPairKinds];
    BoostCascade* boost[facemodel::kBoostCascades];

    // Window lists: entries of two u32 (position x | y << 10, normaliser).
    uint32_t* windows;
    int32_t windowCap;
    int32_t windowCount;
    uint32_t* scratch[4];
    std::atomic<int32_t> busy[4];
    uint32_t* carried[DET_KINDS];  // 3 plans one after another
    int32_t carriedCap;            // entries per plan
    int32_t carriedCount[3][DET_KINDS];
    uint32_t* switchOff;           // list indices kind 0 switched off in this batch
    int32_t switchOffCount;

    // Level state.
    double levelScale;
    double firstScale;
    double firstMarker;
    double minScale;
    int32_t levelW, levelH, levelS;
    int32_t passCounter;
    int32_t parity;
    int32_t finalRound;
    int32_t widest;
    int32_t pairingId;
    bool secondSweepOn;

    // Candidate sequences of one scan, in block storages made per scan: kind
    // k grows storage k % 16 (no two sweep tasks of one batch share one);
    // the sequences of the calling thread share the last storage.
    DetMemStorage* storages[16];
    DetSequence* kindSeq[DET_KINDS];
    DetSequence* pending[3];
    DetSequence* verify;
    DetSequence* tracked;
    DetSequence* leftovers;
    DetSequence* work[3];

    DetHitList hits;
    void* hitBlock;

    FaceBox* outBoxes;
    int32_t* outCodes;
    int32_t outCount;

    WorkPool* pool;
    FaceDetectAbortFn abortFn;
    void* abortArg;
};

struct FaceDetector {
    DetState* state;
    DetHitList* hits;
    FaceBoxList* output;
    FaceBoxList outputRecord;
};

// Input preparation. Mode 1: the working plane and the window mask (and,
// with the second sweep on, the filtered second plane). Mode 0: only the
// level plane, the working plane resized to the current level size (the
// working plane's integral must be built).
void detPrepareInput(DetState* st, int32_t mode);
// Separable smoothing of the second plane with a symmetric kernel given by its
// halfCount first taps (the last is the centre; sums shifted right by 11),
// edge pixels repeated; and its plain reference. Same bytes. The fast form
// works in rows (2 w + 2 (halfCount - 1) values, at most 2 w + kDetFilterPad)
// and tmp (w x h bytes).
constexpr int32_t kDetFilterPad = 32;
void detSmoothPlane(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t w, int32_t h,
                    const int32_t* half, int32_t halfCount, int32_t* rows, uint8_t* tmp);
void detSmoothPlaneRef(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t w, int32_t h,
                       const int32_t* half, int32_t halfCount);
// The contrast-enhanced plane of the second sweep, made from a w x h plane:
// the plane smoothed (27 taps) and combined with itself through a table,
// smoothed again (21 taps), each pixel raised by its difference from that
// surround and scaled so the largest value is 255. `planes` holds 3 w h
// bytes, `rows` 2 w + kDetFilterPad values (scratch).
void detContrastPlane(const uint8_t* src, int32_t srcStep, int32_t w, int32_t h, uint8_t* dst, int32_t dstStep,
                      uint8_t* planes, int32_t* rows);
// The whole multi-scale scan. 0, or 4 when its sequences cannot be made.
int32_t faceDetectorScan(DetState* st);

// Grouping, ranking and verification (calling thread only).
void detCommitGroups(DetState* st, DetSequence* src, DetSequence* pending, int32_t threshold);
int32_t detRankCandidates(DetState* st, DetSequence* pending);
void detVerifyCandidates(DetState* st);
void detFinalRound(DetState* st);
void faceCandidatesToBoxes(DetState* st);
// Clears a hit's area (working pixels) in the window mask.
void detClearMaskArea(DetState* st, int32_t x, int32_t y, int32_t size);
// Adds or replaces a hit as grouping does; returns 1 when a new hit was added.
int32_t detCommitHit(DetState* st, const DetCandidate* c, bool clearMask);

// One sweep of one kind over the current level (the pool's task record).
struct DetSweepTask {
    DetState* st;
    PairCascade* cascade;
    DetSequence* seq;
    int32_t plan;
    int32_t k;            // kind 0..25
    int32_t cascadeIndex; // 0..15
    int32_t mode;         // 0 normal level, 1 parity level, 2 first level
};
// One area resize of a plane (the pool's task record of the level images).
struct DetResizeJob {
    int32_t* table;
    const DetImageHeader* src;
    DetImageHeader* dst;
    const int32_t* srcIntegral;
    int32_t integralRow;
    int32_t srcW, srcH, dstW, dstH;
};
void detSweepTask(void* arg);
// A sweep with the first level's rules (two stages before the full cascade,
// nothing carried), whatever the record's mode.
void detScanWorker(void* arg);
void detResizeBandTask(void* arg);
// Runs the resize jobs on the pool (or, without one, in order on the calling
// thread) and returns when all are done.
void detPoolRunResizeBands(WorkPool* pool, DetResizeJob* jobs, int32_t count);
// Working-image values (x, y, size) in level pixels of the level whose scale
// is S / 1024: v x 1024 / S, rounded; nothing is written when S < 1.
void detToLevelPixels(const int32_t in[3], int32_t out[3], int32_t S);

// Verification canvas cut: the surroundings of a candidate centred at (cx, cy)
// reduced by `factor` onto the 50 x 50 canvas (pixels off the image are 0);
// the Q10 form takes the factor and the area edges in 1/1024 pixel.
void detResizeWindow(DetState* st, const DetImageHeader* plane, const DetImageHeader* integral, double factor,
                     int32_t cx, int32_t cy);
void detResizeWindowQ10(DetState* st, const DetImageHeader* plane, const DetImageHeader* integral, int32_t factorQ10,
                        int32_t cx, int32_t cy);
// Pairs the newest window of `wins` with an earlier one; 1 with *out the pair.
int32_t detMergeCandidate(DetState* st, DetSequence* wins, DetCandidate* out);
// detMergeCandidate, then a formed pair leaves the window mask, joins the
// current plan's pending candidates and those are ranked.
int32_t detMergeAndRank(DetState* st, DetSequence* wins, DetCandidate* out);

// An 8-bit plane (or packed pixels) for the plain resize and conversion helpers.
struct DetPlane {
    uint8_t* data;
    int32_t stride;  // bytes per row
    int32_t width;   // pixels
    int32_t height;
};
// Bilinear (Q16, sample centres lined up) resize of 3-byte B, G, R pixels into
// a luma plane, Y = (117 B + 601 G + 306 R) >> 10, with half-size chroma
// planes U = ((B - Y) x 578 + 0x20000) >> 10 and V = ((R - Y) x 730 + 0x20000)
// >> 10 taken at the even luma positions.
[[nodiscard]] EngineStatus detResizeBgrToYuv(const DetPlane& bgr, const DetPlane& y, const DetPlane& u,
                                             const DetPlane& v);
// Bilinear Q16 resize of an 8-bit plane to dst's size.
[[nodiscard]] EngineStatus detResizePlaneQ16(const DetPlane& src, const DetPlane& dst);
// Nearest-neighbour resize with a Q10 step and the sample centres lined up.
[[nodiscard]] EngineStatus detResizePlaneNearest(const DetPlane& src, const DetPlane& dst);
// Nearest-neighbour conversion of packed Y0 U Y1 V pixels into luma at y's
// size and half-size U and V planes.
[[nodiscard]] EngineStatus detYuy2ToPlanesNearest(const DetPlane& yuy2, const DetPlane& y, const DetPlane& u,
                                                  const DetPlane& v);
// Stretches an 8-bit image in place through a 256-entry table that maps its
// darkest..brightest values linearly onto 0..255; a flat image is left as is.
[[nodiscard]] EngineStatus detContrastStretch(const DetPlane& img);
