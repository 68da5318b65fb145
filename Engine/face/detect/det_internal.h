// Private records and routines of the face detector: containers and image
// headers, integral images, level images, the two cascade models and their
// window classifiers, grouping, verification and the scan. Included by the
// detector's sources and its tests; not part of face.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_core.h"
#include "face.h"
#include "face_model_limits.h"

// ---------------------------------------------------------------------------
// Aligned blocks and the arena
// ---------------------------------------------------------------------------

// A 32-byte aligned block of `size` bytes (null above 0x40000000 or when the
// heap refuses); the block's own address sits in the slot just before it.
void* detAlignedAlloc(int64_t size, memCtx ctx);
// Frees a block of detAlignedAlloc and clears *p; a null or unaligned
// pointer is ignored and left as it is.
void detAlignedFree(void** p, memCtx ctx);

struct DetArenaSpill;
struct DetArena {
    uint8_t* bytes;
    memCtx ctx;
    int32_t used;
    int32_t capacity;
    DetArenaSpill* spill;  // blocks taken from the heap when the arena was full
};
DetArena* detArenaCreate(int64_t capacity, memCtx ctx);
// (size + 3) & ~3 bytes from the arena, else a separate aligned block that
// the arena frees with itself. Null when neither can be had.
void* detArenaAlloc(int64_t size, DetArena* arena);
void detArenaReset(DetArena* arena);
// Frees a block of detAlignedAlloc (default memory context) and clears *p.
void detFreeAndNull(void** p);
void detArenaFree(DetArena** arena);

// ---------------------------------------------------------------------------
// Image and matrix headers
// ---------------------------------------------------------------------------

constexpr uint32_t DET_DEPTH_U8 = 8;
constexpr uint32_t DET_DEPTH_S16 = 0x80000010u;
constexpr uint32_t DET_DEPTH_S32 = 0x80000020u;
constexpr uint32_t DET_IMAGE_HEADER = 32;
constexpr uint32_t DET_MATRIX_MAGIC = 0x42420000u;
constexpr uint32_t DET_MATRIX_CONTINUOUS = 0x200u;

struct DetImageHeader {
    uint32_t headerSize;  // always DET_IMAGE_HEADER
    int32_t width;
    int32_t height;
    uint32_t depth;       // bits per sample, bit 31 for signed
    int32_t channels;
    int32_t rowStep;      // bytes, rows padded to 4
    uint8_t* data;
};

struct DetMatrixHeader {
    uint32_t typeWord;    // DET_MATRIX_MAGIC | continuity | type
    int32_t step;         // bytes per row, 0 for one row
    void* reserved;
    uint8_t* data;
    int32_t rows;
    int32_t cols;
};

// Depth code of an image depth (0..6), or -1 when it has none.
int32_t detDepthCode(uint32_t depth);
int32_t detRowStep(int32_t width, uint32_t depth, int32_t channels);
// width | height << 32 packs the size arguments.
DetImageHeader* detImageHeaderCreate(int64_t size, uint32_t depth, int32_t channels, DetArena* arena);
DetImageHeader* detImageHeaderWrap(int64_t size, uint32_t depth, int32_t channels, uint8_t* pixels,
                                   DetArena* arena);
// The matrix header of an image or matrix header (see the .cpp).
DetMatrixHeader* fdMatHeaderCheck(void* header, DetMatrixHeader* storage, int32_t* coi);

// ---------------------------------------------------------------------------
// Block storage and sequences of fixed-size elements
// ---------------------------------------------------------------------------

// Block storage: blocks of blockSize bytes in a doubly linked list, each
// starting with its two links; allocations are taken from the current block.
// A child storage borrows blocks from its parent and hands them back when
// cleared. A storage is not shared between threads that allocate from it.
constexpr uint32_t DET_STORAGE_SIGNATURE = 0x42890000u;
constexpr int32_t DET_STORAGE_BLOCK = 0x3ff80;
struct DetStorageBlock {
    DetStorageBlock* prev;
    DetStorageBlock* next;
};
struct DetMemStorage {
    uint32_t signature;
    DetStorageBlock* bottom;  // first block
    DetStorageBlock* top;     // current block
    DetMemStorage* parent;
    int32_t blockSize;
    int32_t freeSpace;        // in the current block, a multiple of 8
};
// blockSize <= 0 takes the default; others are rounded up to 8.
DetMemStorage* memStorageCreate(int32_t blockSize, memCtx ctx);
DetMemStorage* memStorageCreateChild(DetMemStorage* parent, memCtx ctx);
void memStorageInit(DetMemStorage* st, int32_t blockSize);
// Null when size exceeds a block less its links or no block can be had.
void* memStorageAlloc(DetMemStorage* st, int64_t size, memCtx ctx);
// Makes the next block current: the next one of the list, else one borrowed
// from the parent, else a new heap block. 0 when none can be had.
int32_t memStorageNextBlock(DetMemStorage* st, memCtx ctx);
// Every block goes back to the parent (after its current block) or, without
// one, to the heap.
void memStorageClear(DetMemStorage* st, memCtx ctx);
void memStorageRelease(DetMemStorage** st, memCtx ctx);
// With a parent: clear; else the first block becomes current again.
void memStorageRestore(DetMemStorage* st, memCtx ctx);

