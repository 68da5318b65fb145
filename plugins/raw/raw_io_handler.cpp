#include "raw_io_handler.h"
#include "raw_io_handler_p.h"

#include "raw_size.h"
#include "raw_stream.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QTransform>
#include <QVariant>

#include <libraw/libraw.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include <QLoggingCategory>

// Tracing lines, off unless asked for (QT_LOGGING_RULES="lustrel.raw.debug=true").
Q_LOGGING_CATEGORY(lcRaw, "lustrel.raw", QtInfoMsg)

// LibRaw with the checks that need to see which kind of preview it found.
class RawDecoder : public LibRaw
{
public:
    RawDecoder() : LibRaw(0) {}

    // True when the embedded preview can be unpacked without LibRaw reading
    // past the file or past the block it reads into: offset, length and, for
    // bitmap previews, width x height x colours lie inside the file and under
    // a cap. LibRaw trusts these header values when it allocates and reads.
    bool previewFits(int64_t fileSize) const;

    // True when this LibRaw would decode the raw data into a wrong picture:
    // LibRaw before 0.21 reads uncompressed DNG data stored in tiles as one
    // strip from the tile offset table on, and hands out the table and the
    // tiles as rows of noise.
    bool misreadsRawData() const;

    // True when the raw data just unpacked cannot all have been in the file,
    // given the bytes the unpack step read (`bytesRead`, at least). LibRaw's
    // DNG loader stops without a word at a tile it cannot find (a tile table
    // that lists fewer tiles than the picture has) and leaves the rest of
    // the picture as its memory held. Its JPEG data cost every 8 x 8 block
    // of samples at least two bits (lossless ones every sample at least
    // one), so data read in fewer bytes than a 256th of the samples were
    // not there.
    bool dataFarTooShort(uint64_t bytesRead) const;
};

