// Engine core: the records, status codes, memory wrappers, maths, colour
// conversion, planes, pyramids and pools every image engine of the program is
// built on. Qt-free; plain records and free functions, no exceptions.
//
// Conventions
// - Routines return an EngineStatus (0 success, negative failure) and most take
//   the memory context first; the context is handed on to memAlloc/memFree,
//   which ignore it. The application passes null.
// - Every buffer size is computed in 64 bits and refused when it would not fit
//   the allocator (see engine_size.h); a refused allocation frees what the
//   routine had taken and answers ENGINE_ERR_NO_MEMORY.
// - A failed routine leaves its outputs untouched unless its comment says
//   otherwise. The caller owns every pixel buffer it passes.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Status codes
// ---------------------------------------------------------------------------

typedef int32_t EngineStatus;

constexpr EngineStatus ENGINE_OK = 0;
constexpr EngineStatus ENGINE_ERR_FAILED = -1;          // thread/mutex/condition call failed, null task pool
constexpr EngineStatus ENGINE_ERR_NULL_ARG = -2;        // required argument null, or image smaller than 1 x 1
constexpr EngineStatus ENGINE_ERR_INVALID_STATE = -3;   // task pool already shut down
constexpr EngineStatus ENGINE_ERR_QUEUE_FULL = -4;      // task pool holds 32 queued tasks
constexpr EngineStatus ENGINE_ERR_NO_DESTINATION = -100;
constexpr EngineStatus ENGINE_ERR_FORMAT = -101;        // unsupported format or layout code
constexpr EngineStatus ENGINE_ERR_SIZE = -102;          // sizes differ; also a pitch or stride too small for its row
constexpr EngineStatus ENGINE_ERR_MISMATCH = -103;
constexpr EngineStatus ENGINE_ERR_NULL_HANDLE = -200;
constexpr EngineStatus ENGINE_ERR_NO_MEMORY = -201;
constexpr EngineStatus ENGINE_ERR_COPY_SIZE = -202;
constexpr EngineStatus ENGINE_ERR_MODE = -401;
constexpr EngineStatus ENGINE_ERR_DEPTH = -701;         // unsupported SampleCode
constexpr EngineStatus ENGINE_ERR_FILTER_FLAGS = -800;
constexpr EngineStatus ENGINE_ERR_NO_POINTS = -904;
constexpr EngineStatus ENGINE_ERR_NO_FACES = -905;
constexpr EngineStatus ENGINE_NOTHING_TO_DO = -1001;
constexpr EngineStatus ENGINE_ERR_NO_MASK = -1003;
constexpr EngineStatus ENGINE_ERR_EMPTY_REGION = -1201;
constexpr EngineStatus ENGINE_ERR_POINT_OUTSIDE = -1202;
constexpr EngineStatus ENGINE_ERR_NO_LANDMARKS = -1301;
constexpr EngineStatus ENGINE_ERR_LANDMARK_COUNT = -1302;
constexpr EngineStatus ENGINE_ERR_LANDMARK_LAYOUT = -1411;
constexpr EngineStatus ENGINE_ERR_ORIENTATION = -1412;
constexpr EngineStatus ENGINE_ERR_FACE_INDEX = -1509;
constexpr EngineStatus SKIN_ERR_EMPTY_FACE_BOX = -4000;
constexpr EngineStatus SKIN_ERR_SCALE = -4001;
constexpr EngineStatus SKIN_ERR_ARG = -4002;
constexpr EngineStatus SKIN_ERR_NULL = -4003;
constexpr EngineStatus SKIN_ERR_FORMAT = -4004;
constexpr EngineStatus SKIN_ERR_NO_FACES = -4005;
constexpr EngineStatus SKIN_ERR_GRAPH_TOO_LARGE = -4007;
constexpr EngineStatus SKIN_ERR_TOO_MANY_FACES = -4008;
constexpr EngineStatus SKIN_ERR_MASK_SIZE = -4009;
constexpr EngineStatus SKIN_ERR_NO_FACE_BOXES = -4010;
constexpr EngineStatus SKIN_ERR_EMPTY_WORK_REGION = -4012;

// Memory-context handle: passed first to engine routines and on to the
// allocation wrappers, which ignore it.
typedef void* memCtx;

// Progress of a long engine run: percent 0..100, reserved always 0, the
// caller's pointer. A non-zero return stops the run, which returns that value.
typedef int (*EngineProgressCallback)(int percent, int reserved, void* user);

// ---------------------------------------------------------------------------
// Memory wrappers
// ---------------------------------------------------------------------------

// size bytes from the heap (contents undefined), or null; a negative size gives
// null. A size of 0 gives a valid block that must still be freed.
void* memAlloc(memCtx ctx, int32_t size);
// memAlloc with every byte of the block 0. A large block (128 KB and up) is
// mapped in whole at once rather than page by page on first use, and once
// freed is kept for a later large request instead of going back to the
// system (at most 96 MB kept idle; see memReleaseKept).
void* memAllocZeroed(memCtx ctx, int32_t size);
// Returns a block from memAlloc or memAllocZeroed; null does nothing.
void memFree(memCtx ctx, void* block);
// Hands every idle kept block back to the system.
void memReleaseKept();
// Bytes of the idle kept blocks.
int64_t memKeptIdleBytes();
// (n + 3) with the two low bits cleared: the row-padding rule of every plane.
int32_t align4(int32_t n);
// Copies n bytes between non-overlapping ranges; nothing for n <= 0.
void memCopy(void* dst, const void* src, int32_t n);
// Sets n bytes to the low byte of value; nothing for n <= 0.
void memFill(void* dst, int32_t value, int32_t n);
// Copies rowBytes bytes of `rows` rows, stepping each buffer by its stride
// (strides may be negative). Nothing when dst == src, rows <= 0, rowBytes <= 0
// or a pointer is null.
void copyRows(uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride, int32_t rowBytes,
              int32_t rows);
// Largest size from 5,242,880 down to 0 in steps of 262,144 that the heap
// grants (freed at once); 0 when none.
int32_t memLargestBlock();

// ---------------------------------------------------------------------------
// Selection routines and table-driven maths
// ---------------------------------------------------------------------------

// One quickselect partition step over a[lo..hi] with a[hi] as pivot; returns
// the pivot's final index.
int32_t partitionU8(uint8_t* a, int32_t lo, int32_t hi);
int32_t partitionU16(uint16_t* a, int32_t lo, int32_t hi);
// The element at index count/2 of the sorted order (the array is reordered):
// sample code 16 for u8 arrays, 32 for u16; -1 (array untouched) for other
// codes, a null array or a count below 1.
int32_t arrayMedian(void* a, int32_t count, int32_t sampleCode);
// Index of the first largest entry; -1 when sampleCode is not 32 or hist is
// null; 0 when count is below 2.
int32_t histogramArgMax(const uint16_t* hist, int32_t count, int32_t sampleCode);

