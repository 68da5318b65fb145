#include "AppConfig.h"
#include "IQEditingFrame.h"
#include "IQEffectEngine.h"
#include "IQEngineController.h"
#include "IQSettings.h"
#include "IQWizardFrame.h"
#include "MainWindow.h"
#include "isolated_user_folders.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QSysInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <QtPlugin>

// The camera RAW reader, registered as the program does.
Q_IMPORT_PLUGIN(QRawPlugin)

#include <algorithm>
#include <functional>
#include <memory>

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        isolateUserFolders();
        QApplication::setApplicationDisplayName(QStringLiteral("Quorvel Lustrel"));
        window = std::make_unique<MainWindow>();
        window->show();
        editor = window->findChild<IQEditingFrame*>();
        wizard = window->findChild<IQWizardFrame*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(wizard, nullptr);
        ASSERT_TRUE(dir.isValid());
        jpeg = dir.filePath(QStringLiteral("holiday.jpg"));
        QImage image(16, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(jpeg));
        text = dir.filePath(QStringLiteral("notes.txt"));
        QFile f(text);
        f.open(QIODevice::WriteOnly);
        f.write("not a picture\n");
    }

    QAction* action(const char* name) { return window->findChild<QAction*>(QLatin1String(name)); }

    // Drags data over the window (the test's own unless given) and drops it
    // there, as the system does.
    bool drop(QMimeData* data, QWidget* target = nullptr)
    {
        if (!target)
            target = window.get();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    // Runs action on the next modal widget, once the event loop shows it.
    static void whenModalShows(std::function<void(QWidget*)> action)
    {
        QTimer::singleShot(0, [action] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            action(modal);
        });
    }

    // Cancels the next file dialog once it is the active modal widget.
    static void rejectNextFileDialog()
    {
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                d->reject();
            }
        });
        poll->start();
    }

    static void clickButton(QWidget* box, const QString& text)
    {
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            if (b->text() == text) {
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    QTemporaryDir dir;
    QString jpeg, text;
    std::unique_ptr<MainWindow> window;
    IQEditingFrame* editor = nullptr;
    IQWizardFrame* wizard = nullptr;
};

} // namespace

TEST_F(MainWindowTest, StartsOnTheImportPageWithOnlyFileAndHelpEntriesEnabled)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvel Lustrel"));
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_FALSE(editor->isVisible());
    for (const char* on : {"openAction", "quitAction", "onlineHelpAction", "faqAction", "ccsAction", "aboutAction"})
        EXPECT_TRUE(action(on)->isEnabled()) << on;
    for (const char* off : {"saveAsAction", "actualSizeAction", "fitInAction", "zoomInAction", "zoomOutAction",
                            "beforeAfterAction"})
        EXPECT_FALSE(action(off)->isEnabled()) << off;
    EXPECT_TRUE(action("beforeAfterAction")->isCheckable());
    EXPECT_EQ(action("quitAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(action("actualSizeAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+0")));
    EXPECT_EQ(action("openAction")->shortcut(), QKeySequence(QKeySequence::Open));
    // The editing page got the window's zoom entries.
    EXPECT_EQ(editor->zoomInAction, action("zoomInAction"));
    EXPECT_EQ(editor->fitInAction, action("fitInAction"));
    // The dark style is on.
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor(0x22, 0x22, 0x22));
}

TEST_F(MainWindowTest, DroppedPicturesOpenTheEditingPageOthersAreIgnored)
{
    const QString rememberedBefore = IQSettings::instance()->lastOpenDir();

    auto plain = new QMimeData;
    plain->setText(QStringLiteral("hello"));
    drop(plain);
    delete plain;
    auto notPictures = std::make_unique<QMimeData>();
    notPictures->setUrls({QUrl::fromLocalFile(text), QUrl(QStringLiteral("https://example.org/a.jpg"))});
    drop(notPictures.get());
    EXPECT_TRUE(wizard->isVisible()) << "nothing to open";
    EXPECT_FALSE(editor->isVisible());

    auto mixed = std::make_unique<QMimeData>();
    mixed->setUrls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(jpeg)});
    drop(mixed.get());
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(IQSettings::instance()->lastOpenDir(), rememberedBefore) << "a drop does not move the open folder";
}

