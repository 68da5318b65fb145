/*
 * Translates between three descriptions of one picture: the public OffscreenImage, the DenoiseView
 * with its format index and byte pitches, and the core's EngineImage with its layout code and
 * sample pitches. denoiseFormatTable joins index and layout, and most view operations turn their
 * views into temporary EngineImage records and hand those to the core. The conversions copy
 * pointers, not pixels, so views and records share the caller's memory. Only denoiseViewCreate
 * allocates, and its block goes back through denoiseViewFree. The last two functions turn the tile
 * memory estimates into capped figures.
 */
#include "denoise_view.h"

#include "denoise_tiles.h"
#include "engine_size.h"

#include <cstring>

// Format index -> LayoutCode; 0 marks an index without a layout.
const LayoutCode denoiseFormatTable[kDenoiseFormatCount] = {
    0,           // 0: none
    0x500013,    // 1: packed B, G, R
    0x21000013,  // 2: packed U Y0 V Y1
    0,           // 3
    0x13,        // 4: packed Y, Cb, Cr
    0,           // 5
    0x2023,      // 6: three 16-bit samples
    0x200013,    // 7: packed 3-byte, order 2
    0x51000013,  // 8: Y + interleaved U,V 4:2:0
    0x30000013,  // 9: three planes 4:2:2
    0x50000013,  // 10: three planes 4:2:0
    0,           // 11
    0x20000013,  // 12: packed Y0 U Y1 V
    0x22000013,  // 13: packed Y0..Y7 U0..U3 V0..V3
    0x52800013,  // 14: Y + interleaved V,U 4:2:0
};

namespace {

// Planes taken from the public record for each accepted format.
struct PublicFormat {
    uint32_t format;
    uint32_t index;
    int planes;
};

// Fields are public format code, index into denoiseFormatTable and plane count. This list is
// narrower than the table: indices 1, 6, 7, 9 and 13 have layouts but cannot be reached through
// denoiseMapFormat.
const PublicFormat kPublicFormats[] = {
    {0x503, 2, 1}, {0x401, 4, 1}, {0x501, 12, 1}, {0x601, 10, 3}, {0x801, 8, 2}, {0x802, 14, 2},
};

// Bits 4 to 7 of the layout hold the sample size: 0x2023 gives 2, 0x13 gives 1. A zero field
// counts as 1, so the result can be used as a divisor even for layout 0.
int32_t bytesPerSample(LayoutCode layout)
{
    const int32_t s = static_cast<int32_t>((layout >> 4) & 15u);
    return s > 0 ? s : 1;
}

} // namespace

// An index past the table gives the same 0 as an entry without a layout, so callers need to test
// for one value only.
LayoutCode denoiseFormatLayout(uint32_t formatIndex)
{
    return formatIndex < static_cast<uint32_t>(kDenoiseFormatCount) ? denoiseFormatTable[formatIndex] : 0;
}

// Fills the view from the first table row with the image's format code. The view borrows the
// image's plane pointers, so it is valid only as long as that memory. With an unlisted format the
// view keeps its old contents.
EngineStatus denoiseMapFormat(const OffscreenImage* image, DenoiseView* view)
{
    if (!image || !view)
        return ENGINE_ERR_NULL_ARG;
    for (const PublicFormat& f : kPublicFormats) {
        if (f.format != image->format)
            continue;
        // Clearing first leaves the planes beyond f.planes null with pitch 0, whatever the view
        // held before.
        std::memset(view, 0, sizeof *view);
        view->width = static_cast<uint32_t>(image->width);
        view->height = static_cast<uint32_t>(image->height);
        view->formatIndex = f.index;
        for (int i = 0; i < f.planes; ++i) {
            view->plane[i] = image->plane[i];
            view->pitch[i] = image->pitch[i];
        }
        return ENGINE_OK;
    }
    return ENGINE_ERR_FORMAT;
}

// View pitches count bytes, image pitches count samples, hence the division: index 6 with a pitch
// of 600 bytes becomes 300. An index without a layout gives an image of layout 0, which callers
// test for. The view itself must not be null.
EngineImage denoiseViewToImage(const DenoiseView* view)
{
    EngineImage img;
    std::memset(&img, 0, sizeof img);
    img.width = static_cast<int32_t>(view->width);
    img.height = static_cast<int32_t>(view->height);
    img.layout = denoiseFormatLayout(view->formatIndex);
    const int32_t bps = bytesPerSample(img.layout);
    const uint32_t components = img.layout & 15u;
    // Bit 0x10000000 marks layouts with separate planes, and the low four bits give the component
    // count. Two-plane layouts also count 3 components, so their third pitch is copied along
    // although no plane belongs to it.
    if ((img.layout & 0x10000000u) && view->plane[0] && components > 0) {
        for (uint32_t c = 0; c < components && c < 4; ++c)
            img.pitch[c] = view->pitch[c] / bps;
        for (int i = 0; i < 4; ++i)
            img.plane[i] = view->plane[i];
        img.data = view->plane[0];
    } else {
        img.pitch[0] = view->pitch[0] / bps;
        img.data = view->plane[0];
        // Reached for a separate-plane layout when plane 0 is null. The pointer stays null, which
        // makes denoiseViewCheck call imageLayoutPlanes.
        if (img.layout & 0x10000000u)
            img.plane[0] = view->plane[0];
    }
    return img;
}

