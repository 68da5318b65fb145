// Landmark aligner: places facial landmarks inside detected face boxes.
//
// A cascaded linear shape regressor. A mean shape is laid into a square work
// frame cut out of the image around the face, and four regression stages move
// its points by linear functions of gradient-orientation descriptors sampled
// around them. Three configurations: 39 points (the program's), 10 and 5.
//
// The aligner answers small positive codes (LM_OK = 0), not EngineStatus
// values; its creators return a handle or null. Qt-free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_core.h"

// Result codes of the aligner.
constexpr int32_t LM_OK = 0;
constexpr int32_t LM_ERR_NO_MODEL = 2;     // null model or aligner
constexpr int32_t LM_ERR_NO_OUTPUT = 3;    // null output points
constexpr int32_t LM_ERR_SEED = 5;         // seeded mode: all seed points zero, or an empty seed box
constexpr int32_t LM_ERR_IMAGE = 7;        // null image or a format the crop does not read
constexpr int32_t LM_REJECTED = 8;         // tracking result rejected (the face's points are zeroed)
constexpr int32_t LM_ERR_TABLES = 9;       // a table buffer that is not a valid aligner table file

// Alignment modes of lmAlignFaces.
constexpr int32_t LM_MODE_FRESH = 0;   // align afresh in the given boxes
constexpr int32_t LM_MODE_TRACK = 1;   // follow the faces of the previous call (two models)
constexpr int32_t LM_MODE_SEEDED = 2;  // refine the points given in `points`

// The image the aligner reads; the caller keeps the pixels.
// Formats read: 0x201 (packed B, G, R), 0x501 (packed Y0 U Y1 V; luma at
// every second byte), 0x601, 0x605, 0x701, 0x801, 0x802 (plane 0 is one byte
// of luma per pixel).
struct LandmarkImage {
    uint32_t format;
    const uint8_t* data;
    int32_t width;
    int32_t height;
    int32_t pitch;
};

struct LandmarkModel;
struct LandmarkTableSet;

// The aligner handle: model 0 serves every face in the fresh and seeded modes;
// while tracking each model follows one face from call to call.
struct LandmarkAligner {
    LandmarkModel* model[2];
};

// An aligner over the built-in tables, both models in the 39-point
// configuration; null when memory is short.
LandmarkAligner* lmCreate(memCtx ctx);
// The same over caller-supplied tables (see lmLoadTables); the tables must
// outlive the aligner. Null for null tables or when memory is short.
LandmarkAligner* lmCreateWithTables(memCtx ctx, const LandmarkTableSet* tables);
// Frees both models and the handle and clears *handle; null is accepted.
void lmDestroy(memCtx ctx, LandmarkAligner** handle);

// Aligns every face of `faces` (boxes read as left, top, WIDTH, HEIGHT; codes
// 1 upright, 2 turned 90, 3 turned 270, 4 upside down, others as 1).
// use39 non-zero: 39 points per face, else 10. `points` holds K points per
// face (face i from point i*K); in the seeded mode it holds the seeds on entry.
// Returns LM_OK or the code of the first failing face in list order.
int32_t lmAlignFaces(memCtx ctx, LandmarkAligner* aligner, const LandmarkImage* image, const FaceBoxList* faces,
                     int32_t mode, int32_t use39, LandmarkPoint* points);

// Number of points of each configuration.
constexpr int32_t LM_POINTS_39 = 39;
constexpr int32_t LM_POINTS_10 = 10;
constexpr int32_t LM_POINTS_5 = 5;

// ---------------------------------------------------------------------------
// Trained tables
// ---------------------------------------------------------------------------
//
// Table file (little-endian), sizes fixed by the configurations:
//   "LMAL", u32 version 1, u32 reserved 0
//   int16 [78][2809] x 4   39-point stage tables, fresh set
//   int16 [78][2809] x 4   39-point stage tables, tracking set
//   i32   [2304]           39-point score weights (descriptors of points 7..38)
//   int16 [20][721]  x 4   10-point stage tables
//   i32   [720]            10-point score weights (the 5-point model reads the first 360)
//   int16 [10][361]  x 4   5-point stage tables
//   u32                    FNV-1a checksum of every byte before it
// Stage table row 2i is point i's x increment, row 2i+1 its y increment, in
// units of 2^-22 frame pixels per Q12 feature; column 72K is the bias. Score
// weights are in units of 2^-26.

constexpr int32_t LM_STAGES = 4;
constexpr uint32_t LM_TABLE_VERSION = 1;

struct LandmarkTableSet {
    const int16_t* fresh39[LM_STAGES];
    const int16_t* track39[LM_STAGES];
    const int32_t* score39;   // 2304 values
    const int16_t* stages10[LM_STAGES];
    const int32_t* score10;   // 720 values
    const int16_t* stages5[LM_STAGES];
};

// Bytes of a table file.
size_t lmTableFileSize();
// Points `out` into `bytes` (which must stay alive and start on a 4-byte
// boundary) after checking size, magic, version and checksum. LM_OK, or
// LM_ERR_TABLES with `out` untouched.
int32_t lmLoadTables(const uint8_t* bytes, size_t size, LandmarkTableSet* out);
// The checksum the table file ends with, over `size` bytes.
uint32_t lmTableChecksum(const uint8_t* bytes, size_t size);
// The tables built into the program; null if they fail to load.
const LandmarkTableSet* lmBuiltinTables();
