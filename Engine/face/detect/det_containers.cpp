// The detector's containers: aligned heap blocks, the bump arena, image and
// matrix headers (sequences and their storage: det_storage.cpp,
// det_sequence.cpp).
#include <cstdlib>
#include <cstring>
#include <thread>

#include "det_internal.h"
#include "engine_size.h"

// Supplies the detector's memory and the headers laid over it. Aligned heap blocks keep the
// address malloc returned just below their start. An arena is one such block: its front holds its
// own header, the rest is handed out in 32-byte steps, and requests that do not fit go to separate
// linked blocks. Image headers and, when asked for, their pixels are carved from an arena, so they
// are not freed one by one. Matrix views made from image headers share the image's pixels.
void* detAlignedAlloc(int64_t size, memCtx ctx)
{
    (void)ctx;
    if (size < 0 || size > 0x40000000)
        return nullptr;
    // The aligned start lies 48..79 bytes into the block: always take 80 more.
    const int64_t extra = 80;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size + extra)));
    if (!block)
        return nullptr;
    // Starting 48 bytes in leaves room for the saved pointer however the rounding falls: a block
    // at 0x1000 gives 0x1030, rounded up to 0x1040, and one at 0x1010 gives 0x1040 unchanged.
    uintptr_t p = reinterpret_cast<uintptr_t>(block) + 48;
    p = (p + 31) & ~static_cast<uintptr_t>(31);
    uint8_t* aligned = reinterpret_cast<uint8_t*>(p);
    std::memcpy(aligned - sizeof(void*), &block, sizeof(void*));
    return aligned;
}

void detAlignedFree(void** p, memCtx ctx)
{
    (void)ctx;
    if (!p || !*p)
        return;
    if ((reinterpret_cast<uintptr_t>(*p) & 31) != 0)
        return;
    uint8_t* aligned = static_cast<uint8_t*>(*p);
    void* block = nullptr;
    std::memcpy(&block, aligned - sizeof(void*), sizeof(void*));
    *p = nullptr;
    std::free(block);
}

// One request that did not fit the arena. The node comes from malloc and its block from
// detAlignedAlloc, so each needs its own matching free.
struct DetArenaSpill {
    DetArenaSpill* next;
    void* block;
};

DetArena* detArenaCreate(int64_t capacity, memCtx ctx)
{
    if (capacity < 1)
        return nullptr;
    int64_t total = 0;
    if (!engineSizeAdd(&total, capacity + 64, static_cast<int64_t>(sizeof(DetArena))))
        return nullptr;
    void* block = detAlignedAlloc(total, ctx);
    if (!block)
        return nullptr;
    DetArena* a = static_cast<DetArena*>(block);
    // The extra 64 bytes in total cover the at most 31 lost by rounding the header up to a 32-byte
    // boundary.
    a->bytes = static_cast<uint8_t*>(block) + ((sizeof(DetArena) + 31) & ~static_cast<size_t>(31));
    a->ctx = ctx;
    a->used = 0;
    a->capacity = static_cast<int32_t>(capacity);
    a->spill = nullptr;
    return a;
}

void* detArenaAlloc(int64_t size, DetArena* arena)
{
    if (!arena || size < 0)
        return nullptr;
    // Keep 32-byte alignment for every carved block: planes and integral rows
    // are read with wide loads.
    const int64_t need = (size + 31) & ~static_cast<int64_t>(31);
    // A request of 33 bytes takes 64. A request of 0 takes nothing, so it shares its address with
    // the next carved block.
    if (need <= static_cast<int64_t>(arena->capacity) - arena->used) {
        void* p = arena->bytes + arena->used;
        arena->used += static_cast<int32_t>(need);
        return p;
    }
    DetArenaSpill* s = static_cast<DetArenaSpill*>(std::malloc(sizeof(DetArenaSpill)));
    if (!s)
        return nullptr;
    s->block = detAlignedAlloc(size, arena->ctx);
    if (!s->block) {
        std::free(s);
        return nullptr;
    }
    s->next = arena->spill;
    arena->spill = s;
    return s->block;
}

// Rewinds the carved part, so earlier pointers into it will be handed out again; spilled blocks
// stay linked until detArenaFree.
void detArenaReset(DetArena* arena)
{
    if (arena)
        arena->used = 0;
}

void detArenaFree(DetArena** arena)
{
    if (!arena || !*arena)
        return;
    DetArena* a = *arena;
    // The list head lies inside the arena's own block, so the spilled blocks must go before that
    // block does.
    while (a->spill) {
        DetArenaSpill* s = a->spill;
        a->spill = s->next;
        detAlignedFree(&s->block, a->ctx);
        std::free(s);
    }
    void* p = a;
    detAlignedFree(&p, a->ctx);
    *arena = nullptr;
}