// Goes from layout back to index and from sample pitches to byte pitches. A layout outside the
// switch gets index 0, though its pitches and pointers are still filled in.
DenoiseView denoiseImageToView(const EngineImage* image)
{
    DenoiseView view;
    std::memset(&view, 0, sizeof view);
    view.width = static_cast<uint32_t>(image->width);
    view.height = static_cast<uint32_t>(image->height);
    switch (image->layout) {
    case 0x20000013: view.formatIndex = 12; break;
    case 0x50000013: view.formatIndex = 10; break;
    case 0x21000013: view.formatIndex = 2; break;
    case 0x30000013: view.formatIndex = 9; break;
    case 0x51000013: view.formatIndex = 8; break;
    case 0x52800013: view.formatIndex = 14; break;
    case 0x2023: view.formatIndex = 6; break;
    case 0x13: view.formatIndex = 4; break;
    case 0x200013: view.formatIndex = 7; break;
    case 0x500013: view.formatIndex = 1; break;
    default: view.formatIndex = 0; break;
    }
    const int32_t bps = bytesPerSample(image->layout);
    if (image->layout & 0x10000000u) {
        for (int i = 0; i < 4; ++i) {
            view.pitch[i] = image->pitch[i] * bps;
            view.plane[i] = image->plane[i];
        }
    } else {
        view.pitch[0] = image->pitch[0] * bps;
        view.plane[0] = image->data;
    }
    return view;
}

// Settles the plane pointers of a separate-plane image in place: they are laid out by the core
// when plane 0 is missing, otherwise pointers the layout does not use are nulled. Packed layouts
// pass unchanged.
EngineStatus denoiseViewCheck(EngineImage* image)
{
    if (!image)
        return ENGINE_ERR_NULL_ARG;
    const LayoutCode layout = image->layout;
    if (!(layout & 0x10000000u))
        return ENGINE_OK;
    if (!image->plane[0])
        return imageLayoutPlanes(image);
    const uint32_t components = layout & 15u;
    // The mask drops the separate-plane bit and the low 24 bits, so 0x51000013 becomes 0x41000000
    // and 0x52800013 becomes 0x42000000, the two layouts with interleaved chroma.
    const uint32_t key = layout & 0xEF000000u;
    if (components == 1) {
        image->plane[1] = nullptr;
        image->plane[2] = nullptr;
    } else if (key == 0x41000000u || key == 0x42000000u) {
        image->plane[2] = nullptr;
        image->plane[3] = nullptr;
    } else {
        image->plane[3] = nullptr;
    }
    return ENGINE_OK;
}

EngineStatus denoiseImageCopy(const EngineImage* src, EngineImage* dst)
{
    if (src == dst)
        return ENGINE_OK;
    if (!src || !dst)
        return ENGINE_ERR_FAILED;
    if (src->layout != dst->layout)
        return ENGINE_ERR_FORMAT;
    // denoiseViewCheck may rewrite plane pointers, so it works on local copies and the callers'
    // records stay as they were.
    EngineImage s = *src;
    EngineImage d = *dst;
    EngineStatus st = denoiseViewCheck(&s);
    if (st == ENGINE_OK)
        st = denoiseViewCheck(&d);
    if (st != ENGINE_OK)
        return st;
    const uint32_t key = s.layout & 0xEF000000u;
    int planes = 1;
    if (s.layout & 0x10000000u)
        planes = (key == 0x41000000u || key == 0x42000000u) ? 2 : static_cast<int>(s.layout & 15u);
    // Every plane is tested before the copy starts, so a missing pointer is reported before any
    // pixel is written.
    for (int i = 0; i < planes; ++i) {
        const uint8_t* sp = (s.layout & 0x10000000u) ? s.plane[i] : s.data;
        const uint8_t* dp = (d.layout & 0x10000000u) ? d.plane[i] : d.data;
        if (!sp || !dp)
            return ENGINE_ERR_FAILED;
    }
    return imageCopy(&s, &d);
}

