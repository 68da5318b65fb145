// Format images: the skin masker's colour image record with its allocation,
// copy and conversion, nearest and bilinear resizing, cropping with and
// without scaling, integer subsampling and single-component crop buffers.
#include "engine_raster.h"
#include "engine_size.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

static bool isPacked(uint32_t f)
{
    // One interleaved plane, with 3 bytes per pixel for BGR and YCC and 2 for YUYV.
    return f == FMTIMG_BGR || f == FMTIMG_YCC || f == FMTIMG_YUYV;
}

// A luma plane followed by one plane of interleaved chroma pairs, 2 bytes per two columns.
static bool isTwoPlane(uint32_t f)
{
    return f == FMTIMG_NV21 || f == FMTIMG_NV12 || f == FMTIMG_NV16;
}

static bool isThreePlane(uint32_t f)
{
    return f == FMTIMG_I420 || f == FMTIMG_I422;
}

// Formats whose chroma is halved vertically too; the other planar ones keep a chroma row for each
// luma row.
static bool is420(uint32_t f)
{
    return f == FMTIMG_NV21 || f == FMTIMG_NV12 || f == FMTIMG_I420;
}

// Planes a code uses: 1, 2 or 3; 0 for an unknown code.
static int32_t planeCount(uint32_t f)
{
    return isPacked(f) ? 1 : isTwoPlane(f) ? 2 : isThreePlane(f) ? 3 : 0;
}

// Rows of plane i of an image of height h.
static int32_t planeRows(uint32_t f, int32_t h, int32_t i)
{
    // Odd heights round down: 5 luma rows have 2 chroma rows, so loops over 4:2:0 chroma must
    // leave the last luma row without a partner.
    return (i > 0 && is420(f)) ? h / 2 : h;
}

// clamp(v, 0, n - 1), 0 when n is 1 or less.
static inline int64_t clampTo(int64_t v, int64_t n)
{
    if (n <= 1 || v < 0)
        return 0;
    return v > n - 1 ? n - 1 : v;
}

static inline int64_t minOf(int64_t a, int64_t b)
{
    return a < b ? a : b;
}

// y is 64-bit so that the product with the stride cannot overflow for large images.
static inline uint8_t* rowAt(const FormatImage* img, int32_t plane, int64_t y)
{
    return img->plane[plane] + y * img->stride[plane];
}

// True when plane i holds `rows` rows of at least rowBytes bytes.
static bool planeHolds(const FormatImage* img, int32_t i, int64_t rowBytes, int64_t rows)
{
    // An empty demand holds even with a null plane, so callers test for empty sizes separately
    // before they dereference.
    return rows <= 0 || rowBytes <= 0 || (img->plane[i] && img->stride[i] >= rowBytes);
}

// trunc(v / factor) when it fits an i32.
static bool divideTrunc(int64_t v, float factor, int32_t* out)
{
    const float q = float(v) / factor;
    // 2147483520 is the largest float below 2^31, so what passes converts to int32_t without
    // overflow. The negated test also refuses NaN, and on refusal out stays unset. 100 / 1.5
    // passes and gives 66.
    if (!(std::fabs(q) < 2147483520.0f))
        return false;
    *out = int32_t(q);
    return true;
}

// ---------------------------------------------------------------------------
// Allocation, copy
// ---------------------------------------------------------------------------

EngineStatus fmtImageAlloc(memCtx ctx, FormatImage* img, uint32_t format, int32_t width, int32_t height)
{
    if (!img)
        return SKIN_ERR_NULL;
    // Format and size are recorded before they are checked, so a failed call still changes the
    // record.
    img->format = format;
    img->width = width;
    img->height = height;
    const int32_t planes = planeCount(format);
    if (planes == 0)
        return SKIN_ERR_FORMAT;
    if (width < 0 || height < 0)
        return SKIN_ERR_ARG;
    int64_t strides[3];
    if (isPacked(format)) {
        // Rows are padded to a multiple of 4 bytes: width 5 takes 16 bytes at 3 per pixel (15
        // rounded up) and 12 as YUYV (10 rounded up).
        const int64_t bpp = format == FMTIMG_YUYV ? 2 : 3;
        strides[0] = (int64_t(width) * bpp + 3) & ~int64_t(3);
    } else {
        strides[0] = (int64_t(width) + 3) & ~int64_t(3);
        // Interleaved chroma needs a byte pair per two columns, separate planes one byte: width 10
        // gives strides of 12 and 8, from 10 and 5 bytes. An odd last column has no chroma of its
        // own.
        strides[1] = isTwoPlane(format) ? (int64_t(width & ~1) + 3) & ~int64_t(3)
                                        : (int64_t(width / 2) + 3) & ~int64_t(3);
        strides[2] = strides[1];
    }
    for (int32_t i = 0; i < planes; ++i)
        if (strides[i] > INT32_MAX)
            return ENGINE_ERR_NO_MEMORY;
    // The strides are stored once all of them are known to fit 32 bits.
    for (int32_t i = 0; i < planes; ++i)
        img->stride[i] = int32_t(strides[i]);
    for (int32_t i = 0; i < planes; ++i) {
        int64_t bytes;
        if (!engineSizeMul(&bytes, strides[i], planeRows(format, height, i)))
            return ENGINE_ERR_NO_MEMORY;
        // Also ends the loop for a 4:2:0 image of one row, which has luma but no chroma rows.
        // Plane pointers not reached keep their old values, so the record should start out zeroed.
        if (bytes < 1)
            return ENGINE_OK; // nothing to hold
        uint8_t* p = static_cast<uint8_t*>(memAlloc(ctx, int32_t(bytes)));
        // Planes allocated before the failure stay in the record; the caller releases them with
        // fmtImageFree.
        if (!p)
            return ENGINE_ERR_NO_MEMORY;
        // Only one-plane images are cleared here; planar callers must fill what they allocate.
        if (planes == 1)
            std::memset(p, 0, size_t(bytes));
        img->plane[i] = p;
    }
    return ENGINE_OK;
}

