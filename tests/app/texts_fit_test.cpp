// Every text of the editing page fits the widget that shows it, in each of the
// program's languages: a label, a button or a combo box narrower than its
// text shows it cut off.
#include "AppConfig.h"
#include "ElidedComboBox.h"
#include "IQAdjustingFrame.h"
#include "IQEditingFrame.h"
#include "MainWindow.h"
#include "isolated_user_folders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Lets the window work for at least ms milliseconds. Each round handles the pending events and
// then sleeps 10 ms, so timers and results posted from other threads get their turn: settle(200)
// makes 20 rounds. The division is in whole numbers, so a value below 10 makes no round at all.
void settle(int ms)
{
    for (int i = 0; i < ms / 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// The widgets of the window that are on screen and show a text too wide for them.
QStringList cutTexts(QWidget* window)
{
    QStringList cut;
    // A widget showing one line of text is as wide as that text needs.
    const auto checkWidth = [&cut](const char* kind, QWidget* w, const QString& text) {
        // The size hint counts the widget's margins and icon as well as its text, so both sides of
        // the comparison are whole widget widths. A width equal to the hint passes.
        if (!text.isEmpty() && w->width() < w->sizeHint().width())
            cut << QStringLiteral("%1 %2 \"%3\": %4 < %5")
                       .arg(QLatin1String(kind), w->objectName(), text)
                       .arg(w->width())
                       .arg(w->sizeHint().width());
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A widget inside a hidden parent counts as invisible too, so the pages of tabs that are
        // not chosen are left out here and measured when the test clicks their tab.
        if (!w->isVisible() || w->width() <= 0)
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A wrapping label breaks its text into lines, so being narrower than its hint does
            // not mean that the text is cut.
            if (!label->wordWrap())
                checkWidth("label", label, label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            checkWidth("button", button, button->text());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Each entry is shown in the box once chosen; choosing one may refill
            // the other boxes (the film type gives the list of films).
            const int current = combo->currentIndex();
            // Signals stay on for this change, so that the slots refilling dependent boxes run
            // before those boxes are measured. The count is read again on each pass.
            for (int i = 0; i < combo->count(); ++i) {
                combo->setCurrentIndex(i);
                for (QComboBox* box : window->findChildren<QComboBox*>()) {
                    if (!box->isVisible())
                        continue;
                    // The box's own style option, as QComboBox fills it.
                    QStyleOptionComboBox opt;
                    // QComboBox::initStyleOption() is protected, so the fields that decide the
                    // place of the edit field are set by hand.
                    opt.initFrom(box);
                    opt.editable = box->isEditable();
                    opt.frame = box->hasFrame();
                    opt.subControls = QStyle::SC_All;
                    const int room = box->style()
                                         ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box)
                                         .width() - 2;
                    const int chosen = box->currentIndex();
                    for (int j = 0; j < box->count(); ++j) {
                        // Measuring an entry must not count as choosing it: with signals on, the
                        // slots could refill boxes in the middle of this loop. The blocker ends
                        // with each pass.
                        const QSignalBlocker quiet(box);
                        box->setCurrentIndex(j);
                        // An ElidedComboBox reports its displayed text itself, and that is the
                        // text to measure rather than the full entry.
                        auto* elided = qobject_cast<ElidedComboBox*>(box);
                        const QString shown = elided ? elided->shownText() : box->currentText();
                        const int need = QFontMetrics(box->font()).horizontalAdvance(shown);
                        // A text exactly as wide as the room passes: with 100 pixels of room, 100
                        // is accepted and 101 is recorded.
                        if (room < need)
                            cut << QStringLiteral("combo %1 \"%2\": %3 < %4")
                                       .arg(box->objectName(), shown)
                                       .arg(room)
                                       .arg(need);
                    }
                    // Put back quietly. When box is the combo of the outer loop, this also returns
                    // it to entry i.
                    const QSignalBlocker quiet(box);
                    box->setCurrentIndex(chosen);
                }
            }
            // Put back with signals on, so that the boxes depending on this one are filled for the
            // first choice again.
            combo->setCurrentIndex(current);
        }
    }
    // Each visible box is measured once for every entry of every visible combo box, so one cut
    // text is found many times. Two boxes of 4 entries each are both measured 8 times.
    cut.removeDuplicates();
    return cut;
}

} // namespace

TEST(Languages, EditingPageTextsFitTheirWidgets)
{
    isolateUserFolders();
    // A fixed font, sized in pixels, and a fixed style keep the measured widths from following the
    // desktop's own font, resolution and theme.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel Lustrel"));

    // Declared before the windows, so the photo's folder outlives each window that opens it and is
    // deleted at the end of the test.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(photo));

    const QLocale::Language languages[] = {
        QLocale::English, QLocale::Arabic,  QLocale::Chinese,  QLocale::Danish,          QLocale::Dutch,
        QLocale::French,  QLocale::German,  QLocale::Greek,    QLocale::Italian,         QLocale::Japanese,
        QLocale::NorwegianBokmal, QLocale::Portuguese, QLocale::Russian, QLocale::Spanish, QLocale::Swedish,
        QLocale::Turkish,
    };
    for (QLocale::Language language : languages) {
        // installTranslators() takes no argument, so the language is set as the default locale
        // first. The window comes after both, since its texts are looked up while it is built.
        QLocale::setDefault(QLocale(language));
        installTranslators();
        {
            // The inner block destroys the window before the translators it used are removed.
            MainWindow window;
            window.show();
            QMimeData data;
            data.setUrls({ QUrl::fromLocalFile(photo) });
            // The photo is opened as a user would do it, by an enter event followed by a drop.
            // sendEvent() returns after delivery, so the events and their data can live on the
            // stack.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &drop);
            settle(200);
            auto* page = window.findChild<IQEditingFrame*>();
            ASSERT_NE(page, nullptr);
            for (int tab = 0; tab < IQAdjustingFrame::TabCount; ++tab) {
                QRadioButton* button = page->panel()->tabButton(tab);
                if (!button)
                    continue;
                // The click shows the tab's page, and the wait lets its layout finish before
                // widths are read.
                button->click();
                settle(100);
                // ADD_FAILURE does not stop the test, so one run reports the cut texts of all tabs
                // and languages.
                for (const QString& c : cutTexts(&window))
                    ADD_FAILURE() << QLocale::languageToString(language).toStdString() << " tab " << tab << ": "
                                  << c.toStdString();
            }
        }
        // Qt asks the installed translators one after another, so one left in place could supply
        // texts of this language to the next window.
        QCoreApplication::removeTranslator(appTranslator);
        QCoreApplication::removeTranslator(updateTranslator);
    }
    QLocale::setDefault(QLocale::c());
}
