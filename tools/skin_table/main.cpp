// skin-table: builds the skin-likelihood table (16 luma slices x 128 x 128
// chroma cells, one byte each) from labelled colour face photos.
//
//   skin-table LABELS.jsonl IMAGE_ROOT OUT.bin [PREFIX]
//
// Every face of every photo whose file name starts with PREFIX (default
// "images/wm_") adds its reference skin pixels (skin_reference.h) at
// [Y >> 4][Cb >> 1][Cr >> 1], converted with the engine's own colour
// conversion. The counts are smoothed and each luma slice is scaled so that
// its largest cell is 255.
#include "engine_core.h"
#include "skin_reference.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// 256 luma values in steps of 16 and 256 chroma values in steps of 2, which makes a table of
// 262,144 bytes.
constexpr int kSlices = 16, kCells = 128;

// Takes indices that are already reduced, not raw colour values. Cr runs fastest, then Cb, then
// the slice: (8, 55, 75) gives (8 * 128 + 55) * 128 + 75 = 138187. This is also the byte order of
// the output file.
size_t cell(int y, int cb, int cr)
{
    return (static_cast<size_t>(y) * kCells + cb) * kCells + cr;
}

// Separable smoothing: 1-2-3-2-1 on both chroma axes, 1-2-1 across slices.
std::vector<double> smooth(const std::vector<double>& in)
{
    // The passes alternate between the buffers: in to a along Cr, a to b along Cb, b to a across
    // slices. The weights are not normalised (a lone sample counts 3 * 3 * 2 = 18 in its own
    // cell), which does not matter because main divides each slice by its own peak.
    std::vector<double> a(in.size(), 0.0), b(in.size(), 0.0);
    const double k5[5] = {1, 2, 3, 2, 1};
    for (int y = 0; y < kSlices; ++y)
        for (int cb = 0; cb < kCells; ++cb)
            for (int cr = 0; cr < kCells; ++cr) {
                double s = 0;
                // Neighbours past the edge are left out; without the test the index would run into
                // the next row of cells.
                for (int d = -2; d <= 2; ++d)
                    if (cr + d >= 0 && cr + d < kCells)
                        s += k5[d + 2] * in[cell(y, cb, cr + d)];
                a[cell(y, cb, cr)] = s;
            }
    for (int y = 0; y < kSlices; ++y)
        for (int cb = 0; cb < kCells; ++cb)
            for (int cr = 0; cr < kCells; ++cr) {
                double s = 0;
                for (int d = -2; d <= 2; ++d)
                    if (cb + d >= 0 && cb + d < kCells)
                        s += k5[d + 2] * a[cell(y, cb + d, cr)];
                b[cell(y, cb, cr)] = s;
            }
    for (int y = 0; y < kSlices; ++y)
        for (int cb = 0; cb < kCells; ++cb)
            for (int cr = 0; cr < kCells; ++cr) {
                // The first and last slices have one neighbour only. This pass also gives values
                // to an empty slice next to a filled one.
                double s = 2 * b[cell(y, cb, cr)];
                if (y > 0)
                    s += b[cell(y - 1, cb, cr)];
                if (y + 1 < kSlices)
                    s += b[cell(y + 1, cb, cr)];
                a[cell(y, cb, cr)] = s;
            }
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LABELS.jsonl IMAGE_ROOT OUT.bin [PREFIX]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[2];
    const QString prefix = argc > 4 ? QString::fromUtf8(argv[4]) : QStringLiteral("images/wm_");
    QFile labels(QString::fromUtf8(argv[1]));
    if (!labels.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<double> counts(static_cast<size_t>(kSlices) * kCells * kCells, 0.0);
    long photos = 0, faces = 0, pixels = 0;
    while (!labels.atEnd()) {
        // One JSON object per line. A line that does not parse gives an empty file name, which is
        // dropped by the prefix test or by the failed load.
        const QJsonObject rec = QJsonDocument::fromJson(labels.readLine()).object();
        const QString file = rec.value("file").toString();
        if (!file.startsWith(prefix))
            continue;
        QImage img(QString::fromStdString(root + "/") + file);
        // A grey photo would add all its skin to the neutral chroma cells, whatever the skin's
        // real colour.
        if (img.isNull() || img.isGrayscale())
            continue;
        // The loop below reads three bytes per pixel in the order R, G, B.
        img = img.convertToFormat(QImage::Format_RGB888);
        ++photos;
        std::vector<uint8_t> mask;
        for (const QJsonValue& fv : rec.value("faces").toArray()) {
            const QJsonArray pts = fv.toObject().value("lm68").toArray();
            if (pts.size() != 68)
                continue;
            std::array<skinref::Pt, 68> lm;
            for (int i = 0; i < 68; ++i)
                lm[i] = {pts[i].toArray()[0].toDouble(), pts[i].toArray()[1].toDouble()};
            // Scale 1.0 gives the mask the photo's own size. The call clears the mask first, so
            // the buffer can serve face after face; a pixel inside two faces is counted for both.
            skinref::referenceMask(lm, 1.0, img.width(), img.height(), mask);
            ++faces;
            for (int y = 0; y < img.height(); ++y) {
                // Image rows may be padded, so each is fetched by its scan line, while the mask
                // has exactly width bytes per row.
                const uchar* row = img.constScanLine(y);
                for (int x = 0; x < img.width(); ++x) {
                    if (!mask[static_cast<size_t>(y) * img.width() + x])
                        continue;
                    uint32_t ycc = 0;
                    rgbToYcbcrPixel(uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2], &ycc);
                    // Y, Cb and Cr lie in bits 16-23, 8-15 and 0-7, and each shift also drops the
                    // low bits: Y 128, Cb 110, Cr 150 go to cell (8, 55, 75).
                    counts[cell(int(ycc >> 20 & 15), int(ycc >> 9 & 127), int(ycc >> 1 & 127))] += 1.0;
                    ++pixels;
                }
            }
        }
    }
    const std::vector<double> sm = smooth(counts);
    std::vector<uint8_t> table(counts.size(), 0);
    std::vector<int> usable;
    // Collects, in ascending order, the slices that still have a value after smoothing. With none,
    // the next loop does not run and the table stays zero.
    for (int y = 0; y < kSlices; ++y) {
        double peak = 0;
        for (int i = 0; i < kCells * kCells; ++i)
            peak = std::max(peak, sm[cell(y, 0, 0) + i]);
        if (peak > 0)
            usable.push_back(y);
    }
    for (int y = 0; y < kSlices && !usable.empty(); ++y) {
        // A slice without any sample borrows the nearest slice that has some.
        int src = usable.front();
        // The strict comparison keeps the darker slice on a tie: with 3 and 7 usable, slice 5
        // takes 3.
        for (int u : usable)
            if (std::abs(u - y) < std::abs(src - y))
                src = u;
        // src comes from usable, so the peak is above zero and the division is defined. A cell at
        // half the peak becomes 128, and one below 1/510 of it rounds to 0.
        double peak = 0;
        for (int i = 0; i < kCells * kCells; ++i)
            peak = std::max(peak, sm[cell(src, 0, 0) + i]);
        for (int i = 0; i < kCells * kCells; ++i)
            table[cell(y, 0, 0) + i] = static_cast<uint8_t>(std::lround(255.0 * sm[cell(src, 0, 0) + i] / peak));
    }
    FILE* out = std::fopen(argv[3], "wb");
    // A short write counts as a failure too.
    if (!out || std::fwrite(table.data(), 1, table.size(), out) != table.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        if (out)
            std::fclose(out);
        return 1;
    }
    std::fclose(out);
    long nonZero = 0;
    for (uint8_t v : table)
        nonZero += v != 0;
    std::printf("photos %ld faces %ld pixels %ld non-zero cells %ld\n", photos, faces, pixels, nonZero);
    // Takes full 0..255 values and reduces them as the counting does, so the three printed scores
    // give a quick check of the table; the middle one is neutral grey.
    auto probe = [&](int Y, int cb, int cr) { return int(table[cell(Y >> 4, cb >> 1, cr >> 1)]); };
    std::printf("(128,110,150) %d  (128,128,128) %d  (128,140,180) %d\n", probe(128, 110, 150), probe(128, 128, 128),
                probe(128, 140, 180));
    return 0;
}
