// Records of the beautify engine shared by its analysis, its driver, the skin
// masker and the retouch features: the per-face settings, the key-point groups,
// the analysis result, the engine's image view, and the per-face working
// context (BeautyFace) with its setters and feature entry points.
//
// Qt-free; plain records and free functions returning an EngineStatus.
#pragma once

#include "engine_core.h"

#include <cstdint>

// At most this many faces are analysed and retouched per run.
constexpr int32_t BEAUTY_MAX_FACES = 32;

// ---------------------------------------------------------------------------
// Per-face settings
// ---------------------------------------------------------------------------

// One byte per face and section. The caller may only move a switch between
// on and off; the engine never lets a caller's value replace 3 or 4.
typedef uint8_t FeatureSwitch;
constexpr FeatureSwitch FEATURE_ON = 1;
constexpr FeatureSwitch FEATURE_OFF = 2;
constexpr FeatureSwitch FEATURE_FAILED = 3;      // the analysis of the face failed
constexpr FeatureSwitch FEATURE_NO_LAYOUT = 4;   // the face's landmark layout lacks the part

// Section numbers of BeautySettings (fixed order; also the driver's order of
// the first ten).
enum BeautySection : int32_t {
    BEAUTY_SECTION_SPOTS = 0,          // spot removal; no values
    BEAUTY_SECTION_EYE_SMOOTH = 1,     // eye-area smoothing; value 0 amount (50)
    BEAUTY_SECTION_EYE_BRIGHTEN = 2,   // under-eye lightening; no values (the driver uses 75)
    BEAUTY_SECTION_MOUTH_WHITEN = 3,   // mouth whitening; value 0 amount (50)
    BEAUTY_SECTION_REGION = 4,         // mouth-region retouch; amounts A (50) and B (45)
    BEAUTY_SECTION_SMOOTH = 5,         // skin smoothing; value 0 amount (50)
    BEAUTY_SECTION_WHITEN = 6,         // whitening; amount (30), second amount (30)
    BEAUTY_SECTION_TINT = 7,           // tint; value 0 colour (0xEAC599), value 1 amount (50)
    BEAUTY_SECTION_BRIGHTEN = 8,       // skin brightening; amount (50)
    BEAUTY_SECTION_TONE = 9,           // skin tone; amount (50)
    BEAUTY_SECTION_UNUSED = 10,        // no feature reads it; amount (50)
    BEAUTY_SECTION_WARP5 = 11,         // face-part edit type 5; amount (50)
    BEAUTY_SECTION_WARP2 = 12,         // face-part edit type 2; amount (50)
    BEAUTY_SECTION_WARP3 = 13,         // face-part edit type 3; amount (50)
    BEAUTY_SECTION_WARP4 = 14,         // face-part edit type 4; amount (50)
    BEAUTY_SECTION_WARP1 = 15,         // face-part edit type 1; amount (30)
    BEAUTY_SECTION_COUNT = 16
};

// One section: a switch per face (face i reads and writes byte i only), then
// up to two i32 values. A value below 0 in a caller's record keeps the
// engine's value. Colours are packed R | G << 8 | B << 16.
struct BeautySettingsSection {
    FeatureSwitch flag[BEAUTY_MAX_FACES];
    int32_t value[2];
};

// One face's settings record (the engine keeps one per face; callers pass an
// array with one record per face).
struct BeautySettings {
    BeautySettingsSection section[BEAUTY_SECTION_COUNT];
};

// Number of values each section carries (0, 1 or 2).
int32_t beautySectionValueCount(int32_t section);
// Fills a record with the engine's defaults: every switch byte 4 and every
// value its default.
void beautySettingsDefaults(BeautySettings* s);

// Writes value into byte `face` of one 32-byte switch array; face < 0 writes
// all 32 bytes; face >= 32 is ignored (nothing written).
void beautySetFaceFlag(uint8_t* switches, uint8_t value, int32_t face);

// ---------------------------------------------------------------------------
// Key points, face lists and the analysis result
// ---------------------------------------------------------------------------

// A group of key points of one face.
struct KeypointGroup {
    LandmarkPoint* points;
    int32_t count;
};

// Eight groups of one face; all groups point into one buffer owned by the
// engine (the pointer of group 0 owns it). g0 cheeks, g1/g2 brows, g3/g4
// eyes, g5 nostrils, g6 outer lips, g7 inner lips.
constexpr int32_t KEYPOINT_GROUP_COUNT = 8;
struct KeypointGroups {
    KeypointGroup group[KEYPOINT_GROUP_COUNT];
};

// Frees the record's point buffer and zeroes the record; null is accepted.
void keypointGroupsFree(memCtx ctx, KeypointGroups* k);

// Caller-owned input of beautyAnalyzeFaces: boxes (left, top, right, bottom,
// inclusive), the count and the roll angle of each face in degrees. Only the
// first min(count, 32) entries are read.
struct BeautyFaceList {
    FaceBox box[BEAUTY_MAX_FACES];
    int32_t count;
    int32_t rollAngle[BEAUTY_MAX_FACES];
};