// Single-precision maths from constant tables, for set-up code (angles in radians).
float fastExp(float x);          // |x| < 89, relative error below 2e-6
float fastExpClamped(float x);   // 0 below -88
float fastLog(float x);          // 2^-30 .. 2^30, absolute error below 1e-5
float fastLogInt(int32_t n);     // ln n for n >= 2, 0 below
float fastPow(float x, float y); // 0 for x = 0, 1 for y = 0; integer powers for negative x
float fastSqrt(float x);         // x > 0
float fastSqrtSafe(float x);     // 0 below 1e-6
float fastAcos(float x);         // quarter-degree steps, 0 .. pi
float fastAtan(float x);         // quarter-degree steps, with the sign of x
float fastSin(float r);          // |r| < 1e8
float fastCos(float r);          // |r| < 1e8
// Floor of the square root (bitwise); 0 for negative n.
int32_t intSqrt(int32_t n);
// Square root rounded to the nearest integer.
uint32_t intSqrtRound(uint32_t n);
// Seeded pseudo-random int; advances the seed.
int32_t lcgRand(int32_t* seed);

// Signed 64-bit numbers as two 32-bit words, low word first.
struct Int64Pair {
    uint32_t lo;
    uint32_t hi;
};
constexpr int32_t INT64_OK = 10;
constexpr int32_t INT64_OVERFLOW = -10;
int32_t mul32To64(uint32_t a, uint32_t b, Int64Pair* out);
void int64FromInt(int32_t v, Int64Pair* out);
// Arithmetic shift right by n (1..31); in and out may be the same.
void int64ShiftRight(const Int64Pair* in, int32_t n, Int64Pair* out);
// out = a + b (a - b) modulo 2^64; returns the sign of out (-1, 0, 1).
int32_t int64Add(Int64Pair a, Int64Pair b, Int64Pair* out);
int32_t int64Sub(Int64Pair a, Int64Pair b, Int64Pair* out);
int32_t int64Abs(Int64Pair a, Int64Pair* out);
// out = a x b and INT64_OK, or INT64_OVERFLOW with out unchanged.
int32_t int64Mul(Int64Pair a, Int64Pair b, Int64Pair* out);

// ---------------------------------------------------------------------------
// Image records and layout codes
// ---------------------------------------------------------------------------

// Format codes of OffscreenImage.
typedef uint32_t PublicFormatCode;
constexpr PublicFormatCode FORMAT_YCC_PACKED = 0x401;  // Y, Cb, Cr, 3 bytes per pixel
constexpr PublicFormatCode FORMAT_YUY2 = 0x501;        // packed 4:2:2 Y0 U Y1 V
constexpr PublicFormatCode FORMAT_UYVY = 0x503;        // packed 4:2:2 U Y0 V Y1
constexpr PublicFormatCode FORMAT_Y1VY0U = 0x506;      // packed 4:2:2 Y1 V Y0 U
constexpr PublicFormatCode FORMAT_I420 = 0x601;        // Y, U, V planes 4:2:0
constexpr PublicFormatCode FORMAT_I422 = 0x603;        // Y, U, V planes 4:2:2
constexpr PublicFormatCode FORMAT_I444 = 0x604;        // Y, Cb, Cr planes 4:4:4
constexpr PublicFormatCode FORMAT_PLANAR420_ALT = 0x605;
constexpr PublicFormatCode FORMAT_NV12 = 0x801;        // Y + U,V pairs 4:2:0
constexpr PublicFormatCode FORMAT_NV21 = 0x802;        // Y + V,U pairs 4:2:0
constexpr PublicFormatCode FORMAT_NV16 = 0x803;        // Y + U,V pairs 4:2:2
constexpr PublicFormatCode FORMAT_PACKED3_A = 0x201;
constexpr PublicFormatCode FORMAT_PACKED3_B = 0x204;

// The public image record at every engine entry point; the caller owns the pixels.
struct OffscreenImage {
    uint32_t format;     // PublicFormatCode
    int32_t width;
    int32_t height;
    uint8_t* plane[4];   // first row of each plane; packed formats use plane[0]
    int32_t pitch[4];    // bytes per row of each plane
};

// ---------------------------------------------------------------------------
// Face records shared by the detector, the aligner, the beautify engine and
// the face-part edits
// ---------------------------------------------------------------------------

// A face rectangle in image pixels; right and bottom are inclusive.
struct FaceBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Orientation of a found face: 1 = 0, 2 = 90, 3 = 270, 4 = 180 degrees, then
// 5..12 = 30, 60, 120, 150, 210, 240, 300, 330 degrees. 1..4 double as the
// coarse orientation of the aligner and the face-part edits.
typedef int32_t FaceOrientationCode;

// A caller-owned list of faces: `count` boxes and one orientation code each.
struct FaceBoxList {
    FaceBox* boxes;
    int32_t count;
    int32_t* codes;
};

// One landmark in image pixels.
struct LandmarkPoint {
    int32_t x;
    int32_t y;
};

// One face's landmarks in the beautify engine: 95 slots; `count` (95, 16 or 4)
// says which layout is in use. Slots the layout does not fill are (0, 0).
constexpr int32_t LANDMARK_SLOTS = 95;
struct LandmarkSet {
    LandmarkPoint point[LANDMARK_SLOTS];
    int32_t count;
};

// A reference to one face's landmark points.
struct LandmarkRef {
    LandmarkPoint* points;
    int32_t count;
};

// Pixel layout of an EngineImage: bits 0-3 samples per pixel, 4-7 bytes per
// sample, 20-23 packed 3-byte order, 24-27 arrangement variant, bit 28
// multi-plane, 29-31 chroma subsampling (1 = 4:2:2, 2 = 4:2:0).
typedef uint32_t LayoutCode;
constexpr LayoutCode LAYOUT_YCC = 0x13;               // packed Y, Cb, Cr
constexpr LayoutCode LAYOUT_ORDER2 = 0x200013;        // packed 3 bytes, order 2
constexpr LayoutCode LAYOUT_RGB = 0x400013;           // packed R, G, B
constexpr LayoutCode LAYOUT_BGR = 0x500013;           // packed B, G, R (the engines' common colour layout)
constexpr LayoutCode LAYOUT_ORDER6 = 0x600013;        // packed 3 bytes, order 6
constexpr LayoutCode LAYOUT_RGB565 = 0x1400013;       // packed 5-6-5 words
constexpr LayoutCode LAYOUT_PACKED16 = 0x2023;        // packed 3 samples of 2 bytes
constexpr LayoutCode LAYOUT_YUY2 = 0x20000013;        // Y0 U Y1 V
constexpr LayoutCode LAYOUT_UYVY = 0x21000013;        // U Y0 V Y1
constexpr LayoutCode LAYOUT_GROUP8 = 0x22000013;      // Y0..Y7 U0..U3 V0..V3
constexpr LayoutCode LAYOUT_YYUV = 0x23000013;        // Y0 Y1 U V
constexpr LayoutCode LAYOUT_Y1VY0U = 0x24000013;      // Y1 V Y0 U
constexpr LayoutCode LAYOUT_GREY = 0x10000011;        // one plane, addressed through data/pitch[0]
constexpr LayoutCode LAYOUT_YUV444P = 0x10000013;     // Y, Cb, Cr planes
constexpr LayoutCode LAYOUT_YUV444P_ORDER2 = 0x10200013;
constexpr LayoutCode LAYOUT_I422 = 0x30000013;        // Y, U, V planes 4:2:2
constexpr LayoutCode LAYOUT_NV16 = 0x35000013;        // Y + U,V pairs 4:2:2
constexpr LayoutCode LAYOUT_I420 = 0x50000013;        // Y, U, V planes 4:2:0
constexpr LayoutCode LAYOUT_NV12 = 0x51000013;        // Y + U,V pairs 4:2:0
constexpr LayoutCode LAYOUT_NV21 = 0x52800013;        // Y + V,U pairs 4:2:0

