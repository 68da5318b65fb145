// Raster images: records and views, sample conversions, Q7/Q8 bilinear
// scaling, quarter turns, rotation by any angle with its coordinate map, and
// sampling through such a map.
#include "engine_raster.h"
#include "engine_size.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// True when every pixel of bytesPerPixel bytes, addressed through stride,
// lies inside the raster's block.
static bool stridedFits(const RasterImage* r, int64_t bytesPerPixel)
{
    if (!r || !r->data || r->width < 1 || r->height < 1 || r->stride < 0 || r->size < 0)
        return false;
    const int64_t rowBytes = int64_t(r->width) * bytesPerPixel;
    // Rows longer than the stride would overlap; a single row never steps by the stride, so it is
    // exempt.
    if (rowBytes > r->stride && r->height > 1)
        return false;
    // The last row needs only its pixels, not the full stride: width 10 at 3 bytes, stride 32 and
    // height 4 need 3 * 32 + 30 = 126 bytes.
    return int64_t(r->height - 1) * r->stride + rowBytes <= r->size;
}

// True when the raster holds width x height contiguous cells of cellBytes.
static bool cellsFit(const RasterImage* r, int64_t cellBytes)
{
    if (!r || !r->data || r->width < 1 || r->height < 1 || r->size < 0)
        return false;
    // Cells are packed without row padding, so the stride plays no part here.
    return int64_t(r->width) * r->height * cellBytes <= r->size;
}

// True when the row table covers the raster's rows, each row holding rowBytes.
static bool rowsFit(const RasterImage* r, int64_t bytesPerPixel)
{
    // Only the table's presence and the row length are tested, not the row pointers. A view from
    // rasterFromPlane has no table and is refused.
    return r && r->rows && r->width >= 1 && r->height >= 1 && int64_t(r->width) * bytesPerPixel <= r->stride;
}

// Views the block as packed 32-bit cells; callers test it with cellsFit first.
static inline uint32_t* cells(const RasterImage* r)
{
    return reinterpret_cast<uint32_t*>(r->data);
}

// ---------------------------------------------------------------------------
// Records and views
// ---------------------------------------------------------------------------

RasterImage* rasterCreate(memCtx ctx, int32_t width, int32_t height, int32_t depth, int32_t channels)
{
    // Makes an owned raster of three blocks: record, zeroed pixels and row table. It returns null
    // for non-positive dimensions, sizes past the block limit or lack of memory.
    if (width < 1 || height < 1 || depth < 1 || channels < 1)
        return nullptr;
    int64_t bits, size, tableBytes;
    if (!engineSizeMul3(&bits, width, channels, depth, int64_t(kEngineMaxBlock) * 8))
        return nullptr;
    const int64_t bytes = bits / 8;
    // Rows are padded to a multiple of 4 bytes. Width 5 with three 8-bit channels is 120 bits or
    // 15 bytes, so the stride is 120 / 32 * 4 + 4 = 16; a row of 16 bytes stays 16. outputRaster
    // repeats this formula and has to change with it.
    const int64_t stride = (bytes % 4 == 0) ? bytes : (bits / 32) * 4 + 4;
    if (!engineSizeMul(&size, stride, height) ||
        !engineSizeMul(&tableBytes, height, int64_t(sizeof(uint8_t*))))
        return nullptr;
    RasterImage* r = static_cast<RasterImage*>(memAlloc(ctx, int32_t(sizeof(RasterImage))));
    if (!r)
        return nullptr;
    uint8_t* data = static_cast<uint8_t*>(memAlloc(ctx, int32_t(size)));
    // Each failure releases the blocks made before it, so a null result leaves nothing behind.
    if (!data) {
        memFree(ctx, r);
        return nullptr;
    }
    uint8_t** rows = static_cast<uint8_t**>(memAlloc(ctx, int32_t(tableBytes)));
    if (!rows) {
        memFree(ctx, data);
        memFree(ctx, r);
        return nullptr;
    }
    std::memset(data, 0, size_t(size));
    // The row table points into the pixel block, so replacing that block means rebuilding the
    // table, as rasterCopyInto does.
    for (int32_t i = 0; i < height; ++i)
        rows[i] = data + int64_t(i) * stride;
    r->width = width;
    r->height = height;
    r->stride = int32_t(stride);
    r->size = int32_t(size);
    r->channels = channels;
    r->depth = depth;
    r->data = data;
    r->rows = rows;
    return r;
}

