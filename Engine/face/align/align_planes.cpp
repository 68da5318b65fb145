// Work-plane tools of the aligner that its alignment road does not use:
// plane headers over caller blocks, plain resizes, small integer filters,
// window copies and the grey conversion of 3-byte images.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "align_internal.h"
#include "engine_size.h"

// Runs stateless routines that read one LandmarkPlane and write another, with rows packed at
// exactly width samples. A plane passes this gate only if its data, size, sample width and
// capacity agree, so the loops behind it index without further tests. The filters build on
// lmFilter1D: lmFilter2D and mode 3 of lmFilter3x3 run it horizontally into a temporary plane,
// then vertically into the destination. Results come back as status codes whose values differ
// between functions, and destinations must not share memory with their sources.
static bool planeOk(const LandmarkPlane* p, int32_t bytes) {
    return p && p->data && p->width > 0 && p->height > 0 && p->sampleBytes == bytes &&
           static_cast<int64_t>(p->width) * p->height <= p->capacity;
}

static bool sameSize(const LandmarkPlane* a, const LandmarkPlane* b) {
    return a->width == b->width && a->height == b->height;
}

// --- headers over caller blocks -------------------------------------------------

static void* wrapPlane(LandmarkPlane* plane, int32_t w, int32_t h, void* block, int32_t bytes) {
    int64_t samples = 0;
    // The sample count must fit capacity, which is an int32_t; 50000 by 50000 gives 2500000000 and
    // is refused. The header is written only after every test has passed, so a failed call leaves
    // it as it was.
    if (!plane || !block || w < 1 || h < 1 || !engineSizeMul(&samples, w, h) || samples > INT32_MAX) return nullptr;
    plane->width = w;
    plane->height = h;
    plane->data = block;
    plane->capacity = static_cast<int32_t>(samples);
    plane->sampleBytes = bytes;
    return block;
}

uint8_t* lmImageWrap8(LandmarkPlane* plane, int32_t w, int32_t h, void* block) {
    return static_cast<uint8_t*>(wrapPlane(plane, w, h, block, 1));
}

int32_t* lmImageWrap32(LandmarkPlane* plane, int32_t w, int32_t h, void* block) {
    return static_cast<int32_t*>(wrapPlane(plane, w, h, block, 4));
}

// Takes the address of the caller's pointer so that it can be nulled after the release. Other
// copies of that pointer are not touched and must not be used afterwards. A null address is
// ignored.
void lmFreeClear(memCtx ctx, void** block) {
    if (!block) return;
    memFree(ctx, *block);
    *block = nullptr;
}

// --- resizes ------------------------------------------------------------------------

int32_t lmResizeBilinear(LandmarkPlane* dst, const LandmarkPlane* src) {
    // Both planes must hold 4-byte samples, which are read as float; the sample width alone cannot
    // tell float from int32_t, so the caller answers for the type.
    if (!planeOk(dst, 4) || !planeOk(src, 4) || dst == src) return -1;
    const float* s = static_cast<const float*>(src->data);
    float* d = static_cast<float*>(dst->data);
    const int32_t sw = src->width, sh = src->height, dw = dst->width, dh = dst->height;
    // Sample positions are index times scale, with no half-pixel shift, so destination sample 0
    // always falls on source sample 0. Enlarging 4 columns to 8 gives fx = 0.5, and column 7 reads
    // position 3.5.
    const float fx = static_cast<float>(sw) / static_cast<float>(dw);
    const float fy = static_cast<float>(sh) / static_cast<float>(dh);
    for (int32_t y = 0; y < dh; ++y) {
        const float py = static_cast<float>(y) * fy;
        const int32_t y0 = std::min(static_cast<int32_t>(std::floor(py)), sh - 1);
        // Clamping the second neighbour repeats the last row at the lower edge instead of reading
        // past it. The column index x1 does the same on the right: at position 3.5 of 4 columns
        // both x0 and x1 are 3.
        const int32_t y1 = std::min(y0 + 1, sh - 1);
        const float ay = py - static_cast<float>(y0);
        const float* r0 = s + static_cast<size_t>(y0) * sw;
        const float* r1 = s + static_cast<size_t>(y1) * sw;
        for (int32_t x = 0; x < dw; ++x) {
            const float px = static_cast<float>(x) * fx;
            const int32_t x0 = std::min(static_cast<int32_t>(std::floor(px)), sw - 1);
            const int32_t x1 = std::min(x0 + 1, sw - 1);
            const float ax = px - static_cast<float>(x0);
            const float top = r0[x0] * (1.0f - ax) + r0[x1] * ax;
            const float bottom = r1[x0] * (1.0f - ax) + r1[x1] * ax;
            d[static_cast<size_t>(y) * dw + x] = top * (1.0f - ay) + bottom * ay;
        }
    }
    return 0;
}