// Bit fields of a LayoutCode.
inline uint32_t layoutSamples(LayoutCode l) { return l & 15u; }
inline uint32_t layoutSampleBytes(LayoutCode l) { return (l >> 4) & 15u; }
inline uint32_t layoutArrangement(LayoutCode l) { return l & 0xEF000000u; }
inline bool layoutIsMultiPlane(LayoutCode l) { return (l & 0x10000000u) != 0; }
inline uint32_t layoutSubsampling(LayoutCode l) { return l >> 29; }

// The engines' internal image. An EngineImage owns at most one allocation
// block (`block`); a byte-for-byte copy is a view that shares the pixels and is
// never freed. Records wrapping caller memory set data/plane and leave block null.
struct EngineImage {
    int32_t width;
    int32_t height;
    uint32_t layout;     // LayoutCode
    int32_t pitch[4];    // row stride of each plane in samples (bytes for 1-byte samples)
    uint8_t* data;       // packed/grey pixels, or the start of a multi-plane block
    uint8_t* plane[4];   // planes of a multi-plane image; null until laid out
    uint8_t* block;      // the one allocation this record owns, or null
};

// Stores width, height and layout (kept on failure), computes pitch[0] and the
// block size and allocates the block into data and block. A record passed in
// starts zeroed. ENGINE_ERR_NULL_ARG for a null record or a size below 1 x 1,
// ENGINE_ERR_FORMAT for an unknown arrangement, ENGINE_ERR_NO_MEMORY when the
// size overflows or the heap refuses (data and block null).
EngineStatus imageCreate(memCtx ctx, EngineImage* img, LayoutCode layout, int32_t width, int32_t height);
// Releases the owned block and clears block and data; null or a second call is harmless.
void imageFree(memCtx ctx, EngineImage* img);
// Lays out the planes of a multi-plane image whose plane[0] is null. 0 without
// change for packed layouts or when plane[0] is set; ENGINE_ERR_FORMAT for an
// unknown multi-plane arrangement; ENGINE_ERR_NULL_ARG for a null record.
EngineStatus imageLayoutPlanes(EngineImage* img);
// Copies src's width x height pixels into dst of the same layout, plane by
// plane. 0 at once for the same record; ENGINE_ERR_FORMAT for differing or
// unknown layouts; ENGINE_ERR_SIZE when dst is smaller than src or a pitch is
// smaller than its row; ENGINE_ERR_NULL_ARG for null records or pixels.
// Neither record is changed.
EngineStatus imageCopy(const EngineImage* src, EngineImage* dst);
// Moves the pixel pointers so that (x, y) becomes the first pixel (width and
// height unchanged). ENGINE_ERR_NULL_ARG for a null record, ENGINE_ERR_SIZE for
// a position outside 0..width x 0..height (record unchanged), else 0.
EngineStatus imageOffset(EngineImage* img, int32_t x, int32_t y);
// The pixel's three samples as first << 16 | second << 8 | third; 0 for an
// unknown layout or a position outside the image.
uint32_t imageGetPixel(const EngineImage* img, int32_t x, int32_t y);
// Writes bits 16-23, 8-15, 0-7 of value as the three samples; layouts it does
// not handle and positions outside the image are left untouched.
void imageSetPixel(EngineImage* img, int32_t x, int32_t y, uint32_t value);
// imageGetPixel(...) >> 16.
uint32_t imageGetFirstSample(const EngineImage* img, int32_t x, int32_t y);
// The width a layout needs: multiple of 4 for 0x13 and multi-plane layouts, of
// 8 for 0x22000013, of 2 for other layouts; 0 for a negative width.
int32_t layoutAlignWidth(LayoutCode layout, int32_t width);

// ---------------------------------------------------------------------------
// Threads, events, worker pool, band runner, task pool
// ---------------------------------------------------------------------------

// Auto-reset event: a flag guarded by a mutex and a condition variable.
struct EngineEvent;
// A new event (flag clear), or null when out of memory or the mutex or
// condition cannot be made. The context is ignored.
EngineEvent* eventCreate(memCtx ctx = nullptr);
// Destroys and frees the event: 0, or ENGINE_ERR_NULL_ARG for null.
EngineStatus eventDestroy(memCtx ctx, EngineEvent* ev);
EngineStatus eventDestroy(EngineEvent* ev);
// Timeout -1 blocks until the flag is set; any other timeout does not block.
// Either way the flag is then cleared. 0; ENGINE_ERR_FAILED when a mutex or
// condition call failed; ENGINE_ERR_NULL_ARG for null.
EngineStatus eventWait(EngineEvent* ev, int32_t timeout);
// Sets the flag under the mutex and wakes one waiter.
EngineStatus eventSignal(EngineEvent* ev);

// Plain threads. A handle is pointer-sized; 0 means no thread.
typedef uintptr_t EngineThread;
typedef void* (*EngineThreadFn)(void* arg);
// A joinable thread running fn(arg); 0 when fn is null or creation fails.
EngineThread threadStart(EngineThreadFn fn, void* arg);
// Waits for the thread to end and releases its handle; nothing for 0; returns 0.
EngineStatus threadJoin(EngineThread thread);
EngineStatus threadJoinAlias(EngineThread thread);

// Task function of the pools and the band runner.
typedef void (*EngineTaskFn)(void* arg);

// Pool of four worker threads that take task indices from a shared counter.
// One batch at a time; the calling thread waits (yielding) and runs no task.
struct WorkPool;
struct PoolLock;

// Allocates and starts a pool; 0 with *out the pool. On failure *out is null
// (nothing is left running): ENGINE_ERR_NO_MEMORY when memory is short,
// ENGINE_ERR_FAILED when an event or a thread cannot be made, ENGINE_ERR_NULL_ARG
// for a null out.
EngineStatus workPoolCreate(memCtx ctx, WorkPool** out);
EngineStatus workPoolCreateAlias(memCtx ctx, WorkPool** out);
// Starts the workers of a zeroed pool record and returns when all are idle.
// ENGINE_ERR_FAILED for a null pool or when an event or thread cannot be made,
// ENGINE_ERR_NO_MEMORY when the lock or slots cannot be allocated; on failure
// every worker already started is stopped and everything taken is released.
EngineStatus workPoolStart(memCtx ctx, WorkPool* pool);
// Runs fn once on each of args[0..count-1] and returns when all have finished.
// Nothing for a null pool, a count below 1 or null args.
void workPoolRun(WorkPool* pool, EngineTaskFn fn, void** args, int32_t count);
void workPoolRunAlias(WorkPool* pool, EngineTaskFn fn, void** args, int32_t count);
// General form: stride 0 runs table[0] for every task, stride 1 runs table[i]
// for task i. A null entry skips its task and the worker that drew it takes no
// further task of the batch.
void workPoolRunTable(WorkPool* pool, const EngineTaskFn* table, int32_t stride, void** args, int32_t count);
void workPoolRunEach(WorkPool* pool, const EngineTaskFn* table, void** args, int32_t count);
// Rows in bands: cuts [0, rows) into up to `bands` (at most kWorkPoolMaxBands)
// consecutive bands, every boundary but the last a multiple of `align` rows,
// and runs fn(ctx, band, r0, r1) for each, numbered from 0 in row order. The
// bands run on the pool, or one after another on the calling thread for a
// null pool; a single band always runs on the calling thread. Nothing for
// rows below 1 or a null fn.
constexpr int32_t kWorkPoolMaxBands = 16;
typedef void (*EngineRowsFn)(void* ctx, int32_t band, int32_t r0, int32_t r1);
void workPoolRunRows(WorkPool* pool, int32_t rows, int32_t bands, int32_t align, EngineRowsFn fn, void* ctx);
// Fills every slot, wakes every worker and waits until all are idle again
// (the run operations reset the task counter first).
void workPoolDispatch(WorkPool* pool, const EngineTaskFn* table, int32_t stride, void** args, int32_t count);
// Stops and joins every worker, destroys the events and the lock, frees the
// slots; the record stays. Safe on a pool that was never started.
void workPoolDestroy(WorkPool* pool);
// workPoolDestroy, then frees the record; null does nothing.
void workPoolFree(WorkPool* pool);
void workPoolFreeAlias(WorkPool* pool);
// Always 4.
int32_t workPoolWorkerCount();

