// Image records: creation with one allocation block, plane layout, copies,
// offsets (views), single-pixel access and width alignment.
#include "engine_core.h"
#include "engine_layout.h"
#include "engine_size.h"

// Describes each pixel layout as one to three planes of samples and uses that description to
// allocate, copy, shift and address images. layoutGeometry is the base: imageCreate sizes its
// block from it, and imageLayoutPlanes turns it into plane pointers inside that block. imagePlanes
// combines geometry, pointers and byte pitches into a checked view, which imageCopy and the pixel
// functions read through. Pitches in the image record count samples, and become bytes only after
// multiplying by the sample size. A record whose plane[0] is already set keeps its plane pointers,
// which is how a shifted multi-plane view survives later calls.
static bool fitsI32(int64_t v)
{
    return v >= 0 && v <= INT32_MAX;
}

// Rounds a non-negative count up to a multiple of 4: 5 becomes 8, and 8 stays 8.
static int64_t a4(int64_t v)
{
    return (v + 3) & ~int64_t(3);
}

// Narrows 64-bit sizes without checking them, so callers must test the padded pitch with fitsI32
// first. Pixel column x starts at sample x * colMul / colDiv of the plane, and pixel row y lies in
// plane row y / rowDiv.
static void setPlane(LayoutGeometry* g, int i, int64_t rowSamples, int64_t rows, int64_t pitch, int32_t colMul,
                     int32_t colDiv, int32_t rowDiv)
{
    g->rowSamples[i] = static_cast<int32_t>(rowSamples);
    g->rows[i] = static_cast<int32_t>(rows);
    g->pitch[i] = static_cast<int32_t>(pitch);
    g->colMul[i] = colMul;
    g->colDiv[i] = colDiv;
    g->rowDiv[i] = rowDiv;
}

EngineStatus layoutGeometry(LayoutCode layout, int32_t width, int32_t height, LayoutGeometry* g)
{
    const uint32_t n = layoutSamples(layout);
    const uint32_t s = layoutSampleBytes(layout);
    const uint32_t key = layoutArrangement(layout);
    const int64_t w = width, h = height;
    if (width < 0 || height < 0 || n == 0 || (s != 1 && s != 2))
        return ENGINE_ERR_FORMAT;
    // Built in a local and copied out at the end, so a failed call leaves *g untouched.
    LayoutGeometry r{};
    r.sampleBytes = static_cast<int32_t>(s);
    if (!layoutIsMultiPlane(layout)) {
        r.planeCount = 1;
        if (key == 0) {
            // Interleaved samples, n per pixel: with n = 3 and width 5 a row holds 15 samples and
            // the pitch is 16.
            const int64_t row = int64_t(n) * w;
            if (!fitsI32(a4(row)))
                return ENGINE_ERR_SIZE;
            setPlane(&r, 0, row, h, a4(row), int32_t(n), 1, 1);
        } else if (key == 0x01000000u || (key >= 0x20000000u && key <= 0x24000000u)) {
            if (n != 3 || s != 1)
                return ENGINE_ERR_FORMAT;
            if (!fitsI32(a4(2 * w)))
                return ENGINE_ERR_SIZE;
            // Three-sample pixels that share two of their samples with neighbours average two
            // bytes each, hence a column factor of 2, not 3. Width 5 gives 10 samples and a pitch
            // of 12.
            setPlane(&r, 0, 2 * w, h, a4(2 * w), 2, 1, 1);
        } else {
            return ENGINE_ERR_FORMAT;
        }
    } else {
        // No later plane is wider than w, so this one check covers every plane set in this branch.
        if (!fitsI32(a4(w)))
            return ENGINE_ERR_SIZE;
        if (n == 1) {
            if (key != 0)
                return ENGINE_ERR_FORMAT;
            r.planeCount = 1;
            setPlane(&r, 0, w, h, a4(w), 1, 1, 1);
        } else {
            if (n != 3)
                return ENGINE_ERR_FORMAT;
            setPlane(&r, 0, w, h, a4(w), 1, 1, 1);
            switch (key) {
            case 0:
                r.planeCount = 3;
                setPlane(&r, 1, w, h, a4(w), 1, 1, 1);
                setPlane(&r, 2, w, h, a4(w), 1, 1, 1);
                break;
            case 0x20000000u:
                r.planeCount = 3;
                setPlane(&r, 1, w / 2, h, a4(w / 2), 1, 2, 1);
                setPlane(&r, 2, w / 2, h, a4(w / 2), 1, 2, 1);
                break;
            case 0x40000000u:
                r.planeCount = 3;
                // Both chroma sizes round down. A 6x4 image has a first plane of pitch 8 and 4
                // rows, then two planes of 3 samples, pitch 4 and 2 rows.
                setPlane(&r, 1, w / 2, h / 2, a4(w / 2), 1, 2, 2);
                setPlane(&r, 2, w / 2, h / 2, a4(w / 2), 1, 2, 2);
                break;
            case 0x25000000u:
                r.planeCount = 2;
                setPlane(&r, 1, w, h, a4(w), 1, 1, 1);
                break;
            case 0x41000000u:
            case 0x42000000u:
                r.planeCount = 2;
                // One chroma plane holds both components interleaved, so halving the columns and
                // doubling the samples leaves w samples per row. Only the row count is halved.
                setPlane(&r, 1, w, h / 2, a4(w), 1, 1, 2);
                break;
            default:
                return ENGINE_ERR_FORMAT;
            }
        }
    }
    *g = r;
    return ENGINE_OK;
}