void fmtImageFree(memCtx ctx, FormatImage* img)
{
    if (!img)
        return;
    // The format decides how many planes are freed, so it must still be the one used for the
    // allocation. An unknown code frees nothing.
    const int32_t planes = planeCount(img->format);
    for (int32_t i = 0; i < planes; ++i) {
        memFree(ctx, img->plane[i]);
        // Clearing the pointer keeps later calls from using the freed plane; sizes and strides
        // stay as they were.
        img->plane[i] = nullptr;
    }
}

// Copies plane by plane between records of the same format. Sizes may differ: the top left part
// common to both is copied, and the rest of dst is left alone.
EngineStatus fmtImageCopy(const FormatImage* src, FormatImage* dst)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    if (src->format != dst->format)
        return SKIN_ERR_FORMAT;
    if (src == dst)
        return ENGINE_OK;
    const int32_t planes = planeCount(src->format);
    for (int32_t i = 0; i < planes; ++i) {
        // Planes missing on either side, or shared by both records, are skipped without an error.
        if (!src->plane[i] || !dst->plane[i] || src->plane[i] == dst->plane[i])
            continue;
        // Rows and row bytes both records hold.
        const int64_t rows = minOf(planeRows(src->format, src->height, i), planeRows(dst->format, dst->height, i));
        // The count comes from the strides, so row padding is copied along with the pixels.
        const int64_t bytes = minOf(src->stride[i], dst->stride[i]);
        for (int64_t y = 0; y < rows && bytes > 0; ++y)
            std::memcpy(rowAt(dst, i, y), rowAt(src, i, y), size_t(bytes));
    }
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Conversion
// ---------------------------------------------------------------------------

// 32 to 33: each pair of pixels keeps its two Y and the rounded mean of its
// Cb and of its Cr.
static void yccToYuyv(const FormatImage* src, FormatImage* dst)
{
    // An odd last column has no partner and is not written: width 5 gives two pairs.
    const int32_t pairs = src->width / 2;
    for (int32_t y = 0; y < src->height; ++y) {
        const uint8_t* s = rowAt(src, 0, y);
        uint8_t* d = rowAt(dst, 0, y);
        for (int32_t k = 0; k < pairs; ++k, s += 6, d += 4) {
            d[0] = s[0];
            // The added 1 rounds halves up: Cb values 100 and 103 give 204 >> 1 = 102. The output
            // order is Y, Cb, Y, Cr.
            d[1] = uint8_t((s[1] + s[4] + 1) >> 1);
            d[2] = s[3];
            d[3] = uint8_t((s[2] + s[5] + 1) >> 1);
        }
    }
}

// Both pixels of a pair receive the chroma they share. Going to YUYV and back therefore keeps Y
// but leaves averaged chroma where the two pixels differed.
static void yuyvToYcc(const FormatImage* src, FormatImage* dst)
{
    const int32_t pairs = src->width / 2;
    for (int32_t y = 0; y < src->height; ++y) {
        const uint8_t* s = rowAt(src, 0, y);
        uint8_t* d = rowAt(dst, 0, y);
        for (int32_t k = 0; k < pairs; ++k, s += 4, d += 6) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[3];
            d[3] = s[2];
            d[4] = s[1];
            d[5] = s[3];
        }
    }
}

// Chroma (U, V) of pixel pair k on luma row y of a planar source.
static inline void chromaAt(const FormatImage* src, int32_t k, int32_t y, uint8_t* u, uint8_t* v)
{
    const uint32_t f = src->format;
    // In 4:2:0 two luma rows share a chroma row, so rows 4 and 5 both read chroma row 2.
    const int64_t row = is420(f) ? y / 2 : y;
    if (isTwoPlane(f)) {
        // NV21 stores V before U and the other two-plane codes U before V; the selection below
        // puts them in one order for the caller.
        const uint8_t* c = rowAt(src, 1, row) + 2 * int64_t(k);
        *u = f == FMTIMG_NV21 ? c[1] : c[0];
        *v = f == FMTIMG_NV21 ? c[0] : c[1];
    } else {
        *u = rowAt(src, 1, row)[k];
        *v = rowAt(src, 2, row)[k];
    }
}

// Planar sources to 33 (any planar code) or 32 (4:2:0 two-plane codes).
static void planarToPacked(const FormatImage* src, FormatImage* dst)
{
    const int32_t pairs = src->width / 2;
    // An odd last row of a 4:2:0 image is dropped, since its chroma row does not exist: with
    // height 5, row 4 would need chroma row 2, but planeRows gives 2 rows, 0 and 1.
    const int32_t rows = is420(src->format) ? (src->height / 2) * 2 : src->height;
    // Only two targets reach this function, so whatever is not YCC is written as YUYV.
    const bool toYcc = dst->format == FMTIMG_YCC;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* luma = rowAt(src, 0, y);
        uint8_t* d = rowAt(dst, 0, y);
        for (int32_t k = 0; k < pairs; ++k) {
            uint8_t u, v;
            chromaAt(src, k, y, &u, &v);
            const uint8_t y0 = luma[2 * k], y1 = luma[2 * k + 1];
            if (toYcc) {
                uint8_t* p = d + 6 * int64_t(k);
                p[0] = y0;
                p[1] = u;
                p[2] = v;
                p[3] = y1;
                p[4] = u;
                p[5] = v;
            } else {
                uint8_t* p = d + 4 * int64_t(k);
                p[0] = y0;
                p[1] = u;
                p[2] = y1;
                p[3] = v;
            }
        }
    }
}