// Releases all three blocks and clears the caller's pointer. It is meant for rasters from
// rasterCreate; a view borrows its pixels and must not be passed here.
void rasterFree(memCtx ctx, RasterImage** raster)
{
    if (!raster || !*raster)
        return;
    memFree(ctx, (*raster)->data);
    memFree(ctx, (*raster)->rows);
    memFree(ctx, *raster);
    *raster = nullptr;
}

// Fills a caller-owned record as a one-channel, 8-bit view of the plane's pixels. Nothing is
// copied, so the plane's buffer must outlive the view. A null plane gives an all-zero view, and
// the row table stays null.
RasterImage* rasterFromPlane(RasterImage* view, const MaskPlane* plane)
{
    if (!view)
        return view;
    std::memset(view, 0, sizeof(*view));
    if (!plane)
        return view;
    view->width = plane->width;
    view->height = plane->height;
    view->stride = plane->stride;
    view->data = plane->data;
    const int64_t size = int64_t(plane->height) * plane->stride;
    // A byte count outside the 32-bit range becomes 0, which makes stridedFits and cellsFit refuse
    // the view.
    view->size = (size >= 0 && size <= INT32_MAX) ? int32_t(size) : 0;
    view->channels = 1;
    view->depth = 8;
    return view;
}

// Borrows the raster's pixels as a plane and clears the four edge fields; a null raster gives an
// empty plane.
MaskPlane* planeFromRaster(MaskPlane* out, const RasterImage* raster)
{
    if (!out)
        return out;
    out->data = raster ? raster->data : nullptr;
    out->stride = raster ? raster->stride : 0;
    out->width = raster ? raster->width : 0;
    out->height = raster ? raster->height : 0;
    out->left = out->top = out->right = out->bottom = 0;
    return out;
}

// Differs from planeFromRaster in leaving left, top, right and bottom as the caller set them.
MaskPlane* planeWrapRaster(MaskPlane* out, const RasterImage* raster)
{
    if (!out)
        return out;
    out->data = raster ? raster->data : nullptr;
    out->stride = raster ? raster->stride : 0;
    out->width = raster ? raster->width : 0;
    out->height = raster ? raster->height : 0;
    return out;
}

// Copies into an owned raster with its own row table. The stride is computed anew by rasterCreate,
// so a view with wider rows becomes a compact raster.
RasterImage* rasterClone(memCtx ctx, const RasterImage* src)
{
    if (!src || !src->data)
        return nullptr;
    RasterImage* r = rasterCreate(ctx, src->width, src->height, src->depth, src->channels);
    if (!r)
        return nullptr;
    if (src->stride == r->stride && src->size == r->size) {
        std::memcpy(r->data, src->data, size_t(r->size));
        return r;
    }
    // A view with another stride: copy row by row what both rows hold.
    const int32_t rowBytes = src->stride < r->stride ? src->stride : r->stride;
    for (int32_t y = 0; y < r->height; ++y) {
        const int64_t from = int64_t(y) * src->stride;
        // Stops at the first row the source block does not fully hold; the remaining rows keep the
        // zeros from rasterCreate.
        if (from + rowBytes > src->size)
            break;
        std::memcpy(r->data + int64_t(y) * r->stride, src->data + from, size_t(rowBytes));
    }
    return r;
}

