// face_tool's photo reading and portrait run: a photo reaches the face code
// the way the program shows it, its orientation tag applied, and the retouched
// picture is the one the Portrait tab shows.
#include "face_tool_photo.h"
#include "block_picture.h"
#include "given_faces.h"
#include "given_faces_controller.h"

#include "IQEngineController.h"

#include <QFile>
#include <QImageWriter>
#include <QPainter>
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

// A face-like oval at `face` on a picture of one-pixel red and blue columns:
// neighbours of different colours, which the 4:2:2 form cannot keep.
QImage stripedFacePhoto(QSize size, const QRect& face)
{
    QImage img(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, x & 1 ? qRgb(30, 40, 220) : qRgb(230, 30, 40));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(215, 160, 130));
    p.drawEllipse(face);
    p.setBrush(QColor(60, 40, 30));
    const int ew = face.width() / 6, eh = face.height() / 14;
    for (int ex : {face.left() + face.width() * 3 / 10, face.left() + face.width() * 7 / 10})
        p.drawEllipse(QRect(ex - ew / 2, face.top() + face.height() * 4 / 10, ew, eh));
    p.setBrush(QColor(170, 60, 70));
    p.drawEllipse(QRect(face.left() + face.width() * 35 / 100, face.top() + face.height() * 72 / 100,
                        face.width() * 3 / 10, face.height() / 10));
    return img;
}

// The picture written as a PNG into dir and read back by the tool's reader.
::testing::AssertionResult savedAndLoaded(const QImage& picture, const QTemporaryDir& dir, Photo* photo)
{
    const QString path = dir.filePath(QStringLiteral("striped.png"));
    if (!picture.save(path))
        return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    std::string error;
    if (!loadPhoto(path, photo, &error))
        return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(FaceToolPhoto, PortraitPictureIsTheOnePortraitTabShows)
{
    // Odd sizes: the record is wider than the photo and the retouch gets a
    // spare row.
    const QRect face(60, 30, 90, 110);
    const QImage drawn = stripedFacePhoto(QSize(203, 151), face);
    QTemporaryDir dir;
    Photo photo;
    ASSERT_TRUE(savedAndLoaded(drawn, dir, &photo));

    PortraitRetouch run;
    std::string error;
    ASSERT_TRUE(retouchPortrait(photo, facesAt({face}), 80, 60, &run, &error)) << error;
    EXPECT_EQ(run.analysis, 0);
    ASSERT_EQ(run.process, 0);

    GivenFacesController c({face});
    QImage shown;
    QObject::connect(&c, &IQEngineController::processFinished, [&shown](QImage img, int status) {
        if (status == 0)
            shown = img;
    });
    c.setImage(photo.argb);
    IQFaceSalonParameters p;
    p.soften = 80;
    p.whiten = 60;
    c.faceEngine()->setParameters(p, 0);
    c.switchOperation(OperationAdjustment, OperationPortrait);
    c.startProcess(OperationPortrait, true);
    c.waitForDone();
    ASSERT_FALSE(shown.isNull());

    ASSERT_EQ(run.picture.size(), drawn.size());
    int differing = 0, changed = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            differing += run.picture.pixel(x, y) != shown.pixel(x, y);
            changed += run.picture.pixel(x, y) != drawn.pixel(x, y);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(changed, 0);
    // Far from the face the stripes are the photo's own.
    for (const QPoint& at : {QPoint(0, 0), QPoint(1, 0), QPoint(201, 75), QPoint(202, 150)})
        EXPECT_EQ(run.picture.pixel(at), drawn.pixel(at)) << at.x() << ", " << at.y();
}

TEST(FaceToolPhoto, PortraitWithoutFacesFailsAndKeepsThePhoto)
{
    // The Portrait tab has nothing to retouch: the wrapper's process says so
    // and the photo stays exactly as it was (not passed through 4:2:2).
    const QImage drawn = stripedFacePhoto(QSize(203, 151), QRect(60, 30, 90, 110));
    QTemporaryDir dir;
    Photo photo;
    ASSERT_TRUE(savedAndLoaded(drawn, dir, &photo));
    PortraitRetouch run;
    std::string error;
    ASSERT_TRUE(retouchPortrait(photo, IQFaceList(), 80, 60, &run, &error)) << error;
    EXPECT_EQ(run.process, ENGINE_ERR_NO_FACES);
    EXPECT_EQ(run.picture.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32));
}

TEST(FaceToolPhoto, SkinMaskCoversEveryRowOfThePhoto)
{
    // The Portrait tab's analysis gets a photo of odd height with its spare
    // row, and its masks reach the photo's last row; so must the tool's.
    for (int height : {151, 150, 67}) {
        SCOPED_TRACE(height);
        const QRect face(60, height - 60, 90, 60);
        QTemporaryDir dir;
        Photo photo;
        ASSERT_TRUE(savedAndLoaded(stripedFacePhoto(QSize(203, height), face), dir, &photo));
        std::vector<SkinMask> masks;
        std::string error;
        ASSERT_TRUE(skinMasks(photo, facesAt({face}), &masks, &error)) << error;
        ASSERT_EQ(masks.size(), 1u);
        const SkinMask& m = masks[0];
        ASSERT_EQ(m.status, 0);
        ASSERT_GT(m.scale, 0);
        EXPECT_GE(m.width * m.scale, 203);
        EXPECT_GE(m.height * m.scale, height);
        EXPECT_GT(m.skin, 0);
    }
}

TEST(FaceToolPhoto, DrawFileOfEachPhotoIsNumberedInItsOwnName)
{
    struct Case {
        const char* out;
        size_t index, count;
        const char* expected;
    };
    const Case cases[] = {
        {"out.png", 0, 1, "out.png"},
        {"out.png", 1, 3, "out-2.png"},
        {"faces/out.png", 0, 2, "faces/out-1.png"},
        {"my.photos/out.png", 1, 2, "my.photos/out-2.png"},
        // A dot of a folder, or of a name that starts with it, is no extension.
        {"my.photos/out", 0, 2, "my.photos/out-1"},
        {"./out", 1, 2, "./out-2"},
        {"../.boxes", 0, 2, "../.boxes-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawFileName(c.out, c.index, c.count), c.expected) << c.out;
}

TEST(FaceToolPhoto, PictureTooLargeToOpenIsSaidToBeSo)
{
    // A PNG of 40000 x 40000 grey pixels with the start of its rows only: more
    // than the program opens on any machine, which the reader tells from the
    // header alone.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200009c4000009c400800000000746751d9"
                                   "0000000c49444154789c6360a00c000000400001b7347cef"
                                   "0000000049454e44ae426082"));
    file.close();
    Photo photo;
    std::string error;
    EXPECT_FALSE(loadPhoto(path, &photo, &error));
    EXPECT_EQ(error, "image too large");
    // A file that is no picture stays unreadable.
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture\n");
    notes.close();
    EXPECT_FALSE(loadPhoto(text, &photo, &error));
    EXPECT_EQ(error, "not a readable image");
}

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