// Does not free a block the record already holds, so release that first. plane[] is not written
// either, and imageLayoutPlanes fills it only while plane[0] is null.
EngineStatus imageCreate(memCtx ctx, EngineImage* img, LayoutCode layout, int32_t width, int32_t height)
{
    if (!img)
        return ENGINE_ERR_NULL_ARG;
    // Stored before any check, so the record carries the requested size and layout even when the
    // call fails.
    img->width = width;
    img->height = height;
    img->layout = layout;
    if (width < 1 || height < 1)
        return ENGINE_ERR_NULL_ARG;
    LayoutGeometry g;
    EngineStatus st = layoutGeometry(layout, width, height, &g);
    // A row too wide for 32 bits is reported as an allocation failure, like an oversized total
    // below.
    if (st == ENGINE_ERR_SIZE)
        return ENGINE_ERR_NO_MEMORY;
    if (st != ENGINE_OK)
        return st;
    // One block holds all planes back to back. The 6x4 case with two quarter-size chroma planes
    // needs 4*8 + 2*4 + 2*4 = 48 bytes.
    int64_t total = 0;
    for (int i = 0; i < g.planeCount; ++i) {
        int64_t bytes;
        if (!engineSizeMul3(&bytes, g.rows[i], g.pitch[i], g.sampleBytes) || !engineSizeAdd(&total, total, bytes))
            return ENGINE_ERR_NO_MEMORY;
    }
    uint8_t* block = static_cast<uint8_t*>(memAlloc(ctx, static_cast<int32_t>(total)));
    if (!block) {
        img->data = nullptr;
        img->block = nullptr;
        return ENGINE_ERR_NO_MEMORY;
    }
    img->pitch[0] = g.pitch[0];
    img->data = block;
    img->block = block;
    return ENGINE_OK;
}

void imageFree(memCtx ctx, EngineImage* img)
{
    if (!img)
        return;
    // Frees block rather than data, because imageOffset may have moved data away from the start of
    // the allocation.
    memFree(ctx, img->block);
    img->block = nullptr;
    img->data = nullptr;
}

