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

// One header per topic; include the one you need, or this for all.
#include "engine_status.h"
#include "engine_memory.h"
#include "engine_math.h"
#include "engine_image.h"
#include "engine_face_records.h"
#include "engine_threads.h"
#include "engine_pyramid.h"
#include "engine_colour.h"
#include "engine_mask.h"
#include "engine_raster.h"