// A sequence keeps its elements in blocks taken from its storage, linked in a
// ring (the last block's next is the first). Only the last block has room to
// spare; blocks emptied from the end wait on the sequence's free list and are
// reused before the storage is asked again. Element pointers stay valid until
// the element is removed.
constexpr uint32_t DET_SEQ_MAGIC = 0x42990000u;
constexpr int32_t DET_SEQ_MIN_HEADER = 96;
struct DetSeqBlock {
    DetSeqBlock* prev;
    DetSeqBlock* next;
    int32_t startIndex;  // index of the block's first element
    int32_t count;       // elements in the block (its capacity while on the free list)
    uint8_t* data;
};
struct DetSequence {
    uint32_t flags;           // DET_SEQ_MAGIC | the caller's flags (low 16 bits)
    int32_t headerSize;
    int32_t total;
    int32_t elemSize;
    uint8_t* blockMax;        // end of the last block's free part
    uint8_t* ptr;             // where the next element goes
    int32_t growStep;         // elements per growth: 8192 / elemSize, at most what a storage block holds
    DetMemStorage* storage;
    DetSeqBlock* freeBlocks;
    DetSeqBlock* first;
    int32_t capacity;         // element slots in the ring's blocks
    DetMemStorage* ownStorage;  // the storage of the two-argument seqCreate, released by seqFree
};
// A sequence whose header (headerSize >= 96 bytes, zeroed) lives in
// `storage`; null for a bad argument or when the storage cannot give it.
DetSequence* seqCreate(uint32_t flags, int32_t headerSize, int32_t elemSize, DetMemStorage* storage, memCtx ctx);
// A sequence with a storage of its own (default block size), for callers
// that keep no storage; seqFree releases that storage with it.
DetSequence* seqCreate(int32_t elemSize, memCtx ctx);
// Clears *seq and releases its own storage when it has one (a sequence in a
// caller's storage keeps its memory there until the storage is released).
void seqFree(DetSequence** seq);
// Appends one element (copied from elem, zeroed when elem is null); null when
// the sequence cannot grow, which leaves it untouched.
void* seqPush(DetSequence* seq, const void* elem, memCtx ctx = nullptr);
// Element `index` (negative counts from the end) or null outside the range;
// *block (when given) receives the block holding it.
void* seqGetElem(DetSequence* seq, int32_t index, DetSeqBlock** block = nullptr);
// Removes every element; the emptied blocks go to the free list.
void seqClear(DetSequence* seq);
// Removes element `index`, moving the later ones down by one.
void seqRemove(DetSequence* seq, int32_t index);
typedef int32_t (*DetCompareFn)(const void* a, const void* b, void* user);
// Equivalence classes of the elements under the comparator (union-find),
// worked out in a child storage of `storage` (the sequence's own when null):
// *labels becomes a new sequence of int32 in that storage, the class of each
// element in element order, classes numbered in order of first appearance.
// With isSet, an element whose first 32-bit word is negative is a free slot:
// it joins no class and its label is -1. Returns the class count, or -1 (and
// *labels untouched) for a bad argument or when memory runs out.
int32_t seqPartition(memCtx ctx, DetSequence* seq, DetMemStorage* storage, DetSequence** labels, DetCompareFn cmp,
                     void* user, int32_t isSet);
// The same with the labels written to an array of seq->total entries.
int32_t seqPartition(DetSequence* seq, int32_t* labels, DetCompareFn cmp, void* user, int32_t isSet = 0);

