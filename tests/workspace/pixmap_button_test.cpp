// The effect buttons paint themselves: picture placement and the hover and
// checked surfaces.
#include "PixmapButton.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QPixmap solid(int w, int h, QColor c)
{
    // A new QPixmap holds undefined pixels until it is filled.
    QPixmap pm(w, h);
    pm.fill(c);
    return pm;
}

// A black background, so that only what the button paints is light.
void darkBackground(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::Button, Qt::black);
    w->setPalette(pal);
    // Qt then fills the widget from its palette before the paint event, in the colour of its
    // background role; both Window and Button are black, so either role gives a dark ground.
    w->setAutoFillBackground(true);
}

// Sends the event directly, so the button's hover state does not depend on where the pointer is.
// No leave event follows, so nothing here ends the hover.
void hover(QWidget* w)
{
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w, &enter);
}

TEST(PixmapButtonTest, TextButtonDrawsHalfSizePictureAtTheLeftAndCaptionAt90)
{
    PixmapTextButton b;
    darkBackground(&b);
    b.setCheckable(true);
    b.setFixedSize(220, 56);
    EXPECT_EQ(b.size(), QSize(220, 56));
    // Half of 96 is 48, so the picture covers columns 10 to 57 and rows 4 to 51; (56 - 48) / 2 = 4
    // centres it vertically.
    b.setPixmap(solid(96, 96, Qt::red));
    b.setText(QStringLiteral("Warm"));
    const QImage img = b.grab().toImage();
    // 48 x 48 at (10, 4).
    EXPECT_EQ(img.pixelColor(10, 4), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(57, 51), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(58, 28), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(9, 28), QColor(Qt::red));
    // White caption pixels only from x = 90 on.
    int firstWhite = -1;
    // Scans column by column from the left. Setting firstWhite ends the outer loop through its
    // condition, as the break leaves only the inner one. With no caption painted it stays -1 and
    // the lower bound below fails.
    for (int x = 0; x < img.width() && firstWhite < 0; ++x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixelColor(x, y).lightness() > 200 && img.pixelColor(x, y) != QColor(Qt::red)) {
                firstWhite = x;
                break;
            }
    EXPECT_GE(firstWhite, 90);
    EXPECT_LT(firstWhite, 100);
}

TEST(PixmapButtonTest, EmptyPictureStillPutsTheCaptionAt90)
{
    PixmapTextButton withEmpty, without;
    for (PixmapTextButton* b : { &withEmpty, &without }) {
        darkBackground(b);
        b->setFixedSize(220, 56);
        b->setText(QStringLiteral("No Effect"));
    }
    // Only this button is handed a picture, though a null one; the other never gets a call to
    // setPixmap, and its caption starts near the left edge instead.
    withEmpty.setPixmap(QPixmap());
    auto firstLight = [](const QImage& img) {
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixelColor(x, y).lightness() > 200)
                    return x;
        return -1;
    };
    EXPECT_GE(firstLight(withEmpty.grab().toImage()), 90);
    const int plain = firstLight(without.grab().toImage());
    EXPECT_GE(plain, 10);
    EXPECT_LT(plain, 20);
}

TEST(PixmapButtonTest, HoverFillCoversCheckedFrameAndRespectsDisabled)
{
    PixmapButton plain;
    plain.setCheckable(true);
    plain.setChecked(true);
    plain.setFixedSize(40, 40);
    hover(&plain);
    // The colour checks below mean nothing unless the enter event registered.
    ASSERT_TRUE(plain.isHovered());
    QImage img = plain.grab().toImage();
    EXPECT_EQ(img.pixelColor(1, 20), QColor(Qt::darkGray)) << "the fill covers the light-grey frame";

    plain.setEnabled(false);
    img = plain.grab().toImage();
    // The button is still checked, so its frame shows once the hover fill is gone.
    EXPECT_EQ(img.pixelColor(1, 20), QColor(Qt::lightGray)) << "disabled: frame only";
    EXPECT_NE(img.pixelColor(20, 20), QColor(Qt::darkGray));

    PixmapTextButton text;
    text.setFixedSize(220, 56);
    text.setEnabled(false);
    hover(&text);
    // Unlike the plain button above, the text button paints its hover fill even while disabled.
    EXPECT_EQ(text.grab().toImage().pixelColor(110, 28), QColor(Qt::darkGray));
}

TEST(PixmapButtonTest, PictureAtOrdinaryDensityIsHalfSizeAndCentred)
{
    PixmapButton b;
    b.setFixedSize(64, 64);
    b.setPixmap(solid(40, 40, Qt::blue));
    EXPECT_FALSE(b.drawsHighDpi());
    const QImage img = b.grab().toImage();
    // 40 / 2 = 20 and (64 - 20) / 2 = 22, so the picture spans 22 to 41 on both axes.
    EXPECT_EQ(img.pixelColor(22, 22), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(41, 41), QColor(Qt::blue));
    EXPECT_NE(img.pixelColor(21, 32), QColor(Qt::blue));
    EXPECT_NE(img.pixelColor(42, 32), QColor(Qt::blue));
    // The getter returns the picture at its full size, not the halved size drawn.
    EXPECT_EQ(b.pixmap().size(), QSize(40, 40));
    EXPECT_TRUE(PixmapButton().pixmap().isNull());
}

} // namespace

namespace {

// The application's style sheet gives push buttons padding and a minimum
// height; a button that paints itself keeps its fixed size all the same.
TEST(PixmapButtonTest, FixedSizeSurvivesTheStyleSheet)
{
    QWidget host;
    host.setStyleSheet(QStringLiteral("QPushButton{padding:5px 12px;min-height:15px;border:1px solid #242424;}"));
    auto* layout = new QVBoxLayout(&host);
    auto* b = new PixmapTextButton(&host);
    b->setFixedSize(220, 56);
    layout->addWidget(b);
    host.show();
    // Lets the pending layout and style work finish before the sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(b->size(), QSize(220, 56));
    // setFixedSize works by setting minimum and maximum alike, and a min-height rule in a style
    // sheet can replace the minimum.
    EXPECT_EQ(b->minimumSize(), QSize(220, 56));
    EXPECT_EQ(b->maximumSize(), QSize(220, 56));
}

} // namespace
