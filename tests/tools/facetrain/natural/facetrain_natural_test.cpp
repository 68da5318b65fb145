// The natural-photo set builder: labels mapped with the pasted pixels, the
// split by identity held, and the same set from the same seed.
#include "natural_set.h"
#include "block_picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace facetrain;

namespace {

LabelledFace faceAt(double x, double y, double w, double h)
{
    LabelledFace f;
    f.x = x;
    f.y = y;
    f.w = w;
    f.h = h;
    return f;
}

// A small data folder: one colour photo per identity, the whole photo one
// colour (so every pasted pixel tells whose face it is), and a flat grey
// face-free photograph. "fred" is a validation identity, "anna" a training one.
void writeDataFolder(const QString& dir)
{
    QDir().mkpath(dir + "/images");
    QDir().mkpath(dir + "/negatives");
    struct Who {
        const char* file;
        QRgb colour;
    } who[] = {{"images/wm_0_0_fred_0001.jpg", qRgb(255, 0, 0)}, {"images/wm_0_0_anna_0001.jpg", qRgb(0, 0, 255)}};
    QFile labels(dir + "/labels.jsonl");
    ASSERT_TRUE(labels.open(QIODevice::WriteOnly));
    for (const Who& w : who) {
        QImage img(200, 200, QImage::Format_RGB888);
        img.fill(w.colour);
        ASSERT_TRUE(img.save(dir + "/" + w.file, "JPG", 95));
        LabelledPhoto p;
        p.file = w.file;
        p.width = p.height = 200;
        p.faces.push_back(faceAt(60, 60, 80, 80));
        p.faces.back().lm68.assign(68, PointF{100, 100});
        labels.write((labelLine(p, "facemask-without_mask", w.file) + "\n").c_str());
    }
    QImage bg(600, 480, QImage::Format_RGB888);
    bg.fill(qRgb(128, 128, 128));
    ASSERT_TRUE(bg.save(dir + "/negatives/flat.jpg", "JPG", 95));
    QFile tsv(dir + "/negatives/SOURCES.tsv");
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    tsv.write("file\tpackage\tversion\tlicence\tkind\n"
              "flat.jpg\tp\t1\tCC0\tphoto\n");
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(NaturalSet, PasteMapsLabelsOntoThePastedPixels)
{
    // A black photo with an 8 x 8 white spot on the landmark at (104, 124);
    // the face box 40 wide, pasted 20 wide (half size), cut's corner at (50, 60).
    QImage src(200, 200, QImage::Format_RGB888);
    src.fill(qRgb(0, 0, 0));
    paintPixels(src, QRect(100, 120, 8, 8), qRgb(255, 255, 255));
    LabelledPhoto labels;
    labels.width = labels.height = 200;
    labels.faces = {faceAt(80, 90, 40, 50), faceAt(130, 160, 20, 20)};
    labels.faces[0].lm68 = {PointF{104, 124}};
    for (QImage::Format format : {QImage::Format_RGB888, QImage::Format_Grayscale8}) {
        QImage dst(300, 200, format);
        dst.fill(qRgb(128, 128, 128));
        LabelledPhoto out;
        ASSERT_TRUE(pasteFace(src, labels, 0, 20, 50, 60, 1.0, &dst, &out));
        ASSERT_EQ(out.faces.size(), 1u);
        const LabelledFace& g = out.faces[0];
        const FaceCut cut = faceCutOf(labels.faces[0], 200, 200);
        // The box keeps its place in the cut, at half size (up to the cut's rounding).
        EXPECT_NEAR(g.w, 20, 0.5);
        EXPECT_NEAR(g.h, 25, 0.5);
        EXPECT_NEAR(g.x, 50 + (80 - cut.x) * 0.5, 0.5);
        EXPECT_NEAR(g.y, 60 + (90 - cut.y) * 0.5, 0.5);
        // The mapped landmark lies on the white spot, its surroundings dark.
        const int px = static_cast<int>(g.lm68[0].x), py = static_cast<int>(g.lm68[0].y);
        EXPECT_GT(qGray(dst.pixel(px, py)), 200) << format;
        EXPECT_LT(qGray(dst.pixel(px + 5, py)), 30) << format;
        // The other face the cut reaches becomes an ignore region; the
        // cut's corner fades into the untouched background.
        ASSERT_EQ(out.ignore.size(), 1u);
        EXPECT_NEAR(out.ignore[0].x, 50 + (130 - cut.x) * 0.5, 0.5);
        EXPECT_EQ(qGray(dst.pixel(50, 60)), 128);
        EXPECT_EQ(qGray(dst.pixel(49, 100)), 128);
    }
    // Only 8-bit RGB and grey pictures are pasted into; nothing changes otherwise.
    QImage argb(300, 200, QImage::Format_ARGB32);
    argb.fill(qRgb(1, 2, 3));
    LabelledPhoto none;
    EXPECT_FALSE(pasteFace(src, labels, 0, 20, 50, 60, 1.0, &argb, &none));
    EXPECT_TRUE(none.faces.empty());
    EXPECT_EQ(argb.pixel(60, 70), qRgb(1, 2, 3));
}

TEST(NaturalSet, HoldsTheSplitAndIsReproducible)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString data = tmp.path() + "/data";
    writeDataFolder(data);
    NaturalOptions o;
    o.composites = 6;
    o.minFaces = 2;
    o.maxFaces = 4;
    o.minWidth = 24;
    o.maxWidth = 60;
    std::string error;
    struct Split {
        bool validation;
        int red;  // 1: every face is fred's (red), 0: anna's (blue)
    } splits[] = {{true, 1}, {false, 0}};
    for (const Split& s : splits) {
        o.validation = s.validation;
        const QString out = tmp.path() + (s.validation ? "/val" : "/train");
        ASSERT_TRUE(buildNaturalSet(data.toStdString(), out.toStdString(), o, &error)) << error;
        std::vector<LabelledPhoto> photos;
        ASSERT_TRUE(readLabels((out + "/labels.jsonl").toStdString(), &photos, &error)) << error;
        ASSERT_EQ(photos.size(), 7u);  // the split's one colour photo and the composites
        EXPECT_EQ(photos[0].file, s.validation ? "images/photo_wm_0_0_fred_0001.jpg" : "images/photo_wm_0_0_anna_0001.jpg");
        long faces = 0;
        for (size_t i = 1; i < photos.size(); ++i) {
            const LabelledPhoto& p = photos[i];
            const QImage img = QImage(out + "/" + QString::fromStdString(p.file)).convertToFormat(QImage::Format_RGB888);
            ASSERT_FALSE(img.isNull());
            EXPECT_EQ(img.width(), 640);
            EXPECT_EQ(img.height(), 512);
            const bool grey = (i - 1) % 2 == 1;
            for (const LabelledFace& f : p.faces) {
                ++faces;
                EXPECT_GE(f.w, 24 - 0.5);
                EXPECT_LE(f.w, 60 + 0.5);
                EXPECT_GE(f.x, 0);
                EXPECT_LE(f.x + f.w, 640);
                const QRgb c = img.pixel(static_cast<int>(f.x + f.w / 2), static_cast<int>(f.y + f.h / 2));
                if (grey)
                    EXPECT_EQ(qGray(c) > 52, s.red == 1) << p.file << " " << qGray(c);
                else
                    EXPECT_EQ(qRed(c) > qBlue(c) + 100, s.red == 1) << p.file;
            }
        }
        EXPECT_GE(faces, 12);
    }
    // The same data and seed give the same set, byte for byte.
    o.validation = true;
    ASSERT_TRUE(buildNaturalSet(data.toStdString(), (tmp.path() + "/again").toStdString(), o, &error)) << error;
    EXPECT_EQ(fileBytes(tmp.path() + "/again/labels.jsonl"), fileBytes(tmp.path() + "/val/labels.jsonl"));
    EXPECT_EQ(fileBytes(tmp.path() + "/again/images/composite_0003.jpg"),
              fileBytes(tmp.path() + "/val/images/composite_0003.jpg"));
}