EngineStatus poolLockCreate(memCtx ctx, PoolLock** out);
EngineStatus poolLockDestroy(PoolLock* lock);
EngineStatus poolLockAcquire(PoolLock* lock);
EngineStatus poolLockRelease(PoolLock* lock);

// Ticketed pool of 1 to 4 threads with rings of 32 queued tasks and 32
// finished tickets.
struct TaskPool;
// n threads for n in 1..4, otherwise 4; null when memory or a thread cannot
// be had, with nothing left running.
TaskPool* taskPoolCreate(memCtx ctx, uint32_t n);
// Queues fn(arg) and wakes the workers; returns the ticket (0..2,147,483,646,
// then 0 again), ENGINE_ERR_QUEUE_FULL with 32 tasks queued, ENGINE_ERR_FAILED
// for a null pool.
int32_t taskPoolSubmit(TaskPool* pool, EngineTaskFn fn, void* arg);
// Blocks until the ticket is among the finished ones and removes it; 0, or
// ENGINE_ERR_FAILED for a null pool.
EngineStatus taskPoolWait(TaskPool* pool, uint32_t ticket);
// Shuts the pool down (queued tasks are dropped), joins its threads and frees
// it. 0; ENGINE_ERR_INVALID_STATE when already shutting down; ENGINE_ERR_FAILED for null.
EngineStatus taskPoolDestroy(TaskPool* pool);
uint32_t taskPoolThreadCount(const TaskPool* pool);

// Band runner: callers cut their work into parallelBandCount() bands; the jobs
// run in order on the calling thread. The handle holds nothing.
typedef void* BandRunner;
EngineStatus parallelInit(memCtx ctx, BandRunner* runner);
void parallelRelease(BandRunner runner);
int32_t parallelBandCount();
void parallelRunBands(BandRunner runner, EngineTaskFn job, void** jobs, int32_t count);

// ---------------------------------------------------------------------------
// Sample planes and pyramid kernels
// ---------------------------------------------------------------------------

// Sample code of a single-component plane: bits 4-7 bytes per sample, bit 8
// signed samples. Callers may also pass a LayoutCode masked with 0xFFF0.
typedef uint32_t SampleCode;
constexpr SampleCode SAMPLE_U8 = 16;    // unsigned 8-bit (levels, work planes)
constexpr SampleCode SAMPLE_S8 = 272;   // signed 8-bit difference band
constexpr SampleCode SAMPLE_U16 = 32;   // 16-bit
inline int32_t sampleBytes(SampleCode c) { return int32_t((c >> 4) & 15u); }

// A single-component plane with margins around an inner area; sizes and
// offsets in samples. Inner area: columns [marginLeft, width - marginRight),
// rows [marginTop, height - marginBottom). Buffer sample (0, 0) lies at level
// position (originX - marginLeft, originY - marginTop); the whole image plane
// at this level is extentWidth x extentHeight.
struct SamplePlane {
    uint8_t* data;
    uint32_t code;      // SampleCode
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t marginLeft;
    int32_t marginTop;
    int32_t marginRight;
    int32_t marginBottom;
    int32_t originX;
    int32_t originY;
    int32_t extentWidth;
    int32_t extentHeight;
};

// Stores code, width and height. With data already set the record becomes a
// view of that buffer (stride kept) and nothing is allocated. Otherwise
// stride = align4(width) and bytes-per-sample x stride x height bytes are
// allocated. ENGINE_ERR_NULL_ARG for a null plane or a negative size,
// ENGINE_ERR_DEPTH for a code without a sample size, ENGINE_ERR_NO_MEMORY
// (data null) when the heap refuses or the size overflows.
EngineStatus samplePlaneAlloc(memCtx ctx, SamplePlane* p, uint32_t code, int32_t width, int32_t height);
// Sets the extent, origin (0, 0) and margins (zeros for null), then
// samplePlaneAlloc with the band size plus margins.
EngineStatus samplePlaneAllocPadded(memCtx ctx, SamplePlane* p, uint32_t code, const int32_t margins[4],
                                    const int32_t size[2], int32_t extentWidth, int32_t extentHeight);
// samplePlaneAllocPadded whose newly allocated buffer is all zeros.
EngineStatus samplePlaneAllocPaddedZeroed(memCtx ctx, SamplePlane* p, uint32_t code, const int32_t margins[4],
                                          const int32_t size[2], int32_t extentWidth, int32_t extentHeight);
// samplePlaneAllocPadded with the band size as two integers, origin and extent left as they are.
EngineStatus samplePlaneAllocMargins(memCtx ctx, SamplePlane* p, uint32_t code, const int32_t margins[4],
                                     int32_t bandWidth, int32_t bandHeight);
EngineStatus samplePlaneAllocMargins(SamplePlane* p, uint32_t code, const int32_t margins[4], int32_t bandWidth,
                                     int32_t bandHeight);
// Frees data (when set) and clears it; only the record that allocated it may be passed.
void samplePlaneFree(memCtx ctx, SamplePlane* p);
// Makes `view` a view of p's inner area (data, code, stride, width, height).
void samplePlaneInner(SamplePlane* view, const SamplePlane* p);
// Moves the inner area to level position (x, y) without moving the buffer.
void samplePlaneSetOrigin(SamplePlane* p, int32_t x, int32_t y);
// Mirror-pads the parts of the buffer outside the image (the valid area
// widened by extraX columns and extraY rows on the far sides).
void samplePlanePad(SamplePlane* p, int32_t extraX, int32_t extraY);
// Fills everything outside rect (l, t, r, b) by mirroring its content without
// repeating the edge sample. 1-byte samples only; a rectangle that does not
// lie inside the buffer leaves it untouched.
void planeMirrorPad(uint8_t* data, int32_t width, int32_t height, int32_t stride, uint32_t code,
                    const int32_t rect[4]);
// Copies between p's inner area and an image buffer at level position
// (originX, originY); direction non-zero loads buffer into plane, 0 stores.
// Nothing when the origin lies at or beyond the extent.
void samplePlaneTransfer(const SamplePlane* p, int32_t direction, uint8_t* buf, int32_t bufStride, uint32_t bufCode,
                         int32_t step, int32_t channel);
// Copies view.width x view.height samples between the view and the buffer
// region whose first pixel is (x, y). step 1: plain rows; other steps: one
// channel of an interleaved buffer (channelInterleave).
void samplePlaneCopyAt(const SamplePlane* view, uint8_t* buf, int32_t bufStride, uint32_t bufCode, int32_t step,
                       int32_t channel, int32_t x, int32_t y, int32_t direction);