// Replaces the contents of dst while keeping its record, so pointers to dst stay valid. Unlike
// rasterClone it takes over the source's stride and size unchanged. The blocks dst held are freed,
// so dst must own them.
EngineStatus rasterCopyInto(memCtx ctx, RasterImage* dst, const RasterImage* src)
{
    if (!dst || !src)
        return SKIN_ERR_ARG;
    // Requires full strides for all rows, the last one included, because the whole block is copied
    // and the row table is built from the stride.
    if (src->size < 0 || src->height < 0 || src->stride < 0 || (src->size > 0 && !src->data) ||
        int64_t(src->height) * src->stride > src->size)
        return SKIN_ERR_ARG;
    int64_t tableBytes;
    if (!engineSizeMul(&tableBytes, src->height, int64_t(sizeof(uint8_t*))))
        return ENGINE_ERR_NO_MEMORY;
    // The new blocks are made before the old ones go, so a refusal leaves dst
    // as it was and src may be dst itself.
    uint8_t* data = static_cast<uint8_t*>(memAlloc(ctx, src->size));
    if (!data)
        return ENGINE_ERR_NO_MEMORY;
    uint8_t** rows = static_cast<uint8_t**>(memAlloc(ctx, int32_t(tableBytes)));
    if (!rows) {
        memFree(ctx, data);
        return ENGINE_ERR_NO_MEMORY;
    }
    if (src->size > 0)
        std::memcpy(data, src->data, size_t(src->size));
    for (int32_t i = 0; i < src->height; ++i)
        rows[i] = data + int64_t(i) * src->stride;
    // The header is saved before anything is freed or assigned, since src may be the same record
    // as dst.
    const RasterImage s = *src;
    memFree(ctx, dst->data);
    memFree(ctx, dst->rows);
    dst->width = s.width;
    dst->height = s.height;
    dst->stride = s.stride;
    dst->size = s.size;
    dst->channels = s.channels;
    dst->depth = s.depth;
    dst->data = data;
    dst->rows = rows;
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Sample conversions
// ---------------------------------------------------------------------------

static bool sameSize(const RasterImage* a, const RasterImage* b)
{
    // Also false when either raster is null, so callers need no separate null test.
    return a && b && a->width == b->width && a->height == b->height;
}

// Copies the first channel of each source pixel into a 32-bit cell. The output is packed by width
// and its stride is ignored; mismatched or undersized rasters leave dst unchanged.
void rasterWiden(const RasterImage* src, RasterImage* dst)
{
    if (!sameSize(src, dst) || !stridedFits(src, src->channels) || src->channels < 1 || !cellsFit(dst, 4))
        return;
    const int32_t w = src->width, ch = src->channels;
    uint32_t* out = cells(dst);
    for (int32_t y = 0; y < src->height; ++y) {
        const uint8_t* s = src->data + int64_t(y) * src->stride;
        uint32_t* d = out + int64_t(y) * w;
        for (int32_t x = 0; x < w; ++x)
            d[x] = s[int64_t(x) * ch];
    }
}

// Counterpart of rasterWiden: writes cells back into the first channel and leaves the other
// channels alone.
void rasterNarrow(const RasterImage* src, RasterImage* dst)
{
    if (!sameSize(src, dst) || !cellsFit(src, 4) || dst->channels < 1 || !stridedFits(dst, dst->channels))
        return;
    const int32_t w = src->width, ch = dst->channels;
    const uint32_t* in = cells(src);
    for (int32_t y = 0; y < src->height; ++y) {
        const uint32_t* s = in + int64_t(y) * w;
        uint8_t* d = dst->data + int64_t(y) * dst->stride;
        // Only the low eight bits are kept, without clamping: 300 becomes 44.
        for (int32_t x = 0; x < w; ++x)
            d[int64_t(x) * ch] = uint8_t(s[x]);
    }
}

// Sets a 32-bit cell to 255 where the first channel is strictly above the threshold. Other cells
// keep their value, so marks from several calls add up and the caller clears dst when starting
// fresh. Here dst is addressed through its stride, not packed as in rasterWiden.
void rasterMarkAbove(const RasterImage* src, RasterImage* dst, uint8_t threshold)
{
    if (!sameSize(src, dst) || src->channels < 1 || !stridedFits(src, src->channels) || !stridedFits(dst, 4))
        return;
    const int32_t w = src->width, ch = src->channels;
    for (int32_t y = 0; y < src->height; ++y) {
        const uint8_t* s = src->data + int64_t(y) * src->stride;
        uint32_t* d = reinterpret_cast<uint32_t*>(dst->data + int64_t(y) * dst->stride);
        for (int32_t x = 0; x < w; ++x)
            if (s[int64_t(x) * ch] > threshold)
                d[x] = 255;
    }
}

// ---------------------------------------------------------------------------
// Fixed-point bilinear scaling
// ---------------------------------------------------------------------------

// One sample of a bilinear scale with `bits` fraction bits: the four edge
// cases of the scheme. s(i, j) reads the source; (sx, fx, sy, fy) the split
// position; W, H the source size.
template <int bits, typename Sample>
static inline uint32_t bilinearAt(const Sample& s, int32_t sx, int32_t fx, int32_t sy, int32_t fy, int32_t W,
                                  int32_t H)
{
    const uint32_t one = 1u << bits;
    // At the last column or row there is no further neighbour to read, so that axis drops out of
    // the blend.
    const bool lastX = sx >= W - 1, lastY = sy >= H - 1;
    if (lastX && lastY)
        return s(W - 1, H - 1);
    // Results are truncated, not rounded. With 7 bits, samples 10 and 20 and a fraction of 64 give
    // (640 + 1280) >> 7 = 15.
    if (lastX)
        return (s(W - 1, sy) * (one - fy) + s(W - 1, sy + 1) * uint32_t(fy)) >> bits;
    if (lastY)
        return (s(sx, H - 1) * (one - fx) + s(sx + 1, H - 1) * uint32_t(fx)) >> bits;
    // Both forms produce the same sum, this one factored by column. The weights add up to one *
    // one, so even with 8 bits the largest sum is 255 * 65536, which fits in 32 bits.
    if (bits == 7)
        return ((s(sx, sy) * (one - fy) + s(sx, sy + 1) * uint32_t(fy)) * (one - fx) +
                (s(sx + 1, sy) * (one - fy) + s(sx + 1, sy + 1) * uint32_t(fy)) * uint32_t(fx)) >>
               (2 * bits);
    return (s(sx, sy) * (one - fy) * (one - fx) + s(sx, sy + 1) * uint32_t(fy) * (one - fx) +
            s(sx + 1, sy) * (one - fy) * uint32_t(fx) + s(sx + 1, sy + 1) * uint32_t(fy) * uint32_t(fx)) >>
           (2 * bits);
}

// Scales through two addressing functions: src(i, j, c) and dst(x, y, c).
template <int bits, typename Src, typename Dst>
static void scaleBilinear(int32_t W, int32_t H, int32_t dw, int32_t dh, int32_t channels, const Src& src,
                          const Dst& dst)
{
    // Source step per output pixel in fixed point, rounded down. Scaling width 100 to 30 with 7
    // bits gives 12800 / 30 = 426; output column 29 is at 12354, which splits into source column
    // 96 and fraction 66. Rounding down keeps the position below W, so sx stays within the source.
    // The output size must be at least 1.
    const int64_t xs = (int64_t(W) << bits) / dw, ys = (int64_t(H) << bits) / dh;
    const int64_t mask = (int64_t(1) << bits) - 1;
    for (int32_t y = 0; y < dh; ++y) {
        const int64_t py = y * ys;
        const int32_t sy = int32_t(py >> bits), fy = int32_t(py & mask);
        for (int32_t x = 0; x < dw; ++x) {
            const int64_t px = x * xs;
            const int32_t sx = int32_t(px >> bits), fx = int32_t(px & mask);
            for (int32_t c = 0; c < channels; ++c) {
                // Fixes the channel so that bilinearAt only deals with positions.
                auto s = [&](int32_t i, int32_t j) -> uint32_t { return src(i, j, c); };
                dst(x, y, c) = uint8_t(bilinearAt<bits>(s, sx, fx, sy, fy, W, H));
            }
        }
    }
}

// Scales one-byte pixels with 7 fraction bits, reading and writing through row tables. Both
// rasters therefore need a table, and unsuitable input leaves dst unchanged.
void rasterScaleGray(const RasterImage* src, RasterImage* dst)
{
    if (!src || !dst || dst->width < 1 || dst->height < 1 || !rowsFit(src, 1) || !rowsFit(dst, 1))
        return;
    uint8_t* const* sr = src->rows;
    uint8_t* const* dr = dst->rows;
    scaleBilinear<7>(
        src->width, src->height, dst->width, dst->height, 1,
        [sr](int32_t i, int32_t j, int32_t) -> uint32_t { return sr[j][i]; },
        [dr](int32_t x, int32_t y, int32_t) -> uint8_t& { return dr[y][x]; });
}

// Scales three-byte pixels with 7 fraction bits. The source is read through its row table but the
// output is written through data and stride, so only the source needs a table.
void rasterScaleColor(const RasterImage* src, RasterImage* dst)
{
    if (!src || !dst || dst->width < 1 || dst->height < 1 || !rowsFit(src, 3) || !stridedFits(dst, 3))
        return;
    uint8_t* const* sr = src->rows;
    uint8_t* const dd = dst->data;
    const int64_t ds = dst->stride;
    scaleBilinear<7>(
        src->width, src->height, dst->width, dst->height, 3,
        [sr](int32_t i, int32_t j, int32_t c) -> uint32_t { return sr[j][3 * int64_t(i) + c]; },
        [dd, ds](int32_t x, int32_t y, int32_t c) -> uint8_t& { return dd[y * ds + 3 * int64_t(x) + c]; });
}

// Uses 8 fraction bits and addresses both rasters through stride, so neither needs a row table.
// The finer step can give slightly different pixels from rasterScaleColor.
void rasterScaleColorQ8(const RasterImage* src, RasterImage* dst)
{
    if (!src || !dst || dst->width < 1 || dst->height < 1 || !stridedFits(src, 3) || !stridedFits(dst, 3))
        return;
    const uint8_t* const sd = src->data;
    const int64_t ss = src->stride;
    uint8_t* const dd = dst->data;
    const int64_t ds = dst->stride;
    scaleBilinear<8>(
        src->width, src->height, dst->width, dst->height, 3,
        [sd, ss](int32_t i, int32_t j, int32_t c) -> uint32_t { return sd[j * ss + 3 * int64_t(i) + c]; },
        [dd, ds](int32_t x, int32_t y, int32_t c) -> uint8_t& { return dd[y * ds + 3 * int64_t(x) + c]; });
}

// ---------------------------------------------------------------------------
// Rotation
// ---------------------------------------------------------------------------

// A source the rotations can read: pixels of `channels` bytes through stride.
static bool rotatable(const RasterImage* src)
{
    // A pixel is taken to be as many bytes as there are channels; the depth field is not
    // consulted.
    return src && src->channels >= 1 && stridedFits(src, src->channels);
}

// Stores a newly made raster in *out, releasing what was there.
static void replaceRaster(memCtx ctx, RasterImage** out, RasterImage* made)
{
    // When outputRaster handed back the raster already in the slot, freeing it here would destroy
    // the result.
    if (*out == made)
        return;
    rasterFree(ctx, out);
    *out = made;
}

// A raster for a routine's output: the one already in the output slot when it
// is an owned raster of exactly that geometry and not one of the routine's
// inputs (its pixels are then overwritten, or cleared when `zero`), otherwise
// a new one. Repeated calls with the same outputs thus skip the allocation.
static RasterImage* outputRaster(memCtx ctx, RasterImage* existing, int32_t width, int32_t height, int32_t depth,
                                 int32_t channels, bool zero, const RasterImage* in1, const RasterImage* in2)
{
    // An input is refused for re-use even if its geometry fits, because the routine would
    // overwrite pixels it still has to read.
    if (existing && existing != in1 && existing != in2 && existing->data && existing->rows &&
        existing->width == width && existing->height == height && existing->depth == depth &&
        existing->channels == channels && width >= 1 && height >= 1 && depth >= 1 && channels >= 1) {
        int64_t bits;
        if (engineSizeMul3(&bits, width, channels, depth, int64_t(kEngineMaxBlock) * 8)) {
            const int64_t bytes = bits / 8;
            const int64_t stride = (bytes % 4 == 0) ? bytes : (bits / 32) * 4 + 4;
            // The stride must equal what rasterCreate would choose, so a re-used raster has the
            // same layout as a new one.
            if (existing->stride == stride && int64_t(existing->size) == stride * height) {
                if (zero)
                    std::memset(existing->data, 0, size_t(existing->size));
                return existing;
            }
        }
    }
    // A new raster is already cleared by rasterCreate, so zero needs no handling on this path.
    return rasterCreate(ctx, width, height, depth, channels);
}

// Releases a raster outputRaster made but the routine could not hand over.
static void dropRaster(memCtx ctx, RasterImage** made, const RasterImage* existing)
{
    // A re-used raster still belongs to the caller's slot and is left alone; only one made for
    // this call is freed.
    if (*made != existing)
        rasterFree(ctx, made);
    *made = nullptr;
}

// Quarter turns: destination (x, y) reads the source pixel pick(x, y).
template <typename Pick>
[[nodiscard]] static EngineStatus turn(memCtx ctx, const RasterImage* src, RasterImage** out, bool swap,
                                       const Pick& pick)
{
    if (!src || !out)
        return SKIN_ERR_ARG;
    if (!rotatable(src))
        return SKIN_ERR_ARG;
    // For a quarter turn the sides change places, so a 40 x 30 source gives a 30 x 40 output.
    const int32_t w = swap ? src->height : src->width, h = swap ? src->width : src->height;
    RasterImage* r = outputRaster(ctx, *out, w, h, src->depth, src->channels, false, src, nullptr);
    if (!r)
        return ENGINE_ERR_NO_MEMORY;
    const int32_t ch = src->channels;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* d = r->data + int64_t(y) * r->stride;
        for (int32_t x = 0; x < w; ++x) {
            int32_t sx, sy;
            pick(x, y, &sx, &sy);
            std::memcpy(d + int64_t(x) * ch, src->data + int64_t(sy) * src->stride + int64_t(sx) * ch, size_t(ch));
        }
    }
    // The slot is replaced only after all pixels are copied. *out may therefore be src itself, in
    // which case the source raster is freed here.
    replaceRaster(ctx, out, r);
    return ENGINE_OK;
}