TEST_F(MainWindowTest, FilesLeftOutAreNamedInOneMessage)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(jpeg),
                   QUrl(QStringLiteral("https://example.org/a.jpg"))});
    drop(data.get());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->fileNames(), QStringList{jpeg});
    QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>(QStringLiteral("refusedFilesMessage"));
    ASSERT_EQ(boxes.size(), 1);
    const QString said = boxes.first()->text() + boxes.first()->informativeText();
    EXPECT_TRUE(said.contains(QStringLiteral("notes.txt: not a picture format"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("https://example.org/a.jpg: not a file"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("holiday.jpg")));
    boxes.first()->accept();
    QApplication::processEvents();

    // Only unreadable files from the dialog: nothing opens, and the message says why.
    whenModalShows([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        d->setDirectory(dir.path());
        d->selectFile(QStringLiteral("notes.txt"));
        static_cast<QDialog*>(d)->accept();
    });
    action("openAction")->trigger();
    boxes = window->findChildren<QMessageBox*>(QStringLiteral("refusedFilesMessage"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first()->informativeText().contains(QStringLiteral("notes.txt")));
}

// Some programs write the computer's name into the file URLs they drag
// ("file://localhost/...", "file://<host name>/..."): those are files here. A
// URL naming another computer is no file here, even when a local file happens
// to sit at the path the host and path make together.
TEST_F(MainWindowTest, FileUrlsWithAHostOpenOnlyWhenTheHostIsThisComputer)
{
    const QString path = QFileInfo(jpeg).canonicalFilePath();
    ASSERT_TRUE(path.startsWith(QLatin1Char('/')));
    // "/tmp/x/holiday.jpg" read as host "tmp" and path "/x/holiday.jpg".
    const QString firstFolder = path.section(QLatin1Char('/'), 1, 1);
    const QString rest = QLatin1Char('/') + path.section(QLatin1Char('/'), 2);
    QUrl elsewhere;
    elsewhere.setScheme(QStringLiteral("file"));
    elsewhere.setHost(firstFolder);
    elsewhere.setPath(rest);
    ASSERT_EQ(elsewhere.host(), firstFolder);

    const struct {
        const char* host;
        bool opens;
    } cases[] = {
        { "localhost", true },
        { "LOCALHOST", true },
        { nullptr, true }, // this computer's own name
    };
    for (const auto& c : cases) {
        const QString host = c.host ? QLatin1String(c.host) : QSysInfo::machineHostName();
        SCOPED_TRACE(host.toStdString());
        ASSERT_FALSE(host.isEmpty());
        MainWindow fresh;
        auto* page = fresh.findChild<IQEditingFrame*>();
        QUrl url;
        url.setScheme(QStringLiteral("file"));
        url.setHost(host);
        url.setPath(path);
        QMimeData data;
        data.setUrls({ url });
        drop(&data, &fresh);
        EXPECT_EQ(page->fileNames(), QStringList{ path });
        EXPECT_TRUE(fresh.findChildren<QMessageBox*>(QStringLiteral("refusedFilesMessage")).isEmpty());
    }

    QMimeData data;
    data.setUrls({ elsewhere });
    drop(&data);
    EXPECT_TRUE(editor->fileNames().isEmpty()) << editor->fileNames().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(wizard->isVisible());
    const QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>(QStringLiteral("refusedFilesMessage"));
    ASSERT_EQ(boxes.size(), 1);
    const QString said = boxes.first()->informativeText();
    EXPECT_TRUE(said.contains(QStringLiteral("not a file on this computer"))) << said.toStdString();
    EXPECT_TRUE(said.contains(firstFolder)) << "the address is named with its host: " << said.toStdString();
    boxes.first()->accept();
}

// A folder's worth of files left out: the message still fits on the screen,
// so its OK button can be reached, and every file is still named in it.
TEST_F(MainWindowTest, MessageAboutManyFilesLeftOutFitsOnTheScreen)
{
    QList<QUrl> urls{ QUrl::fromLocalFile(jpeg) };
    QStringList names;
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("note%1.txt").arg(i);
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture\n");
        urls << QUrl::fromLocalFile(dir.filePath(name));
        names << name;
    }
    QMimeData data;
    data.setUrls(urls);
    drop(&data);
    EXPECT_EQ(editor->fileNames(), QStringList{ jpeg });
    const QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>(QStringLiteral("refusedFilesMessage"));
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes.first();
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_LE(box->sizeHint().height(), screen.height());
    EXPECT_LE(box->height(), screen.height());
    const QString said = box->informativeText() + QLatin1Char('\n') + box->detailedText();
    for (const QString& name : names)
        EXPECT_TRUE(said.contains(name + QStringLiteral(": not a picture format"))) << name.toStdString();
    box->accept();
}

// Fourteen camera files dropped at once: every one is either in the strip or
// named in the message, none goes missing.
// The refused files are named as they are: a name that looks like markup is
// neither rendered nor turned into a link.
TEST_F(MainWindowTest, RefusedNamesAreShownAsTheyAre)
{
    const QString odd = dir.filePath(QStringLiteral("<h1><a href=https:example.org>notes.txt"));
    QFile f(odd);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture\n");
    f.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(odd), QUrl::fromLocalFile(jpeg)});
    drop(&data);
    const QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>(QStringLiteral("refusedFilesMessage"));
    ASSERT_EQ(boxes.size(), 1);
    for (QLabel* label : boxes.first()->findChildren<QLabel*>()) {
        if (!label->text().contains(QStringLiteral("notes.txt")))
            continue;
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_TRUE(label->textFormat() == Qt::PlainText
                    || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())));
        EXPECT_TRUE(label->text().contains(QStringLiteral("<h1><a href=https:example.org>notes.txt: ")));
    }
    boxes.first()->accept();
}