// True when every plane src reads and dst writes is there with its rows.
static bool convertible(const FormatImage* src, const FormatImage* dst)
{
    // The source width serves both images, because fmtConvertImage has already required equal
    // sizes.
    const int32_t w = src->width;
    const uint32_t f = src->format;
    const int64_t packedRow = f == FMTIMG_YUYV ? 2 * int64_t(w) : 3 * int64_t(w);
    if (isPacked(f) && !planeHolds(src, 0, packedRow, src->height))
        return false;
    if (!isPacked(f)) {
        if (!planeHolds(src, 0, w, src->height))
            return false;
        const int64_t chromaRows = planeRows(f, src->height, 1);
        // Chroma is needed for whole pairs: width 7 asks for 6 bytes of interleaved chroma or 3
        // bytes in each separate plane.
        const int64_t chromaRow = isTwoPlane(f) ? 2 * int64_t(w / 2) : w / 2;
        for (int32_t i = 1; i < planeCount(f); ++i)
            if (!planeHolds(src, i, chromaRow, chromaRows))
                return false;
    }
    // Every listed conversion ends in a packed format, so the destination needs just plane 0
    // checked.
    const int64_t dstRow = dst->format == FMTIMG_YUYV ? 2 * int64_t(w) : 3 * int64_t(w);
    return planeHolds(dst, 0, dstRow, dst->height);
}

EngineStatus fmtConvertImage(const FormatImage* src, FormatImage* dst)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    // Conversion never scales, and dst must come with its planes already allocated.
    if (src->width != dst->width || src->height != dst->height)
        return SKIN_ERR_ARG;
    const uint32_t from = src->format, to = dst->format;
    if (from == to)
        return fmtImageCopy(src, dst);
    // The supported pairs. NV21 and NV12 can go to YCC or YUYV, the other planar codes to YUYV
    // alone, and nothing converts into a planar format.
    const bool listed = (from == FMTIMG_BGR && (to == FMTIMG_YCC || to == FMTIMG_YUYV)) ||
                        (from == FMTIMG_YCC && (to == FMTIMG_BGR || to == FMTIMG_YUYV)) ||
                        (from == FMTIMG_YUYV && (to == FMTIMG_BGR || to == FMTIMG_YCC)) ||
                        ((from == FMTIMG_NV21 || from == FMTIMG_NV12) && to == FMTIMG_YCC) ||
                        (!isPacked(from) && planeCount(from) > 0 && to == FMTIMG_YUYV);
    // Unlisted pairs, empty images and planes that are missing or too small return ENGINE_OK with
    // dst unchanged, so success does not prove that pixels were written.
    if (!listed || src->width < 1 || src->height < 1 || !convertible(src, dst))
        return ENGINE_OK;
    // The casts are sound at this point: sizes are at least 1, and convertible has shown both
    // strides to cover a row.
    const uint32_t w = uint32_t(src->width), h = uint32_t(src->height);
    const uint8_t* s = src->plane[0];
    const uint32_t ss = uint32_t(src->stride[0]), ds = uint32_t(dst->stride[0]);
    uint8_t* d = dst->plane[0];
    // The tests rely on their order: each plain "from" test takes the target its predecessors left
    // over, and the final branch receives the planar sources.
    if (from == FMTIMG_BGR && to == FMTIMG_YCC)
        bgrToYuv444(s, ss, d, ds, w, h);
    else if (from == FMTIMG_BGR)
        bgrToYuy2(s, ss, d, ds, w, h);
    else if (from == FMTIMG_YCC && to == FMTIMG_BGR)
        yuv444ToBgr(s, ss, d, ds, w, h);
    else if (from == FMTIMG_YCC)
        yccToYuyv(src, dst);
    else if (from == FMTIMG_YUYV && to == FMTIMG_BGR)
        yuy2ToBgr(s, ss, d, ds, w, h);
    else if (from == FMTIMG_YUYV)
        yuyvToYcc(src, dst);
    else
        planarToPacked(src, dst);
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Resizing
// ---------------------------------------------------------------------------

EngineStatus fmtResizeBgrNearest(const FormatImage* src, FormatImage* dst)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    if (src->format != FMTIMG_BGR || dst->format != FMTIMG_BGR)
        return SKIN_ERR_FORMAT;
    const int32_t W = src->width, H = src->height, dw = dst->width, dh = dst->height;
    // Empty or incomplete images are left alone and reported as success.
    if (W < 1 || H < 1 || dw < 1 || dh < 1 || !planeHolds(src, 0, 3 * int64_t(W), H) ||
        !planeHolds(dst, 0, 3 * int64_t(dw), dh))
        return ENGINE_OK;
    if (W == dw && H == dh) {
        const int64_t bytes = minOf(src->stride[0], dst->stride[0]);
        for (int32_t y = 0; y < dh; ++y)
            std::memcpy(rowAt(dst, 0, y), rowAt(src, 0, y), size_t(bytes));
        return ENGINE_OK;
    }
    // Steps in 1/65536 of a pixel, truncated, so the last position stays below W and needs no
    // clamp. For 5 to 3 columns the step is 109226, which picks columns 0, 1 and 3.
    const int64_t xs = (int64_t(W) << 16) / dw, ys = (int64_t(H) << 16) / dh;
    for (int32_t y = 0; y < dh; ++y) {
        const uint8_t* s = rowAt(src, 0, (y * ys) >> 16);
        uint8_t* d = rowAt(dst, 0, y);
        for (int32_t x = 0; x < dw; ++x) {
            const uint8_t* p = s + 3 * ((x * xs) >> 16);
            d[3 * x] = p[0];
            d[3 * x + 1] = p[1];
            d[3 * x + 2] = p[2];
        }
    }
    return ENGINE_OK;
}

