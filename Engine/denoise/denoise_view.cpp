#include "denoise_view.h"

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

const PublicFormat kPublicFormats[] = {
    {0x503, 2, 1}, {0x401, 4, 1}, {0x501, 12, 1}, {0x601, 10, 3}, {0x801, 8, 2}, {0x802, 14, 2},
};

int32_t bytesPerSample(LayoutCode layout)
{
    const int32_t s = static_cast<int32_t>((layout >> 4) & 15u);
    return s > 0 ? s : 1;
}

} // namespace

LayoutCode denoiseFormatLayout(uint32_t formatIndex)
{
    return formatIndex < static_cast<uint32_t>(kDenoiseFormatCount) ? denoiseFormatTable[formatIndex] : 0;
}

EngineStatus denoiseMapFormat(const OffscreenImage* image, DenoiseView* view)
{
    if (!image || !view)
        return ENGINE_ERR_NULL_ARG;
    for (const PublicFormat& f : kPublicFormats) {
        if (f.format != image->format)
            continue;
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

EngineImage denoiseViewToImage(const DenoiseView* view)
{
    EngineImage img;
    std::memset(&img, 0, sizeof img);
    img.width = static_cast<int32_t>(view->width);
    img.height = static_cast<int32_t>(view->height);
    img.layout = denoiseFormatLayout(view->formatIndex);
    const int32_t bps = bytesPerSample(img.layout);
    const uint32_t components = img.layout & 15u;
    if ((img.layout & 0x10000000u) && view->plane[0] && components > 0) {
        for (uint32_t c = 0; c < components && c < 4; ++c)
            img.pitch[c] = view->pitch[c] / bps;
        for (int i = 0; i < 4; ++i)
            img.plane[i] = view->plane[i];
        img.data = view->plane[0];
    } else {
        img.pitch[0] = view->pitch[0] / bps;
        img.data = view->plane[0];
        if (img.layout & 0x10000000u)
            img.plane[0] = view->plane[0];
    }
    return img;
}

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
    for (int i = 0; i < planes; ++i) {
        const uint8_t* sp = (s.layout & 0x10000000u) ? s.plane[i] : s.data;
        const uint8_t* dp = (d.layout & 0x10000000u) ? d.plane[i] : d.data;
        if (!sp || !dp)
            return ENGINE_ERR_FAILED;
    }
    return imageCopy(&s, &d);
}