int32_t lmResizeNearest(LandmarkPlane* dst, const LandmarkPlane* src) {
    if (!planeOk(dst, 1) || !planeOk(src, 1) || dst == src) return -1;
    const uint8_t* s = static_cast<const uint8_t*>(src->data);
    uint8_t* d = static_cast<uint8_t*>(dst->data);
    const int32_t sw = src->width, sh = src->height, dw = dst->width, dh = dst->height;
    for (int32_t y = 0; y < dh; ++y) {
        // floor(i * src / dst + 0.5) in exact integer arithmetic.
        const int64_t sy = std::min<int64_t>((2 * static_cast<int64_t>(y) * sh + dh) / (2 * dh), sh - 1);
        for (int32_t x = 0; x < dw; ++x) {
            // The clamp is needed when enlarging. From 2 columns to 4, x = 3 gives (12 + 4) / 8 =
            // 2, one past the end, and is pulled back to 1; from 4 to 2, x = 1 gives 10 / 4 = 2.
            const int64_t sx = std::min<int64_t>((2 * static_cast<int64_t>(x) * sw + dw) / (2 * dw), sw - 1);
            d[static_cast<size_t>(y) * dw + x] = s[static_cast<size_t>(sy) * sw + sx];
        }
    }
    return 0;
}

// --- integer filters ------------------------------------------------------------------

int32_t lmFilter1D(LandmarkPlane* dst, const LandmarkPlane* src, const int32_t* kernel, int32_t n, int32_t vertical) {
    // An odd length gives the kernel a centre tap, so the output does not shift. Kernel, source
    // and destination are tested in that order and fail with -1, -2 and -3.
    if (!kernel || n < 1 || (n & 1) == 0) return -1;
    int64_t ksum = 0;
    for (int32_t i = 0; i < n; ++i) ksum += kernel[i];
    // The sum is the divisor below, so kernels that add up to zero, such as {-1, 0, 1}, are
    // refused.
    if (ksum == 0) return -1;
    if (!planeOk(src, 1)) return -2;
    if (!planeOk(dst, 1) || dst == src || !sameSize(dst, src)) return -3;
    const int32_t w = src->width, h = src->height, r = (n - 1) / 2;
    const uint8_t* s = static_cast<const uint8_t*>(src->data);
    uint8_t* d = static_cast<uint8_t*>(dst->data);
    // Samples too close to an edge for the full kernel are not computed and keep this zero.
    std::memset(d, 0, static_cast<size_t>(w) * h);
    // Offset between successive taps.
    const ptrdiff_t step = vertical ? w : 1;
    // Only the filtered axis loses r samples at each end. With w = 5 and n = 3, columns 1 to 3 are
    // computed; if the plane is shorter than the kernel the range is empty and the result stays
    // zero.
    const int32_t x0 = vertical ? 0 : r, x1 = vertical ? w : w - r;
    const int32_t y0 = vertical ? r : 0, y1 = vertical ? h - r : h;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            // Points at the first tap, r steps before the output position. The kernel is not
            // mirrored: kernel[0] weighs the leftmost or topmost sample.
            const uint8_t* p = s + static_cast<ptrdiff_t>(y) * w + x - r * step;
            int64_t acc = 0;
            for (int32_t t = 0; t < n; ++t) acc += static_cast<int64_t>(kernel[t]) * p[t * step];
            // Division truncates toward zero, then the value is clamped because kernels with
            // negative taps can leave 0..255. Kernel {1, 2, 1} over 10, 20, 31 gives 81 / 4 = 20.
            const int64_t v = acc / ksum;
            d[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    return 0;
}

// Applies the same kernel along rows and then columns, so the effective 2-D kernel is its outer
// product with itself. Both passes leave their ends at zero, which gives the result a zero frame
// (n - 1) / 2 samples wide. Rounding down happens in each pass.
int32_t lmFilter2D(memCtx ctx, LandmarkPlane* dst, const LandmarkPlane* src, const int32_t* kernel, int32_t n) {
    // The console messages are kept in the GBK code page they were written in.
    static const char kBadKernel[] =
        "\xca\xe4\xc8\xeb\xb5\xc4\xc2\xcb\xb2\xa8\xc6\xf7\xd3\xd0\xce\xf3\xa3\xac\xc7\xeb\xbc\xec\xb2\xe9\x21";
    static const char kBadSource[] = "\xca\xe4\xc8\xeb\xcd\xbc\xcf\xf1\xd3\xd0\xce\xf3\xa3\xac\xc7\xeb\xbc\xec\xb2\xe9\x21";
    static const char kBadDest[] = "\xca\xe4\xb3\xf6\xcd\xbc\xcf\xf1\xd3\xd0\xce\xf3\xa3\xac\xc7\xeb\xbc\xec\xb2\xe9\x21";
    int64_t ksum = 0;
    // The null test sits in the loop condition because the sum is taken before the arguments are
    // judged; a null kernel then reaches the same error exit as a bad one.
    for (int32_t i = 0; kernel && i < n; ++i) ksum += kernel[i];
    if (!kernel || n < 1 || (n & 1) == 0 || ksum == 0) {
        std::fprintf(stderr, "%s\n", kBadKernel);
        return -1;
    }
    if (!planeOk(src, 1)) {
        std::fprintf(stderr, "%s\n", kBadSource);
        return -2;
    }
    if (!planeOk(dst, 1) || dst == src || !sameSize(dst, src)) {
        std::fprintf(stderr, "%s\n", kBadDest);
        return -3;
    }
    LandmarkPlane* tmp = lmImageCreate(ctx, src->width, src->height, 0);
    if (!tmp) return -4;
    int32_t r = lmFilter1D(tmp, src, kernel, n, 0);
    // The second pass runs only if the first succeeded, and the temporary plane is freed on either
    // outcome.
    if (r == 0) r = lmFilter1D(dst, tmp, kernel, n, 1);
    lmImageFree(ctx, tmp);
    return r;
}

// Mode 1 is the mean of the 3x3 window, mode 2 its median, and mode 3 a separable weighted
// smoothing. Errors are positive here: 7 for bad planes, 8 for a failed allocation, 1 for an
// unknown mode. Planes are tested before the mode.
int32_t lmFilter3x3(LandmarkPlane* dst, const LandmarkPlane* src, int32_t mode) {
    if (!planeOk(dst, 1) || !planeOk(src, 1) || dst == src || !sameSize(dst, src)) return 7;
    if (mode == 3) {
        // The taps sum to 10, so flat areas keep their value. A lone sample of 100 among zeros
        // becomes 80 after the first pass and 64 after the second.
        static const int32_t k[3] = {1, 8, 1};
        LandmarkPlane* tmp = lmImageCreate(nullptr, src->width, src->height, 0);
        if (!tmp) return 8;
        int32_t r = lmFilter1D(tmp, src, k, 3, 0);
        if (r == 0) r = lmFilter1D(dst, tmp, k, 3, 1);
        lmImageFree(nullptr, tmp);
        return r == 0 ? 0 : 7;
    }
    if (mode != 1 && mode != 2) return 1;
    const int32_t w = src->width, h = src->height;
    const uint8_t* s = static_cast<const uint8_t*>(src->data);
    uint8_t* d = static_cast<uint8_t*>(dst->data);
    // The outermost rows and columns have no full window and stay zero, as does the whole output
    // when either side is below 3.
    std::memset(d, 0, static_cast<size_t>(w) * h);
    for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x) {
            uint8_t v[9];
            int32_t k = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) v[k++] = s[static_cast<size_t>(y + dy) * w + x + dx];
            uint8_t out;
            if (mode == 1) {
                uint32_t sum = 0;
                for (uint8_t e : v) sum += e;
                out = static_cast<uint8_t>(sum / 9);
            } else {
                // A full sort is not needed: this only guarantees that v[4] is the fifth smallest
                // of the nine.
                std::nth_element(v, v + 4, v + 9);
                out = v[4];
            }
            d[static_cast<size_t>(y) * w + x] = out;
        }
    return 0;
}