TEST_F(MainWindowTest, ManyRawFilesAreAllAddedOrNamed)
{
    const char* const names[] = { "CanonRaw.cr2", "CanonRaw.cr3", "CanonRaw.crw", "DNG.dng", "FujiFilm.raf",
                                  "IMG_1361.dng", "KyoceraRaw.raw", "Minolta.mrw", "Nikon.nef", "Panasonic.rw2",
                                  "PhaseOne.iiq", "Sigma.x3f", "SigmaDP2.x3f", "exiv2-canon-powershot-s40.crw" };
    QList<QUrl> urls{ QUrl::fromLocalFile(jpeg) }; // opened first, so no read fails in view
    for (const char* name : names) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64, '\0'));
        urls << QUrl::fromLocalFile(path);
    }
    QMimeData data;
    data.setUrls(urls);
    drop(&data);
    const QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>(QStringLiteral("refusedFilesMessage"));
    const QString said = boxes.isEmpty() ? QString() : boxes.first()->informativeText();
    for (const char* name : names) {
        const QString path = dir.filePath(QLatin1String(name));
        const bool added = editor->fileNames().contains(path);
        const bool named = said.contains(QLatin1String(name) + QStringLiteral(":"));
        EXPECT_NE(added, named) << name;
        // Every camera suffix here but the Sigma one is a key of the RAW reader.
        EXPECT_EQ(added, !QByteArray(name).endsWith(".x3f")) << name;
    }
}

TEST_F(MainWindowTest, DragWithoutFilesIsRefused)
{
    QMimeData textOnly;
    textOnly.setText(QStringLiteral("hello"));
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &textOnly, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(jpeg)});
    QDragEnterEvent accepted(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
}

TEST_F(MainWindowTest, DroppedFilesAreCopiedNeverMoved)
{
    // A move tells the program the files come from that it may delete them.
    struct Case {
        Qt::DropActions offered;
        bool accepted;
        Qt::DropAction action;
    };
    const Case cases[] = {
        {Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, true, Qt::CopyAction},
        {Qt::CopyAction | Qt::MoveAction, true, Qt::CopyAction},
        {Qt::MoveAction | Qt::LinkAction, true, Qt::LinkAction},
        {Qt::MoveAction, false, Qt::IgnoreAction},
    };
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(jpeg)});
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.offered));
        QDragEnterEvent enter(QPoint(5, 5), c.offered, &files, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(window.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(enter.dropAction(), c.action);
        }
        QDropEvent dropped(QPointF(5, 5), c.offered, &files, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(window.get(), &dropped);
        EXPECT_EQ(dropped.isAccepted(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dropped.dropAction(), c.action);
        }
    }
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->fileList()->count(), 1);
}