// Reader over a sequence's elements (a ring: after the last comes the first)
// and a writer that appends to it block by block.
struct DetSeqReader {
    DetSequence* seq;
    DetSeqBlock* block;
    uint8_t* ptr;
    uint8_t* blockMin;
    uint8_t* blockMax;
};
struct DetSeqWriter {
    DetSequence* seq;
    DetSeqBlock* block;
    uint8_t* ptr;
    uint8_t* blockMin;
    uint8_t* blockMax;
};
void seqStartRead(DetSequence* seq, DetSeqReader* r);
// The reader's element, then it moves on; null for an empty sequence.
void* seqReadNext(DetSeqReader* r);
void seqStartWrite(DetSequence* seq, DetSeqWriter* w);
// Writes the writer's position and element count back into the sequence.
void seqFlushWriter(DetSeqWriter* w);
// Flushes and grows the sequence by one step; 0 when memory runs out.
int32_t seqWriterNextBlock(DetSeqWriter* w);
void* seqWriterPush(DetSeqWriter* w, const void* elem);
// Flushes and hands the unused rest of the last block back to the storage
// when nothing was taken from the storage behind it.
void seqEndWrite(DetSeqWriter* w);

void detSleep(int32_t seconds);

// ---------------------------------------------------------------------------
// Integral images (32-bit over headers, 16-bit per level) and level images
// ---------------------------------------------------------------------------

void fdIntegralFromHeaders(void* src, void* sum, void* sq);
void fdIntegralFromHeadersAlt(void* src, void* sum, void* sq);
// Whether a chroma pair is skin-like: windows centred elsewhere are not scanned.
bool detSkinChroma(int32_t U, int32_t V);
// The photo integral the level resize reads: the 32-bit integral of the
// plane's first W x H pixels (rows of sum->rowStep bytes, H + 2 of them, at
// least W + 2 elements each) with its last column and row repeated once
// past it, so the resize reads the photo as ending in black.
void fdIntegralWithEdge(const DetImageHeader* plane, int32_t W, int32_t H, DetImageHeader* sum);
// Area resize of the level pipeline (table: 2 * (max(dstW, dstH) + 1) i32).
// srcIntegral: 32-bit integral of the source with rows of `integralRow` elements;
// reads its rows 0..srcH + 1 and columns 0..srcW + 1 (rows past srcH + 1 are
// read as row srcH).
void fdResizeBilinear(int32_t* table, const DetImageHeader* src, DetImageHeader* dst, const int32_t* srcIntegral,
                      int32_t integralRow, int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH);
// 16-bit sum and (optional) 32-bit squared-sum integrals; steps in bytes.
void fdIntegralU16(const uint8_t* src, int32_t srcStep, uint16_t* sum, int32_t sumStep, uint32_t* sq, int32_t sqStep,
                   int64_t size);
// The same over halved pixels (p >> 1), and two forms that carry the squared
// sums at 32 bits; nothing on the scan's path uses them.
void fdIntegralHalfU16(const uint8_t* src, int32_t srcStep, uint16_t* sum, int32_t sumStep, uint32_t* sq,
                       int32_t sqStep, int64_t size);
void fdIntegralHalfU16Alt(const uint8_t* src, int32_t srcStep, uint16_t* sum, int32_t sumStep, uint32_t* sq,
                          int32_t sqStep, int64_t size);
void fdIntegralU16Alt(const uint8_t* src, int32_t srcStep, uint16_t* sum, int32_t sumStep, uint32_t* sq,
                      int32_t sqStep, int64_t size);
// Means of the 2^k x 2^k blocks read from a 16-bit integral (row `sumRow` elements).
void fdBlockMeanIntegral(DetImageHeader* dst, const uint16_t* sum, int32_t sumRow, int32_t w, int32_t h, int32_t k,
                         int32_t x0, int32_t y0);
// The entry the scan calls: the same arguments, forwarded unchanged.
void fdBlockMeanIntegralJump(DetImageHeader* dst, const uint16_t* sum, int32_t sumRow, int32_t w, int32_t h, int32_t k,
                             int32_t x0, int32_t y0);

// ---------------------------------------------------------------------------
// Boosted cascades (model A)
// ---------------------------------------------------------------------------

constexpr int32_t DET_MAX_SCALES = 8;

struct CascadeStage {
    int32_t threshold;
    uint32_t count[12];          // count[0] total, count[1..11] per group
    uint32_t* geometry;          // 3 words (A, B, C) per feature
    int32_t* lists[4][DET_MAX_SCALES];
    uint32_t* packed[4];
    int32_t* params;             // (p0, p1) per feature
    const uint8_t* bankA;        // own rows: group-1 then group-5 features
    const uint8_t* bankB;        // shared rows: the other groups
};