// ---------------------------------------------------------------------------
// View forms of the core's image operations
// ---------------------------------------------------------------------------

namespace {

// Row bytes and row counts of every plane of a layout at width x height;
// returns the plane count (0 for a layout without one). chroma is the first
// plane that holds chroma samples only (planes >= chroma).
int viewPlanes(LayoutCode layout, int64_t w, int64_t h, int64_t rowBytes[3], int64_t rows[3], int* chroma)
{
    *chroma = 3;
    rows[0] = rows[1] = rows[2] = h;
    // Chroma planes hold the samples of whole pixel pairs, as everywhere else
    // in the engine (a last odd column or row has none of its own).
    const int64_t halfW = w / 2;
    const int64_t halfH = h / 2;
    switch (layout) {
    case 0x500013:
    case 0x13:
    case 0x200013: rowBytes[0] = 3 * w; return 1;
    case 0x2023: rowBytes[0] = 6 * w; return 1;
    case 0x20000013:
    case 0x21000013: rowBytes[0] = 2 * w; return 1;
    // Eight pixels take 16 bytes and a partial group counts as a whole one: a width of 10 gives
    // two groups, 32 bytes.
    case 0x22000013: rowBytes[0] = 16 * ((w + 7) / 8); return 1;
    case 0x30000013:
    case 0x50000013:
        rowBytes[0] = w;
        rowBytes[1] = rowBytes[2] = halfW;
        if (layout == 0x50000013)
            rows[1] = rows[2] = halfH;
        *chroma = 1;
        return 3;
    case 0x51000013:
    case 0x52800013:
        rowBytes[0] = w;
        rowBytes[1] = 2 * halfW;
        rows[1] = halfH;
        *chroma = 1;
        return 2;
    default: return 0;
    }
}

} // namespace

// Puts all planes into one zeroed block, with plane 0 at its start. Index 10 at 16 x 8 needs 128 +
// 32 + 32 = 192 bytes, with planes at offsets 0, 128 and 160. The view is written only after the
// allocation has succeeded, so a failure leaves it untouched.
EngineStatus denoiseViewCreate(memCtx ctx, DenoiseView* view, uint32_t formatIndex, int32_t width, int32_t height)
{
    if (!view)
        return ENGINE_ERR_NULL_ARG;
    const LayoutCode layout = denoiseFormatLayout(formatIndex);
    int64_t rowBytes[3];
    int64_t rows[3];
    int chroma = 3;
    const int planes = layout ? viewPlanes(layout, width, height, rowBytes, rows, &chroma) : 0;
    if (planes == 0)
        return ENGINE_ERR_FORMAT;
    if (width < 1 || height < 1)
        return ENGINE_ERR_NULL_ARG;
    // Chroma rows must already be a multiple of 4 bytes, while other rows are padded below. For
    // index 10, width 640 gives 320 and passes; width 642 gives 321 and is refused.
    for (int i = chroma; i < planes; ++i) {
        if (rowBytes[i] % 4 != 0)
            return ENGINE_ERR_MISMATCH;
    }
    int64_t pitch[3] = {0, 0, 0};
    int64_t offset[3] = {0, 0, 0};
    int64_t total = 0;
    for (int i = 0; i < planes; ++i) {
        int64_t bytes = 0;
        // Rounds up to the next multiple of 4: a 15-byte row gets a pitch of 16.
        pitch[i] = (rowBytes[i] + 3) & ~int64_t{3};
        if (pitch[i] > INT32_MAX || !engineSizeMul(&bytes, pitch[i], rows[i]) || !engineSizeAdd(&total, total, bytes))
            return ENGINE_ERR_NO_MEMORY;
        offset[i] = total - bytes;
    }
    uint8_t* block = static_cast<uint8_t*>(memAlloc(ctx, static_cast<int32_t>(total)));
    if (!block)
        return ENGINE_ERR_NO_MEMORY;
    memFill(block, 0, static_cast<int32_t>(total));
    std::memset(view, 0, sizeof *view);
    view->width = static_cast<uint32_t>(width);
    view->height = static_cast<uint32_t>(height);
    view->formatIndex = formatIndex;
    for (int i = 0; i < planes; ++i) {
        view->plane[i] = block + offset[i];
        view->pitch[i] = static_cast<int32_t>(pitch[i]);
    }
    return ENGINE_OK;
}

// Frees through plane 0, the start of the block made by denoiseViewCreate. A view moved by
// denoiseViewAt or one that borrows its planes must not be passed here. The pointers are nulled,
// but size, pitches and format index remain.
void denoiseViewFree(memCtx ctx, DenoiseView* view)
{
    if (!view)
        return;
    memFree(ctx, view->plane[0]);
    for (int i = 0; i < 4; ++i)
        view->plane[i] = nullptr;
}