TEST_F(MainWindowTest, ImportButtonOpensTheChosenPicturesAndRemembersTheirFolder)
{
    QString startFolder;
    whenModalShows([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
        d->setDirectory(dir.path());
        d->selectFile(QStringLiteral("\"notes.txt\" \"holiday.jpg\""));
        static_cast<QDialog*>(d)->accept();
    });
    wizard->findChild<QPushButton*>(QStringLiteral("importButn"))->click();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(IQSettings::instance()->lastOpenDir(), dir.path());

    // A cancelled dialog changes nothing.
    whenModalShows([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    action("openAction")->trigger();
    EXPECT_TRUE(editor->isVisible());
}

// Pictures opened from the import page with the keyboard: the page goes, and
// the focus its Import button held goes to the strip of those pictures (the
// arrow keys then move from one to the next), not to the next widget along.
TEST_F(MainWindowTest, ImportFromTheKeyboardLeavesTheFocusOnTheStrip)
{
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    auto* import = wizard->findChild<QPushButton*>(QStringLiteral("importButn"));
    ASSERT_NE(import, nullptr);
    import->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), import);
    whenModalShows([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->setDirectory(dir.path());
        d->selectFile(QStringLiteral("holiday.jpg"));
        static_cast<QDialog*>(d)->accept();
    });
    import->click(); // as Space on the focused button does
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(window->focusWidget(), static_cast<QWidget*>(editor->fileList()));
}

TEST_F(MainWindowTest, OpenDialogWithOnlyUnsupportedFilesChangesNothing)
{
    whenModalShows([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        d->setDirectory(dir.path());
        d->selectFile(QStringLiteral("notes.txt"));
        static_cast<QDialog*>(d)->accept();
    });
    action("openAction")->trigger();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(MainWindowTest, ClosingWithUnsavedChangesAsks)
{
    // Nothing edited: closes at once.
    EXPECT_TRUE(window->close());
    window->show();

    editor->modified = true;
    const struct {
        const char* button;
        bool closes;
    } answers[] = {
        {"IDS_CANCEL", false},
        {"IDS_SAVE", false}, // the save does not happen (cancelled dialog), so the window stays
        {"IDS_DONT_SAVE", true},
    };
    for (const auto& a : answers) {
        QString question;
        bool escapeIgnored = false;
        whenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            question = box->text();
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Quorvel Lustrel"));
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("IDS_SAVE"));
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
            escapeIgnored = box->isVisible();
            if (QLatin1String(a.button) == QLatin1String("IDS_SAVE"))
                rejectNextFileDialog(); // the save dialog: cancelled
            clickButton(box, QLatin1String(a.button));
        });
        EXPECT_EQ(window->close(), a.closes) << a.button;
        EXPECT_EQ(question, QStringLiteral("IDS_SAVE_PROMPT"));
        EXPECT_TRUE(escapeIgnored) << "the question closes only through its buttons";
        window->show();
    }
}

// The question's buttons stand left to right as Save, Cancel, Don't Save,
// whatever order the platform gives buttons of different kinds.
TEST_F(MainWindowTest, ClosePromptButtonsStandInTheirOrder)
{
    editor->modified = true;
    QStringList order;
    whenModalShows([&](QWidget* w) {
        QList<QAbstractButton*> buttons = w->findChildren<QAbstractButton*>();
        buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                     [](QAbstractButton* b) { return !b->isVisible(); }),
                      buttons.end());
        std::sort(buttons.begin(), buttons.end(), [w](QAbstractButton* a, QAbstractButton* b) {
            return a->mapTo(w, QPoint()).x() < b->mapTo(w, QPoint()).x();
        });
        for (QAbstractButton* b : buttons)
            order << b->text();
        clickButton(w, QStringLiteral("IDS_CANCEL"));
    });
    EXPECT_FALSE(window->close());
    EXPECT_EQ(order.join(QLatin1Char(' ')).toStdString(), "IDS_SAVE IDS_CANCEL IDS_DONT_SAVE");
}

