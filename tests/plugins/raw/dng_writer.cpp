/*
 * Builds small DNG files from a DngLayout, checks decoded pictures against the pattern they hold,
 * and edits the finished bytes to make odd or damaged files. A single rule for which quadrant a
 * pixel lies in colours both the preview and the raw samples, and the checker compares with the
 * same four colours, rearranged for the orientation. writeDng goes through libtiff and a temporary
 * file, where the order of the directory writes decides which directory becomes the sub-IFD. The
 * patching functions come afterwards: they work on the byte array alone, find entries by walking
 * the directories, and accept only little-endian files that start with "II".
 */
#include "dng_writer.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace dngtest {

// Each channel is 0 or 255, which writeRawIfd relies on when it turns a channel into either zero
// or kWhite. The extern declaration in the header gives this const array external linkage; without
// it the array would be private to this source file.
const QRgb kQuadrants[4] = { qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255) };

namespace {

// Serves both as the largest sample written and as the WhiteLevel tag, so a lit channel decodes to
// full brightness although the samples are 16 bits wide.
constexpr uint16_t kWhite = 4095;

// Doubling the coordinate avoids rounding half of an odd size. With a width of 5, x = 2 gives 4 <
// 5 and stays left, while x = 3 gives 6 and goes right, so the middle column belongs to the left
// quadrants and the middle row to the upper ones.
int quadrantAt(int x, int y, int width, int height)
{
    return (y * 2 >= height ? 2 : 0) + (x * 2 >= width ? 1 : 0);
}

// XYZ (D65) to linear sRGB: makes the camera's colour space linear sRGB.
const float kColorMatrix[9] = { 3.2404542f, -1.5371385f, -0.4985314f,
                                -0.9692660f, 1.8760108f, 0.0415560f,
                                0.0556434f, -0.2040259f, 1.0572252f };

// Fills the current directory and its one strip but does not write the directory out; writeDng
// does that. A bitmap passes through libtiff's strip encoder, while a JPEG is a complete file made
// by Qt that must bypass libtiff's own JPEG codec. That bypass also lets the BrokenJpeg bytes
// through unchanged.
bool writePreviewIfd(TIFF* tif, const DngLayout& layout)
{
    const QImage preview = patternImage(layout.previewWidth, layout.previewHeight);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(layout.previewWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(layout.previewHeight));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // As many rows per strip as the picture has makes strip 0 the whole preview, so a single write
    // call suffices: 96 x 64 x 3 = 18432 bytes for the default bitmap.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(layout.previewHeight));
    if (layout.preview == Preview::Bitmap) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        std::vector<uint8_t> rgb;
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x) {
                const QRgb p = preview.pixel(x, y);
                rgb.insert(rgb.end(), { uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)) });
            }
        // libtiff's strip and tile writers return the number of bytes written, or -1 on failure,
        // hence the comparison with zero.
        return TIFFWriteEncodedStrip(tif, 0, rgb.data(), tmsize_t(rgb.size())) >= 0;
    }
    // A JPEG preview is stored as the strip's raw bytes.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    if (!writer.write(preview))
        return false;
    if (layout.preview == Preview::BrokenJpeg) {
        // Keep the start-of-image marker, wreck the headers after it.
        for (int i = 2; i < jpeg.size(); ++i)
            jpeg[i] = char(0x5A);
    }
    return TIFFWriteRawStrip(tif, 0, jpeg.data(), tmsize_t(jpeg.size())) >= 0;
}

// Sets tags on whichever directory is current, so it has to run before the TIFFWriteDirectory that
// finishes IFD 0.
void setCameraTags(TIFF* tif, const DngLayout& layout)
{
    const uint8_t version[4] = { 1, 4, 0, 0 };
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_MAKE, "Lustrel");
    TIFFSetField(tif, TIFFTAG_MODEL, "Pattern");
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Lustrel Pattern");
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(layout.orientation));
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, kColorMatrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21)); // D65
    // Equal neutral values say that white already has equal channels in camera space, so white
    // balance leaves the quadrant colours alone.
    const float neutral[3] = { 1.0f, 1.0f, 1.0f };
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
}

