// face_tool's photo reading: a photo reaches the face code the way the program
// shows it, its orientation tag applied.
#include "face_tool_photo.h"
#include "block_picture.h"

#include <QImageWriter>
#include <QTemporaryDir>
#include <QtPlugin>

#include <gtest/gtest.h>

#include <string>

#include "exiv2_quiet.h"

Q_IMPORT_PLUGIN(QRawPlugin)

namespace {

// 6 x 4 blocks of 8 x 8 pixels, grey with the top-left block red (blocks, so
// that JPEG keeps them).
QImage marked()
{
    return blockPicture({ { QPoint(0, 0), qRgb(255, 0, 0) } });
}

// Luma of the packed 4:2:2 record at the centre of block (bx, by).
int lumaOfBlock(const OffscreenImage& rec, int bx, int by)
{
    const int x = bx * 8 + 4, y = by * 8 + 4;
    return rec.plane[0][y * rec.pitch[0] + 2 * x];
}

} // namespace

TEST(FaceToolPhoto, TurnsPhotoAsItsOrientationTagSays)
{
    QTemporaryDir dir;
    // Where the red block of the stored picture ends up once the tag (Exif
    // orientation) is applied.
    struct Case {
        uint16_t orientation;
        QSize blocks;
        int redX, redY;
    };
    const Case cases[] = {
        {1, QSize(6, 4), 0, 0},
        {3, QSize(6, 4), 5, 3},
        {6, QSize(4, 6), 3, 0},
        {8, QSize(4, 6), 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        const QString path = dir.filePath(QStringLiteral("o%1.jpg").arg(c.orientation));
        QImageWriter w(path);
        w.setQuality(100);
        ASSERT_TRUE(w.write(marked()));
        auto file = Exiv2::ImageFactory::open(path.toStdString());
        file->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Orientation"] = c.orientation;
        file->setExifData(exif);
        file->writeMetadata();
        Photo photo;
        std::string error;
        ASSERT_TRUE(loadPhoto(path, &photo, &error)) << error;
        EXPECT_EQ(photo.argb.size(), c.blocks * 8);
        ASSERT_EQ(photo.rec.height, c.blocks.height() * 8);
        ASSERT_GE(photo.rec.width, c.blocks.width() * 8);
        for (int by = 0; by < c.blocks.height(); ++by) {
            for (int bx = 0; bx < c.blocks.width(); ++bx) {
                const bool red = bx == c.redX && by == c.redY;
                SCOPED_TRACE("block " + std::to_string(bx) + ", " + std::to_string(by));
                if (red)
                    EXPECT_LT(lumaOfBlock(photo.rec, bx, by), 100);
                else
                    EXPECT_GT(lumaOfBlock(photo.rec, bx, by), 110);
            }
        }
    }
}