EngineStatus imageLayoutPlanes(EngineImage* img)
{
    if (!img)
        return ENGINE_ERR_NULL_ARG;
    const LayoutCode l = img->layout;
    // Single-plane layouts need no plane pointers. Pointers already set are kept, since they may
    // belong to a shifted view that recomputing from data would reset to the origin.
    if (!layoutIsMultiPlane(l) || img->plane[0])
        return ENGINE_OK;
    LayoutGeometry g;
    // Negative sizes are passed as 0 so that an unsupported layout is still reported as a format
    // error. The negative size itself is rejected just after.
    EngineStatus st = layoutGeometry(l, img->width < 0 ? 0 : img->width, img->height < 0 ? 0 : img->height, &g);
    if (st == ENGINE_ERR_FORMAT)
        return st;
    if (st != ENGINE_OK || img->width < 0 || img->height < 0)
        return ENGINE_ERR_SIZE;
    if (!img->data)
        return ENGINE_ERR_NULL_ARG;
    uint8_t* base = img->data;
    const int64_t s = g.sampleBytes;
    const int64_t h = img->height;
    if (g.planeCount == 1) {
        img->plane[0] = base;
        return ENGINE_OK;
    }
    if (g.planeCount == 3) {
        // Three-plane layouts overwrite the stored pitches with the computed ones. In the 6x4 case
        // above, the planes start at bytes 0, 32 and 40.
        img->pitch[0] = g.pitch[0];
        img->pitch[1] = g.pitch[1];
        img->pitch[2] = g.pitch[2];
        img->plane[0] = base;
        img->plane[1] = base + h * g.pitch[0] * s;
        img->plane[2] = img->plane[1] + int64_t(g.rows[1]) * g.pitch[1] * s;
    } else {
        // Two-plane layouts keep the luma pitch as it stands for the chroma plane.
        if (img->pitch[0] < 0)
            return ENGINE_ERR_SIZE;
        img->pitch[1] = img->pitch[0];
        img->plane[0] = base;
        img->plane[1] = base + h * img->pitch[0] * s;
    }
    return ENGINE_OK;
}

EngineStatus imagePlanes(const EngineImage* img, ImagePlanes* out)
{
    if (!img)
        return ENGINE_ERR_NULL_ARG;
    if (img->width < 1 || img->height < 1)
        return ENGINE_ERR_NULL_ARG;
    // Works on a copy, so plane pointers can be derived without changing the caller's const
    // record.
    EngineImage c = *img;
    ImagePlanes r{};
    EngineStatus st = layoutGeometry(c.layout, c.width, c.height, &r.g);
    if (st != ENGINE_OK)
        return st;
    if (r.g.planeCount == 1) {
        r.plane[0] = c.data;
    } else {
        st = imageLayoutPlanes(&c);
        if (st != ENGINE_OK)
            return st;
        for (int i = 0; i < r.g.planeCount; ++i)
            r.plane[i] = c.plane[i];
    }
    for (int i = 0; i < r.g.planeCount; ++i) {
        if (!r.plane[i])
            return ENGINE_ERR_NULL_ARG;
        const int64_t pb = int64_t(c.pitch[i]) * r.g.sampleBytes;
        // A pitch shorter than the row's samples would make rows overlap. The test also rejects
        // negative pitches, as rowSamples is never below 0.
        if (c.pitch[i] < r.g.rowSamples[i] || !fitsI32(pb))
            return ENGINE_ERR_SIZE;
        r.pitchBytes[i] = static_cast<int32_t>(pb);
    }
    *out = r;
    return ENGINE_OK;
}

EngineStatus imageCopy(const EngineImage* src, EngineImage* dst)
{
    // Comes before the null test, so two null pointers count as a successful copy.
    if (src == dst)
        return ENGINE_OK;
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    if (src->layout != dst->layout)
        return ENGINE_ERR_FORMAT;
    if (dst->width < src->width || dst->height < src->height)
        return ENGINE_ERR_SIZE;
    ImagePlanes a, b;
    EngineStatus st = imagePlanes(src, &a);
    if (st != ENGINE_OK)
        return st;
    // The destination is at least as large, so its rows hold the source's rows.
    st = imagePlanes(dst, &b);
    if (st != ENGINE_OK)
        return st;
    // Row length and count come from the source geometry, while each side steps by its own pitch.
    // Row padding is not included in the length.
    for (int i = 0; i < a.g.planeCount; ++i)
        copyRows(b.plane[i], b.pitchBytes[i], a.plane[i], a.pitchBytes[i], a.g.rowSamples[i] * a.g.sampleBytes,
                 a.g.rows[i]);
    return ENGINE_OK;
}