namespace {

// Largest picture the handler decodes, in pixels, for the sensor area as well
// as for the output. Generous for every camera made (the biggest sensors have
// about 150 megapixels) while a damaged header that claims 65535 x 65535 is
// refused before LibRaw allocates anything for it.
constexpr int64_t kMaxPixels = 200 * 1000 * 1000;

struct MemImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using MemImage = std::unique_ptr<libraw_processed_image_t, MemImageDeleter>;

// LibRaw reports damaged data (a file cut short, corrupt samples) on stderr
// by default, and decodes on: the parts it could not read come out black or
// white. Here it is noted instead, for the read to mark its picture (the flag
// is null for objects that only answer the size). Decoders may call this
// from several threads at once.
void noteDataError(void* damaged, const char*, const int)
{
    if (damaged)
        static_cast<std::atomic<bool>*>(damaged)->store(true);
}

bool withinPixelCap(int64_t width, int64_t height)
{
    int64_t pixels = 0;
    return width > 0 && height > 0 && rawSizeMul(&pixels, width, height, kMaxPixels);
}

// Processing settings shared by the object that decodes and the one that
// answers the size question, so that both describe the same output; damaged
// data that `raw` meets set *damaged, when given. `userFlip` replaces the
// file's orientation when it is 0 or more.
void setOutputParams(LibRaw& raw, std::atomic<bool>* damaged = nullptr, int userFlip = -1)
{
    libraw_output_params_t& params = raw.imgdata.params;
    params.four_color_rgb = 1;
    params.use_camera_wb = 1;
    params.use_camera_matrix = 1;
    params.output_color = 1;
    params.output_tiff = 0;
    params.use_fuji_rotate = 1;
    params.green_matching = 1;
    params.user_flip = userFlip;
    raw.set_dataerror_handler(noteDataError, damaged);
}

// The size of the picture LibRaw's processing hands out, known right after
// opening (45-degree sensors turned upright, non-square pixels stretched, a
// transposing orientation swapping the sides). LibRaw's own answer, so it
// cannot drift from the processing; asked of a second object because the size
// call leaves its object unfit for decoding. An invalid size when LibRaw
// cannot tell.
QSize uprightOutputSize(const QByteArray& bytes, int userFlip)
{
    RawReadStream stream(const_cast<char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    auto sizer = std::make_unique<LibRaw>(0);
    setOutputParams(*sizer, nullptr, userFlip);
    if (sizer->open_datastream(&stream) != LIBRAW_SUCCESS || sizer->adjust_sizes_info_only() != LIBRAW_SUCCESS)
        return QSize();
    return QSize(sizer->imgdata.sizes.iwidth, sizer->imgdata.sizes.iheight);
}

// The orientation a DNG states in its first directory (the one place the
// format keeps it), as stored; false when the file states none there.
bool statedDngOrientation(const QByteArray& bytes, uint32_t* value)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const int64_t size = bytes.size();
    if (size < 8 || !((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M')))
        return false;
    const bool little = b[0] == 'I';
    auto u16 = [&](int64_t at) {
        return little ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 : uint32_t(b[at]) << 8 | uint32_t(b[at + 1]);
    };
    auto u32 = [&](int64_t at) { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
    const int64_t ifd = u32(4);
    if (ifd < 8 || ifd > size - 2)
        return false;
    const int64_t entries = u16(ifd);
    for (int64_t e = 0; e < entries && ifd + 2 + (e + 1) * 12 <= size; ++e) {
        const int64_t at = ifd + 2 + e * 12;
        if (u16(at) == 274 && u16(at + 2) == 3 && u32(at + 4) >= 1) {
            *value = u16(at + 8);
            return true;
        }
    }
    return false;
}

// The orientation that replaces LibRaw's for a DNG whose stated orientation
// is no TIFF orientation (1 to 8): LibRaw takes its lowest three bits, which
// turns or mirrors the picture (0, like 8, becomes a quarter turn), where
// other readers take the photo as stored. -1 when LibRaw's stands.
int orientationOverride(const LibRaw& raw, const QByteArray& bytes)
{
    uint32_t stated = 1;
    if (raw.imgdata.idata.dng_version == 0 || !statedDngOrientation(bytes, &stated) || (stated >= 1 && stated <= 8))
        return -1;
    // Only when LibRaw's orientation is the one it made of that value, not
    // one it found elsewhere in the file.
    const int fromStated = "50132467"[stated & 7] - '0';
    return raw.imgdata.sizes.flip == fromStated ? 0 : -1;
}

// Applies a LibRaw orientation code to a picture, the way LibRaw orients its
// processed output: bit 2 transposes, bit 1 flips the rows, bit 0 flips the
// columns (3 = half turn, 5 = quarter turn counter-clockwise, 6 = quarter
// turn clockwise). The flips come first; a transpose is a quarter turn
// clockwise followed by a mirror of the columns.
QImage orient(const QImage& source, int flip)
{
    flip &= 7;
    if (flip == 0)
        return source;
    QImage out = source.mirrored(flip & 1, flip & 2);
    if (flip & 4)
        out = out.transformed(QTransform().rotate(90)).mirrored(true, false);
    if (out.isNull())
        return QImage();
    return out.convertToFormat(QImage::Format_RGB32);
}

// LibRaw's 8-bit bitmap (rows packed, `colors` samples a pixel) as an RGB32
// image. The header is checked against the data before a byte is read.
QImage bitmapToImage(const libraw_processed_image_t& mem)
{
    if (mem.type != LIBRAW_IMAGE_BITMAP || mem.bits != 8 || mem.colors < 1)
        return QImage();
    if (!withinPixelCap(mem.width, mem.height))
        return QImage();
    int64_t rowBytes = 0;
    int64_t needed = 0;
    if (!rawSizeMul(&rowBytes, mem.width, mem.colors)
        || !rawSizeMul(&needed, rowBytes, mem.height)
        || needed > static_cast<int64_t>(mem.data_size))
        return QImage();

    if (rowBytes > INT_MAX)
        return QImage();
    if (mem.colors == 3 || mem.colors == 1) {
        // A view of LibRaw's rows, converted into an image of its own.
        const QImage rows(mem.data, mem.width, mem.height, static_cast<int>(rowBytes),
                          mem.colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
        return rows.convertToFormat(QImage::Format_RGB32);
    }
    // Other sample counts: the first sample of each pixel, as grey.
    QImage image(mem.width, mem.height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    const int colors = mem.colors;
    for (int y = 0; y < mem.height; ++y) {
        const unsigned char* src = mem.data + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < mem.width; ++x, src += colors)
            dst[x] = qRgb(src[0], src[0], src[0]);
    }
    return image;
}

// `wanted`, when not empty, is the size the caller will bring the picture to,
// in the preview's stored orientation.
QImage jpegToImage(const libraw_processed_image_t& mem, QSize wanted)
{
    if (mem.data_size == 0 || mem.data_size > static_cast<unsigned>(INT_MAX))
        return QImage();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mem.data),
                                                     static_cast<int>(mem.data_size));
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer, "JPEG");
    // Qt's decoder allocates the size the JPEG header states before it finds
    // out how much data follow: a damaged preview of a few KB can claim
    // hundreds of megapixels, a gigabyte and many seconds of filling in.
    const QSize stated = reader.size();
    if (!withinPixelCap(stated.width(), stated.height()))
        return QImage();
    // Decoded at the size wanted, the decoder reduces by eighths as it goes
    // and allocates for the reduced picture only: a full-size preview (or a
    // damaged one stating a size its few KB never hold) costs hundreds of
    // megabytes and seconds at its own size, for a file-strip tile of a
    // hundred pixels.
    if (!wanted.isEmpty())
        reader.setScaledSize(wanted);
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    return image.convertToFormat(QImage::Format_RGB32);
}

// The camera's embedded preview, upright; a null image when it is missing,
// too large, damaged or in a form LibRaw cannot hand out. A JPEG preview comes
// at the size `wanted` (upright) when that is not empty, else at its own.
QImage decodePreview(RawDecoder& raw, RawReadStream& stream, QSize wanted = QSize())
{
    const libraw_thumbnail_t& thumb = raw.imgdata.thumbnail;
    if (!withinPixelCap(thumb.twidth, thumb.theight) || !raw.previewFits(stream.size()))
        return QImage();
    stream.startCall();
    if (raw.unpack_thumb() != LIBRAW_SUCCESS)
        return QImage();
    int status = LIBRAW_SUCCESS;
    const MemImage mem(raw.dcraw_make_mem_thumb(&status));
    if (!mem || status != LIBRAW_SUCCESS)
        return QImage();
    const int flip = raw.imgdata.params.user_flip >= 0 ? raw.imgdata.params.user_flip : raw.imgdata.sizes.flip;
    QImage image;
    if (mem->type == LIBRAW_IMAGE_JPEG)
        image = jpegToImage(*mem, (flip & 4) ? wanted.transposed() : wanted);
    else if (mem->type == LIBRAW_IMAGE_BITMAP)
        image = bitmapToImage(*mem);
    if (image.isNull())
        return QImage();
    return orient(image, flip);
}

// The raw sensor data, demosaiced and converted by LibRaw; LibRaw already
// delivers it upright. `halfSize` has LibRaw take each 2 x 2 block of the
// sensor as one pixel instead of demosaicing: a quarter of the work and
// memory, for pictures wanted at half the size or less. *cutShort tells
// whether the raw data ran past the end of the file, or were not found in it:
// several of LibRaw's decoders unpack such a file without a word, the missing
// part black, or as whatever the memory LibRaw took for it held (it does not
// clear that memory), so such a picture may differ from one read to the next.
QImage decodeRawData(RawDecoder& raw, RawReadStream& stream, QSize expected, bool halfSize, bool* cutShort)
{
    *cutShort = false;
    const libraw_image_sizes_t& s = raw.imgdata.sizes;
    if (!withinPixelCap(s.raw_width, s.raw_height) || !withinPixelCap(expected.width(), expected.height()))
        return QImage();
    if (raw.misreadsRawData())
        return QImage();
    raw.imgdata.params.half_size = halfSize ? 1 : 0;
    stream.startCall();
    if (raw.unpack() != LIBRAW_SUCCESS)
        return QImage();
    *cutShort = stream.ranPastEnd() || raw.dataFarTooShort(stream.spent());
    if (raw.dcraw_process() != LIBRAW_SUCCESS)
        return QImage();
    int status = LIBRAW_SUCCESS;
    const MemImage mem(raw.dcraw_make_mem_image(&status));
    if (!mem || status != LIBRAW_SUCCESS)
        return QImage();
    return bitmapToImage(*mem);
}

} // namespace

bool RawDecoder::previewFits(int64_t fileSize) const
{
    // Largest preview the handler unpacks, the size of a 100-megapixel bitmap.
    constexpr int64_t kMaxPreviewBytes = int64_t(300) << 20;

    const libraw_thumbnail_t& thumb = imgdata.thumbnail;
    const int64_t offset = libraw_internal_data.internal_data.toffset;
    const int64_t length = thumb.tlength;
    if (offset < 0 || offset > fileSize || length > kMaxPreviewBytes || length > fileSize - offset)
        return false;
    if (write_thumb == &RawDecoder::jpeg_thumb)
        return length > 0;
    const bool layered = write_thumb == &RawDecoder::layer_thumb;
    if (!layered && write_thumb != &RawDecoder::ppm_thumb && write_thumb != &RawDecoder::ppm16_thumb)
        return true; // previews LibRaw reads by width x height alone

    // Bitmap previews, of which LibRaw allocates width x height x colours
    // (a stated length of 0 reads just that much).
    const unsigned misc = libraw_internal_data.unpacker_data.thumb_misc;
    const int64_t colors = (misc >> 5) & 7;
    const int64_t bytesPerSample = std::max<int64_t>(1, (misc & 31) / 8);
    int64_t pixels = 0;
    int64_t bytes = 0;
    if (!rawSizeMul(&pixels, thumb.twidth, thumb.theight, kMaxPreviewBytes)
        || !rawSizeMul(&bytes, pixels, colors, kMaxPreviewBytes)
        || !rawSizeMul(&bytes, bytes, bytesPerSample, kMaxPreviewBytes) || bytes <= 0 || bytes > fileSize - offset)
        return false;
    if (layered) {
        // A preview stored colour plane by colour plane is read as colours
        // times its stated length into a block of colours x width x height:
        // the stated length must not be more than one plane.
        return length <= pixels;
    }
    if (write_thumb == &RawDecoder::ppm16_thumb) {
        // Kept as 8 bits a sample, and handed out by its stated length.
        return length <= pixels * colors;
    }
    return true;
}

bool RawDecoder::misreadsRawData() const
{
    // LibRaw's choice of decoder, from what it keeps of the raw directory: a
    // DNG without compression (0 or 1), integer samples (float ones have a
    // decoder of their own, which knows tiles), and a tile length (strips
    // leave it at INT_MAX).
    const unpacker_data_t& u = libraw_internal_data.unpacker_data;
    return LibRaw::versionNumber() < LIBRAW_MAKE_VERSION(0, 21, 0) && imgdata.idata.dng_version != 0
        && u.tiff_compress <= 1 && u.tiff_sampleformat != 3 && u.tile_length < unsigned(INT_MAX);
}

bool RawDecoder::dataFarTooShort(uint64_t bytesRead) const
{
    const unpacker_data_t& u = libraw_internal_data.unpacker_data;
    if (imgdata.idata.dng_version == 0 || u.tiff_compress != 7)
        return false;
    const uint64_t samples = uint64_t(imgdata.sizes.raw_width) * imgdata.sizes.raw_height;
    return bytesRead < samples / 256;
}

// ---------------------------------------------------------------------------

RawIOHandlerPrivate::RawIOHandlerPrivate(RawIOHandler* owner) : q(owner) {}

RawIOHandlerPrivate::~RawIOHandlerPrivate()
{
    close();
}

void RawIOHandlerPrivate::close()
{
    // LibRaw reads through the stream, and the stream over the bytes.
    raw.reset();
    stream.reset();
    buffer.clear();
    decoded = false;
}

bool RawIOHandlerPrivate::openBuffer()
{
    raw.reset();
    stream.reset();
    decoded = false;
    if (buffer.isEmpty())
        return false;

    stream = std::make_unique<RawReadStream>(buffer.data(), static_cast<size_t>(buffer.size()));
    raw = std::make_unique<RawDecoder>();
    damaged = false;
    setOutputParams(*raw, &damaged);

    QSize size;
    if (raw->open_datastream(stream.get()) == LIBRAW_SUCCESS) {
        raw->imgdata.params.user_flip = orientationOverride(*raw, buffer);
        size = uprightOutputSize(buffer, raw->imgdata.params.user_flip);
    }
    if (size.width() <= 0 || size.height() <= 0) {
        raw.reset();
        stream.reset();
        return false;
    }
    imageSize = size;
    return true;
}

bool RawIOHandlerPrivate::load(QIODevice* device)
{
    if (!device || device->isSequential())
        return false;
    const qint64 position = device->pos();
    const bool rewound = device->seek(0);
    if (raw)
        return true; // opened before: the bytes are already here
    if (!rewound)
        return false;

    bool ok = false;
    // Qt's byte arrays and LibRaw's object report memory they cannot have by
    // throwing, which would end the program from inside Qt's reader: a file
    // that memory cannot hold now is refused like one LibRaw cannot open.
    try {
        buffer = device->readAll();
        // A short read is an I/O failure, not a smaller file.
        ok = !buffer.isEmpty() && buffer.size() == device->size();
        if (ok) {
            buffer.detach();
            ok = openBuffer();
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        device->seek(position);
        close();
        return false;
    }
    return true;
}

bool RawIOHandlerPrivate::reopen()
{
    if (openBuffer())
        return true;
    close();
    return false;
}

// ---------------------------------------------------------------------------

RawIOHandler::RawIOHandler() : d(new RawIOHandlerPrivate(this)) {}

RawIOHandler::~RawIOHandler()
{
    delete d;
}

bool RawIOHandler::canRead() const
{
    if (!canReadDevice(device()))
        return false;
    setFormat("raw");
    return true;
}

bool RawIOHandler::canReadDevice(QIODevice* device)
{
    if (!device)
        return false;
    RawIOHandlerPrivate probe(nullptr);
    return probe.load(device);
}

// The read proper; RawIOHandler::read turns a failed allocation into a
// failed read.
static bool readPicture(RawIOHandlerPrivate* d, QIODevice* device, QImage* image)
{
    if (!image || !d->load(device))
        return false;

    const bool scaled = d->scaledSize.width() >= 0 && d->scaledSize.height() >= 0;
    const QSize target = scaled ? d->scaledSize : d->imageSize;

    // The preview is worth using only when it has more pixels than asked for.
    const libraw_thumbnail_t& thumb = d->raw->imgdata.thumbnail;
    const bool usePreview = !(thumb.twidth <= target.width() && thumb.theight <= target.height());

    QImage picture;
    bool fromRawData = false;
    bool rawDataDamaged = false;
    if (usePreview) {
        qCDebug(lcRaw, "Using thumbnail");
        if (d->decoded && !d->reopen())
            return false;
        d->decoded = true;
        picture = decodePreview(*d->raw, *d->stream, target);
    }
    if (picture.isNull()) {
        // No usable preview: decode the sensor data (a damaged preview falls
        // back here too, rather than giving an empty picture). A picture
        // asked for at half the size or less (the file strip's tiles) does
        // not need the full demosaic.
        const bool halfSize = scaled && qint64(target.width()) * 2 <= d->imageSize.width()
            && qint64(target.height()) * 2 <= d->imageSize.height();
        qCDebug(lcRaw, "%s", halfSize ? "Decoding raw data at half size" : "Decoding raw data");
        if (d->decoded && !d->reopen())
            return false;
        d->decoded = true;
        bool cutShort = false;
        picture = decodeRawData(*d->raw, *d->stream, d->imageSize, halfSize, &cutShort);
        if (picture.isNull() && !usePreview) {
            // The raw data cannot be decoded: the camera's own preview, when
            // there is one, is the picture, at its own size and marked so the
            // reader can say what it shows.
            if (!d->reopen())
                return false;
            d->decoded = true;
            picture = decodePreview(*d->raw, *d->stream);
            if (picture.isNull())
                return false;
            if (!scaled)
                d->imageSize = picture.size();
            picture.setText(QStringLiteral("Source"), QStringLiteral("camera preview"));
        } else if (picture.isNull()) {
            return false;
        } else {
            fromRawData = true;
            // Decoded in spite of damaged data, or of data the file does not
            // hold: the caller is to tell the user that part of the picture
            // is missing.
            rawDataDamaged = d->damaged.load() || cutShort;
            // What the processing really produced is the size from now on
            // (a half-size decode says nothing about the full size).
            if (!halfSize)
                d->imageSize = picture.size();
        }
    }

    // The raw data come out at their true size; only an explicit request
    // scales them. A preview is brought to the picture's size.
    const QSize deliver = scaled ? d->scaledSize : (fromRawData ? picture.size() : d->imageSize);
    if (picture.size() != deliver) {
        const QString source = picture.text(QStringLiteral("Source"));
        picture = picture.scaled(deliver, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!source.isEmpty())
            picture.setText(QStringLiteral("Source"), source);
    }
    if (picture.isNull())
        return false;
    if (rawDataDamaged)
        picture.setText(QStringLiteral("Damaged"), QStringLiteral("raw data"));
    *image = picture;
    return true;
}

bool RawIOHandler::read(QImage* image)
{
    try {
        return readPicture(d, device(), image);
    } catch (const std::bad_alloc&) {
        // Memory ran short part-way (a fresh LibRaw object, a copy of the
        // picture): the read fails and the caller's image stays as it was.
        // Whatever was opened goes, so that the next read starts afresh.
        d->close();
        return false;
    }
}

QVariant RawIOHandler::option(ImageOption option) const
{
    switch (option) {
    case Size:
        d->load(device());
        return d->imageSize;
    case ScaledSize:
        return d->scaledSize;
    case ImageFormat:
        return static_cast<int>(QImage::Format_RGB32);
    default:
        return QVariant();
    }
}

void RawIOHandler::setOption(ImageOption option, const QVariant& value)
{
    if (option == ScaledSize)
        d->scaledSize = value.toSize();
}

bool RawIOHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == ImageFormat;
}
