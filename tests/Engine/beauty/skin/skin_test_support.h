// Small fixtures for the skin masker's tests: owned format images and rasters.
#pragma once

#include "skin_masker.h"

#include <cstdint>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace skintest {

// Owns its planes from construction to destruction, so copying is deleted: two owners would free
// the same planes twice. A failed allocation is recorded by EXPECT_EQ but does not stop the
// constructor.
struct OwnedImage {
    FormatImage img{};
    OwnedImage(uint32_t format, int w, int h) { EXPECT_EQ(fmtImageAlloc(nullptr, &img, format, w, h), ENGINE_OK); }
    ~OwnedImage() { fmtImageFree(nullptr, &img); }
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
    uint8_t* row(int y) { return img.plane[0] + y * img.stride[0]; }
    // Three-byte pixel (formats 16, 32).
    void set3(int x, int y, uint8_t a, uint8_t b, uint8_t c)
    {
        uint8_t* p = row(y) + 3 * x;
        p[0] = a;
        p[1] = b;
        p[2] = c;
    }
    // YUYV: luma of pixel x and the pair's chroma.
    void setYuyv(int x, int y, uint8_t Y, uint8_t U, uint8_t V)
    {
        // Two pixels share four bytes. Pixel 5 belongs to pair 2 at byte 8, and its luma lands at
        // byte 10.
        uint8_t* p = row(y) + 4 * (x / 2);
        p[(x & 1) * 2] = Y;
        p[1] = U;
        p[3] = V;
    }
    // Fills with fn(x, y) -> Y<<16|U<<8|V (YUYV takes the even pixel's chroma) or the three bytes.
    void fill(const std::function<uint32_t(int, int)>& fn)
    {
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                uint32_t c = fn(x, y);
                if (img.format == 33) {
                    uint8_t* p = row(y) + 4 * (x / 2);
                    p[(x & 1) * 2] = uint8_t(c >> 16);
                    // The odd pixel's chroma is dropped; otherwise, being visited second, it would
                    // replace the even pixel's.
                    if ((x & 1) == 0) {
                        p[1] = uint8_t(c >> 8);
                        p[3] = uint8_t(c);
                    }
                } else if (img.format == 16 || img.format == 32) {
                    set3(x, y, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
                }
            }
    }
};

// Owns one raster and frees it through the pointer's address; copying is deleted to keep a single
// owner.
struct OwnedRaster {
    RasterImage* r;
    OwnedRaster(int w, int h, int depth = 8, int channels = 1) : r(rasterCreate(nullptr, w, h, depth, channels)) {}
    ~OwnedRaster() { rasterFree(nullptr, &r); }
    OwnedRaster(const OwnedRaster&) = delete;
    OwnedRaster& operator=(const OwnedRaster&) = delete;
    uint8_t& at(int x, int y) { return r->data[y * r->stride + x]; }
    // Steps by width in 32-bit cells, not by stride, so it needs rows packed without padding.
    int32_t& cell(int x, int y) { return reinterpret_cast<int32_t*>(r->data)[y * r->width + x]; }
    // Looks at the first width bytes of a row, so stride padding is not counted.
    int count(uint8_t v) const
    {
        int n = 0;
        for (int y = 0; y < r->height; ++y)
            for (int x = 0; x < r->width; ++x)
                n += r->data[y * r->stride + x] == v;
        return n;
    }
    // Leaves the padding after each row as it was.
    void fill(uint8_t v)
    {
        for (int y = 0; y < r->height; ++y)
            std::memset(r->data + y * r->stride, v, r->width);
    }
};

} // namespace skintest