// Turns clockwise: with height 3, output (0, 0) reads source (0, 2), so the bottom-left pixel
// moves to the top left.
EngineStatus rotate90(memCtx ctx, const RasterImage* src, RasterImage** out)
{
    // The lambda is built before turn tests its arguments, so a null source gets a placeholder
    // height here and is rejected there.
    const int32_t H = src ? src->height : 0;
    return turn(ctx, src, out, true, [H](int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
        *sx = y;
        *sy = H - 1 - x;
    });
}

// Both axes are mirrored and the size is kept; applying it twice restores the picture.
EngineStatus rotate180(memCtx ctx, const RasterImage* src, RasterImage** out)
{
    const int32_t W = src ? src->width : 0, H = src ? src->height : 0;
    return turn(ctx, src, out, false, [W, H](int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
        *sx = W - 1 - x;
        *sy = H - 1 - y;
    });
}

// Turns counter-clockwise: output (0, 0) reads source (W - 1, 0), so the top-right pixel moves to
// the top left.
EngineStatus rotate270(memCtx ctx, const RasterImage* src, RasterImage** out)
{
    const int32_t W = src ? src->width : 0;
    return turn(ctx, src, out, true, [W](int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
        *sx = W - 1 - y;
        *sy = x;
    });
}

// Cosine and sine of an angle in degrees: the radians in double precision,
// narrowed to single precision, through the table functions.
static void angleCosSin(int32_t angle, float* c, float* s)
{
    const float theta = float(double(angle) * 3.14159265358979323846 / 180.0);
    *c = fastCos(theta);
    *s = fastSin(theta);
}