EngineStatus fmtResizeYuyvNearest(const FormatImage* src, FormatImage* dst)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    // The format fields are not examined here: both records are taken to be YUYV, as
    // fmtImageResize has established before it calls.
    const int32_t W = src->width, H = src->height, dw = dst->width, dh = dst->height;
    // The chroma of the last column's pair lies past an odd row's pixels.
    if (W < 1 || H < 1 || dw < 1 || dh < 1 || !planeHolds(src, 0, 4 * int64_t((W + 1) / 2), H) ||
        !planeHolds(dst, 0, 2 * int64_t(dw), dh))
        return ENGINE_OK;
    const int64_t xs = (int64_t(W) << 16) / dw, ys = (int64_t(H) << 16) / dh;
    for (int32_t r = 0; r < dh; ++r) {
        const uint8_t* s = rowAt(src, 0, (r * ys) >> 16);
        uint8_t* d = rowAt(dst, 0, r);
        // Output is written in whole pairs, so an odd last destination column is left as it was.
        for (int32_t k = 0; k < dw / 2; ++k) {
            const int64_t p0 = 2 * k * xs, p1 = p0 + xs;
            const int64_t c0 = p0 >> 16, c1 = p1 >> 16;
            // Each of the two pixels takes its own luma, but their shared chroma comes from the
            // source pair holding the second one. For 8 to 4 columns, k = 1 reads luma from
            // columns 4 and 6 and chroma from pair 3.
            const uint8_t* m = s + 4 * (c1 / 2);
            d[4 * k] = s[2 * c0];
            d[4 * k + 1] = m[1];
            d[4 * k + 2] = s[2 * c1];
            d[4 * k + 3] = m[3];
        }
    }
    return ENGINE_OK;
}

EngineStatus fmtShrinkBgrBilinear(const FormatImage* src, FormatImage* dst)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    if (src->format != dst->format)
        return SKIN_ERR_ARG;
    const int32_t W = src->width, H = src->height, dw = dst->width, dh = dst->height;
    // Shrinking or equal size only; a target larger on either side returns ENGINE_OK unwritten.
    // The weights below depend on this limit.
    if (src->format != FMTIMG_BGR || dw > W || dh > H || dh < 1 || dw < 1 ||
        !planeHolds(src, 0, 3 * int64_t(W), H) || !planeHolds(dst, 0, 3 * int64_t(dw), dh))
        return ENGINE_OK;
    for (int32_t y = 0; y < dh; ++y) {
        // Row position in 1/256. As dh <= H it never exceeds (H - 1) * 256, so both weights stay
        // within 0..256 even after sy is moved back.
        const int64_t py = int64_t(y) * H * 256 / dh;
        int64_t sy = py >> 8;
        // Keeps a row below for blending. At the position of the last row the weights become 0 and
        // 256, which gives exactly that row.
        if (sy >= H - 1 && H >= 2)
            sy = H - 2;
        // A one-row source pairs its row with itself.
        const int64_t sy1 = sy + 1 < H ? sy + 1 : sy;
        // The two weights add up to 256. For 3 to 2 rows, y = 1 has py = 384 and sy = 1, so rows 1
        // and 2 weigh 128 each.
        const uint32_t wTop = uint32_t((sy + 1) * 256 - py), wBottom = uint32_t(py - sy * 256);
        const uint8_t* r0 = rowAt(src, 0, sy);
        const uint8_t* r1 = rowAt(src, 0, sy1);
        uint8_t* d = rowAt(dst, 0, y);
        for (int32_t x = 0; x < dw; ++x) {
            const int64_t px = int64_t(x) * W * 256 / dw;
            int64_t sx = px >> 8;
            if (sx >= W - 1 && W >= 2)
                sx = W - 2;
            const int64_t sx1 = sx + 1 < W ? sx + 1 : sx;
            const uint32_t wLeft = uint32_t((sx + 1) * 256 - px), wRight = uint32_t(px - sx * 256);
            for (int32_t c = 0; c < 3; ++c) {
                // The weights total 65536, so the sum is at most 255 * 65536 and fits 32 bits.
                const uint32_t v = r0[3 * sx + c] * wLeft * wTop + r0[3 * sx1 + c] * wRight * wTop +
                                   r1[3 * sx + c] * wLeft * wBottom + r1[3 * sx1 + c] * wRight * wBottom;
                d[3 * x + c] = uint8_t(v / 65536);
            }
        }
    }
    return ENGINE_OK;
}

// Bytes of one chroma row's samples a planar code reads for `pairs` pairs.
static int64_t chromaRowBytes(uint32_t f, int64_t pairs)
{
    // For two-plane codes a pair is two neighbouring bytes; for three-plane codes it is one byte
    // in each plane.
    return isTwoPlane(f) ? 2 * pairs : pairs;
}