// Moves the origin to pixel (x, y) without changing width or height, so later bounds checks still
// use the old size. x equal to width and y equal to height are accepted.
EngineStatus imageOffset(EngineImage* img, int32_t x, int32_t y)
{
    if (!img)
        return ENGINE_ERR_NULL_ARG;
    if (x < 0 || y < 0 || x > img->width || y > img->height)
        return ENGINE_ERR_SIZE;
    LayoutGeometry g;
    EngineStatus st = layoutGeometry(img->layout, img->width, img->height, &g);
    if (st != ENGINE_OK)
        return st;
    const int64_t s = g.sampleBytes;
    if (g.planeCount == 1) {
        if (!img->data)
            return ENGINE_ERR_NULL_ARG;
        const int64_t col = int64_t(x) * g.colMul[0] / g.colDiv[0];
        // With three samples per pixel and pitch 16, moving to (2, 1) advances 16 + 6 = 22
        // samples.
        img->data += (int64_t(y) * img->pitch[0] + col) * s;
        return ENGINE_OK;
    }
    // Changes are made on a copy and stored only after every plane is known, so a failure leaves
    // *img as it was. Here the plane pointers move and data stays put.
    EngineImage c = *img;
    st = imageLayoutPlanes(&c);
    if (st != ENGINE_OK)
        return st;
    for (int i = 0; i < g.planeCount; ++i)
        if (!c.plane[i])
            return ENGINE_ERR_NULL_ARG;
    for (int i = 0; i < g.planeCount; ++i) {
        const int64_t col = int64_t(x) * g.colMul[i] / g.colDiv[i];
        // Subsampled planes move by truncated amounts: with both divisors 2, (6, 5) moves a chroma
        // plane by 2 rows and 3 samples.
        c.plane[i] += (int64_t(y / g.rowDiv[i]) * c.pitch[i] + col) * s;
    }
    *img = c;
    return ENGINE_OK;
}

namespace {
// Addresses of one pixel's samples; count 0 when the pixel has no storage.
struct PixelRef {
    int count = 0;            // 1 grey, 3 colour
    bool rgb565 = false;      // samples live in one 16-bit word at p[0]
    // Ordered as in the packed pixel value: p[0] maps to bits 16 to 23, p[1] to bits 8 to 15, p[2]
    // to bits 0 to 7.
    uint8_t* p[3] = {};
};
} // namespace

// Sample i of the pixel lies in plane `pl` at (col, row); true when inside.
static bool sampleAt(const ImagePlanes& ip, int pl, int64_t col, int64_t row, int64_t lastByte, uint8_t** out)
{
    // Columns are checked against the byte pitch, not the row's sample count, so a group that runs
    // into the row padding still counts as inside.
    if (row < 0 || row >= ip.g.rows[pl] || col < 0 || lastByte >= ip.pitchBytes[pl])
        return false;
    *out = ip.plane[pl] + row * ip.pitchBytes[pl] + col;
    return true;
}

