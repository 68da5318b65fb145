/*
 * Draws one tall picture for comparing looks by eye. makeStrip builds a single test strip,
 * drawContactSheet hands a fresh copy of it to the caller's renderer for each colour table and
 * then each grain, and the labelled results are stacked below the untouched strip. The film data
 * is checked here only for its size; the renderer receives just the table or grain number and the
 * image.
 */
#include "contact_sheet.h"

#include "film_data_builder.h"

#include <QColor>
#include <QFont>
#include <QPainter>

#include <algorithm>

namespace filmdata {

namespace {

constexpr int kRowHeight = 80;
constexpr int kGap = 4;
constexpr int kLabelWidth = 190;
constexpr int kRampWidth = 256;
constexpr int kPatch = 28;
constexpr int kChartWidth = 6 * kPatch;
constexpr int kPhotoWidth = 120;

// The 24 patches of the classic colour rendition chart, in sRGB.
const uint8_t kChart[24][3] = {
    {115, 82, 68},   {194, 150, 130}, {98, 122, 157},  {87, 108, 67},   {133, 128, 177}, {103, 189, 170},
    {214, 126, 44},  {80, 91, 166},   {193, 90, 99},   {94, 60, 108},   {157, 188, 64},  {224, 163, 46},
    {56, 61, 150},   {70, 148, 73},   {175, 54, 60},   {231, 199, 31},  {187, 86, 149},  {8, 133, 161},
    {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},    {52, 52, 52},
};

// The three test pictures of one row, before any look: a grey ramp over a hue
// sweep, the colour chart and the photo.
QImage makeStrip(const QImage& photo)
{
    const int width = kRampWidth + kGap + kChartWidth + kGap + kPhotoWidth;
    QImage strip(width, kRowHeight, QImage::Format_RGB888);
    strip.fill(QColor(40, 40, 40));
    for (int y = 0; y < kRowHeight; ++y)
        for (int x = 0; x < kRampWidth; ++x) {
            QColor c;
            // The upper half has one column per grey level, 0 to 255. Below it the hue goes once
            // round the circle while the brightness climbs from 0.4 to 0.985 at the last row.
            if (y < kRowHeight / 2)
                c = QColor(x, x, x);
            else
                c = QColor::fromHsvF(x / double(kRampWidth), 0.75, 0.4 + 0.6 * (y - kRowHeight / 2) / (kRowHeight / 2.0));
            strip.setPixelColor(x, y, c);
        }
    for (int i = 0; i < 24; ++i) {
        // Six patches to a row: patch 8 sits in column 2, row 1, at x 316, y 20. The one-pixel
        // margin left below lets the background separate the patches.
        const int px = kRampWidth + kGap + (i % 6) * kPatch;
        const int py = (i / 6) * (kRowHeight / 4);
        for (int y = py + 1; y < py + kRowHeight / 4 - 1; ++y)
            for (int x = px + 1; x < px + kPatch - 1; ++x)
                strip.setPixelColor(x, y, QColor(kChart[i][0], kChart[i][1], kChart[i][2]));
    }
    if (!photo.isNull()) {
        // Scaled to cover the whole area and then cropped around the middle: a 400 x 200 photo
        // becomes 160 x 80 and loses 20 columns on each side. A null photo leaves the background
        // showing.
        const QImage scaled = photo.convertToFormat(QImage::Format_RGB888)
                                  .scaled(kPhotoWidth, kRowHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        QPainter p(&strip);
        p.drawImage(QPoint(width - kPhotoWidth, 0), scaled,
                    QRect((scaled.width() - kPhotoWidth) / 2, (scaled.height() - kRowHeight) / 2, kPhotoWidth, kRowHeight));
    }
    return strip;
}

} // namespace

bool drawContactSheet(const std::vector<uint8_t>& data, const QImage& photo, const StripRenderer& render,
                      const QString& path, std::string* error)
{
    if (static_cast<int>(data.size()) != kFileBytes) {
        *error = "film data has the wrong size";
        return false;
    }
    const QImage strip = makeStrip(photo);
    struct Row {
        QString label;
        QImage image;
    };
    std::vector<Row> rows;
    rows.push_back({QStringLiteral("Original"), strip});
    for (int t = 0; t < kLutCount; ++t) {
        // A deep copy, because the renderer writes in place and the strip must stay clean for the
        // rows that follow.
        QImage out = strip.copy();
        render(t, -1, &out);
        rows.push_back({QString("%1  %2").arg(t, 2).arg(QString::fromLatin1(tableInfo(t).name)), out});
    }
    // Grains count from 1 and tables from 0; the -1 marks the table as unused.
    for (int g = 1; g <= kGrainCount; ++g) {
        QImage out = strip.copy();
        render(-1, g, &out);
        rows.push_back({QString("Grain %1").arg(g), out});
    }

    const int width = kLabelWidth + strip.width() + kGap;
    // One gap above each row and one below the last: 67 rows give 67 * 84 + 4 = 5632 pixels.
    const int height = static_cast<int>(rows.size()) * (kRowHeight + kGap) + kGap;
    QImage sheet(width, height, QImage::Format_RGB888);
    sheet.fill(QColor(24, 24, 24));
    QPainter p(&sheet);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(QColor(230, 230, 230));
    int y = kGap;
    for (const Row& row : rows) {
        p.drawText(QRect(8, y, kLabelWidth - 12, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft, row.label);
        p.drawImage(QPoint(kLabelWidth, y), row.image);
        y += kRowHeight + kGap;
    }
    // The painter is still in scope, so it is ended explicitly to finish drawing before the image
    // is saved.
    p.end();
    // No format is passed, so Qt picks it from the path's suffix; an unknown suffix fails here as
    // well.
    if (!sheet.save(path)) {
        *error = "cannot write " + path.toStdString();
        return false;
    }
    return true;
}

} // namespace filmdata
