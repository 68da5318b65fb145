// Engine core: status codes, the memory-context handle and progress reports of
// every engine routine.
// Part of engine_core.h; the conventions there hold.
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