// Every failure, including an unlisted layout, yields count 0. With halved chroma rows, the last
// row of an odd-height image has none: for height 5, row 4 needs chroma row 2, but only rows 0 and
// 1 exist.
static PixelRef locatePixel(const EngineImage* img, int32_t x, int32_t y)
{
    PixelRef r;
    if (!img || x < 0 || y < 0 || x >= img->width || y >= img->height)
        return r;
    ImagePlanes ip;
    if (imagePlanes(img, &ip) != ENGINE_OK)
        return r;
    const int64_t X = x, Y = y;
    // e is the even column starting a chroma pair, q the first byte of a 4-byte group for two
    // pixels, g the 8-pixel group and rr the place in it. X = 5 gives e = 4, q = 8, g = 0, rr = 5.
    const int64_t e = X & ~int64_t(1), q = 4 * (X / 2), g = X / 8, rr = X % 8;
    uint8_t* a[3] = {nullptr, nullptr, nullptr};
    bool ok = false;
    int count = 3;
    switch (img->layout) {
    case LAYOUT_YCC:
    case LAYOUT_ORDER2:
    case LAYOUT_RGB:
    case LAYOUT_BGR:
    case LAYOUT_ORDER6:
        ok = sampleAt(ip, 0, 3 * X, Y, 3 * X + 2, &a[0]);
        a[1] = a[0] + 1;
        a[2] = a[0] + 2;
        break;
    case LAYOUT_RGB565:
        ok = sampleAt(ip, 0, 2 * X, Y, 2 * X + 1, &a[0]);
        a[1] = a[2] = a[0];
        r.rgb565 = true;
        break;
    case LAYOUT_GREY:
        ok = sampleAt(ip, 0, X, Y, X, &a[0]);
        count = 1;
        break;
    case LAYOUT_YUV444P:
    case LAYOUT_YUV444P_ORDER2:
        ok = sampleAt(ip, 0, X, Y, X, &a[0]) && sampleAt(ip, 1, X, Y, X, &a[1]) && sampleAt(ip, 2, X, Y, X, &a[2]);
        break;
    case LAYOUT_I422:
        ok = sampleAt(ip, 0, X, Y, X, &a[0]) && sampleAt(ip, 1, X / 2, Y, X / 2, &a[1]) &&
             sampleAt(ip, 2, X / 2, Y, X / 2, &a[2]);
        break;
    case LAYOUT_I420:
        ok = sampleAt(ip, 0, X, Y, X, &a[0]) && sampleAt(ip, 1, X / 2, Y / 2, X / 2, &a[1]) &&
             sampleAt(ip, 2, X / 2, Y / 2, X / 2, &a[2]);
        break;
    case LAYOUT_NV16:
        ok = sampleAt(ip, 0, X, Y, X, &a[0]) && sampleAt(ip, 1, e, Y, e + 1, &a[1]);
        a[2] = a[1] + 1;
        break;
    case LAYOUT_NV12:
        ok = sampleAt(ip, 0, X, Y, X, &a[0]) && sampleAt(ip, 1, e, Y / 2, e + 1, &a[1]);
        a[2] = a[1] + 1;
        break;
    case LAYOUT_NV21:
        // The pair is stored in the opposite order to the case above, so its first byte goes to
        // slot 2 and the next to slot 1.
        ok = sampleAt(ip, 0, X, Y, X, &a[0]) && sampleAt(ip, 1, e, Y / 2, e + 1, &a[2]);
        a[1] = a[2] + 1;
        break;
    case LAYOUT_YUY2:
        ok = sampleAt(ip, 0, q, Y, q + 3, &a[0]);
        a[1] = a[0] + 1;
        a[2] = a[0] + 3;
        // a[0] is moved last because the other two addresses are taken from the group start. For X
        // = 5 the samples are at bytes 10, 9 and 11.
        a[0] += 2 * (X % 2);
        break;
    case LAYOUT_UYVY:
        ok = sampleAt(ip, 0, q, Y, q + 3, &a[0]);
        a[1] = a[0];
        a[2] = a[0] + 2;
        a[0] += 1 + 2 * (X % 2);
        break;
    case LAYOUT_GROUP8:
        ok = sampleAt(ip, 0, 16 * g, Y, 16 * g + 15, &a[0]);
        // Each 16-byte group holds 8 first samples, then 4 second and 4 third samples, each shared
        // by two pixels. X = 13 reads bytes 21, 26 and 30.
        a[1] = a[0] + 8 + rr / 2;
        a[2] = a[0] + 12 + rr / 2;
        a[0] += rr;
        break;
    case LAYOUT_YYUV:
        ok = sampleAt(ip, 0, q, Y, q + 3, &a[0]);
        a[1] = a[0] + 2;
        a[2] = a[0] + 3;
        a[0] += X % 2;
        break;
    case LAYOUT_Y1VY0U:
        ok = sampleAt(ip, 0, q, Y, q + 3, &a[0]);
        a[1] = a[0] + 3;
        a[2] = a[0] + 1;
        // The even pixel's first sample is at byte 2 of the group and the odd pixel's at byte 0.
        a[0] += 2 - 2 * (X % 2);
        break;
    default:
        break;
    }
    if (!ok)
        return r;
    r.count = count;
    for (int i = 0; i < 3; ++i)
        r.p[i] = a[i];
    return r;
}