// Copies one channel between an interleaved buffer (step samples per pixel,
// channel at offset `channel`) and a plane; strides in samples. Direction
// non-zero: buffer to plane. 0, ENGINE_ERR_DEPTH for samples other than 1 or 2
// bytes, ENGINE_ERR_NULL_ARG for null buffers or a negative size or step.
EngineStatus channelInterleave(uint8_t* buf, int32_t bufStride, uint8_t* plane, int32_t planeStride, int32_t width,
                               int32_t height, int32_t step, int32_t channel, uint32_t code, int32_t direction);
// Stores value into the four words; returns quad.
uint32_t* quadFill(uint32_t* quad, uint32_t value);

// Pyramid kernels. Each takes base pointers and strides and a window
// [x0, x1) x [y0, y1) in destination coordinates; parent position (X, Y)
// pairs with child position (X >> 1, Y >> 1). They do nothing unless code is
// 16 and the window is not empty, never allocate and return 0. Windows are
// clipped to what the source or child can supply.
// 2x reduce (1-2-1 by 1-2-1, rounded; two-tap forms at the first and the last
// column and row).
EngineStatus pyrReduce8(memCtx ctx, const uint8_t* src, int32_t srcStride, int32_t srcWidth, int32_t srcHeight,
                        int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dstStride,
                        uint32_t code);
// 2x expansion of the child into dst (truncating averages).
EngineStatus pyrExpand8(uint8_t* dst, int32_t dstStride, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                        const uint8_t* child, int32_t childStride, int32_t childWidth, int32_t childHeight,
                        uint32_t code);
// In place: unsigned level samples become the signed difference to the
// child's expansion, clamped to -128..127.
EngineStatus pyrDetail8(memCtx ctx, uint8_t* level, int32_t stride, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                        const uint8_t* child, int32_t childStride, int32_t childWidth, int32_t childHeight,
                        uint32_t code);
// In place: signed difference samples become difference + expansion, clamped to 0..255.
EngineStatus pyrReconstruct8(memCtx ctx, uint8_t* level, int32_t stride, int32_t x0, int32_t x1, int32_t y0,
                             int32_t y1, const uint8_t* child, int32_t childStride, int32_t childWidth,
                             int32_t childHeight, uint32_t code);

// Row converters between packed rows and planes; strides in bytes; direction
// non-zero splits the packed rows into planes, 0 joins the planes into the
// packed rows (only the bytes the mapping names are written).
// Y0 U Y1 V: width/2 pairs per row.
void convYuyvPlanar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u, int32_t uStride,
                    uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction);
// U Y0 V Y1: width/2 pairs per row.
void convUyvyPlanar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u, int32_t uStride,
                    uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction);
// count byte pairs per row: a[k] = byte 2k, b[k] = byte 2k+1.
void convPackedTwoPlanes(uint8_t* packed, int32_t packedStride, uint8_t* a, int32_t aStride, uint8_t* b,
                         int32_t bStride, int32_t count, int32_t height, int32_t direction);
// count byte pairs per row: plane[k] = byte 2k; joining leaves the odd bytes.
void convPackedEvenBytes(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t count,
                         int32_t height, int32_t direction);

// ---------------------------------------------------------------------------
// Pyramid
// ---------------------------------------------------------------------------

// One image plane's pyramid: levelCount levels (level 0 finest) and
// levelCount - 1 signed difference bands, one zeroed block of 2L - 1 records.
struct PlanePyramid {
    int32_t levelCount;
    SamplePlane* levels;
    SamplePlane* details;
    int32_t levelCapacity;  // records allocated (bookkeeping: a re-prepared plane never grows)
};

// One PlanePyramid per image plane (plane 0 luma, then the chroma planes in
// the layout's order).
struct PyramidSet {
    int32_t planeCount;
    PlanePyramid* planes;
    int32_t planeCapacity;  // records allocated (bookkeeping: a re-prepared set never grows)
};

// Prepares a set for an image of width x height in `layout`: plane count
// (layout & 15 when chromaLevels > 0, else 1), level records and buffers.
// size: the band size (null: the whole image); margins: level margins;
// detailMargins: difference-band margins; share: bands live in their level's
// buffer. ENGINE_ERR_NO_MEMORY with what was allocated kept for pyrFree.
EngineStatus pyrSetInitLevels(memCtx ctx, PyramidSet* set, LayoutCode layout, int32_t width, int32_t height,
                              const int32_t size[2], const int32_t margins[4], const int32_t detailMargins[4],
                              int32_t lumaLevels, int32_t chromaLevels, int32_t share);
// pyrSetInitLevels whose newly allocated level and band buffers are all zeros.
EngineStatus pyrSetInitLevelsZeroed(memCtx ctx, PyramidSet* set, LayoutCode layout, int32_t width, int32_t height,
                                    const int32_t size[2], const int32_t margins[4], const int32_t detailMargins[4],
                                    int32_t lumaLevels, int32_t chromaLevels, int32_t share);
// The same, except that the counts of a set that already has a plane array are kept.
EngineStatus pyrSetAllocLevels(memCtx ctx, PyramidSet* set, LayoutCode layout, int32_t width, int32_t height,
                               const int32_t size[2], const int32_t margins[4], const int32_t detailMargins[4],
                               int32_t lumaLevels, int32_t chromaLevels, int32_t share);
// Allocates the plane array and every plane's level records.
EngineStatus pyrSetAlloc(memCtx ctx, PyramidSet* set, int32_t planeCount, int32_t lumaLevels, int32_t chromaLevels);
// Allocates the 2L - 1 zeroed records and sets levelCount (only the count for L <= 0).
EngineStatus pyrPlaneAllocLevels(memCtx ctx, PlanePyramid* pp, int32_t levelCount);
// Allocates (or re-uses) the buffers of every level and band of one plane.
EngineStatus pyrLevelsAlloc(memCtx ctx, PlanePyramid* pp, uint32_t code, int32_t extentWidth, int32_t extentHeight,
                            const int32_t size[2], const int32_t margins[4], const int32_t detailMargins[4],
                            int32_t levelCount, int32_t share);
// Places the band (x, y, w, h) of an image of extentWidth x extentHeight in
// every plane and level of the set.
void pyrLevelGeometry(PyramidSet* set, int32_t x, int32_t y, int32_t w, int32_t h, int32_t extentWidth,
                      int32_t extentHeight);
void pyrPlaneGeometry(PlanePyramid* pp, int32_t x, int32_t y, int32_t w, int32_t h, int32_t extentWidth,
                      int32_t extentHeight);
// Reduces level by level and turns levels 0 .. L-2 into difference bands;
// copies (null or L plane heads) receive copies of the levels.
EngineStatus pyrBuild(memCtx ctx, PlanePyramid* pp, SamplePlane* copies);
EngineStatus pyrBuildAll(memCtx ctx, PyramidSet* set);
EngineStatus pyrReduce(memCtx ctx, SamplePlane* dst, const void* seam, const SamplePlane* src);
EngineStatus pyrDetail(memCtx ctx, SamplePlane* detail, const void* seam, const SamplePlane* level,
                       const SamplePlane* child);