// --- windows and grey ------------------------------------------------------------------

int32_t lmClipImage(LandmarkPlane* dst, const LandmarkPlane* src, int32_t x0, int32_t y0) {
    if (!planeOk(dst, 1) || !planeOk(src, 1) || dst == src) {
        std::fprintf(stderr, "Images are not correct when clipping...\n");
        return -1;
    }
    const uint8_t* s = static_cast<const uint8_t*>(src->data);
    uint8_t* d = static_cast<uint8_t*>(dst->data);
    for (int32_t y = 0; y < dst->height; ++y)
        for (int32_t x = 0; x < dst->width; ++x) {
            // The window may lie partly or wholly outside the source, and the parts outside become
            // 0. With x0 = -2, destination columns 0 and 1 are zero and column 2 reads source
            // column 0. The 64-bit sums keep extreme origins from overflowing.
            const int64_t sx = static_cast<int64_t>(x0) + x, sy = static_cast<int64_t>(y0) + y;
            const bool inside = sx >= 0 && sy >= 0 && sx < src->width && sy < src->height;
            d[static_cast<size_t>(y) * dst->width + x] = inside ? s[static_cast<size_t>(sy) * src->width + sx] : 0;
        }
    return 0;
}

int32_t lmBgrToGrey(LandmarkPlane* dst, const LandmarkImage* image) {
    if (!image || !image->data || !planeOk(dst, 1)) return -1;
    if (image->format != 0x201) return -2;
    // The pitch test makes each row hold its 3-byte pixels and also rejects a negative pitch,
    // since the comparison is signed.
    if (image->width != dst->width || image->height != dst->height ||
        static_cast<int64_t>(image->pitch) < 3 * static_cast<int64_t>(image->width))
        return -1;
    uint8_t* d = static_cast<uint8_t*>(dst->data);
    for (int32_t y = 0; y < image->height; ++y) {
        // Each row starts from the pitch, so padding at the end of image rows is skipped.
        const uint8_t* p = image->data + static_cast<ptrdiff_t>(y) * image->pitch;
        // Byte 2 is weighted as red, byte 1 as green and byte 0 as blue. The weights add up to
        // 1024, so the shift by 10 normalises them exactly: three bytes of 255 give 255, and the
        // result fits a byte.
        for (int32_t x = 0; x < image->width; ++x, p += 3)
            d[static_cast<size_t>(y) * dst->width + x] =
                static_cast<uint8_t>((306u * p[2] + 601u * p[1] + 117u * p[0]) >> 10);
    }
    return 0;
}