// Closing right after a change, before its run has come back, asks too.
TEST_F(MainWindowTest, ClosingRightAfterAChangeAsks)
{
    auto urls = std::make_unique<QMimeData>();
    urls->setUrls({QUrl::fromLocalFile(jpeg)});
    drop(urls.get());
    ASSERT_FALSE(editor->image().isNull());
    ASSERT_FALSE(editor->modified);
    IQEngineController* ctl = editor->engineController();
    ctl->effectEngine()->setEffect(3);
    ctl->startProcess(5, true);
    bool asked = false;
    whenModalShows([&](QWidget* w) {
        asked = qobject_cast<QMessageBox*>(w) != nullptr;
        clickButton(w, QStringLiteral("IDS_DONT_SAVE"));
    });
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked);
}

// The page's own B/A button and the View menu's Before / After entry switch
// the same compare mode; the entry's check mark follows either.
TEST_F(MainWindowTest, BeforeAfterEntryFollowsThePageButton)
{
    auto urls = std::make_unique<QMimeData>();
    urls->setUrls({QUrl::fromLocalFile(jpeg)});
    drop(urls.get());
    ASSERT_FALSE(editor->image().isNull());
    QAction* entry = action("beforeAfterAction");
    auto* button = editor->findChild<QPushButton*>(QStringLiteral("baButn"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    for (int i = 0; i < 2; ++i) {
        button->click();
        EXPECT_EQ(entry->isChecked(), editor->isBeforeAfter()) << "after click " << i + 1;
    }
    entry->trigger();
    EXPECT_TRUE(editor->isBeforeAfter());
    EXPECT_TRUE(entry->isChecked());
}

TEST_F(MainWindowTest, QuitBehavesLikeClosing)
{
    editor->modified = true;
    whenModalShows([&](QWidget* w) { clickButton(w, QStringLiteral("IDS_CANCEL")); });
    action("quitAction")->trigger();
    EXPECT_TRUE(window->isVisible());
    editor->modified = false;
    action("quitAction")->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, AboutShowsNameVersionAndRights)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3.0.66"));
    QString text;
    whenModalShows([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Quorvel Lustrel"));
        box->accept();
    });
    action("aboutAction")->trigger();
    EXPECT_EQ(text, QStringLiteral("Quorvel Lustrel<p></p>1.3.0.66<p></p>") + rightsText());
}

// The test platform has no browser: each Help link then says so, with its address.
TEST_F(MainWindowTest, HelpLinksWithoutABrowserSaySo)
{
    for (const char* name : { "onlineHelpAction", "faqAction", "ccsAction" }) {
        SCOPED_TRACE(name);
        action(name)->trigger();
        const QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>(QStringLiteral("noBrowserMessage"));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.first()->informativeText().startsWith(QStringLiteral("http")))
            << boxes.first()->informativeText().toStdString();
        boxes.first()->accept();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(MainWindowLanguage, GermanSystemGivesGermanMenus)
{
    isolateUserFolders();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    installTranslators();
    {
        MainWindow window;
        QStringList titles;
        for (QAction* a : window.menuBar()->actions())
            titles << a->text();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Datei"), QStringLiteral("Ansicht"), QStringLiteral("Hilfe")}));
        IQWizardFrame* wizard = window.findChild<IQWizardFrame*>();
        EXPECT_EQ(wizard->findChild<QPushButton*>(QStringLiteral("importButn"))->text(), QStringLiteral("Importieren"));
        EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("quitAction"))->text(), QStringLiteral("Beenden"));
    }
    QCoreApplication::removeTranslator(appTranslator);
    QCoreApplication::removeTranslator(updateTranslator);
    QCoreApplication::removeTranslator(qtTranslator);
    QLocale::setDefault(QLocale::c());
}

// Qt's own texts (standard buttons, the file dialog) follow the system language too.
TEST(MainWindowLanguage, QtsOwnTextsFollowTheSystemLanguage)
{
    const struct { QLocale::Language language; QLocale::Country country; const char* cancel; } cases[] = {
        { QLocale::German, QLocale::Germany, "Abbrechen" },
        { QLocale::Japanese, QLocale::Japan, "\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab" },
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.language, c.country));
        installTranslators();
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8(c.cancel));
        EXPECT_NE(QFileDialog(nullptr).windowTitle(), QStringLiteral("Open"));
        QCoreApplication::removeTranslator(appTranslator);
        QCoreApplication::removeTranslator(updateTranslator);
        QCoreApplication::removeTranslator(qtTranslator);
    }
    QLocale::setDefault(QLocale::c());
}