EngineStatus pyrExpandAdd(memCtx ctx, SamplePlane* level, const SamplePlane* detail, const SamplePlane* child);
EngineStatus pyrLevelAt(memCtx ctx, const SamplePlane* level, const SamplePlane* detail, const SamplePlane* child);
EngineStatus pyrCollapsePlane(memCtx ctx, PlanePyramid* pp);
void pyrLevelCopyOut(SamplePlane* head, const SamplePlane* level);
// Frees every buffer the plane owns and its record block.
void pyrPlaneFree(memCtx ctx, PlanePyramid* pp);
// Frees the record blocks and the plane array (not the buffers).
void pyrSetFree(memCtx ctx, PyramidSet* set);
// pyrPlaneFree for every plane, then pyrSetFree.
void pyrFree(memCtx ctx, PyramidSet* set);

// Further pyramid entry points that no operation calls.
// The same as pyrLevelsAlloc, under a second name.
EngineStatus pyrLevelsAllocAlias(memCtx ctx, PlanePyramid* pp, uint32_t code, int32_t extentWidth,
                                 int32_t extentHeight, const int32_t size[2], const int32_t margins[4],
                                 const int32_t detailMargins[4], int32_t levelCount, int32_t share);
// Conditional forms: the allocations act only on a plane (set) without its
// record array and return 0 otherwise; the free acts only on a plane that has one.
EngineStatus pyrPlaneAllocLevelsIfMissing(memCtx ctx, PlanePyramid* pp, int32_t levelCount);
EngineStatus pyrSetAllocIfMissing(memCtx ctx, PyramidSet* set, int32_t planeCount, int32_t lumaLevels,
                                  int32_t chromaLevels);
void pyrPlaneFreeIfPresent(memCtx ctx, PlanePyramid* pp);
// Frees one plane's record block (not its buffers): levels and details null, levelCount 0.
void pyrPlaneFreeRecords(memCtx ctx, PlanePyramid* pp);
// Placement that sets only the origins: level i (and its band) gets origin
// (x >> i, y >> i), and its width and height lose what the inner area would
// reach past the level's extent (margins kept; band sizes are not set).
void pyrPlaneOrigins(PlanePyramid* pp, int32_t x, int32_t y, int32_t extentWidth, int32_t extentHeight);
// The same for every plane of a set, scaled per plane as pyrLevelGeometry does.
void pyrLevelOrigins(PyramidSet* set, int32_t x, int32_t y, int32_t extentWidth, int32_t extentHeight);

// ---------------------------------------------------------------------------
// Plane filters on strided buffers (strides in samples)
// ---------------------------------------------------------------------------

// Integral image (and of the squares when sumSq is set) of a plane of code 16
// or 272: (height + 1) rows of sumStride entries. Other codes write nothing.
void integralImage32(const uint8_t* src, int32_t srcStride, int32_t code, uint32_t* sum, uint32_t* sumSq,
                     int32_t sumStride, int32_t width, int32_t height);
void integralImage16(const uint8_t* src, int32_t srcStride, int32_t code, uint16_t* sum, uint32_t* sumSq,
                     int32_t sumStride, int32_t width, int32_t height);
// Mean over a window x window box clipped at the edges; in place allowed.
EngineStatus boxMeanFilter(memCtx ctx, const uint8_t* src, int32_t srcStride, int32_t srcCode, uint8_t* dst,
                           int32_t dstStride, int32_t dstCode, int32_t width, int32_t height, int32_t window);
// Q8 gain with rounding: code 16 clamps to 0..255, code 272 to -128..127.
// ENGINE_ERR_DEPTH for differing codes; gain 256 then returns 0 untouched,
// other codes than these two ENGINE_ERR_DEPTH.
EngineStatus planeGain(const uint8_t* src, int32_t srcStride, int32_t srcCode, uint8_t* dst, int32_t dstStride,
                       int32_t dstCode, int32_t width, int32_t height, int32_t gain);
// (x + offset) x gain >> 8 without rounding; a plain copy for offset 0, gain 256.
EngineStatus planeGainOffset(const uint8_t* src, int32_t srcStride, int32_t srcCode, uint8_t* dst, int32_t dstStride,
                             int32_t dstCode, int32_t width, int32_t height, int32_t offset, int32_t gain);
// dst (signed) = clamp(a - b, -128, 127).
EngineStatus planeDiffSigned(const uint8_t* a, int32_t aStride, int32_t aCode, const uint8_t* b, int32_t bStride,
                             int32_t bCode, uint8_t* dst, int32_t dstStride, int32_t dstCode, int32_t width,
                             int32_t height);
// dst = clamp(a + signed d, 0, 255); dst may be a.
EngineStatus planeAddSigned(const uint8_t* a, int32_t aStride, int32_t aCode, const uint8_t* d, int32_t dStride,
                            int32_t dCode, uint8_t* dst, int32_t dstStride, int32_t dstCode, int32_t width,
                            int32_t height);
// Maps each pixel by mode against the threshold; src may equal dst.
EngineStatus planeThreshold(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                            int32_t height, int32_t threshold, int32_t mode);
// Resamples an 8-bit plane: mode 0 nearest, 1 bilinear, 2 maximum-and-centre (reduction only).
void planeResize(const uint8_t* src, int32_t srcStride, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                 int32_t dstStride, int32_t dstWidth, int32_t dstHeight, int32_t mode);
// Nearest-neighbour resize of an 8-bit raw buffer (the spot detector's form;
// planeResizeNearest is the mask-plane form): steps ((src << 16) + 32768) / dst,
// positions accumulated from 0 and clamped to the last source column and row.
// Equal sizes copy the rows in any mode; otherwise only mode 0 writes. Nothing
// for a destination size below 1.
void planeResizeNearestRaw(const uint8_t* src, int32_t srcStride, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                           int32_t dstStride, int32_t dstWidth, int32_t dstHeight, int32_t mode);

// ---------------------------------------------------------------------------
// Pyramid image transfer
// ---------------------------------------------------------------------------

// Loads (direction 1) level 0 of every plane from the image, or stores it
// (direction 0): all planes when planeCount equals layout & 15, else luma only.
EngineStatus pyrImageTransfer(PyramidSet* set, EngineImage* img, int32_t direction);
void pyrImageTransferPlanes(SamplePlane* level0[3], const void* seams, const EngineImage* img, int32_t direction);
void pyrImageTransferLuma(SamplePlane* level0, const void* seams, const EngineImage* img, int32_t direction);
void samplePlaneImageCopy(SamplePlane* p, const void* seam, int32_t direction, uint8_t* image, int32_t pitch,
                          uint32_t code, int32_t step, int32_t channel);
// Packed row converters of the transfer (direction non-zero splits, 0 joins).
void convY1VY0UPlanar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u,
                      int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction);
void convGroup8Planar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u,
                      int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction);
void convPixel3Planar(uint8_t* packed, int32_t packedStride, uint32_t packedCode, uint8_t* p0, int32_t stride0,
                      uint8_t* p1, int32_t stride1, uint8_t* p2, int32_t stride2, uint32_t planeCode, int32_t width,
                      int32_t height, int32_t direction);
void convGroup8Luma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction);
void convY0Y1UVLuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction);
void convY1VY0ULuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction);
// Luma of packed R,G,B / B,G,R / 5-6-5 pixels; storing adds the luma change to
// every colour sample (clamped).
void convRgbLuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                 int32_t height, int32_t direction);
void convBgrLuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                 int32_t height, int32_t direction);
void convRgb565Luma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction);
// Per pixel of a packed Y, Cb, Cr image: 256 G / R (rounded down, at most
// 255), 255 where G >= R.
void ycbcrGreenRatio(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                     int32_t height);