// Rounds halves up for the non-negative values passed in, so 7.5 gives 8. The limit is tested in
// double precision, because converting an out-of-range value to int32_t is undefined.
static int32_t roundExtent(float v)
{
    const double r = std::trunc(double(v) + 0.5);
    return r >= double(INT32_MAX) ? INT32_MAX : int32_t(r);
}

// Computes the bounding box of the turned rectangle. Spans run between the centres of the outer
// pixels, hence width - 1 and height - 1: 101 x 51 gives about 100 x 50 at 0 degrees and 50 x 100
// at 90.
EngineStatus rotatedSize(int32_t width, int32_t height, int32_t angle, int32_t* outWidth, int32_t* outHeight)
{
    if (!outWidth || !outHeight)
        return SKIN_ERR_NULL;
    float c, s;
    angleCosSin(angle, &c, &s);
    const float a = float(width - 1), b = float(height - 1);
    const float ac = a * c, bs = b * s, as = a * s, bc = b * c;
    // The two terms are the widths of the rectangle's two diagonals after turning; the larger one
    // bounds the box whichever quadrant the angle is in. The heights work the same way.
    const float w1 = std::fabs(ac + bs), w2 = std::fabs(bs - ac);
    const float h1 = std::fabs(as + bc), h2 = std::fabs(bc - as);
    *outWidth = roundExtent(w1 > w2 ? w1 : w2);
    *outHeight = roundExtent(h1 > h2 ? h1 : h2);
    return ENGINE_OK;
}