EngineStatus denoiseViewCopy(const DenoiseView* src, DenoiseView* dst)
{
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    // The format test comes before the shortcut for identical views, so copying a view without a
    // layout onto itself is still an error.
    if (src->formatIndex != dst->formatIndex || denoiseFormatLayout(src->formatIndex) == 0)
        return ENGINE_ERR_FORMAT;
    if (src == dst)
        return ENGINE_OK;
    const EngineImage s = denoiseViewToImage(src);
    EngineImage d = denoiseViewToImage(dst);
    return denoiseImageCopy(&s, &d);
}

// Makes a view of the same pixels with its origin moved by the core's imageOffset; nothing is
// copied or owned.
EngineStatus denoiseViewAt(DenoiseView* view, const DenoiseView* base, int32_t x, int32_t y)
{
    if (!view || !base)
        return ENGINE_ERR_NULL_ARG;
    EngineImage img = denoiseViewToImage(base);
    if (img.layout == 0)
        return ENGINE_ERR_FORMAT;
    const EngineStatus st = imageOffset(&img, x, y);
    if (st != ENGINE_OK)
        return st;
    // The result is built in a local and assigned last, so view and base may be the same record,
    // and an error leaves view unchanged.
    DenoiseView moved = denoiseImageToView(&img);
    moved.reserved = base->reserved;
    *view = moved;
    return ENGINE_OK;
}

uint32_t denoiseViewGetPixel(const DenoiseView* view, int32_t x, int32_t y)
{
    if (!view)
        return 0;
    const EngineImage img = denoiseViewToImage(view);
    return img.layout ? imageGetPixel(&img, x, y) : 0;
}

void denoiseViewSetPixel(DenoiseView* view, int32_t x, int32_t y, uint32_t value)
{
    if (!view)
        return;
    EngineImage img = denoiseViewToImage(view);
    if (img.layout)
        imageSetPixel(&img, x, y, value);
}

// Applies one offset and gain to the bytes of every plane, chroma included, over the area common
// to both views. Two-byte samples are refused because the work is done byte by byte.
EngineStatus denoiseViewGainCopy(const DenoiseView* src, DenoiseView* dst, int32_t offset, int32_t gain)
{
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    const LayoutCode layout = denoiseFormatLayout(src->formatIndex);
    if (src->formatIndex != dst->formatIndex || layout == 0)
        return ENGINE_ERR_FORMAT;
    if (bytesPerSample(layout) != 1)
        return ENGINE_ERR_DEPTH;
    const int32_t w = static_cast<int32_t>(src->width < dst->width ? src->width : dst->width);
    const int32_t h = static_cast<int32_t>(src->height < dst->height ? src->height : dst->height);
    int64_t rowBytes[3];
    int64_t rows[3];
    int chroma = 3;
    const int planes = viewPlanes(layout, w, h, rowBytes, rows, &chroma);
    // All planes are checked for pointers and pitch before the second loop writes, so a bad later
    // plane cannot leave earlier ones already changed.
    for (int i = 0; i < planes; ++i) {
        if (!src->plane[i] || !dst->plane[i])
            return ENGINE_ERR_FAILED;
        if (src->pitch[i] < rowBytes[i] || dst->pitch[i] < rowBytes[i])
            return ENGINE_ERR_SIZE;
    }
    for (int i = 0; i < planes; ++i) {
        const EngineStatus st = planeGainOffset(src->plane[i], src->pitch[i], 16, dst->plane[i], dst->pitch[i], 16,
                                                static_cast<int32_t>(rowBytes[i]), static_cast<int32_t>(rows[i]),
                                                offset, gain);
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}

// Adds 8192 bytes and caps the sum at the worker budget of 3,670,016. An estimate at
// kTileMemoryLimit, 3,661,824, lands exactly on the cap, so a result equal to the budget can also
// stand for a larger need.
static int64_t withViewMargin(int64_t bytes)
{
    const int64_t total = bytes + 8192;
    return total < kTileWorkerBudget ? total : kTileWorkerBudget;
}

int64_t denoiseViewTileMemory(int32_t tw, int32_t th, int32_t L, int32_t Lc, uint32_t lumaKernels,
                              uint32_t chromaKernels, int32_t border, LayoutCode layout)
{
    return withViewMargin(denoiseTileMemory(tw, th, L, Lc, lumaKernels, chromaKernels, border, layout));
}

int64_t denoiseViewPyramidMemory(int32_t tw, int32_t th, int32_t L, int32_t Lc, int32_t border, LayoutCode layout)
{
    return withViewMargin(denoisePyramidMemory(tw, th, L, Lc, border, layout));
}
