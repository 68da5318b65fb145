#include "JpegWriter.h"

#include <QFile>
#include <QtGlobal>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to encodeJpeg444 with the library's message kept.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo)
{
    auto* mgr = reinterpret_cast<ErrorManager*>(cinfo->err);
    // The library's own text for this one ("Insufficient memory (case 4)")
    // tells a user nothing; it says what the rest of the save says.
    if (cinfo->err->msg_code == JERR_OUT_OF_MEMORY)
        std::snprintf(mgr->message, sizeof mgr->message, "not enough memory to encode the picture");
    else
        (*cinfo->err->format_message)(cinfo, mgr->message);
    std::longjmp(mgr->jump, 1);
}

// Warnings (never fatal while compressing) are not printed.
void outputMessage(j_common_ptr) {}

// The rows as the encoder reads them (8-bit grey, or R,G,B bytes). A picture
// already in that layout is read in place. Any other is converted a band of
// rows at a time as the encoder comes to them, by Qt's own conversion of the
// band: the same bytes as converting the whole picture, without a second
// photo-sized copy of it beside the encoder's own buffers.
struct RowSource {
    static constexpr int kBandRows = 64;
    const QImage* image = nullptr;
    QImage::Format format = QImage::Format_RGB888;
    QImage band;
    int bandStart = 0;
};

// Row y in the encoder's layout, or null when its band cannot be converted.
// The band's images live in the source, outside the encoder's error jumps.
const uchar* rowAt(RowSource* s, int y)
{
    const QImage& img = *s->image;
    if (img.format() == s->format)
        return img.constScanLine(y);
    if (s->band.isNull() || y < s->bandStart || y >= s->bandStart + s->band.height()) {
        const int start = y - y % RowSource::kBandRows;
        const int rows = qMin(RowSource::kBandRows, img.height() - start);
        QImage view(img.constScanLine(start), img.width(), rows, img.bytesPerLine(), img.format());
        if (!view.isNull())
            view.setColorTable(img.colorTable());
        s->band = view.isNull() ? QImage() : view.convertToFormat(s->format);
        s->bandStart = start;
        if (s->band.isNull())
            return nullptr;
    }
    return s->band.constScanLine(y - s->bandStart);
}

// The compression itself, kept free of C++ objects with destructors so the
// jump out of it on an error skips nothing. On success *buffer holds the
// file (malloc'd by libjpeg) and *size its length.
bool compress(RowSource* src, bool grey, int quality, const JfifDensity* density, unsigned char** buffer,
              unsigned long* size, ErrorManager* err)
{
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&err->base);
    err->base.error_exit = errorExit;
    err->base.output_message = outputMessage;
    err->message[0] = '\0';
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(src->image->width());
    cinfo.image_height = static_cast<JDIMENSION>(src->image->height());
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    if (density) {
        cinfo.density_unit = static_cast<UINT8>(density->unit);
        cinfo.X_density = static_cast<UINT16>(density->x);
        cinfo.Y_density = static_cast<UINT16>(density->y);
    }
    // Full-resolution colour: no component is subsampled.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rowAt(src, static_cast<int>(cinfo.next_scanline)));
        if (!row) {
            std::snprintf(err->message, sizeof err->message, "not enough memory to encode the picture");
            jpeg_destroy_compress(&cinfo);
            return false;
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Reads the header of an open JPEG file; true with the JFIF density when the
// file has a JFIF header. Free of C++ objects for the same reason as compress.
bool readDensity(FILE* file, JfifDensity* density, ErrorManager* err)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err->base);
    err->base.error_exit = errorExit;
    err->base.output_message = outputMessage;
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    const bool found = cinfo.saw_JFIF_marker;
    if (found) {
        density->unit = cinfo.density_unit;
        density->x = cinfo.X_density;
        density->y = cinfo.Y_density;
    }
    jpeg_destroy_decompress(&cinfo);
    return found;
}

} // namespace

bool readJfifDensity(const QString& path, JfifDensity* density)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    auto* err = static_cast<ErrorManager*>(std::calloc(1, sizeof(ErrorManager)));
    JfifDensity found;
    const bool ok = err && readDensity(file, &found, err);
    std::free(err);
    std::fclose(file);
    // A density of 0 is invalid in JFIF; such a header is not carried on.
    if (!ok || found.unit < 0 || found.unit > 2 || found.x <= 0 || found.y <= 0)
        return false;
    *density = found;
    return true;
}

bool encodeJpeg444(const QImage& img, int quality, QByteArray* out, QString* error, const JfifDensity* density)
{
    if (img.isNull()) {
        *error = QStringLiteral("no picture to encode");
        return false;
    }
    // Rows as the library reads them: 8-bit grey, or R,G,B bytes.
    const bool grey = img.format() == QImage::Format_Grayscale8 || img.format() == QImage::Format_Mono
        || img.format() == QImage::Format_MonoLSB || (img.format() == QImage::Format_Indexed8 && img.allGray());
    RowSource src;
    src.image = &img;
    src.format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    auto* err = static_cast<ErrorManager*>(std::calloc(1, sizeof(ErrorManager)));
    if (!err) {
        *error = QStringLiteral("not enough memory to encode the picture");
        return false;
    }
    const bool ok = compress(&src, grey, qBound(1, quality, 100), density, &buffer, &size, err);
    bool done = false;
    if (ok && buffer && size > 0 && size <= static_cast<unsigned long>(INT_MAX)) {
        *out = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<int>(size));
        done = true;
    } else {
        *error = ok ? QStringLiteral("the picture is too large for a JPEG file") : QString::fromLocal8Bit(err->message);
    }
    std::free(buffer);
    std::free(err);
    return done;
}