// Goes through the output and looks up the nearest source pixel for each position, filling places
// outside the source with 255. The map has the source's size and records where each source pixel
// ended up, in the form rasterRemap reads. Both slots keep their old rasters on failure.
EngineStatus rotateByAngle(memCtx ctx, const RasterImage* src, int32_t angle, RasterImage** out, RasterImage** map)
{
    if (!src || !out || !map)
        return SKIN_ERR_ARG;
    if (!rotatable(src))
        return SKIN_ERR_ARG;
    const int32_t W = src->width, H = src->height, ch = src->channels;
    float c, s;
    angleCosSin(angle, &c, &s);
    int32_t extentW, extentH;
    (void)rotatedSize(W, H, angle, &extentW, &extentH);
    // A one-pixel-wide or -high source measures 0 across; its turn still has a pixel.
    const int32_t dw = extentW < 1 ? 1 : extentW, dh = extentH < 1 ? 1 : extentH;
    // Scratch first, then the output, then the map: the map is cleared when it
    // is reused, so nothing may fail after it is obtained. One raster must not
    // serve as both outputs.
    int64_t rowBytes;
    // One scratch row holds dw source columns followed by dw source rows.
    if (!engineSizeMul(&rowBytes, dw, 2 * int64_t(sizeof(int32_t))))
        return ENGINE_ERR_NO_MEMORY;
    int32_t* pos = static_cast<int32_t*>(memAlloc(ctx, int32_t(rowBytes)));
    if (!pos)
        return ENGINE_ERR_NO_MEMORY;
    // If both slots hold the same raster, neither output re-uses it; it is freed once at the end.
    const bool shared = *out && *out == *map;
    RasterImage* const oldMap = shared ? nullptr : *map;
    RasterImage* const oldOut = shared ? nullptr : *out;
    RasterImage* r = outputRaster(ctx, oldOut, dw, dh, src->depth, ch, false, src, nullptr);
    // The map has two 32-bit cells per source pixel and is cleared, so source pixels that no
    // output position reads stay at (0, 0). Passing r as an input keeps the map from landing in
    // the output raster.
    RasterImage* m = r ? outputRaster(ctx, oldMap, W, H, 32, 2, true, src, r) : nullptr;
    if (!m) {
        if (r)
            dropRaster(ctx, &r, oldOut);
        memFree(ctx, pos);
        return ENGINE_ERR_NO_MEMORY;
    }
    int32_t* px = pos;
    int32_t* py = pos + dw;
    // Rotation is about the centres of both pictures, so positions are taken relative to these
    // half spans.
    const float halfDw = float(dw - 1) / 2.0f, halfDh = float(dh - 1) / 2.0f;
    const float halfW = float(W - 1) / 2.0f, halfH = float(H - 1) / 2.0f;
    uint32_t* mc = cells(m);
    for (int32_t y = 0; y < dh; ++y) {
        const float v = float(y) - halfDh;
        const float vs = v * s, vc = v * c;
        // Source positions of the row first (a plain loop the compiler can
        // vectorise), then the copies.
        for (int32_t x = 0; x < dw; ++x) {
            // This is the inverse turn, from output to source. At 90 degrees the cosine is 0 and
            // the sine 1, so the source column follows y and the source row falls as x grows,
            // which matches rotate90. Adding 0.5 before the cut to an integer selects the nearest
            // pixel for non-negative positions.
            const float u = float(x) - halfDw;
            px[x] = int32_t(u * c + vs + halfW + 0.5f);
            py[x] = int32_t(-u * s + vc + halfH + 0.5f);
        }
        uint8_t* d = r->data + int64_t(y) * r->stride;
        // The one-channel path gives the same result as the general loop below, but without a
        // memcpy per pixel.
        if (ch == 1) {
            const uint8_t* sd = src->data;
            const int64_t ss = src->stride;
            for (int32_t x = 0; x < dw; ++x) {
                const int32_t sx = px[x], sy = py[x];
                // As unsigned numbers negative positions become very large, so one comparison per
                // axis rejects both sides: -1 turns into 4294967295.
                if (uint32_t(sx) < uint32_t(W) && uint32_t(sy) < uint32_t(H)) {
                    d[x] = sd[sy * ss + sx];
                    // Two cells per pixel, packed by source width: column 3 of row 2 at W 10
                    // starts at cell 2 * 23 = 46. If several output pixels read the same source
                    // pixel, the last one in scan order stays recorded.
                    uint32_t* cell = mc + 2 * (int64_t(sy) * W + sx);
                    cell[0] = uint32_t(x);
                    cell[1] = uint32_t(y);
                } else {
                    d[x] = 255;
                }
            }
            continue;
        }
        for (int32_t x = 0; x < dw; ++x) {
            const int32_t sx = px[x], sy = py[x];
            uint8_t* dp = d + int64_t(x) * ch;
            if (uint32_t(sx) < uint32_t(W) && uint32_t(sy) < uint32_t(H)) {
                const uint8_t* sp = src->data + int64_t(sy) * src->stride + int64_t(sx) * ch;
                std::memcpy(dp, sp, size_t(ch));
                uint32_t* cell = mc + 2 * (int64_t(sy) * W + sx);
                cell[0] = uint32_t(x);
                cell[1] = uint32_t(y);
            } else {
                std::memset(dp, 255, size_t(ch));
            }
        }
    }
    memFree(ctx, pos);
    // Both slots point at one raster, so it is freed through one and the other is cleared;
    // otherwise replaceRaster would free it a second time.
    if (shared) {
        rasterFree(ctx, out);
        *map = nullptr;
    }
    replaceRaster(ctx, map, m);
    replaceRaster(ctx, out, r);
    return ENGINE_OK;
}

