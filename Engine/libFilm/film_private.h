// Internals of the film look library, shared by its sources and its tests.
#pragma once

#include "film.h"

#include <cstddef>
#include <cstdint>

constexpr int kFilmNodes = 17;
constexpr int kFilmEntries = kFilmNodes * kFilmNodes * kFilmNodes; // 4913

struct FilmState {
    uint8_t* source;          // copy of the source pixels (rows reversed unless noFlip)
    int32_t width, height, stride;
    int32_t filmType;         // 0 none, 1 positive, 2 negative, 3 B&W, 4 cross
    int32_t filmLut;          // film LUT number, 0 none, 1..28
    int32_t grain;            // grain number, 0 none, 1..23
    int32_t contrast;         // contrast grade, 0 none, 1..4
    int32_t saturation;       // saturation grade, 0 none, 1..4
    int32_t special;          // special look, 0 none, 1..7
    int32_t grainAmount;      // grain intensity, 100 after filmInit
    double grainScale;        // grain size factor, 1.0 after filmInit
    uint8_t* filmLutData;     // copy of the selected film table
    uint8_t* grainTable;      // copy of the selected grain-colour table
    uint8_t* contrastLut;
    uint8_t* saturationLut;
    uint8_t* specialLut;
    int32_t workingLutValid;
    uint8_t* workingLut;      // the composed table
    uint8_t toneCurve[256];   // tone curve of the contrast grade

    // Whether each table buffer has ever received a table: a buffer that was
    // allocated but never filled is not applied.
    bool filmLutHeld, grainTableHeld, contrastHeld, saturationHeld, specialHeld;
    size_t outputBytes;       // size of the record's output buffer
};

// The process-wide film data (null when none is loaded).
const uint8_t* filmData();

FilmState* filmState(FilmImage* img);

// Tone curve of the contrast grade into state->toneCurve; nothing when contrast is 0.
void filmBuildToneCurve(FilmState* st);
// Composes the working table from the selected tables (-2 when out of memory).
int filmBuildLut(FilmState* st);
// first = second applied after first (-2 when out of memory, first unchanged).
int filmComposeLut(uint8_t* first, const uint8_t* second);
void filmLutApplyCurve(uint8_t* lut, const uint8_t curve[256]);
// Trilinear lookup of one pixel, exactly as the render does it.
void filmLutLookup(const uint8_t* lut, const uint8_t in[3], uint8_t out[3]);
// Applies a table in place to height rows of width 3-byte pixels: the plain
// reference and the optimised kernel, which give identical bytes.
void filmApplyLut(const uint8_t* lut, uint8_t* pixels, int width, int height, int stride);
void filmApplyLutReference(const uint8_t* lut, uint8_t* pixels, int width, int height, int stride);
void filmFlipRows(uint8_t* buffer, int height, int stride);

// Routines kept beside the render but not part of it.
// One stage's own table applied in place to height rows of width 3-byte
// pixels: the film, contrast, saturation or special table as last selected.
// FILM_ERR_NO_DATA (pixels untouched) when that buffer never received a table.
int filmApplyFilmLut(FilmState* st, uint8_t* pixels, int width, int height, int stride);
int filmApplyContrastLut(FilmState* st, uint8_t* pixels, int width, int height, int stride);
int filmApplySaturationLut(FilmState* st, uint8_t* pixels, int width, int height, int stride);
int filmApplySpecialLut(FilmState* st, uint8_t* pixels, int width, int height, int stride);
// Every pixel byte of height rows of width 3-byte pixels mapped through the
// state's toneCurve as it stands (padding bytes untouched).
int filmApplyToneCurve(FilmState* st, uint8_t* pixels, int width, int height, int stride);
// The contrast grade's tone curve, built only when a film table is set.
void filmBuildToneCurveForFilm(FilmState* st);

// 256-entry weight curves in 1/256, pieced from halves that meet at i = 128:
// the left half (i < 128) rises as the ramp 2i or the arc, or stays at 256;
// the right half falls as the ramp 512 - 2i or the arc, or stays at 256. The
// arc is trunc(sqrt(65536 - (2i - 256)^2)), a half circle over the range.
enum FilmWeightShape : int {
    FILM_WEIGHT_FLAT = 0,      // 256 everywhere
    FILM_WEIGHT_RISE = 1,      // ramp up, then flat
    FILM_WEIGHT_FALL = 2,      // flat, then ramp down
    FILM_WEIGHT_TENT = 3,      // ramp up, ramp down
    FILM_WEIGHT_ARC_RISE = 4,  // arc up, then flat
    FILM_WEIGHT_ARC_FALL = 5,  // flat, then arc down
    FILM_WEIGHT_DOME = 6,      // arc up, arc down
};
// Fills curve[256] for one shape; FILM_ERR_RANGE (curve untouched) for others.
int filmBuildWeightCurve(uint16_t* curve, int shape);

// The optimised kernel works from a prepared form of the table: for every node,
// per plane the node and its neighbours along byte 0, byte 1 and both, so one
// 16-byte load brings the four corners of a cell face in every plane.
struct FilmPackedLut {
    alignas(16) uint8_t quads[kFilmEntries][16];
};
void filmPackLut(const uint8_t* lut, FilmPackedLut* packed);
// Maps `width` pixels from src to dst (which may be the same row): the SIMD
// kernel where the processor has it, else the plain form of the same sums.
void filmApplyPackedRow(const FilmPackedLut* packed, const uint8_t* src, uint8_t* dst, int width);
void filmApplyPackedRowPlain(const FilmPackedLut* packed, const uint8_t* src, uint8_t* dst, int width);

// Most bands a render or source copy is cut into on a worker pool (the
// pool's own band limit; every band has its own grain stream).
constexpr int kFilmMaxBands = 16;

// Grain.
// The grain's own generator: the classic 15-bit linear congruential sequence
// (x = x * 214013 + 2531011 mod 2^32, output (x >> 16) & 0x7FFF), process-wide.
void grainSrand(uint32_t seed);
int grainRand();
// A uniform number in [-1, 1] from one draw of the grain generator.
double grainUniformRandom();
double gaussRandom();
double bsplineKernel(double x);
int filmMakeGrain(int16_t* field, int width, int height, int grainNumber, int amount, double scale);
int grainResize(int16_t* field, int width, int height, double factor, int channels);
int grainResizeBilinear(int16_t* field, int width, int height, double factor, int channels);
int filmAddGrain(FilmState* st, uint8_t* pixels, int width, int height, int stride);
// The field of filmMakeGrain one row at a time, without holding the whole
// field (what the render uses). Rows may be asked for in any order; a row
// stays valid until the next call.
struct GrainStream;
int grainStreamOpen(GrainStream** out, int width, int height, int grainNumber, int amount, double scale);
const int16_t* grainStreamRow(GrainStream* gs, int y);
void grainStreamClose(GrainStream* gs);
// A second reader of an open stream's field, with its own row cache, for
// another thread: it shares the stream's strip and tables, so it must be
// closed before the stream it came from. FILM_ERR_NO_MEMORY with *out null
// when its cache cannot be had.
int grainStreamFork(const GrainStream* from, GrainStream** out);
// Adds one row of a grain field (width x 3 samples) to width pixels of src
// into dst (which may be src).
void filmAddGrainRow(const uint8_t* gains, const int16_t* field, const uint8_t* src, uint8_t* dst, int width);
// Bytes of a width x height grain field, or 0 when that does not fit a block.
size_t filmGrainFieldBytes(int width, int height);