// On a screen smaller than the window's first size, the window is made to fit
// its free area, frame included, so that the File menu at its left and the tab
// buttons at its right stay on the screen; on a large screen it keeps its size
// and its place, centred on the whole desktop. A screen too small even for the
// window's minimum size shows the window's top-left corner, with the menus.
TEST(MainWindowPlacement, FitsTheScreenBeforeItIsCentred)
{
    isolateUserFolders();
    const struct {
        QRect desktop;
        QRect screenFree;
        QRect desktopFree;
    } cases[] = {
        { QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080) },
        // Two screens side by side: centred across both, as before.
        { QRect(0, 0, 3840, 1080), QRect(0, 0, 1920, 1080), QRect(0, 0, 3840, 1080) },
        { QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720) },
        { QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768) },
        // A panel of 40 pixels along the bottom of a 1024 x 600 screen.
        { QRect(0, 0, 1024, 600), QRect(0, 0, 1024, 560), QRect(0, 0, 1024, 560) },
        // A 1600 x 1000 screen at 1.5 times scale: 1067 x 667 of the window's pixels.
        { QRect(0, 0, 1067, 667), QRect(0, 0, 1067, 667), QRect(0, 0, 1067, 667) },
        // Smaller than the window's minimum size.
        { QRect(0, 0, 640, 480), QRect(0, 0, 640, 480), QRect(0, 0, 640, 480) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktop.width() << "x" << c.desktop.height());
        MainWindow window;
        window.show();
        const QSize first = window.size();
        const QSize frame = window.frameGeometry().size() - window.geometry().size();
        placeMainWindow(&window, c.desktop, c.screenFree, c.desktopFree);
        const QSize expected = first.boundedTo(c.screenFree.size() - frame).expandedTo(window.minimumSize());
        EXPECT_EQ(window.size(), expected);
        const QRect outer(window.pos(), window.size() + frame);
        if (c.screenFree.width() >= 1280) {
            // Room to spare: the window keeps its size and its centred place.
            EXPECT_EQ(window.pos(), centeredPosition(c.desktop, window.geometry()));
        }
        if (c.screenFree.contains(QRect(c.screenFree.topLeft(), outer.size()))) {
            EXPECT_TRUE(c.desktopFree.contains(outer));
        } else {
            EXPECT_EQ(window.pos(), c.desktopFree.topLeft());
        }
    }
}

// The window manager frames a window only after it is shown, so the first
// fit sees no frame; once the frame is there, the window is fitted again so
// that, frame included, it stays within the screen's free area (its title bar
// used to push its bottom edge off a small screen). The test platform draws
// no frames, so the frame here is the one the window manager would add.
TEST(MainWindowPlacement, FitsAgainOnceTheFrameIsAdded)
{
    isolateUserFolders();
    const struct {
        QRect screen;
        QSize frame;
    } cases[] = {
        { QRect(0, 0, 1024, 640), QSize(2, 25) },
        { QRect(0, 0, 1024, 600), QSize(2, 25) },
        { QRect(0, 0, 1920, 1080), QSize(8, 31) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width() << "x" << c.screen.height());
        MainWindow window;
        window.show();
        QSize frame(0, 0);
        placeMainWindowOnceFramed(&window, c.screen, c.screen, c.screen, [&frame](const QWidget*) { return frame; });

        // The frame arrives, and with it the window manager's move.
        frame = c.frame;
        QMoveEvent moved(window.pos(), window.pos());
        QCoreApplication::sendEvent(&window, &moved);
        const QRect outer(window.pos(), window.size() + frame);
        EXPECT_TRUE(c.screen.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                              << outer.height();
        EXPECT_GE(window.width(), window.minimumWidth());
        EXPECT_GE(window.height(), window.minimumHeight());
        if (c.screen.width() >= 1280) {
            EXPECT_EQ(window.size(), QSize(1171, 644)) << "room to spare: the first size is kept";
            EXPECT_EQ(window.pos(), centeredPosition(c.screen, window.geometry()));
        }
    }
}