// Caller-owned output of beautyAnalyzeFaces (and optional input of
// beautyProcess). The two pointers belong to the engine and stay valid until
// the next analysis or the engine's destruction.
constexpr int32_t BEAUTY_RESERVED_BYTES = 768;
struct BeautyFaceInfo {
    FaceBox box[BEAUTY_MAX_FACES];
    int32_t count;
    int32_t rollAngle[BEAUTY_MAX_FACES];
    KeypointGroups* keypoints;   // 32 records
    uint8_t* reserved;           // 768 bytes, never written by the engine
};

// ---------------------------------------------------------------------------
// Image view
// ---------------------------------------------------------------------------

// Format numbers of a BeautyImageView.
enum BeautyFormat : int32_t {
    BEAUTY_FORMAT_GREY = 0,
    BEAUTY_FORMAT_Y1VY0U = 1,     // packed Y1 V Y0 U
    BEAUTY_FORMAT_YUY2 = 2,       // packed Y0 U Y1 V
    BEAUTY_FORMAT_NV12 = 3,
    BEAUTY_FORMAT_NV21 = 4,
    BEAUTY_FORMAT_I420 = 5,
    BEAUTY_FORMAT_I422 = 6,
    BEAUTY_FORMAT_YYUV = 7,
    BEAUTY_FORMAT_UYVY = 8,
    BEAUTY_FORMAT_NV16 = 9,
    BEAUTY_FORMAT_I444 = 10,
    BEAUTY_FORMAT_YCC = 12,
    BEAUTY_FORMAT_GROUP8 = 13,
    BEAUTY_FORMAT_BGR = 14,
    BEAUTY_FORMAT_RGB = 15
};

// The engine's image view: the EngineImage field order with a BeautyFormat
// number in place of the layout code. Packed formats use pitch[0] and data;
// multi-plane formats pitch[0..3] and plane[0..3]. The view owns nothing.
struct BeautyImageView {
    int32_t width;
    int32_t height;
    int32_t format;      // BeautyFormat
    int32_t reserved;
    int32_t pitch[4];
    uint8_t* data;
    uint8_t* plane[4];
};

// The view of an image record (fields not named by the format stay zero);
// formats the engine does not handle give format 0 and no planes.
void beautyMapFormat(BeautyImageView* out, const OffscreenImage* img);
// An EngineImage view (owning nothing) of a BeautyImageView; the format number
// becomes its layout code (numbers 11 and above 15 are kept as they are).
void beautyImageFromView(EngineImage* out, const BeautyImageView* view);

// ---------------------------------------------------------------------------
// Per-face working context
// ---------------------------------------------------------------------------

struct SkinMasker;  // the skin masker's session

// Flags of a context (the face-context flags of the analysis).
constexpr uint32_t BEAUTY_FACE_WHOLE_IMAGE = 0x10;       // one context serves all faces
constexpr uint32_t BEAUTY_FACE_TRACKING = 0x10000;       // keeps a skin-masker session
constexpr uint32_t BEAUTY_FACE_SKIN_MASKER = 0x100000;   // skin masks from the skin masker

// Input of beautyFaceSetInput; every pointer may be null.
struct BeautyFaceInput {
    FaceBox* boxes;
    int32_t* rollAngles;     // degrees
    LandmarkRef* landmarks;
    int32_t count;           // faces
    uintptr_t option;
};

// The working context of the retouch features for one face (or for all faces
// at once). Created by beautyFaceCreate, owned by the engine; the features
// read it, the skin-mask step fills its mask.
struct BeautyFace {
    memCtx mem;
    uintptr_t option;            // the input's option value (0 in this program)
    SkinMasker* masker;          // made at creation with BEAUTY_FACE_TRACKING
    BandRunner runner;
    uint32_t flags;
    EngineImage input;           // the image of the last input (a view)
    int32_t variant;             // 1 at creation; the smoothing picks its band splitter by it
    int32_t faceCount;
    int32_t* rollAngles;         // owned copy, or null
    FaceBox* boxes;              // owned copy (inclusive right and bottom), or null
    LandmarkRef* landmarks;      // owned copies, each with its own points, or null
    uint32_t* maskWork;          // skin-mask work buffer (1024 bins), owned
    MaskPlane skinMask;          // low-resolution skin mask, built once per input
    int32_t maskScale;           // image pixels per mask pixel