// Sets the tags first and then writes the samples, since libtiff needs the size, depth and strip
// or tile layout before it accepts data. Like writePreviewIfd, it leaves writing the directory to
// the caller.
bool writeRawIfd(TIFF* tif, const DngLayout& layout)
{
    const bool cfa = layout.mosaic == Mosaic::Cfa;
    const int samples = cfa ? 1 : 3;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(layout.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(layout.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, cfa ? PHOTOMETRIC_CFA : 34892 /* linear raw */);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Tile and strip tags exclude each other, and the same test on tileSize picks the matching
    // write call below. TIFF requires tile sides to be multiples of 16.
    if (layout.tileSize > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(layout.tileSize));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(layout.tileSize));
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(layout.height));
    }
    if (cfa) {
        const uint16_t dim[2] = { 2, 2 };
        const uint8_t rggb[4] = { 0, 1, 1, 2 };
        // TIFFSetField is variadic, so the compiler checks no argument types. Some tags take a
        // count and a pointer, others, like this one and DefaultScale, just the pointer to a fixed
        // number of values.
        TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dim);
        TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, rggb);
    }
    const float black[1] = { 0.0f };
    const uint32_t white[1] = { kWhite };
    TIFFSetField(tif, TIFFTAG_BLACKLEVEL, 1, black);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, white);
    if (layout.scaleX != 1.0f || layout.scaleY != 1.0f) {
        const float scale[2] = { layout.scaleX, layout.scaleY };
        TIFFSetField(tif, TIFFTAG_DEFAULTSCALE, scale);
    }

    // Holds the whole picture row by row, with the samples of a pixel side by side. The default
    // mosaic layout has 48 x 32 = 1536 samples, or 3072 bytes, which is why the byte counts passed
    // to libtiff are twice the vector's size.
    std::vector<uint16_t> data;
    data.reserve(size_t(layout.width) * layout.height * samples);
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) {
            const QRgb colour = kQuadrants[quadrantAt(x, y, layout.width, layout.height)];
            const int rgb[3] = { qRed(colour), qGreen(colour), qBlue(colour) };
            if (cfa) {
                // RGGB: red on even rows and columns, blue on odd ones.
                const int channel = (y & 1) ? ((x & 1) ? 2 : 1) : ((x & 1) ? 1 : 0);
                // A mosaic site records just its own channel. In the red quadrant the site (0, 0)
                // gets 4095, while (1, 0) and (1, 1) get 0; in the white quadrant all sites get
                // 4095.
                data.push_back(rgb[channel] ? kWhite : 0);
            } else {
                for (int c = 0; c < 3; ++c)
                    data.push_back(rgb[c] ? kWhite : 0);
            }
        }
    if (layout.tileSize <= 0)
        return TIFFWriteEncodedStrip(tif, 0, data.data(), tmsize_t(data.size() * 2)) >= 0;
    // Tiles in reading order, the parts past the picture's edges zero.
    const int side = layout.tileSize;
    // Every tile is written at full size, even at the right and bottom edges. With a width of 48
    // and a side of 32, the second tile has 16 columns of picture and 16 of zeros. Going across
    // before down matches libtiff's tile numbering, so a running index is enough.
    std::vector<uint16_t> tile;
    uint32_t index = 0;
    for (int ty = 0; ty < layout.height; ty += side)
        for (int tx = 0; tx < layout.width; tx += side) {
            tile.assign(size_t(side) * side * samples, 0);
            for (int y = ty; y < std::min(ty + side, layout.height); ++y)
                for (int x = tx; x < std::min(tx + side, layout.width); ++x)
                    for (int c = 0; c < samples; ++c)
                        tile[(size_t(y - ty) * side + (x - tx)) * samples + c]
                            = data[(size_t(y) * layout.width + x) * samples + c];
            if (TIFFWriteEncodedTile(tif, index++, tile.data(), tmsize_t(tile.size() * 2)) < 0)
                return false;
        }
    return true;
}

} // namespace

// Uses the same quadrant rule as the raw samples, so preview and raw data show the same picture
// even when their sizes differ.
QImage patternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, kQuadrants[quadrantAt(x, y, width, height)]);
    return image;
}