// True when both planar images hold every row and sample of their size.
static bool planarHolds(const FormatImage* img)
{
    const uint32_t f = img->format;
    if (!planeHolds(img, 0, img->width, img->height))
        return false;
    // The chroma requirement uses width / 2 and planeRows, the same limits that the copy loops run
    // to.
    for (int32_t i = 1; i < planeCount(f); ++i)
        if (!planeHolds(img, i, chromaRowBytes(f, img->width / 2), planeRows(f, img->height, i)))
            return false;
    return true;
}

// Copies chroma sample or pair `from` of source row sr to `to` of dst row dr,
// for every chroma plane.
static inline void copyChroma(const FormatImage* src, int64_t sr, int64_t from, FormatImage* dst, int64_t dr,
                              int64_t to)
{
    // Both bytes move in stored order, so the same path serves NV21 and NV12; source and
    // destination must share their format.
    if (isTwoPlane(src->format)) {
        const uint8_t* s = rowAt(src, 1, sr) + 2 * from;
        uint8_t* d = rowAt(dst, 1, dr) + 2 * to;
        d[0] = s[0];
        d[1] = s[1];
    } else {
        rowAt(dst, 1, dr)[to] = rowAt(src, 1, sr)[from];
        rowAt(dst, 2, dr)[to] = rowAt(src, 2, sr)[from];
    }
}

// Nearest resizing into an allocated dst of the same format. BGR and YUYV go to their own
// functions; the planar formats are handled here, luma first and then chroma.
EngineStatus fmtImageResize(memCtx, const FormatImage* src, FormatImage* dst)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    if (src->format != dst->format)
        return SKIN_ERR_ARG;
    const uint32_t f = src->format;
    if (f == FMTIMG_BGR)
        return fmtResizeBgrNearest(src, dst);
    if (f == FMTIMG_YUYV)
        return fmtResizeYuyvNearest(src, dst);
    if (f == FMTIMG_I420)
        return SKIN_ERR_FORMAT;
    // YCC and unknown codes return success without writing, unlike I420, which is refused with an
    // error.
    if (f != FMTIMG_NV21 && f != FMTIMG_NV12 && f != FMTIMG_NV16 && f != FMTIMG_I422)
        return ENGINE_OK;
    const int32_t W = src->width, H = src->height, dw = dst->width, dh = dst->height;
    if (W < 1 || H < 1 || dw < 1 || dh < 1 || !planarHolds(src) || !planarHolds(dst))
        return ENGINE_OK;
    // Steps in 1/256, sampled from half a pixel in. The clamp is needed when enlarging: 1 to 2
    // columns has step 128, and the second position is 256, column 1.
    const int64_t xs = (int64_t(W) << 8) / dw, ys = (int64_t(H) << 8) / dh;
    for (int32_t y = 0; y < dh; ++y) {
        const uint8_t* s = rowAt(src, 0, clampTo((128 + y * ys) >> 8, H));
        uint8_t* d = rowAt(dst, 0, y);
        for (int32_t x = 0; x < dw; ++x)
            d[x] = s[clampTo((128 + x * xs) >> 8, W)];
    }
    // A source one column wide has no chroma pair to read, so dst keeps its chroma.
    if (W / 2 < 1)
        return ENGINE_OK;
    const bool sub = is420(f);
    const int32_t rows = sub ? dh / 2 : dh;
    const int64_t srcRows = sub ? H / 2 : H;
    if (srcRows < 1)
        return ENGINE_OK;
    for (int32_t j = 0; j < rows; ++j) {
        // Chroma reuses the luma steps, because halving both sides leaves the ratio unchanged; its
        // index is clamped to the smaller chroma plane.
        const int64_t sr = clampTo((128 + j * ys) >> 8, srcRows);
        for (int32_t k = 0; k < dw / 2; ++k)
            copyChroma(src, sr, clampTo((128 + k * xs) >> 8, W / 2), dst, j, k);
    }
    return ENGINE_OK;
}

EngineStatus fmtImageDecimate(memCtx, const FormatImage* src, FormatImage* dst, int32_t xFactor, int32_t yFactor)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    if (src->format != dst->format)
        return SKIN_ERR_ARG;
    const uint32_t f = src->format;
    // The packed formats ignore the factors and resample to the size of dst.
    if (f == FMTIMG_BGR)
        return fmtResizeBgrNearest(src, dst);
    if (f == FMTIMG_YUYV)
        return fmtResizeYuyvNearest(src, dst);
    if (isPacked(f) || planeCount(f) == 0)
        return ENGINE_OK;
    const int32_t W = src->width, H = src->height, dw = dst->width, dh = dst->height;
    const bool sub = is420(f);
    const int64_t fy = sub ? yFactor : xFactor, fx = xFactor;
    if (fx < 0 || fy < 0)
        return SKIN_ERR_ARG;
    // Requiring dw * fx <= W keeps every luma column inside the source without clamping: with W =
    // 10 and fx = 3, dw is at most 3 and the last column read is 6.
    if (dw < 1 || dh < 1 || int64_t(dw) * fx > W || int64_t(dh) * fy > H || !planarHolds(src) ||
        !planarHolds(dst))
        return ENGINE_OK;
    for (int32_t y = 0; y < dh; ++y) {
        const uint8_t* s = rowAt(src, 0, y * fy);
        uint8_t* d = rowAt(dst, 0, y);
        for (int32_t x = 0; x < dw; ++x)
            d[x] = s[x * fx];
    }
    const int32_t rows = sub ? dh / 2 : dh;
    // The same whole-number steps apply to chroma samples, since source and destination chroma are
    // both halved.
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t k = 0; k < dw / 2; ++k)
            copyChroma(src, j * fy, k * fx, dst, j, k);
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Cropping
// ---------------------------------------------------------------------------