    // Amounts, in this order (defaults of beautyFaceCreate).
    int32_t eyeBrighten;         // under-eye lightening (100)
    int32_t mouthWhiten;         // mouth whitening (50)
    int32_t toneAmount;          // skin-tone (whitening) amount (30)
    int32_t toneSecond;          // skin-tone second (whitening) amount (0)
    int32_t toneExtra;           // skin-tone extra (tone curve) amount (0)
    int32_t coarseLift;          // lift of the coarsest luma level while smoothing (0)
    int32_t curveGain;           // smoothing curve gain (0)
    int32_t eyeSmooth;           // eye-area smoothing (50)
    int32_t smoothMode;          // smoothing mode word (259)
    int32_t smoothAmount;        // smoothing strength (50)
    int32_t brighten;            // skin brightening (0)
    int32_t brightenAlt;         // second skin brightening (0)
    int32_t tintAmount;          // tint amount (50)
    uint32_t tintColour;         // R | G << 8 | B << 16 (0xABD7EF)
    int32_t regionAmountA;       // mouth-region retouch strength (50)
    int32_t regionAmountB;       // mouth-region retouch level (50)

    uint32_t* colourHists;       // 768 counters per face, owned
};

// Allocates a zeroed context with the defaults. *out receives it whenever it
// was allocated (also when a later step fails). ENGINE_ERR_NO_MEMORY when the
// context cannot be allocated; ENGINE_ERR_NULL_ARG for a null out.
[[nodiscard]] EngineStatus beautyFaceCreate(memCtx ctx, uint32_t flags, BeautyFace** out);
// Releases everything the context owns, then the context; null is accepted.
void beautyFaceDestroy(BeautyFace* face);
// Takes a new input image and face set (the skin mask is rebuilt for it).
[[nodiscard]] EngineStatus beautyFaceSetInput(BeautyFace* face, const BeautyImageView* view, const BeautyFaceInput* in);

// Setters: a null context gives ENGINE_ERR_NULL_ARG.
[[nodiscard]] EngineStatus beautySetVariant(BeautyFace* c, int32_t v);
[[nodiscard]] EngineStatus beautySetEyeBrighten(BeautyFace* c, int32_t v);
[[nodiscard]] EngineStatus beautySetMouthWhiten(BeautyFace* c, int32_t v);
// Skin-tone amount a (kept when -1) and tint amount t (kept when -1).
[[nodiscard]] EngineStatus beautySetSkinToneAmounts(BeautyFace* c, int32_t a, int32_t t);
// Kept when v < 0.
[[nodiscard]] EngineStatus beautySetSkinToneSecond(BeautyFace* c, int32_t v);
[[nodiscard]] EngineStatus beautySetTintColour(BeautyFace* c, uint32_t rgb);
// Kept when v is -1.
[[nodiscard]] EngineStatus beautySetSkinBrighten(BeautyFace* c, int32_t v);
[[nodiscard]] EngineStatus beautySetSkinBrightenAlt(BeautyFace* c, int32_t v);
[[nodiscard]] EngineStatus beautySetSkinToneExtra(BeautyFace* c, int32_t v);
// These three return the previous value.
[[nodiscard]] EngineStatus beautySetSmoothAmount(BeautyFace* c, int32_t v);
[[nodiscard]] EngineStatus beautySetCoarseLift(BeautyFace* c, int32_t v);
[[nodiscard]] EngineStatus beautySetSmoothMode(BeautyFace* c, int32_t v);
[[nodiscard]] EngineStatus beautySetCurveGain(BeautyFace* c, int32_t v);
[[nodiscard]] EngineStatus beautySetEyeSmooth(BeautyFace* c, int32_t v);
[[nodiscard]] EngineStatus beautySetRegionAmountA(BeautyFace* c, int32_t v);
[[nodiscard]] EngineStatus beautySetRegionAmountB(BeautyFace* c, int32_t v);

// Feature entry points. Each takes the context, an input view and an output
// view; the driver passes the same view for both. Spot removal and under-eye
// lightening hand two further values to their cores unchanged.
[[nodiscard]] EngineStatus beautySpotRemove(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out,
                                            int32_t extraA, int32_t extraB);
[[nodiscard]] EngineStatus beautyEyeBrighten(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out,
                                             int32_t extraA, int32_t extraB);
[[nodiscard]] EngineStatus beautyEyeSmooth(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out);
[[nodiscard]] EngineStatus beautyMouthWhiten(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out);
[[nodiscard]] EngineStatus beautyRegionRetouch(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out);
[[nodiscard]] EngineStatus beautySkinSmooth(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out);
[[nodiscard]] EngineStatus beautySkinTone(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out);
[[nodiscard]] EngineStatus beautySkinBrighten(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out);
[[nodiscard]] EngineStatus beautySkinBrightenAlt(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out);
// Replaces the context's skin mask by a copy of `mask` (mask scale = input
// width / mask width). ENGINE_ERR_NULL_ARG for a null context; 0 for a null mask.
[[nodiscard]] EngineStatus beautyFaceSetMask(BeautyFace* c, const MaskPlane* mask);

// Orientation of the line from eye centre a to eye centre b: 1 level (a left
// of b), 2 b above, 3 b below, 4 otherwise.
int32_t beautyEyeLineCode(int32_t dx, int32_t dy);
// Direction in whole degrees of the mouth line from p0 to p1 (image y down).
int32_t beautyMouthAngle(LandmarkPoint p0, LandmarkPoint p1);