// ---------------------------------------------------------------------------
// Colour conversion: full-range BT.601 in Q15
// ---------------------------------------------------------------------------

// Y << 16 | Cb << 8 | Cr  ->  R << 16 | G << 8 | B (bits 24-31 ignored / 0).
void ycbcrToRgbPixel(uint32_t ycc, uint32_t* out);
// R << 16 | G << 8 | B  ->  Y << 16 | Cb << 8 | Cr.
void rgbToYcbcrPixel(uint32_t rgb, uint32_t* out);
// Writes and returns the luma of one pixel.
uint8_t rgbToGrayPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t* out);

// Row converters between packed B,G,R (0x500013) and the other layouts.
// Pitches in bytes; they trust their arguments (sizes, pitches, pointers) and
// write only the destination samples of the pixels they cover: pixel pairs
// leave an odd last column, 8-pixel groups the last width mod 8 columns, 2 x 2
// blocks an odd last column and row.
void bgrToYuv444(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void yuv444ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void bgrToGray(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void bgrToRgb565(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void rgb565ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void bgrToRgb(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
              uint32_t height);
void rgbToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
              uint32_t height);
void rgbToRgb565(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void bgrToYuy2(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void bgrToUyvy(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void bgrToYyuv(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void bgrToY1vY0u(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
// The packed 4:2:2 to B,G,R converters work from the last row and pair to the
// first, so a destination starting at the source's first byte with the larger
// pitch can be converted in place.
void yuy2ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void uyvyToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void yyuvToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void y1vY0uToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void bgrToYuvGroup8(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                    uint32_t height);
void yuvGroup8ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                    uint32_t height);
// Multi-plane sides pass the plane pointers and pitches of their EngineImage.
void bgrToNv16(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height);
void nv16ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height);
void bgrToYuv444Planar(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
                       uint32_t width, uint32_t height);
void yuv444PlanarToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
                       uint32_t width, uint32_t height);
void bgrToI422(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height);
void i422ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height);
void bgrToNv12(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height);
void nv12ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height);
void bgrToNv21(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height);
void nv21ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height);
void bgrToI420(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height);
void i420ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height);

// Converts src into dst by the pair of layouts: equal layouts are copied,
// every layout to and from packed B,G,R, and R,G,B to 5-6-5. Neither record
// is changed. ENGINE_ERR_FORMAT for a pair without a converter,
// ENGINE_ERR_NULL_ARG for missing records or pixels, ENGINE_ERR_SIZE when dst
// is smaller than src or a pitch is smaller than its row.
EngineStatus convertImage(const EngineImage* src, EngineImage* dst);

// ---------------------------------------------------------------------------
// Mask planes
// ---------------------------------------------------------------------------