EngineStatus fmtImageCrop(memCtx ctx, const FormatImage* src, const int32_t rect[4], FormatImage* dst)
{
    if (!src || !rect || !dst)
        return SKIN_ERR_NULL;
    const uint32_t f = src->format;
    // Planar and unknown formats return success and dst is not even allocated.
    if (f != FMTIMG_BGR && f != FMTIMG_YCC && f != FMTIMG_YUYV)
        return ENGINE_OK;
    // The order is left, top, right, bottom, with right and bottom exclusive.
    int32_t left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
    // The rectangle must lie inside the source.
    if (left < 0 || top < 0 || right > src->width || bottom > src->height || left > right || top > bottom)
        return SKIN_ERR_ARG;
    // Chroma belongs to column pairs, so both edges move down to even columns: 3..7 becomes 2..6.
    // An empty result is an error here, while an empty BGR or YCC crop succeeds without a plane.
    if (f == FMTIMG_YUYV) {
        left &= ~1;
        right &= ~1;
        if (right - left < 1 || bottom - top < 1)
            return SKIN_ERR_ARG;
    }
    const int32_t w = right - left, h = bottom - top;
    const int64_t bpp = f == FMTIMG_YUYV ? 2 : 3;
    if (h > 0 && w > 0 && !planeHolds(src, 0, int64_t(right) * bpp, src->height))
        return SKIN_ERR_ARG;
    // dst is allocated by this call; on success the caller owns its plane and releases it with
    // fmtImageFree.
    const EngineStatus st = fmtImageAlloc(ctx, dst, f, w, h);
    if (st != ENGINE_OK)
        return st;
    if (w < 1 || h < 1)
        return ENGINE_OK;
    for (int32_t i = 0; i < h; ++i)
        std::memcpy(rowAt(dst, 0, i), rowAt(src, 0, int64_t(top) + i) + bpp * left, size_t(bpp * w));
    return ENGINE_OK;
}

// The 33 branch of fmtImageCropScale.
[[nodiscard]] static EngineStatus cropScaleYuyv(memCtx ctx, const FormatImage* src, float factor, const int32_t rect[4],
                                                FormatImage* dst)
{
    const int32_t W = src->width, H = src->height;
    // Left and top are clamped as pixel indices, to W - 1 and H - 1 at most, while right and
    // bottom are clamped as edges that may equal W and H.
    const int64_t L = clampTo(rect[0], W), T = clampTo(rect[1], H);
    const int64_t R = rect[2] < 0 ? 0 : rect[2] > W ? W : rect[2];
    const int64_t B = rect[3] < 0 ? 0 : rect[3] > H ? H : rect[3];
    int32_t dw, dh;
    // The output size is the clamped rectangle divided by the factor, truncated. A reversed
    // rectangle can give a negative size, which fmtImageAlloc refuses.
    if (!divideTrunc(R - L, factor, &dw) || !divideTrunc(B - T, factor, &dh))
        return SKIN_ERR_ARG;
    const EngineStatus st = fmtImageAlloc(ctx, dst, FMTIMG_YUYV, dw, dh);
    if (st != ENGINE_OK)
        return st;
    if (dw < 1 || dh < 1)
        return SKIN_ERR_ARG;
    // A source that cannot be read leaves the freshly zeroed dst and reports success.
    if (W < 1 || H < 1 || !planeHolds(src, 0, 4 * int64_t((W + 1) / 2), H))
        return ENGINE_OK;
    // For the steps the far edges are clamped as indices, so a full-width crop spans W - 1. With W
    // = 8 and factor 2, dw is 4 and xs is 7 * 65536 / 4 = 114688, or 1.75 columns.
    const int64_t R2 = clampTo(rect[2], W), B2 = clampTo(rect[3], H);
    const int64_t xs = (R2 - L) * 65536 / dw, ys = (B2 - T) * 65536 / dh;
    // Starting on an even column lines the first output pair up with a source pair.
    const int64_t base = L & ~int64_t(1);
    for (int32_t r = 0; r < dh; ++r) {
        const uint8_t* s = rowAt(src, 0, clampTo(T + ((r * ys) >> 16), H));
        uint8_t* d = rowAt(dst, 0, r);
        for (int32_t k = 0; k < dw / 2; ++k) {
            const int64_t p0 = 2 * k * xs, p1 = p0 + xs;
            const int64_t c0 = clampTo(base + (p0 >> 16), W), c1 = clampTo(base + (p1 >> 16), W);
            // As in fmtResizeYuyvNearest, the pair's chroma comes from the source pair of its
            // second pixel.
            const uint8_t* m = s + 4 * (c1 / 2);
            d[4 * k] = s[2 * c0];
            d[4 * k + 1] = m[1];
            d[4 * k + 2] = s[2 * c1];
            d[4 * k + 3] = m[3];
        }
    }
    return ENGINE_OK;
}