// Builds a raster of the map's size whose pixels are fetched from src at the coordinates in the
// map. With a map from rotateByAngle this brings data in the turned frame back to the original
// one.
EngineStatus rasterRemap(memCtx ctx, const RasterImage* map, const RasterImage* src, RasterImage** out)
{
    if (!map || !src || !out)
        return SKIN_ERR_ARG;
    // A map pixel takes 8 bytes, one 32-bit cell each for column and row.
    if (!cellsFit(map, 8) || !rotatable(src))
        return SKIN_ERR_ARG;
    const int32_t w = map->width, h = map->height, ch = src->channels;
    // Both inputs are excluded from re-use, since map and source are still read while the output
    // is written.
    RasterImage* r = outputRaster(ctx, *out, w, h, src->depth, ch, false, src, map);
    if (!r)
        return ENGINE_ERR_NO_MEMORY;
    const uint32_t* mc = cells(map);
    const uint32_t maxX = uint32_t(src->width - 1), maxY = uint32_t(src->height - 1);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* d = r->data + int64_t(y) * r->stride;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t* cell = mc + 2 * (int64_t(y) * w + x);
            // Cells are unsigned: a value past the edge clamps to it.
            const uint32_t mx = cell[0] > maxX ? maxX : cell[0];
            const uint32_t my = cell[1] > maxY ? maxY : cell[1];
            std::memcpy(d + int64_t(x) * ch, src->data + int64_t(my) * src->stride + int64_t(mx) * ch, size_t(ch));
        }
    }
    // Whiten isolated dark pixels: three or more white 4-neighbours.
    for (int32_t y = 1; y + 1 < h; ++y) {
        uint8_t* d = r->data + int64_t(y) * r->stride;
        // The outermost rows and columns are left out because they lack a neighbour on one side;
        // outputs under 3 pixels in either direction are not filtered at all.
        for (int32_t x = 1; x + 1 < w; ++x) {
            uint8_t* p = d + int64_t(x) * ch;
            // Only the first channel decides whether a pixel or neighbour counts as white, though
            // all channels are whitened.
            if (*p == 255)
                continue;
            // The filter works in place, so the upper and left neighbours may already have been
            // whitened in this pass, and they count as white.
            const int32_t white = (p[-r->stride] == 255) + (p[-ch] == 255) + (p[ch] == 255) + (p[r->stride] == 255);
            if (white >= 3)
                std::memset(p, 255, size_t(ch));
        }
    }
    replaceRaster(ctx, out, r);
    return ENGINE_OK;
}