// An 8-bit plane with a region of interest [left, right) x [top, bottom).
// Operations write only the first `width` bytes of a row.
struct MaskPlane {
    uint8_t* data;
    int32_t stride;
    int32_t width;
    int32_t height;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct PlaneBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Component table entry of planeLabelComponents: count (mod 65536) and link
// (root: own index in bits 0-13, 0x4000 when the component touches the
// area's border; negative: merged, the complement of its root's link).
struct LabelEntry {
    int16_t count;
    int16_t link;
};

// A member test (non-zero: the pixel belongs to the set) and a replacement
// (the pixel's new value, low byte stored); both get the pixel and a value.
typedef int32_t (*MaskMemberFn)(int32_t pixel, int32_t value);
typedef int32_t (*MaskReplaceFn)(int32_t pixel, int32_t value);

// Span of planeRegionFill's stack: first and last column and a signed row.
struct FillSpan {
    int32_t first;
    int32_t last;
    int32_t row;
};

// stride = align4(width), ROI zeroed, pixels not initialised.
// ENGINE_ERR_NULL_ARG for a null plane or a size below 1 x 1;
// ENGINE_ERR_NO_MEMORY (data null, other fields kept) when refused.
EngineStatus planeCreate(memCtx ctx, MaskPlane* plane, int32_t width, int32_t height);
void planeFree(memCtx ctx, MaskPlane* plane);
// Copies width bytes of every row and the ROI. 0 without copying for the same
// record or pixels; ENGINE_ERR_SIZE when the sizes differ or a stride is
// shorter than a row; ENGINE_ERR_NULL_ARG for missing records or pixels.
EngineStatus planeCopy(const MaskPlane* src, MaskPlane* dst);
// The skin masker's copy: ENGINE_ERR_COPY_SIZE where planeCopy answers ENGINE_ERR_SIZE.
EngineStatus skinPlaneCopy(const MaskPlane* src, MaskPlane* dst);
void planeFill(MaskPlane* plane, uint8_t value);
void rectClamp(PlaneBox* box, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
PlaneBox* rectUnion(PlaneBox* out, const PlaneBox* a, const PlaneBox* b);
PlaneBox* rectIntersect(PlaneBox* out, const PlaneBox* a, const PlaneBox* b);
// ROI = box of the non-zero pixels, right and bottom exclusive except that a
// value equal to width or height is stored as width - 1 or height - 1.
void planeBoundingBox(MaskPlane* plane);
// Box of the pixels that differ from value, in the owner's coordinates
// (left and top added); an empty result is (left + 1, top + height,
// left + 1, top + height).
PlaneBox* planeTrimBox(PlaneBox* out, const MaskPlane* plane, int32_t value);
// The skin masker's form: an empty result is (left + width, top + height, left + 1, top + height).
PlaneBox* skinPlaneTrimBox(PlaneBox* out, const MaskPlane* plane, int32_t value);
// Grey maximum / minimum over a (2 (size / 2) + 1) square for the pixels
// whose window lies inside the plane; others keep src. src and dst may be the
// same record. ENGINE_ERR_SIZE when the sizes differ, ENGINE_ERR_NO_MEMORY
// when the in-place temporary cannot be made.
EngineStatus planeDilate(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t size);
EngineStatus planeErode(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t size);
// In-place closing over a cross of the radius (skin masker); SKIN_ERR_ARG for a null plane.
EngineStatus planeClose(memCtx ctx, MaskPlane* plane, int32_t radius);
// 4-connected components of the member pixels of a width x height area (see
// LabelEntry); labels receive 1 + table index, or 0. A member neighbour left
// unlabelled by a full table counts as no neighbour.
void planeLabelComponents(const uint8_t* data, int32_t width, int32_t height, int32_t stride, MaskMemberFn member,
                          int32_t value, int16_t* labels, LabelEntry* table, int32_t capacity);
// Scanline fill of the 4-connected region of oldValue holding (x, y), inside
// the ROI, with newValue; the ROI becomes the filled box. Returns the pixels filled.
int32_t planeRegionFill(MaskPlane* plane, int32_t x, int32_t y, int32_t oldValue, uint8_t newValue, int32_t* stack,
                        int32_t stackCapacity);
void planeReplaceValue(MaskPlane* plane, int32_t from, uint8_t to);
// A grey EngineImage view (0x10000011) of the plane.
void planeAsImage(const MaskPlane* plane, EngineImage* out);
EngineStatus planeResizeNearest(const MaskPlane* src, MaskPlane* dst);
// Low 16 bits: first index with values[i] >= threshold (count when none);
// high 16 bits: last such index + 1 (0 when none).
uint32_t spanAtLeast(const uint8_t* values, int32_t count, int32_t threshold);
void planeSubtractMasked(const MaskPlane* a, const MaskPlane* b, MaskPlane* dst);
EngineStatus planeErodeCross(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t r);
void planeMergeMax(const MaskPlane* a, const MaskPlane* b, MaskPlane* dst);
void planeMergeMin(const MaskPlane* a, const MaskPlane* b, MaskPlane* dst);
int32_t planeReplaceIf(MaskPlane* plane, MaskMemberFn member, int32_t value, MaskReplaceFn replace,
                       int32_t newValue);
int32_t planeFloodFill(memCtx ctx, MaskPlane* plane, int32_t x, int32_t y, MaskMemberFn member, int32_t value,
                       MaskReplaceFn replace, int32_t newValue);
void planeHullOutline(MaskPlane* plane, MaskMemberFn member, int32_t value, MaskReplaceFn replace,
                      int32_t newValue);
void planeDrawLine(uint8_t* data, int32_t stride, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   MaskReplaceFn replace, int32_t value);
// Joins the components of labels a and b in a union-find table; the smaller
// root survives and is returned.
uint32_t labelUnion(uint32_t* parent, uint32_t a, uint32_t b);
// 8-connected labelling of the ROI pixels that differ from background (the
// ROI's first row and column count as background): labels (ROI width per row)
// receive 1..n, *records an allocated array of n records of five i32 (min x,
// min y, max x, max y inclusive, in plane coordinates; pixel count) which the
// caller frees with memFree. Returns n; -1 when the label table is full;
// ENGINE_ERR_NULL_ARG; ENGINE_ERR_NO_MEMORY.
int32_t planeLabelBoxes(memCtx ctx, const MaskPlane* plane, uint8_t background, uint32_t* labels,
                        uint8_t** records);
// Skin masker: mean row and column of the pixels >= threshold ((0, 0) for none).
struct MaskCentroid {
    int32_t row;
    int32_t column;
};
MaskCentroid planeCentroid(const MaskPlane* plane, uint8_t threshold);
// Skin masker: pixel (x, y) becomes the old (x - dx, y - dy), 0 outside; ROI zeroed.
EngineStatus planeShift(memCtx ctx, MaskPlane* plane, int32_t dx, int32_t dy);

// ---------------------------------------------------------------------------
// Packed luma kernels and further transfer helpers
// ---------------------------------------------------------------------------

// The 2x-reduced luma of a packed 4:2:2 image over a window (destination
// coordinates, base at image position 0): 1-2-1 by 1-2-1 with (s + 8) >> 4,
// the edge sample standing in for a missing outer tap. Y0 U Y1 V, U Y0 V Y1
// (F21) and Y1 V Y0 U (F24). Return 0.
EngineStatus pyrReduceLuma422(const uint8_t* packed, int32_t packedStride, int32_t width, int32_t height, int32_t x0,
                              int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dstStride);
EngineStatus pyrReduceLuma422F21(const uint8_t* packed, int32_t packedStride, int32_t width, int32_t height,
                                 int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dstStride);
EngineStatus pyrReduceLuma422F24(const uint8_t* packed, int32_t packedStride, int32_t width, int32_t height,
                                 int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dstStride);
// Blends a half-size luma plane (halfWidth x halfHeight), expanded with
// rounding, into the luma of a packed 4:2:2 image under a mask read in cells
// of sx by sy pixels: where m > 1, Y = ((Y - t)(256 - m) + (t << 8) + 128) >> 8.
void pyrBlendLuma422(uint8_t* packed, int32_t packedStride, int32_t width, int32_t height, const uint8_t* half,
                     int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                     int32_t maskStride, int32_t sx, int32_t sy);
void pyrBlendLuma422F21(uint8_t* packed, int32_t packedStride, int32_t width, int32_t height, const uint8_t* half,
                        int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                        int32_t maskStride, int32_t sx, int32_t sy);
void pyrBlendLuma422F24(uint8_t* packed, int32_t packedStride, int32_t width, int32_t height, const uint8_t* half,
                        int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                        int32_t maskStride, int32_t sx, int32_t sy);
// The same into a luma plane; 2 x 2 blocks whose mask value is below 6 are skipped.
void pyrBlendLumaPlanar(uint8_t* luma, int32_t stride, int32_t width, int32_t height, const uint8_t* half,
                        int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                        int32_t maskStride, int32_t sx, int32_t sy);
// pyrReduce8 and pyrExpand8 with the planes and the window given as
// rectangles (left, top, right, bottom) in the finer level's coordinates: a
// coarse plane's sample (i, j) stands at (rect left + 2i, rect top + 2j).
// Corners of coarse rectangles and of the fine source must be even.
EngineStatus pyrReduce8Rect(memCtx ctx, const uint8_t* src, int32_t srcStride, const int32_t srcRect[4], uint8_t* dst,
                            int32_t dstStride, const int32_t dstRect[4], const int32_t window[4], uint32_t code);
EngineStatus pyrExpand8Rect(uint8_t* dst, int32_t dstStride, const int32_t dstRect[4], const uint8_t* child,
                            int32_t childStride, const int32_t childRect[4], const int32_t window[4], uint32_t code);
// Green-to-red ratio of one Y, Cb, Cr pixel (as ycbcrGreenRatio), and of
// packed Y0 U Y1 V and Y1 V Y0 U images, one output per pixel of each pair.
uint8_t ycbcrGreenRatioPixel(uint8_t y, uint8_t cb, uint8_t cr);
void yuyvGreenRatio(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                    int32_t height);
void y1vy0uGreenRatio(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                      int32_t height);
// Colour models of a Y << 16 | Cb << 8 | Cr pixel (through its R, G, B colour):
// hue in whole degrees 0..359 (60 to a sector: red 0, yellow 60, green 120,
// ...), saturation and value or lightness in 0..255; divisions round to
// nearest. Greys have hue 0 and saturation 0. The inverse conversions clamp
// saturation, value and lightness to 0..255 and take the hue modulo 360.
struct ColourHsv {
    int32_t hue;
    int32_t saturation;
    int32_t value;
};
struct ColourHsl {
    int32_t hue;
    int32_t saturation;
    int32_t lightness;
};
void ycbcrToHsv(uint32_t ycc, ColourHsv* out);
void hsvToYcbcr(const ColourHsv* hsv, uint32_t* out);
void ycbcrToHsl(uint32_t ycc, ColourHsl* out);
void hslToYcbcr(const ColourHsl* hsl, uint32_t* out);
// Fills a half-size luma level straight from an image (multi-plane layouts:
// pyrReduce8 of plane 0; packed 4:2:2 orders: the packed luma reduce), over
// the plane's valid area, then mirror-pads it. ENGINE_ERR_FORMAT for other
// layouts, ENGINE_ERR_DEPTH for a level that is not 8-bit.
EngineStatus pyrLumaLevel1(memCtx ctx, SamplePlane* level1, const EngineImage* img);
// Blends such a level (covering the whole half-size image) back into the
// image's luma under a mask of sx by sy cells. ENGINE_ERR_FORMAT for other
// layouts, ENGINE_ERR_SIZE when the level does not cover the image.
EngineStatus pyrLumaBlend(memCtx ctx, EngineImage* img, const SamplePlane* level1, const uint8_t* mask,
                          int32_t maskStride, int32_t sx, int32_t sy);

// ---------------------------------------------------------------------------
// Raster images, region labelling and format images (engine_raster.h)
// ---------------------------------------------------------------------------
#include "engine_raster.h"