struct BoostCascade {
    int32_t stageCount;
    int32_t scaleCount;
    int32_t width;
    int32_t height;
    int32_t area[DET_MAX_SCALES];
    CascadeStage* stages;
    DetMatrixHeader sum;
    DetMatrixHeader sq;
    DetMatrixHeader sum16;
    const uint8_t* corners[12];  // sq TL TR BL BR, sum TL TR BL BR, sum16 TL TR BL BR
    int32_t featureTotal;
    int32_t listTotal;           // record-list words of all stages per (orientation, scale)
    uint32_t* geometryBlock;
    int32_t* paramBlock;
    uint32_t* packedBlock;
    int32_t* listBlock;
};

// Builds a cascade from its model image (`bytes` long). With a partner the
// image is a mirror image and shares the partner's bank B. Null when memory
// runs out or the image is not well formed.
BoostCascade* fdCascadeBuild(memCtx ctx, const BoostCascade* partner, const uint8_t* image, int64_t bytes,
                             int32_t scaleCount);
void fdCascadeFree(BoostCascade** c);
// Record lists for every scale and orientation, for integral images whose
// sum rows are `sum`'s width elements long.
void fdCascadeSetScale(BoostCascade* c, void* sum, void* sq, void* sum16);
void fdWindowSetCorners(BoostCascade* c, double scale);
int32_t fdWindowClassify(const BoostCascade* c, int64_t position, int32_t orientation, int32_t k, uint32_t* margin);
// Score of one stage for orientation 1..4 (any other: 4) from its record
// list, the inverse deviation and the sum-image element at the window's corner.
int32_t fdStageScore(const CascadeStage* st, const int32_t* list, uint32_t inv, const uint32_t* windowSum,
                     int32_t orientation);
// Packed 16-bit forms over the base-scale packed words, off the detector's
// path: a 16-bit sum image indexed column | row << 8 (Wide: << 9); window =
// {element offset of the window, inverse deviation}; margins over all stages.
int32_t fdPackedStageScore(const CascadeStage* st, int32_t orientation, uint32_t inv, const uint16_t* windowSum);
int32_t fdPackedStageScoreWide(const CascadeStage* st, int32_t orientation, uint32_t inv, const uint16_t* windowSum);
int32_t fdWindowClassifyPacked(const BoostCascade* c, const uint32_t window[2], int32_t scaleIndex,
                               int32_t orientation, uint32_t* margin, int32_t firstStage);
int32_t fdWindowClassifyPackedWide(const BoostCascade* c, const uint32_t window[2], int32_t scaleIndex,
                                   int32_t orientation, uint32_t* margin, int32_t firstStage);
// (offset, inverse deviation) pairs over a fixed 18 x 18 area from the 16-bit
// sum and squared-sum corners.
void fdWindowInvStdFixed(const BoostCascade* c, uint32_t* list, int32_t count);
int32_t fdIsqrt(int32_t x);
uint32_t fdIsqrt64(uint64_t x);

// ---------------------------------------------------------------------------
// Pixel-pair cascades (model B)
// ---------------------------------------------------------------------------

struct PairStage {
    int32_t threshold;
    int32_t featureCount;
    int32_t pairCount;
    uint16_t* pairs;              // 2 points per pair
    uint32_t count[5];            // count[1..4]
    uint64_t* wordsA[4];
    uint32_t* wordsB[4];
    const int32_t* params;        // (p0, p1) per feature
    const uint8_t* rows;          // 48 i16 per feature, little-endian
};

struct PairCascade {
    int32_t stageCount;
    int32_t scaleCount;
    int32_t width;
    int32_t height;
    int32_t area[DET_MAX_SCALES];
    PairStage* stages;
    DetMatrixHeader sumA;         // a first 16-bit sum image
    DetMatrixHeader sq;           // the level's squared sums (32-bit)
    DetMatrixHeader sum16;        // the level's 16-bit sums
    DetImageHeader* planesA[4];
    DetImageHeader* planesB[4];
    const uint8_t* corners[12];
    int32_t featureTotal;
    int32_t pairTotal;
    uint16_t* pairBlock;
    int32_t* paramBlock;          // null in a mirror cascade
    uint64_t* wordsABlock;
    uint32_t* wordsBBlock;
};

PairCascade* fdPairCascadeBuild(memCtx ctx, const PairCascade* partner, const uint8_t* image, int64_t bytes,
                                int32_t scaleCount);
void fdPairCascadeFree(PairCascade** c);
void fdCascadeSetScaleAlt(PairCascade* c, void* sumA, void* sq, void* sum16, DetImageHeader* planesA[4],
                          DetImageHeader* planesB[4]);
