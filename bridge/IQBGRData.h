// Pixel buffers of the Qt side of processing: a packed 24-bit B,G,R buffer with
// rows padded to 4 bytes, and a 32-bit B,G,R,A buffer. Both own one malloc
// block so engine routines can work on the pixels without copying.
#pragma once

#include <cstddef>
#include <cstdint>

// A block for pixels, freed with std::free; null when refused. Blocks of a
// few megabytes and more start on a 2 MB boundary and are offered to the
// kernel for huge pages: their first touch then takes one fault per 2 MB
// instead of one per 4 KB, which otherwise costs a fresh photo-sized buffer
// more than the run that fills it.
void* allocPixelBlock(size_t bytes);

class IQBGRData {
public:
    IQBGRData() = default;
    virtual ~IQBGRData();
    IQBGRData(const IQBGRData&) = delete;
    IQBGRData& operator=(const IQBGRData&) = delete;

    // A new buffer with uninitialised pixels, or null when the size is not
    // positive, too large or the memory is refused.
    static IQBGRData* create(int width, int height);
    // A new buffer of the same dynamic type holding a copy of the pixels, or null.
    virtual IQBGRData* clone() const;

    // Bytes per row of a 24-bit buffer of `width` pixels: 3 * width rounded up
    // to a multiple of 4; -1 when that does not fit an int.
    static int bytesPerLineFor(int width);

    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;

protected:
    // Takes the geometry and allocates height * bytesPerLine bytes.
    bool allocate(int w, int h, int bpl);
    // Allocates src's geometry and copies its pixels.
    bool copyPixelsFrom(const IQBGRData& src);
};

class IQBGRAData : public IQBGRData {
public:
    IQBGRAData() = default;
    ~IQBGRAData() override;

    // A new 32-bit buffer (rows of width * 4 bytes) or null, as IQBGRData::create.
    static IQBGRAData* create(int width, int height);
    IQBGRData* clone() const override;
};