// The temporary directory is removed when the function returns, so the bytes are read into memory
// before that. libtiff writes in the host's byte order here, which makes the result fit for the
// patching functions on little-endian machines.
QByteArray writeDng(const DngLayout& layout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pattern.dng"));
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    EXPECT_NE(tif, nullptr);
    if (!tif)
        return QByteArray();
    bool ok = true;
    if (layout.preview != Preview::None) {
        // IFD 0 holds the preview and the camera tags; the raw data sit in its sub-IFD.
        uint64_t subIfd = 0;
        // Announcing one sub-IFD makes libtiff treat the next directory written after this one as
        // that sub-IFD, and it fills in the offset then. The preview directory must therefore be
        // written first and the raw directory straight after it.
        TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &subIfd);
        setCameraTags(tif, layout);
        ok = writePreviewIfd(tif, layout) && TIFFWriteDirectory(tif);
        ok = ok && writeRawIfd(tif, layout) && TIFFWriteDirectory(tif);
    } else {
        setCameraTags(tif, layout);
        ok = writeRawIfd(tif, layout) && TIFFWriteDirectory(tif);
    }
    // Closing flushes what libtiff still holds, so it must come before the file is read back, and
    // it happens on failure too.
    TIFFClose(tif);
    EXPECT_TRUE(ok) << "libtiff refused the DNG";
    QFile file(path);
    if (!ok || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Rows are indexed by orientation and columns by displayed quadrant. For orientation 6, q = 0
// gives 2: after a clockwise quarter turn the top left shows the stored bottom left, blue. An
// orientation outside 1 to 8 counts as 1, but q must be 0 to 3.
int orientedQuadrant(int orientation, int q)
{
    // Which source quadrant each displayed quadrant shows, per TIFF orientation.
    static const int table[9][4] = {
        { 0, 1, 2, 3 }, // (unused)
        { 0, 1, 2, 3 }, // 1: as stored
        { 1, 0, 3, 2 }, // 2: mirrored left to right
        { 3, 2, 1, 0 }, // 3: half turn
        { 2, 3, 0, 1 }, // 4: mirrored top to bottom
        { 0, 2, 1, 3 }, // 5: transposed
        { 2, 0, 3, 1 }, // 6: quarter turn clockwise
        { 3, 1, 2, 0 }, // 7: transverse
        { 1, 3, 0, 2 }, // 8: quarter turn counter-clockwise
    };
    return table[orientation >= 1 && orientation <= 8 ? orientation : 1][q];
}

// Compares red, green and blue separately and ignores alpha, stopping at the first mismatch. The
// image must be large enough for each quadrant to keep some pixels inside the inset, or there is
// nothing to compare.
bool showsPattern(const QImage& image, int orientation, int inset, int tolerance, QString* why)
{
    const int w = image.width();
    const int h = image.height();
    for (int q = 0; q < 4; ++q) {
        const QRgb want = kQuadrants[orientedQuadrant(orientation, q)];
        // Rounding up for the far half and down for the near half leaves out the middle column or
        // row of an odd size. For 48 x 32 with an inset of 4, the top left covers x 4 to 19 and y
        // 4 to 11, and the top right starts at x = 28.
        const int x0 = (q & 1) ? (w + 1) / 2 : 0;
        const int x1 = (q & 1) ? w : w / 2;
        const int y0 = (q & 2) ? (h + 1) / 2 : 0;
        const int y1 = (q & 2) ? h : h / 2;
        for (int y = y0 + inset; y < y1 - inset; ++y)
            for (int x = x0 + inset; x < x1 - inset; ++x) {
                const QRgb got = image.pixel(x, y);
                if (std::abs(qRed(got) - qRed(want)) > tolerance
                    || std::abs(qGreen(got) - qGreen(want)) > tolerance
                    || std::abs(qBlue(got) - qBlue(want)) > tolerance) {
                    if (why)
                        *why = QStringLiteral("pixel (%1, %2) is %3, quadrant %4 wants %5")
                                   .arg(x).arg(y).arg(got, 8, 16, QLatin1Char('0')).arg(q)
                                   .arg(want, 8, 16, QLatin1Char('0'));
                    return false;
                }
            }
    }
    return true;
}

// Walks the directories by hand. Each starts with a 2-byte entry count, followed by 12-byte
// entries: tag at 0, type at 2, count at 4, value at 8. The new value goes into the entry's own
// value field, so the tag's value has to be stored there and not elsewhere in the file.
int patchTag(QByteArray* tiff, unsigned tag, unsigned value)
{
    // The cast to uint8_t matters where char is signed: a byte of 0xFF would otherwise widen to a
    // negative number and spoil the bits above it.
    auto u16 = [&](int at) { return unsigned(uint8_t(tiff->at(at))) | unsigned(uint8_t(tiff->at(at + 1))) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    if (tiff->size() < 8 || !tiff->startsWith("II"))
        return 0;
    std::vector<unsigned> ifds { u32(4) };
    int changed = 0;
    // The list grows while it is walked, as sub-IFDs are found, so the loop uses an index;
    // push_back could invalidate iterators.
    for (size_t i = 0; i < ifds.size(); ++i) {
        const int at = int(ifds[i]);
        if (at <= 0 || at + 2 > tiff->size())
            continue;
        const unsigned count = u16(at);
        for (unsigned e = 0; e < count; ++e) {
            const int entry = at + 2 + int(e) * 12;
            if (entry + 12 > tiff->size())
                break;
            const unsigned entryTag = u16(entry);
            const unsigned type = u16(entry + 2);
            // Tag 330 is SubIFDs. With a count of 1 the value field is the directory's offset
            // itself; with more, it would point to a list of offsets, which is not followed.
            if (entryTag == 330 && u32(entry + 4) == 1)
                ifds.push_back(u32(entry + 8));
            if (entryTag == tag && (type == 3 || type == 4)) {
                // Writes the low byte first and only as many bytes as the type holds, so a SHORT
                // given 0x12345 receives 0x2345.
                for (int b = 0; b < (type == 3 ? 2 : 4); ++b)
                    (*tiff)[entry + 8 + b] = char((value >> (8 * b)) & 0xFF);
                ++changed;
            }
        }
    }
    return changed;
}

namespace {

// The offset of entry `tag` of directory `ifd` (0: IFD0, 1: its first sub-IFD), or -1.
int entryOffset(const QByteArray& tiff, int ifd, unsigned tag)
{
    auto u16 = [&](int at) { return unsigned(uint8_t(tiff.at(at))) | unsigned(uint8_t(tiff.at(at + 1))) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    // Returns the position of the first matching entry, whose 12 bytes are then known to lie
    // inside the file. The patching functions rely on this when they write into the entry without
    // further checks.
    auto find = [&](int at, unsigned wanted) {
        if (at <= 0 || at + 2 > tiff.size())
            return -1;
        const unsigned count = u16(at);
        for (unsigned e = 0; e < count; ++e) {
            const int entry = at + 2 + int(e) * 12;
            if (entry + 12 > tiff.size())
                break;
            if (u16(entry) == wanted)
                return entry;
        }
        return -1;
    };
    if (tiff.size() < 8 || !tiff.startsWith("II"))
        return -1;
    const int ifd0 = int(u32(4));
    if (ifd == 0)
        return find(ifd0, tag);
    // Looks up SubIFDs in IFD 0 and reads its value field as the directory's offset, which holds
    // when it lists a single sub-IFD, as in the files from writeDng.
    const int sub = find(ifd0, 330);
    if (sub < 0 || ifd != 1)
        return -1;
    return find(int(u32(sub + 8)), tag);
}

// Does no range check: the caller must know that the four bytes lie inside the array.
void putU32(QByteArray* tiff, int at, uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        (*tiff)[at + b] = char((value >> (8 * b)) & 0xFF);
}

} // namespace

// Changes the count but not the value field, whose meaning may change with it. Two SHORTs of 2 fit
// in the entry, but with a count of 0x7FFFFFFF a reader takes the same four bytes as the offset
// 0x00020002.
bool patchCount(QByteArray* tiff, int ifd, unsigned tag, uint32_t count)
{
    const int entry = entryOffset(*tiff, ifd, tag);
    if (entry < 0)
        return false;
    putU32(tiff, entry + 4, count);
    return true;
}

// Writes in the entry's value field, as patchTag does. For a SHORT the last two bytes of the field
// stay as they were, so a second SHORT packed there survives. Any other type returns false with
// the bytes untouched.
bool patchValue(QByteArray* tiff, int ifd, unsigned tag, uint32_t value)
{
    const int entry = entryOffset(*tiff, ifd, tag);
    if (entry < 0)
        return false;
    const unsigned type = unsigned(uint8_t(tiff->at(entry + 2))) | unsigned(uint8_t(tiff->at(entry + 3))) << 8;
    if (type == 3) {
        (*tiff)[entry + 8] = char(value & 0xFF);
        (*tiff)[entry + 9] = char((value >> 8) & 0xFF);
    } else if (type == 4) {
        putU32(tiff, entry + 8, value);
    } else {
        return false;
    }
    return true;
}

// Appends a copy of each strip or tile and points its offset at the copy. The old bytes stay in
// place, so nothing else in the file shifts and no other offset needs changing; the file grows by
// the size of the raw data.
bool putRawDataLast(QByteArray* tiff)
{
    const int ifd = entryOffset(*tiff, 0, 330 /* SubIFDs */) >= 0 ? 1 : 0;
    auto u16 = [&](int at) { return uint32_t(uint8_t(tiff->at(at))) | uint32_t(uint8_t(tiff->at(at + 1))) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    int offsetEntry = entryOffset(*tiff, ifd, 273 /* StripOffsets */);
    int countEntry = entryOffset(*tiff, ifd, 279 /* StripByteCounts */);
    if (offsetEntry < 0) {
        offsetEntry = entryOffset(*tiff, ifd, 324 /* TileOffsets */);
        countEntry = entryOffset(*tiff, ifd, 325 /* TileByteCounts */);
    }
    if (offsetEntry < 0 || countEntry < 0)
        return false;
    // Where an entry's values are (in the entry when they fit in 4 bytes) and
    // how wide each is: SHORT or LONG.
    struct Values {
        int at = -1;
        int width = 0;
        uint32_t count = 0;
    };
    auto values = [&](int entry) {
        Values v;
        const uint32_t type = u16(entry + 2);
        v.width = type == 3 ? 2 : type == 4 ? 4 : 0;
        v.count = u32(entry + 4);
        if (v.width == 0)
            return v;
        // One LONG or two SHORTs fit in the entry; two LONGs need 8 bytes, so the field then holds
        // the offset of a table. The 64-bit product keeps a huge count from wrapping past the
        // range check that follows.
        v.at = qint64(v.width) * v.count <= 4 ? entry + 8 : int(u32(entry + 8));
        if (qint64(v.at) + qint64(v.width) * v.count > tiff->size())
            v.at = -1;
        return v;
    };
    const Values offsets = values(offsetEntry);
    const Values counts = values(countEntry);
    // Offsets must be LONG because the new ones are written as 4 bytes. Byte counts are only read,
    // so they may also be SHORT. An unsupported type leaves `at` at -1 and ends here.
    if (offsets.at < 0 || counts.at < 0 || offsets.width != 4 || offsets.count == 0 || counts.count != offsets.count)
        return false;
    for (uint32_t i = 0; i < offsets.count; ++i) {
        const int slot = offsets.at + 4 * int(i);
        const uint32_t offset = u32(slot);
        const uint32_t bytes = counts.width == 2 ? u16(counts.at + 2 * int(i)) : u32(counts.at + 4 * int(i));
        if (qint64(offset) + bytes > tiff->size())
            return false;
        // The size before appending is where the copy will start. Chunks keep their order, so
        // cutting the end of the file loses the last tiles or rows first: in the default one-strip
        // mosaic, 96 bytes are one row.
        const int at = tiff->size();
        tiff->append(tiff->mid(int(offset), int(bytes)));
        putU32(tiff, slot, uint32_t(at));
    }
    return true;
}

} // namespace dngtest