// The planar branch of fmtImageCropScale.
[[nodiscard]] static EngineStatus cropScalePlanar(memCtx ctx, const FormatImage* src, float factor,
                                                  const int32_t rect[4], FormatImage* dst)
{
    const uint32_t f = src->format;
    const int32_t W = src->width, H = src->height;
    int32_t dw, dh;
    // The subtraction is done in 64 bits so that extreme corners cannot overflow. The rectangle is
    // not checked against the image; sample positions are clamped further down instead.
    if (!divideTrunc(int64_t(rect[2]) - rect[0], factor, &dw) || !divideTrunc(int64_t(rect[3]) - rect[1], factor, &dh))
        return SKIN_ERR_ARG;
    const EngineStatus st = fmtImageAlloc(ctx, dst, f, dw, dh);
    if (st != ENGINE_OK)
        return st;
    if (dw < 1 || dh < 1 || W < 1 || H < 1 || !planarHolds(src))
        return ENGINE_OK;
    // Sampling step in 1/256 pixel: a factor of 1.5 gives 384. The bound keeps the conversion to
    // an integer defined.
    const float scaled = factor * 256.0f;
    if (!(scaled < 2147483520.0f))
        return ENGINE_OK;
    const int64_t step = int64_t(scaled);
    const bool twoPlane420 = f == FMTIMG_NV21 || f == FMTIMG_NV12;
    // NV21 and NV12 start luma on an even column and row, in line with the chroma pair chosen
    // below: left 5 starts luma at 4 and chroma at pair 2.
    const int64_t lx = twoPlane420 ? 2 * (rect[0] / 2) : rect[0];
    const int64_t ly = twoPlane420 ? 2 * (rect[1] / 2) : rect[1];
    for (int32_t y = 0; y < dh; ++y) {
        // Clamping repeats the edge pixels for parts of the rectangle outside the image.
        const uint8_t* s = rowAt(src, 0, clampTo(ly + ((128 + y * step) >> 8), H));
        uint8_t* d = rowAt(dst, 0, y);
        for (int32_t x = 0; x < dw; ++x)
            d[x] = s[clampTo(lx + ((128 + x * step) >> 8), W)];
    }
    const bool sub = is420(f);
    const int64_t cw = W / 2, ch = sub ? H / 2 : H;
    if (cw < 1 || ch < 1)
        return ENGINE_OK;
    // The chroma origin is half the luma origin, vertically only where the format halves its
    // chroma rows.
    const int64_t cx = rect[0] / 2, cy = sub ? rect[1] / 2 : rect[1];
    const int32_t rows = sub ? dh / 2 : dh;
    for (int32_t j = 0; j < rows; ++j) {
        // Chroma steps by the same factor within its own smaller plane.
        const int64_t sr = clampTo(cy + ((128 + j * step) >> 8), ch);
        for (int32_t k = 0; k < dw / 2; ++k)
            copyChroma(src, sr, clampTo(cx + ((128 + k * step) >> 8), cw), dst, j, k);
    }
    return ENGINE_OK;
}

EngineStatus fmtImageCropScale(memCtx ctx, const FormatImage* src, float factor, const int32_t rect[4],
                               FormatImage* dst)
{
    if (!src || !rect || !dst)
        return SKIN_ERR_NULL;
    // A zero factor is refused before the format is looked at, so it is an error for unhandled
    // formats as well.
    if (factor == 0.0f)
        return SKIN_ERR_ARG;
    const uint32_t f = src->format;
    // YCC and unknown codes are not handled: they return success and dst stays untouched.
    const bool handled = f == FMTIMG_BGR || f == FMTIMG_YUYV || (!isPacked(f) && planeCount(f) > 0);
    if (!handled)
        return ENGINE_OK;
    // A negative or undefined factor has no meaning as a reduction.
    if (!(factor > 0.0f))
        return SKIN_ERR_ARG;
    if (f == FMTIMG_YUYV)
        return cropScaleYuyv(ctx, src, factor, rect, dst);
    if (f != FMTIMG_BGR)
        return cropScalePlanar(ctx, src, factor, rect, dst);

    // 16: shrink the whole image, then cut the scaled rectangle out of it.
    if (rect[0] < 0 || rect[1] < 0 || rect[2] > src->width || rect[3] > src->height || rect[0] > rect[2] ||
        rect[1] > rect[3])
        return SKIN_ERR_ARG;
    // The image size and the rectangle are divided by the same factor with the same truncation, so
    // a rectangle inside the source stays inside the shrunk image. Width 101 with factor 2 gives
    // 50, and a right edge of 101 also gives 50.
    int32_t tw, th, scaled[4];
    if (!divideTrunc(src->width, factor, &tw) || !divideTrunc(src->height, factor, &th))
        return SKIN_ERR_ARG;
    for (int32_t i = 0; i < 4; ++i)
        if (!divideTrunc(rect[i], factor, &scaled[i]))
            return SKIN_ERR_ARG;
    // Zeroed so that fmtImageFree below finds null pointers for planes that were never allocated.
    FormatImage tmp{};
    EngineStatus st = fmtImageAlloc(ctx, &tmp, FMTIMG_BGR, tw, th);
    if (st == ENGINE_OK)
        st = fmtShrinkBgrBilinear(src, &tmp);
    if (st == ENGINE_OK)
        st = fmtImageCrop(ctx, &tmp, scaled, dst);
    // Reached on success and failure alike, so the temporary image never outlives the call. The
    // crop has its own memory in dst.
    fmtImageFree(ctx, &tmp);
    return st;
}

// ---------------------------------------------------------------------------
// Crop buffers
// ---------------------------------------------------------------------------

