// Takes the README's pictures of the editing page: opens a photo in the
// program's own window (as a drop on it), shows the page with a few tabs and
// an edit, and saves each view as PNG.
//
//   lustrel-screenshots OUTPUT_DIR [PHOTO]
//
// Without PHOTO a landscape is drawn here, so the pictures show nobody's photo.
#include "AppConfig.h"
#include "IQAdjustingFrame.h"
#include "IQEditingFrame.h"
#include "MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRadioButton>
#include <QSlider>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cmath>
#include <cstdio>

#ifdef LUSTREL_HAVE_RAW_PLUGIN
#include <QtPlugin>
// A statically linked Qt plugin has to be named once in the program, otherwise it is not
// registered and Qt's image readers do not know its formats.
Q_IMPORT_PLUGIN(QRawPlugin)
#endif

namespace {

// Paints back to front (sky, sun, three hill layers, lake), each over the one before. It uses
// fixed numbers only, with no random part.
QImage drawLandscape()
{
    QImage img(1600, 1067, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 700);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(250, 190, 120));
    p.fillRect(img.rect(), sky);
    QRadialGradient sun(1150, 520, 120);
    sun.setColorAt(0, QColor(255, 250, 220));
    // Alpha 0 at the radius of the ellipse drawn below lets the sun fade into the sky without a
    // rim.
    sun.setColorAt(1, QColor(255, 200, 120, 0));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(1150, 520), 120, 120);
    const QColor hills[] = { QColor(70, 110, 80), QColor(45, 85, 60), QColor(30, 60, 45) };
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath path;
        const double base = 620 + layer * 140;
        path.moveTo(0, img.height());
        // The width, 1600, is a multiple of 20, so the last point lies exactly on the right edge
        // before the path drops to the corner.
        for (int x = 0; x <= img.width(); x += 20)
            path.lineTo(x, base - 90 * std::sin(x / (260.0 - layer * 50) + layer) - 40 * std::sin(x / 97.0));
        path.lineTo(img.width(), img.height());
        p.fillPath(path, hills[layer]);
    }
    QLinearGradient lake(0, 900, 0, 1067);
    lake.setColorAt(0, QColor(90, 130, 170));
    lake.setColorAt(1, QColor(40, 70, 110));
    p.fillRect(QRect(0, 930, img.width(), 137), lake);
    return img;
}

// Keeps the event loop running for about ms milliseconds in rounds of 20: 300 gives 15 rounds, and
// less than 20 gives none. It waits for time, not for a result, so each caller must allow enough
// for the work it started.
void settle(int ms)
{
    for (int i = 0; i < ms / 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

bool save(QWidget* window, const QString& path)
{
    settle(400);
    // grab() renders the widget itself rather than the screen, so other windows never show in the
    // picture. The file format follows from the path's suffix.
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication takes Qt's own options, such as -platform, out of argc and argv, so it must
    // come before the arguments are counted.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lustrel-screenshots OUTPUT_DIR [PHOTO]\n");
        return 2;
    }
    // Font, style and translators are set before the window exists, so its widgets are built with
    // them.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    QGuiApplication::setApplicationDisplayName(productName());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    installTranslators();

    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // The folder is deleted with this object. Declared before the window, it is destroyed after
    // it, so the drawn photo exists as long as the window does.
    QTemporaryDir scratch;
    QString photo = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (photo.isEmpty()) {
        photo = scratch.filePath(QStringLiteral("landscape.jpg"));
        drawLandscape().save(photo, "JPEG", 95);
    }

    MainWindow window;
    window.resize(1280, 800);
    window.show();
    settle(300);

    // The events hold only a pointer to this object. sendEvent returns after the handler has run,
    // so a local is enough.
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(photo) });
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    settle(300);

    auto* page = window.findChild<IQEditingFrame*>();
    if (!page || page->image().isNull()) {
        std::fprintf(stderr, "the photo did not open: %s\n", qPrintable(photo));
        return 1;
    }
    bool ok = save(&window, out + QStringLiteral("/editing-page.png"));

    // The Portrait tab with every slider it has moved up: the faces found are
    // retouched (a photo without faces shows the tab's message instead).
    if (QRadioButton* portraitTab = page->panel()->tabButton(1); portraitTab && portraitTab->isVisible()) {
        // A missing or hidden tab skips its picture and leaves ok as it was.
        portraitTab->click();
        settle(300);
        // Moves each usable slider to three quarters of its range: 0..100 goes to 75, -100..100 to
        // 50.
        for (QSlider* s : page->panel()->findChildren<QSlider*>())
            if (s->isVisible() && s->isEnabled())
                s->setValue(s->minimum() + (s->maximum() - s->minimum()) * 3 / 4);
        settle(3000);
        // save() stands left of &&, so this picture is still taken when an earlier one failed.
        ok = save(&window, out + QStringLiteral("/portrait-tab.png")) && ok;
    }

    // The Effect tab with an effect chosen, then the before/after comparison.
    if (QRadioButton* effectTab = page->panel()->tabButton(5); effectTab && effectTab->isVisible()) {
        effectTab->click();
        settle(300);
        // Finds the button by its label in the language in use and stops at the first enabled
        // match.
        for (QAbstractButton* b : page->panel()->findChildren<QAbstractButton*>()) {
            if (b->text() == QCoreApplication::translate("IQEffectProcessFrame", "Old Photo") && b->isEnabled()) {
                b->click();
                break;
            }
        }
        settle(1500);
        ok = save(&window, out + QStringLiteral("/effect-tab.png")) && ok;
        page->toggleBeforeAfter();
        ok = save(&window, out + QStringLiteral("/before-after.png")) && ok;
        // The second call undoes the first, so the comparison is on for one picture only.
        page->toggleBeforeAfter();
    }
    page->modified = false; // nothing to ask about when the window closes
    window.close();
    return ok ? 0 : 1;
}