int32_t detDepthCode(uint32_t depth)
{
    // Signed 16 bits is 0x80000010: 16 >> 2 is 4, the top bit adds 1, and index 5 gives code 2.
    const int32_t idx = static_cast<int32_t>((depth >> 2) & 63u) + ((depth & 0x80000000u) ? 1 : 0);
    switch (idx) {
    case 2: return 0;   // 8
    case 3: return 1;   // signed 8
    case 5: return 2;   // signed 16
    case 9: return 3;   // signed 32
    case 8: return 4;   // 32 (float)
    case 16: return 5;  // 64
    case 17: return 6;  // signed 64
    default: return -1;
    }
}

static int32_t elemSizeOfCode(int32_t code)
{
    static const int32_t sizes[7] = {1, 1, 2, 4, 4, 8, 8};
    return code >= 0 && code < 7 ? sizes[code] : 0;
}

// Rounds a row up to whole 32-bit words, ignoring the sign bit of the depth: 5 pixels of 3
// channels at 8 bits are 120 bits, hence 4 words or 16 bytes.
int32_t detRowStep(int32_t width, uint32_t depth, int32_t channels)
{
    const int64_t bits = static_cast<int64_t>(depth & 0x7fffffffu) * channels * width;
    return static_cast<int32_t>(((bits + 31) >> 5) << 2);
}

static DetImageHeader* headerMake(int64_t size, uint32_t depth, int32_t channels, uint8_t* pixels, bool own,
                                  DetArena* arena)
{
    const int32_t width = static_cast<int32_t>(size & 0xffffffff);
    const int32_t height = static_cast<int32_t>(size >> 32);
    if (width < 0 || height < 0 || channels < 1 || channels > 4)
        return nullptr;
    const int32_t step = detRowStep(width, depth, channels);
    int64_t bytes = 0;
    if (own && !engineSizeMul(&bytes, step, height))
        return nullptr;
    // Rounding the header keeps the pixels that follow it on a 32-byte boundary.
    const int64_t headBytes = (static_cast<int64_t>(sizeof(DetImageHeader)) + 31) & ~static_cast<int64_t>(31);
    uint8_t* block = static_cast<uint8_t*>(detArenaAlloc(headBytes + bytes, arena));
    if (!block)
        return nullptr;
    DetImageHeader* h = reinterpret_cast<DetImageHeader*>(block);
    h->headerSize = DET_IMAGE_HEADER;
    h->width = width;
    h->height = height;
    h->depth = depth;
    h->channels = channels;
    h->rowStep = step;
    h->data = own ? block + headBytes : pixels;
    return h;
}

DetImageHeader* detImageHeaderCreate(int64_t size, uint32_t depth, int32_t channels, DetArena* arena)
{
    return headerMake(size, depth, channels, nullptr, true, arena);
}

// Keeps the caller's pixel pointer without copying, so the buffer must outlive the header and its
// rows must be spaced as detRowStep computes.
DetImageHeader* detImageHeaderWrap(int64_t size, uint32_t depth, int32_t channels, uint8_t* pixels, DetArena* arena)
{
    return headerMake(size, depth, channels, pixels, false, arena);
}

// Tells the two header kinds apart by their first word. A matrix comes back as itself with storage
// untouched; an image is described in storage, which the result then points to.
DetMatrixHeader* fdMatHeaderCheck(void* header, DetMatrixHeader* storage, int32_t* coi)
{
    if (!header || !storage)
        return nullptr;
    if (coi)
        *coi = 0;
    uint32_t first = 0;
    std::memcpy(&first, header, sizeof(first));
    if ((first & 0xffff0000u) == DET_MATRIX_MAGIC) {
        DetMatrixHeader* m = static_cast<DetMatrixHeader*>(header);
        return m->data ? m : nullptr;
    }
    if (first != DET_IMAGE_HEADER)
        return nullptr;
    const DetImageHeader* img = static_cast<const DetImageHeader*>(header);
    const int32_t code = detDepthCode(img->depth);
    if (!img->data || code < 0 || img->width < 1 || img->height < 1)
        return nullptr;
    // The low three bits hold the depth code and the next two hold channels - 1: code 0 with 3
    // channels gives 16.
    const uint32_t type = static_cast<uint32_t>(code + 8 * img->channels - 8) & 31u;
    storage->typeWord = DET_MATRIX_MAGIC | type;
    storage->reserved = nullptr;
    storage->data = img->data;
    storage->rows = img->height;
    storage->cols = img->width;
    const int32_t minimal = img->height == 1 ? 0 : img->width * elemSizeOfCode(code) * img->channels;
    if (img->rowStep == 0 || img->rowStep == 0x7fffffff) {
        storage->step = minimal;
        storage->typeWord |= DET_MATRIX_CONTINUOUS;
    } else {
        storage->step = img->height == 1 ? 0 : img->rowStep;
        if (storage->step == minimal)
            storage->typeWord |= DET_MATRIX_CONTINUOUS;
    }
    return storage;
}

void detFreeAndNull(void** p) { detAlignedFree(p, nullptr); }

void detSleep(int32_t seconds)
{
    if (seconds <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
}