// Brings the angle into range, then uses an exact quarter turn when it is close enough to one and
// the general rotation otherwise. Quarter turns do not touch *map, so a caller must not expect a
// fresh map from them.
EngineStatus rotateRaster(memCtx ctx, const RasterImage* src, int32_t angle, RasterImage** out, RasterImage** map,
                          int32_t tolerance)
{
    if (!src || !out || !map)
        return SKIN_ERR_ARG;
    int32_t a = angle;
    if (a < 0) {
        // The remainder keeps the sign of the dividend, so negative results are lifted by a full
        // turn: -450 gives -90 and then 270. An angle of exactly 360 is left as it is.
        a %= 360;
        if (a < 0)
            a += 360;
    } else if (a > 360) {
        a %= 360;
    }
    // The comparison is strict: a tolerance of 3 accepts 88 to 92 as 90, 1 accepts only the exact
    // angle, and 0 turns the shortcuts off. Angles near 0 or 360 have no shortcut and go through
    // rotateByAngle.
    auto near = [a, tolerance](int32_t turn) { return std::abs(a - turn) < tolerance; };
    if (near(90))
        return rotate90(ctx, src, out);
    if (near(180))
        return rotate180(ctx, src, out);
    if (near(270))
        return rotate270(ctx, src, out);
    return rotateByAngle(ctx, src, a, out, map);
}