void fdWindowSetCornersAlt(PairCascade* c, double scale);
// Inverse deviations of `count` window entries (position, normaliser).
void fdWindowInvStd(const PairCascade* c, int32_t k, uint32_t* list, int32_t count);
// Stages firstStage .. endStage - 1 (endStage clamped to the stage count).
int32_t fdPixelPairClassifyRange(const PairCascade* c, const uint32_t* entry, int32_t orientation, uint32_t* margin,
                                 int32_t firstStage, int32_t endStage);
// Score of one pixel-pair stage for orientation 1..4 at a window's first pixel.
int32_t fdPairStageScore(const PairStage* st, int32_t orientation, uint32_t inv, const uint8_t* px);
int32_t fdPixelPairClassify(const PairCascade* c, const uint32_t* entry, int32_t orientation, uint32_t* margin,
                            int32_t firstStage);

// Packed forms, off the scan's path: point pairs as two 16-bit offsets in one
// u32. SetScaleAlt16 stores the plane-A words that way; ClassifyPacked reads
// them (window position x | y << 8, margin over all stages);
// WindowClassifyPacked classifies a window at (x, y) = position's halves
// from the first 16-bit sums and plane set B.
void fdCascadeSetScaleAlt16(PairCascade* c, void* sumA, void* sq, void* sum16, DetImageHeader* planesA[4],
                            DetImageHeader* planesB[4]);
int32_t fdPairStageScorePacked(const PairStage* st, const uint32_t* packed, uint32_t inv, const uint8_t* px);
int32_t fdPairClassifyPacked(const PairCascade* c, const uint32_t* entry, int32_t orientation, uint32_t* margin,
                             int32_t firstStage);
int32_t fdPairWindowClassifyPacked(const PairCascade* c, int64_t position, int32_t orientation, uint32_t* margin);

// ---------------------------------------------------------------------------
// Detector state, candidates and hits
// ---------------------------------------------------------------------------

struct DetCandidate {
    int32_t score;
    int32_t kind;       // 32 x plan + k
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;     // = width; the pairing id during verification
    int32_t neighbours;
};

struct DetHitList {
    int32_t count;
    FaceBox* boxes;     // working pixels, inclusive
    int32_t* kinds;
    int32_t* scores;
};

constexpr int32_t DET_KINDS = 26;
constexpr int32_t DET_ROW = 1024;  // elements per row of the level integrals

struct DetState;

// Worker count of the scan: 4 runs the sweep tasks on the detector's pool,
// 1 runs them one after another on the calling thread. Results are the same.
void detSetWorkerCount(FaceDetector* det, int32_t workers);
DetState* detStateOf(FaceDetector* det);

int32_t candidatesSame(const DetCandidate* a, const DetCandidate* b);
int32_t classifyRectOverlap(const FaceBox* a, const FaceBox* b);
DetCandidate faceBoxScale(const DetCandidate* c, double factor, int32_t W, int32_t H);
FaceBox faceBoxSquare(const FaceBox* b, double factor, int32_t W, int32_t H);
// Orientation code of a hit kind and whether its box is squared.
int32_t detKindCode(int32_t kind, int32_t* squared);

// Models built into the program: image bytes by pixel-pair kind / model-A slot.
struct DetModelImage {
    const uint8_t* bytes;
    int64_t size;
};
DetModelImage detBuiltinPairModel(int32_t kind);
DetModelImage detBuiltinBoostModel(int32_t slot);
DetModelImage detBuiltinOrientationModel();
// A set of model images to build a detector from (tests use synthetic ones).
struct DetModelSet {
    DetModelImage pair[facemodel::kPairKinds];
    DetModelImage boost[facemodel::kBoostCascades];
};
int32_t faceDetectorCreateWithModels(memCtx ctx, FaceDetector** out, int32_t orientationMode, int32_t scale,
                                     int32_t maxFaces, const DetModelSet* models);
// Orientation classifier over explicit tables (the built-in ones by default).
int32_t faceOrientationClassWith(const uint8_t* tables, int64_t bytes, const uint8_t* plane, int64_t position,
                                 int32_t stride);

// Little-endian readers of model bytes.
inline uint32_t detReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t detReadI32(const uint8_t* p) { return static_cast<int32_t>(detReadU32(p)); }
inline uint16_t detReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline int32_t detRowEntry(const uint8_t* row, int32_t idx)
{
    return static_cast<int16_t>(detReadU16(row + 2 * idx));
}
