/*
 * Allocates and copies the pixel buffers of both row formats. create() works out the row length,
 * and allocate() checks the size, takes the block and only then fills in the geometry; clone()
 * goes through copyPixelsFrom(), which reuses the source's row length. When a step fails, the
 * half-made object is deleted and the caller gets null.
 */
#include "IQBGRData.h"

#include "engine_size.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

void* allocPixelBlock(size_t bytes)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    // Below 4 MB plain malloc serves; both kinds of block are released with free.
    if (bytes < 2 * kHugePage)
        return std::malloc(bytes);
    void* block = nullptr;
    if (posix_memalign(&block, kHugePage, bytes) != 0)
        return nullptr;
    // Only advice: where the kernel has no huge pages the block works as any other.
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

IQBGRData::~IQBGRData()
{
    std::free(data);
}

int IQBGRData::bytesPerLineFor(int width)
{
    if (width < 0)
        return -1;
    // Rounds the bits up to whole 32-bit words: width 5 gives (120 + 31) / 32 * 4 = 16 bytes for
    // 15 of pixels.
    const int64_t bpl = (static_cast<int64_t>(width) * 24 + 31) / 32 * 4;
    return bpl > INT_MAX ? -1 : static_cast<int>(bpl);
}

// Replaces data without freeing it, so it must run on an object that holds no block yet.
bool IQBGRData::allocate(int w, int h, int bpl)
{
    int64_t bytes = 0;
    if (w <= 0 || h <= 0 || bpl <= 0 || !engineSizeMul(&bytes, bpl, h))
        return false;
    data = static_cast<uint8_t*>(allocPixelBlock(static_cast<size_t>(bytes)));
    if (!data)
        return false;
    width = w;
    height = h;
    bytesPerLine = bpl;
    return true;
}

IQBGRData* IQBGRData::create(int width, int height)
{
    auto* b = new IQBGRData;
    if (!b->allocate(width, height, bytesPerLineFor(width))) {
        delete b;
        return nullptr;
    }
    return b;
}

bool IQBGRData::copyPixelsFrom(const IQBGRData& src)
{
    if (!allocate(src.width, src.height, src.bytesPerLine))
        return false;
    std::memcpy(data, src.data, static_cast<size_t>(height) * static_cast<size_t>(bytesPerLine));
    return true;
}

IQBGRData* IQBGRData::clone() const
{
    auto* b = new IQBGRData;
    if (!b->copyPixelsFrom(*this)) {
        delete b;
        return nullptr;
    }
    return b;
}

IQBGRAData::~IQBGRAData() = default;

IQBGRAData* IQBGRAData::create(int width, int height)
{
    int64_t bpl = 0;
    auto* b = new IQBGRAData;
    if (!engineSizeMul(&bpl, width, 4) || !b->allocate(width, height, static_cast<int>(bpl))) {
        delete b;
        return nullptr;
    }
    return b;
}

IQBGRData* IQBGRAData::clone() const
{
    auto* b = new IQBGRAData;
    if (!b->copyPixelsFrom(*this)) {
        delete b;
        return nullptr;
    }
    return b;
}
