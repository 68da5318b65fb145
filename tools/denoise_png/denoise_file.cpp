#include "denoise_file.h"

#include "IQBGRData.h"
#include "IQImageConvert.h"
#include "IQWriteBack.h"
#include "denoise.h"

#include <QElapsedTimer>

#include <libyuv/convert_from_argb.h>

#include <cstring>
#include <memory>

namespace {

// A packed 4:2:2 record in the program's form: as wide as the program makes
// it (the last column repeated up to a multiple of 4), and, for an odd
// height, with a spare row below the photo's last one.
struct Record {
    OffscreenImage rec;
    explicit Record(int width, int height)
    {
        std::memset(&rec, 0, sizeof rec);
        rec.format = FORMAT_YUY2;
        rec.width = engineWidthFor(width);
        rec.height = height + (height & 1);
        if (rec.width < 1 || !allocOffscreenImage(&rec))
            std::memset(&rec, 0, sizeof rec);
        rec.height = height;
    }
    ~Record() { releaseOffscreenImage(&rec); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    bool ok() const { return rec.plane[0] != nullptr; }
    // The record as the filter gets it: the filter takes rows in pairs, so an
    // odd last row is paired with a copy of the photo's last row.
    OffscreenImage paired(const OffscreenImage& photo)
    {
        OffscreenImage view = rec;
        if (rec.height & 1) {
            std::memcpy(rec.plane[0] + static_cast<ptrdiff_t>(rec.height) * rec.pitch[0],
                        photo.plane[0] + static_cast<ptrdiff_t>(photo.height - 1) * photo.pitch[0],
                        2 * static_cast<size_t>(rec.width));
            ++view.height;
        }
        return view;
    }
};

} // namespace

// The program's De-noise path: the photo as a 4:2:2 record, the filter with
// the tab's calls, then only the pixels the filter changed taken from the
// result (the others stay exactly the photo's).
DenoiseFileResult denoisePhoto(const QImage& photo, int luma, int chroma, int sharpness)
{
    DenoiseFileResult r;
    QImage argb = photo.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    const int h = argb.height();
    Record source(w, h);
    Record target(w, h);
    std::unique_ptr<IQBGRData> bgr(IQBGRData::create(w, h));
    QImage result(w, h, QImage::Format_ARGB32);
    if (!source.ok() || !target.ok() || !bgr || result.isNull() || !imageToOffscreen(argb, &source.rec)
        || !copyOffscreenImage(&source.rec, &target.rec)) {
        r.status = ENGINE_ERR_NO_MEMORY;
        return r;
    }
    libyuv::ARGBToRGB24(argb.constBits(), argb.bytesPerLine(), bgr->data, bgr->bytesPerLine, w, h);

    DenoiseContext* ctx = nullptr;
    if (denoiseCreate(&ctx) != ENGINE_OK) {
        r.status = ENGINE_ERR_NO_MEMORY;
        return r;
    }
    r.created = true;
    // The same calls, in the same order, as the De-noise tab.
    (void)denoiseSetMode(ctx, 0);
    (void)denoiseSetLevel(ctx, 0);
    (void)denoiseSetDetail(ctx, 0);
    (void)denoiseSetLumaLevel(ctx, luma);
    (void)denoiseSetChromaLevel(ctx, chroma);
    (void)denoiseSetDetail(ctx, sharpness);

    const OffscreenImage in = source.paired(source.rec);
    OffscreenImage out = target.paired(source.rec);
    std::unique_ptr<uint8_t[]> profile(new uint8_t[kNoiseProfileBytes]);
    QElapsedTimer timer;
    timer.start();
    EngineStatus st = denoiseEstimateNoise(ctx, &in, profile.get());
    r.estimateMs = timer.elapsed();
    if (st == ENGINE_OK)
        st = denoiseProcess(ctx, &in, &out, nullptr, nullptr);
    r.totalMs = timer.elapsed();
    denoiseDestroy(ctx);
    r.status = st;
    if (st != ENGINE_OK)
        return r;
    if (!writeBackOffscreen(&source.rec, &target.rec, bgr.get(), result.bits(), result.bytesPerLine(),
                            IQPixelLayout::Bgra32)) {
        r.status = ENGINE_ERR_NO_MEMORY;
        return r;
    }
    r.image = result;
    return r;
}