EngineStatus cropBufferAlloc(memCtx ctx, CropBuffer* buf, const int32_t rect[4])
{
    if (!buf || !rect)
        return SKIN_ERR_NULL;
    // 64-bit differences, so corners far apart cannot overflow before the range test.
    const int64_t w = int64_t(rect[2]) - rect[0], h = int64_t(rect[3]) - rect[1];
    // The margin of 3 leaves room for rounding the stride up to a multiple of 4 within 32 bits.
    if (w < 0 || h < 0 || w > INT32_MAX - 3 || h > INT32_MAX)
        return SKIN_ERR_ARG;
    const int64_t stride = (w + 3) & ~int64_t(3);
    int64_t bytes;
    if (!engineSizeMul(&bytes, stride, h))
        return ENGINE_ERR_NO_MEMORY;
    // An empty rectangle is valid and yields a buffer with null data.
    uint8_t* data = nullptr;
    if (bytes > 0) {
        data = static_cast<uint8_t*>(memAlloc(ctx, int32_t(bytes)));
        if (!data)
            return ENGINE_ERR_NO_MEMORY;
    }
    // The record is filled in only after the allocation has succeeded, so a failure leaves it
    // unchanged. Data it held before is not freed here.
    buf->width = int32_t(w);
    buf->height = int32_t(h);
    buf->stride = int32_t(stride);
    buf->data = data;
    for (int32_t i = 0; i < 4; ++i)
        buf->rect[i] = rect[i];
    return ENGINE_OK;
}

void cropBufferFree(memCtx ctx, CropBuffer* buf)
{
    if (!buf)
        return;
    memFree(ctx, buf->data);
    buf->data = nullptr;
    // The sizes go to zero with the data, so fmtPlaneCropCopy and cropBufferScale will not treat
    // the record as a filled buffer; rect keeps its values.
    buf->width = buf->height = buf->stride = 0;
}

// Moves one component between an NV21 or NV12 image and a crop buffer: towards the buffer when
// toBuffer is nonzero, back into the image otherwise. Other formats return success untouched.
EngineStatus fmtPlaneCropCopy(FormatImage* img, CropBuffer* buf, int32_t component, int32_t toBuffer)
{
    if (!img || !buf)
        return SKIN_ERR_NULL;
    if (img->format != FMTIMG_NV21 && img->format != FMTIMG_NV12)
        return ENGINE_OK;
    if (component > 2)
        return SKIN_ERR_ARG;
    if (component < 0)
        return ENGINE_OK;
    const int32_t* r = buf->rect;
    // The rectangle is measured in samples of the chosen component, so for chroma it must already
    // be in half-size coordinates.
    const int32_t wc = component == 0 ? img->width : img->width / 2;
    const int32_t hc = component == 0 ? img->height : img->height / 2;
    // The buffer size must still match its rectangle, and the rectangle must lie inside the
    // component's plane.
    if (buf->width != r[2] - r[0] || buf->height != r[3] - r[1] || r[0] < 0 || r[0] >= wc || r[1] < 0 ||
        r[1] >= hc || r[2] < 0 || r[2] > wc || r[3] < 0 || r[3] > hc)
        return SKIN_ERR_EMPTY_FACE_BOX;
    const int32_t w = buf->width, h = buf->height;
    if (w < 1 || h < 1)
        return ENGINE_OK;
    const int32_t plane = component == 0 ? 0 : 1;
    // Components 1 and 2 are the first and second byte of each chroma pair, so component 1 is V
    // for NV21 and U for NV12. Column 3 of component 2 is byte 3 * 2 + 1 = 7.
    const int64_t step = component == 0 ? 1 : 2, offset = component == 0 ? 0 : component - 1;
    if (!buf->data || buf->stride < w || !planeHolds(img, plane, int64_t(r[2]) * step, r[3]))
        return SKIN_ERR_ARG;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = rowAt(img, plane, int64_t(r[1]) + y) + int64_t(r[0]) * step + offset;
        uint8_t* b = buf->data + int64_t(y) * buf->stride;
        for (int32_t x = 0; x < w; ++x) {
            // Only the chosen byte of a chroma pair is written on the way back; its neighbour
            // keeps its value.
            if (toBuffer)
                b[x] = p[x * step];
            else
                p[x * step] = b[x];
        }
    }
    return ENGINE_OK;
}

EngineStatus cropBufferScale(const CropBuffer* src, CropBuffer* dst)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    const int32_t W = src->width, H = src->height, dw = dst->width, dh = dst->height;
    // The whole-number ratios of both sides must agree: 100 by 60 to 50 by 30 gives 2 and 2, but
    // to 60 by 30 gives 1 and 2 and is refused. Fractions are ignored.
    if (W < 1 || H < 1 || dw < 1 || dh < 1 || W / dw != H / dh)
        return SKIN_ERR_ARG;
    if (!src->data || !dst->data || src->stride < W || dst->stride < dw)
        return SKIN_ERR_ARG;
    // Nearest sampling with the same half-pixel start and clamp as the luma loop of
    // fmtImageResize.
    const int64_t xs = (int64_t(W) << 8) / dw, ys = (int64_t(H) << 8) / dh;
    for (int32_t y = 0; y < dh; ++y) {
        const uint8_t* s = src->data + clampTo((128 + y * ys) >> 8, H) * src->stride;
        uint8_t* d = dst->data + int64_t(y) * dst->stride;
        for (int32_t x = 0; x < dw; ++x)
            d[x] = s[clampTo((128 + x * xs) >> 8, W)];
    }
    return ENGINE_OK;
}
