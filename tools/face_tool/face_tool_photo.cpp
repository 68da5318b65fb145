#include "face_tool_photo.h"

#include "IQBGRData.h"
#include "IQImageConvert.h"
#include "IQReadThreads.h"
#include "IQWriteBack.h"
#include "beauty.h"
#include "beauty_utils.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

Photo::~Photo()
{
    if (ok)
        releaseOffscreenImage(&rec);
}

std::string drawFileName(const std::string& out, size_t index, size_t count)
{
    if (count < 2)
        return out;
    const size_t slash = out.find_last_of("/\\");
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = out.rfind('.');
    const std::string n = "-" + std::to_string(index + 1);
    if (dot == std::string::npos || dot <= name)
        return out + n;
    return out.substr(0, dot) + n + out.substr(dot);
}

bool loadPhoto(const QString& path, Photo* p, std::string* error)
{
    // The editing page's reader: a photo taken upright but stored turned (an
    // orientation tag) must reach the detector the way the program shows it.
    QString reason;
    QImage img = IQImageReadThread::readImage(path, &reason);
    if (img.isNull()) {
        // The reader's reason is for the program's user (and untranslated
        // here): the tool says which of its own cases it is. A picture the
        // reader refuses for its size is readable, only too large.
        const QSize size = QImageReader(path).size();
        if (!QFileInfo::exists(path))
            *error = "no such file";
        else if (size.isValid() && qint64(size.width()) * size.height() > IQImageReadThread::maxPixels())
            *error = "image too large";
        else
            *error = "not a readable image";
        return false;
    }
    p->argb = std::move(img);
    const int ew = engineWidthFor(p->argb.width());
    std::memset(&p->rec, 0, sizeof p->rec);
    p->rec.format = FORMAT_YUY2;
    p->rec.width = ew;
    p->rec.height = p->argb.height();
    if (ew < 0 || !allocOffscreenImage(&p->rec)) {
        *error = "image too large";
        return false;
    }
    p->ok = true;
    if (!imageToOffscreen(p->argb, &p->rec)) {
        *error = "image too large";
        return false;
    }
    return true;
}

bool pairedRecord(const Photo& photo, OffscreenImage* out)
{
    if (!photo.ok)
        return false;
    const int height = photo.rec.height;
    OffscreenImage rec{};
    rec.format = photo.rec.format;
    rec.width = photo.rec.width;
    rec.height = rec.format == FORMAT_YUY2 && (height & 1) && height < INT32_MAX ? height + 1 : height;
    if (!allocOffscreenImage(&rec))
        return false;
    const size_t rowBytes = 2 * static_cast<size_t>(photo.rec.width);
    for (int y = 0; y < rec.height; ++y)
        std::memcpy(rec.plane[0] + static_cast<ptrdiff_t>(y) * rec.pitch[0],
                    photo.rec.plane[0] + static_cast<ptrdiff_t>(std::min(y, height - 1)) * photo.rec.pitch[0], rowBytes);
    *out = rec;
    return true;
}

bool skinMasks(const Photo& photo, const IQFaceList& faces, std::vector<SkinMask>* out, std::string* error)
{
    OffscreenImage source{};
    if (!pairedRecord(photo, &source)) {
        *error = "image too large";
        return false;
    }
    const size_t n = std::min<size_t>(faces.size(), BEAUTY_MAX_FACES);
    BeautyFaceList list{};
    list.count = static_cast<int32_t>(n);
    for (size_t f = 0; f < n; ++f) {
        const QRect& r = faces[f]->rect;
        list.box[f] = FaceBox{r.left(), r.top(), r.right(), r.bottom()};
        int a = static_cast<int>(faces[f]->angle) % 360;
        list.rollAngle[f] = a < 0 ? a + 360 : a;
    }
    std::vector<SkinMask> masks(n);
    BeautyEngine* engine = nullptr;
    EngineStatus st = beautyCreate(nullptr, nullptr, &engine);
    if (st == ENGINE_OK)
        st = beautyAnalyzeFaces(engine, &source, &list, nullptr, nullptr, nullptr, BEAUTY_SKIN_MASKER);
    for (size_t f = 0; f < n; ++f) {
        SkinMask& m = masks[f];
        BeautyMaskRegion region{};
        m.status = st != ENGINE_OK ? st : beautyGetSkinMask(engine, static_cast<int32_t>(f), &region);
        if (m.status != ENGINE_OK)
            continue;
        m.width = region.right - region.left;
        m.height = region.bottom - region.top;
        m.scale = m.width > 0 ? photo.rec.width / m.width : 0;
        m.mask.resize(size_t(m.width) * size_t(m.height));
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                const uint8_t v = region.data[int64_t(region.top + y) * region.stride + region.left + x];
                m.mask[size_t(y) * size_t(m.width) + size_t(x)] = v;
                m.skin += v > 0;
            }
    }
    (void)beautyDestroy(engine);
    releaseOffscreenImage(&source);
    *out = std::move(masks);
    return true;
}

bool retouchPortrait(const Photo& photo, const IQFaceList& faces, int soften, int whiten, PortraitRetouch* out,
                     std::string* error)
{
    if (!photo.ok) {
        *error = "no photo";
        return false;
    }
    const int width = photo.argb.width();
    const int height = photo.rec.height;
    OffscreenImage source{};
    OffscreenImage result{};
    std::unique_ptr<IQBGRData> bgr(IQBGRData::create(width, height));
    const auto release = [&]() {
        releaseOffscreenImage(&source);
        releaseOffscreenImage(&result);
    };
    if (!bgr || !pairedRecord(photo, &source) || !pairedRecord(photo, &result)) {
        release();
        *error = "image too large";
        return false;
    }
    const int rows = source.height;
    // The photo's own pixels in 24 bits, alpha dropped, as the controller
    // keeps them beside the 4:2:2 record.
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(photo.argb.constScanLine(y));
        uint8_t* to = bgr->data + static_cast<ptrdiff_t>(y) * bgr->bytesPerLine;
        for (int x = 0; x < width; ++x) {
            to[3 * x] = static_cast<uint8_t>(qBlue(line[x]));
            to[3 * x + 1] = static_cast<uint8_t>(qGreen(line[x]));
            to[3 * x + 2] = static_cast<uint8_t>(qRed(line[x]));
        }
    }
    // As the controller runs the portrait operation: a wrapper over the faces,
    // every face given the tab's record, analysis, then the process.
    PortraitRetouch run;
    {
        IQFaceEngine engine(faces);
        IQFaceSalonParameters p;
        p.soften = soften;
        p.whiten = whiten;
        for (int f = 0; f < engine.faceCount(); ++f)
            engine.setParameters(p, f);
        // Without faces the wrapper answers as it does in the program, where
        // the tab then leaves the photo as it was.
        run.analysis = engine.analyzeFaces(&source);
        run.process = engine.process(&source, &result);
    }
    if (run.process == 0) {
        // Written back over the photo: pixels the retouch left alone stay
        // exactly the photo's.
        QImage picture = newPixelImage(width, height, QImage::Format_ARGB32);
        source.height = height;
        result.height = height;
        const bool written = !picture.isNull()
            && writeBackOffscreen(&source, &result, bgr.get(), picture.bits(), picture.bytesPerLine(),
                                  IQPixelLayout::Bgra32);
        source.height = rows;
        result.height = rows;
        if (!written) {
            release();
            *error = "image too large";
            return false;
        }
        run.picture = picture;
    } else {
        // A failed run leaves the photo as it was, as the tab does.
        run.picture = photo.argb;
    }
    release();
    *out = run;
    return true;
}