// Returns 0 for a pixel without storage, which callers cannot tell apart from a pixel whose
// samples are all 0.
uint32_t imageGetPixel(const EngineImage* img, int32_t x, int32_t y)
{
    const PixelRef r = locatePixel(img, x, y);
    if (r.count == 0)
        return 0;
    if (r.rgb565) {
        const uint32_t v = uint32_t(r.p[0][0]) | (uint32_t(r.p[0][1]) << 8);
        // The 5- and 6-bit fields are shifted up with zero low bits, so a stored 0xFFFF reads as
        // 0xF8FCF8.
        return ((v >> 11) << 3) << 16 | (((v >> 5) & 63u) << 2) << 8 | ((v & 31u) << 3);
    }
    if (r.count == 1)
        return uint32_t(*r.p[0]) << 16;
    return uint32_t(*r.p[0]) << 16 | uint32_t(*r.p[1]) << 8 | uint32_t(*r.p[2]);
}

// Bits 24 to 31 of value are ignored, and a pixel without storage is skipped silently. Where
// pixels share chroma, the write also changes the neighbours' colour.
void imageSetPixel(EngineImage* img, int32_t x, int32_t y, uint32_t value)
{
    const PixelRef r = locatePixel(img, x, y);
    if (r.count == 0)
        return;
    const uint32_t s0 = (value >> 16) & 0xFF, s1 = (value >> 8) & 0xFF, s2 = value & 0xFF;
    if (r.rgb565) {
        // The low 3, 2 and 3 bits are dropped, so a sample of 0xFF reads back as 0xF8 or 0xFC.
        const uint32_t v = (s0 >> 3) << 11 | (s1 >> 2) << 5 | (s2 >> 3);
        r.p[0][0] = uint8_t(v);
        r.p[0][1] = uint8_t(v >> 8);
        return;
    }
    *r.p[0] = uint8_t(s0);
    if (r.count == 3) {
        *r.p[1] = uint8_t(s1);
        *r.p[2] = uint8_t(s2);
    }
}

uint32_t imageGetFirstSample(const EngineImage* img, int32_t x, int32_t y)
{
    // imageGetPixel sets nothing above bit 23, so the shift alone leaves a value from 0 to 255.
    return imageGetPixel(img, x, y) >> 16;
}

int32_t layoutAlignWidth(LayoutCode layout, int32_t width)
{
    if (width < 0)
        return 0;
    const uint32_t w = static_cast<uint32_t>(width);
    uint32_t m = 2;
    if (layout == LAYOUT_YCC || layoutIsMultiPlane(layout))
        m = 4;
    else if (layout == LAYOUT_GROUP8)
        m = 8;
    // Rounds up to a multiple of m: width 5 becomes 6, 8 or 8 for m = 2, 4 or 8, and 0 stays 0.
    // Unsigned arithmetic keeps the addition from overflowing near INT32_MAX.
    return static_cast<int32_t>((w + m - 1) / m * m);
}
