#include "BAViewerWidget.h"
#include "IQAdjustingFrame.h"
#include "IQDenoiseEngine.h"
#include "IQEditingFrame.h"
#include "IQEffectEngine.h"
#include "IQEffectProcessFrame.h"
#include "IQEngineController.h"
#include "IQProcessingFrame.h"
#include "IQReadThreads.h"
#include "IQSettings.h"
#include "JpegWriter.h"
#include "PixmapButton.h"
#include "QSliderWidget.h"
#include "QWaitingDialog.h"
#include "exif_text.h"
#include "given_faces.h"
#include "given_faces_controller.h"
#include "held_read_plugin.h"
#include "isolated_user_folders.h"
#include "jpeg_header.h"
#include "viewer_fixture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QtPlugin>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include "exiv2_quiet.h"
#include "temp_file.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

Q_IMPORT_PLUGIN(HeldReadPlugin)

namespace {


// The page with its questions answered by the test.
class TestPage : public IQEditingFrame {
public:
    // Where the photos' faces are; none: the detector looks for them.
    std::vector<QRect> faceBoxes;
    int choice = DiscardChanges;
    QString savePath; // empty: the save dialog is cancelled
    QStringList messages;
    // The strip's marked rows when each message was shown.
    QList<QList<int>> markedAtMessage;
    int asked = 0;
    // When set, a save's write waits for one release of it, so a test sees
    // the window while the write is under way however fast the disk is.
    // Waits at most half a minute: a test whose release never comes fails
    // instead of hanging.
    QSemaphore* holdWrite = nullptr;

protected:
    int askSaveChanges() override
    {
        ++asked;
        return choice;
    }
    int chooseSavePath(QString* path, const QString&) override
    {
        if (savePath.isEmpty())
            return 0;
        *path = savePath;
        return 1;
    }
    void showMessage(const QString& text) override
    {
        messages << text;
        QList<int> marked;
        for (const QListWidgetItem* item : fileList()->selectedItems())
            marked << fileList()->row(item);
        markedAtMessage << marked;
    }
    bool writePhoto(const QImage& img, const QString& sourcePath, const QString& path, QString* error,
                    bool cameraPreview) override
    {
        if (holdWrite)
            holdWrite->tryAcquire(1, 30000);
        return IQEditingFrame::writePhoto(img, sourcePath, path, error, cameraPreview);
    }

public:
    // The message box the user sees, not the test's record of it.
    void showMessageBox(const QString& text) { IQEditingFrame::showMessage(text); }
    // The question the user sees, not the test's answer to it.
    int askSaveChangesBox() { return IQEditingFrame::askSaveChanges(); }

protected:
    IQEngineController* makeEngineController() override
    {
        if (faceBoxes.empty())
            return IQEditingFrame::makeEngineController();
        return new GivenFacesController(faceBoxes);
    }
};

QImage photo(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + seed) & 255, (y * 5 + seed * 3) & 255, ((x ^ y) + seed) & 255));
    return img;
}

struct PageTest : ::testing::Test {
    QTranslator english;
    QTemporaryDir dir;
    QWidget window;
    TestPage* page = nullptr;
    QString a, b, c;
    void SetUp() override
    {
        // Saves move the remembered folder: each test process keeps its own
        // settings file, which a test running beside it cannot change.
        isolateUserFolders();
        a = dir.filePath(QStringLiteral("a.png"));
        b = dir.filePath(QStringLiteral("A.png"));
        c = dir.filePath(QStringLiteral("c.png"));
        ASSERT_TRUE(english.load(QStringLiteral(":/qm/lustrel_en.qm")));
        QApplication::installTranslator(&english);
        ASSERT_TRUE(photo(41, 30, 1).save(a));
        ASSERT_TRUE(photo(40, 30, 2).save(b));
        ASSERT_TRUE(photo(50, 20, 3).save(c));
        auto* l = new QHBoxLayout(&window);
        page = new TestPage;
        l->addWidget(page);
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        page->waitForThumbnails();
        QApplication::removeTranslator(&english);
    }
    // A finished edit, as the controller hands it over.
    void edit()
    {
        IQEngineController* ctl = page->engineController();
        ctl->effectEngine()->setEffect(3);
        ctl->startProcess(5, true);
        ctl->waitForDone();
        QApplication::processEvents();
    }
    // Saves the photo on screen as `name` in the test folder and reads the
    // saved file's metadata back; null when the save or the read fails.
    Exiv2::Image* saveAndReadBack(const char* name)
    {
        page->savePath = dir.filePath(QLatin1String(name));
        if (page->save() != 1)
            return nullptr;
        saved.reset(Exiv2::ImageFactory::open(page->savePath.toStdString()).release());
        if (saved)
            saved->readMetadata();
        return saved.get();
    }
    std::unique_ptr<Exiv2::Image> saved;
};

TEST_F(PageTest, AddsNewFilesOnlyAndSelectsTheFirst)
{
    page->addFiles({});
    EXPECT_EQ(page->fileList()->count(), 0);
    // Paths that differ only in letter case are different files here.
    page->addFiles({ a, b });
    EXPECT_EQ(page->fileList()->count(), 2);
    EXPECT_EQ(page->image().size(), QSize(41, 30));
    EXPECT_EQ(page->sizeLabel()->text(), QStringLiteral("41 x 30 Pix"));
    // The same file again, also by another spelling of its path, adds nothing.
    page->addFiles({ a, dir.path() + QStringLiteral("/./sub/../a.png") });
    EXPECT_EQ(page->fileList()->count(), 2);
    // More files append and keep the selection and image.
    page->addFiles({ c });
    EXPECT_EQ(page->fileList()->count(), 3);
    EXPECT_EQ(page->fileList()->currentRow(), 0);
    EXPECT_EQ(page->image().size(), QSize(41, 30));
    page->waitForThumbnails();
    EXPECT_TRUE(page->fileList()->item(2)->text().isEmpty());
    EXPECT_FALSE(page->fileList()->item(2)->icon().isNull());
    EXPECT_EQ(page->fileList()->item(2)->toolTip(), QStringLiteral("c.png"));
}

TEST_F(PageTest, ResultsMarkModifiedAndFailuresChangeNothing)
{
    page->addFiles({ a });
    EXPECT_FALSE(page->modified);
    const QImage before = page->image();
    page->processFinished(QImage(), 0);
    page->processFinished(photo(41, 30, 9), -201);
    EXPECT_FALSE(page->modified);
    EXPECT_EQ(page->image(), before);
    edit();
    EXPECT_TRUE(page->modified);
    EXPECT_NE(page->image(), before);
    EXPECT_EQ(page->image().size(), QSize(41, 30));
}

// The busy indicator waits half a second after a run starts, and goes when
// the last run has ended.
TEST_F(PageTest, LongRunsShowTheBusyIndicator)
{
    page->addFiles({ a });
    IQEngineController* ctl = page->engineController();
    QSignalSpy busy(ctl, &IQEngineController::busyChanged);
    ctl->effectEngine()->setEffect(3);
    ctl->startProcess(5, true);
    ctl->startProcess(5, true);
    auto* timer = page->findChild<QTimer*>(QStringLiteral("busyTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 500);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("busyIndicator")), nullptr);
    // The half second is over before the runs end.
    timer->stop();
    QMetaObject::invokeMethod(page, "showBusyIndicator");
    auto* indicator = page->findChild<QWidget*>(QStringLiteral("busyIndicator"));
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isVisible());
    ctl->waitForDone();
    QApplication::processEvents();
    EXPECT_FALSE(indicator->isVisible());
    // One busy stretch for the two runs.
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
    EXPECT_FALSE(timer->isActive());
}

// Failures keep the last good photo and say so once per run of failures.
TEST_F(PageTest, EngineFailuresAreToldOnceAndKeepTheLastPhoto)
{
    page->addFiles({ a });
    edit();
    const QImage good = page->image();
    page->messages.clear();
    page->processFinished(QImage(), -201);
    page->processFinished(QImage(), -201);
    EXPECT_EQ(page->image(), good);
    ASSERT_EQ(page->messages.size(), 1);
    EXPECT_TRUE(page->messages.first().contains(QStringLiteral("memory"))) << page->messages.first().toStdString();
    edit();
    page->processFinished(QImage(), -1);
    ASSERT_EQ(page->messages.size(), 2);
    EXPECT_TRUE(page->messages.last().contains(QStringLiteral("-1")));

    // Another tab's edit starts afresh: its failure is told too.
    emit page->engineController()->photoCommitted();
    page->processFinished(QImage(), -201);
    page->processFinished(QImage(), -201);
    ASSERT_EQ(page->messages.size(), 3);

    // A failure of the next photo is that photo's: it is told, although
    // the last run of the photo before it failed too.
    page->addFiles({ c });
    page->choice = 2; // Don't Save
    page->fileList()->setCurrentRow(1);
    ASSERT_EQ(page->image().size(), QSize(50, 20));
    page->processFinished(QImage(), -201);
    ASSERT_EQ(page->messages.size(), 4);
    EXPECT_TRUE(page->messages.last().contains(QStringLiteral("memory")));
}

// The modified flag follows whether the photo differs from the one read or
// last saved, whatever pixel layout the result comes in.
TEST_F(PageTest, ModifiedFollowsTheShownPhoto)
{
    page->addFiles({ a });
    const QImage read = page->image();
    const struct { QImage result; bool modified; } steps[] = {
        { read.convertToFormat(QImage::Format_RGB888), false }, // Restore from a 24-bit engine
        { photo(41, 30, 9), true },
        { read.convertToFormat(QImage::Format_RGB32), false },
        { read.copy(0, 0, 40, 30), true },
    };
    for (const auto& step : steps) {
        page->processFinished(step.result, 0);
        EXPECT_EQ(page->modified, step.modified);
    }
    // Saved: that photo is the new reference.
    page->processFinished(photo(41, 30, 9), 0);
    page->savePath = dir.filePath(QStringLiteral("saved.png"));
    ASSERT_EQ(page->save(), 1);
    page->processFinished(photo(41, 30, 9).convertToFormat(QImage::Format_RGB888), 0);
    EXPECT_FALSE(page->modified);
    page->processFinished(read, 0);
    EXPECT_TRUE(page->modified);
    // A one-pixel change that the quick look misses is still seen.
    QImage touched = photo(41, 30, 9);
    touched.setPixel(1, 1, qRgb(1, 2, 3));
    page->processFinished(touched, 0);
    EXPECT_TRUE(page->modified);
}

TEST_F(PageTest, SwitchingWithUnsavedEditsAsks)
{
    page->addFiles({ a, c });
    edit();
    const QImage edited = page->image();

    page->choice = 1; // Cancel
    page->fileList()->setCurrentRow(1);
    EXPECT_EQ(page->asked, 1);
    EXPECT_EQ(page->fileList()->currentRow(), 0);
    EXPECT_EQ(page->image(), edited);
    EXPECT_TRUE(page->modified);

    // Cancel after a click on another tile: the selection goes back too.
    QListWidget* strip = page->fileList();
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                      strip->visualItemRect(strip->item(1)).center());
    QApplication::processEvents();
    EXPECT_EQ(page->asked, 2);
    EXPECT_EQ(strip->currentRow(), 0);
    ASSERT_EQ(strip->selectedItems().size(), 1);
    EXPECT_EQ(strip->selectedItems().first(), strip->item(0));
    EXPECT_EQ(page->image(), edited);

    page->choice = 0; // Save, but the save dialog is cancelled: stay
    page->fileList()->setCurrentRow(1);
    EXPECT_EQ(page->fileList()->currentRow(), 0);
    EXPECT_TRUE(page->modified);

    page->savePath = dir.filePath(QStringLiteral("saved.png"));
    page->fileList()->setCurrentRow(1); // Save, written: go on
    EXPECT_EQ(page->image().size(), QSize(50, 20));
    EXPECT_FALSE(page->modified);
    EXPECT_EQ(QImage(page->savePath).convertToFormat(QImage::Format_RGB32),
              edited.convertToFormat(QImage::Format_RGB32));

    edit();
    page->choice = 2; // Don't Save
    page->fileList()->setCurrentRow(0);
    EXPECT_EQ(page->image().size(), QSize(41, 30));
    EXPECT_FALSE(page->modified);

    // No edits: no question.
    const int asked = page->asked;
    page->fileList()->setCurrentRow(1);
    EXPECT_EQ(page->asked, asked);
}

// A change whose run has not come back yet, or whose start is still held
// back by the throttle, is an edit: switching photos asks about it, and Don't
// Save then drops it.
TEST_F(PageTest, SwitchingRightAfterAChangeAsks)
{
    for (const bool heldBack : { false, true }) {
        SCOPED_TRACE(heldBack ? "held back" : "under way");
        page->addFiles({ a, c });
        page->fileList()->setCurrentRow(0);
        ASSERT_FALSE(page->modified);
        IQEngineController* ctl = page->engineController();
        if (heldBack) {
            // Effect 0 gives the photo back: only the held-back start edits.
            ctl->effectEngine()->setEffect(0);
            ctl->startProcess(5, true);
            ctl->waitForDone();
            ctl->effectEngine()->setEffect(3);
            ctl->startProcess(5, false);
        } else {
            ctl->effectEngine()->setEffect(3);
            ctl->startProcess(5, true);
        }
        const int asked = page->asked;
        page->choice = 2; // Don't Save
        page->fileList()->setCurrentRow(1);
        EXPECT_EQ(page->asked, asked + 1);
        EXPECT_EQ(page->image().size(), QSize(50, 20));
        EXPECT_FALSE(page->modified);
        page->waitForThumbnails();
    }
}

// Saving right after a change, while its run is under way or its start still
// held back, writes the photo with that change: the file is what the page
// shows once the save is over, and nothing is left unsaved.
TEST_F(PageTest, SavingRightAfterAChangeWritesIt)
{
    page->addFiles({ a, c });
    for (const bool heldBack : { false, true }) {
        SCOPED_TRACE(heldBack ? "held back" : "under way");
        page->fileList()->setCurrentRow(heldBack ? 1 : 0);
        ASSERT_FALSE(page->modified);
        const QImage original = page->image().convertToFormat(QImage::Format_RGB32);
        IQEngineController* ctl = page->engineController();
        if (heldBack) {
            // Effect 0 gives the photo back: only the held-back start edits.
            ctl->effectEngine()->setEffect(0);
            ctl->startProcess(5, true);
            ctl->waitForDone();
            QApplication::processEvents();
            ctl->effectEngine()->setEffect(3);
            ctl->startProcess(5, false);
        } else {
            ctl->effectEngine()->setEffect(3);
            ctl->startProcess(5, true);
        }
        page->savePath = dir.filePath(heldBack ? QStringLiteral("held.png") : QStringLiteral("underway.png"));
        ASSERT_EQ(page->save(), 1);
        ctl->finishRuns();
        QApplication::processEvents();
        const QImage shown = page->image().convertToFormat(QImage::Format_RGB32);
        EXPECT_NE(shown, original);
        EXPECT_EQ(QImage(page->savePath).convertToFormat(QImage::Format_RGB32), shown);
        EXPECT_FALSE(page->modified);
    }
}

// Whitening and then Restore in the Portrait tab gives the photo back exactly,
// so there is nothing to save: another photo is opened without a question.
TEST_F(PageTest, PortraitRestoreLeavesNothingToSave)
{
    // A skin-coloured face with eyes and a mouth on a background of strong
    // colour edges, which the 4:2:2 form of the retouch cannot hold.
    const QRect face(40, 30, 90, 110);
    QImage img(200, 170, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, (x + y) % 2 ? qRgb(200, 40, 60) : qRgb(30, 160, 220));
    {
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(215, 160, 130));
        p.drawEllipse(face.adjusted(9, 0, -9, 0));
        p.setBrush(QColor(60, 40, 30));
        p.drawEllipse(QRect(face.left() + 22, face.top() + 44, 15, 8));
        p.drawEllipse(QRect(face.left() + 54, face.top() + 44, 15, 8));
        p.setBrush(QColor(170, 60, 70));
        p.drawEllipse(QRect(face.left() + 31, face.top() + 79, 27, 10));
    }
    const QString portrait = dir.filePath(QStringLiteral("portrait.png"));
    ASSERT_TRUE(img.save(portrait));
    page->faceBoxes = { face };
    page->addFiles({ portrait, c });
    ASSERT_EQ(page->image().size(), img.size());

    IQEngineController* ctl = page->engineController();
    ASSERT_EQ(ctl->faces().size(), 1u);
    page->panel()->tabButton(OperationPortrait)->click();
    QWidget* tab = page->panel()->frame(OperationPortrait);
    auto* whiten = tab->findChild<QSliderWidget*>(QStringLiteral("skinWhitenWidget"));
    ASSERT_NE(whiten, nullptr);
    emit whiten->propertyValueChanged(whiten->propertyName, 90);
    // The tab's starts are unforced: this one may wait for the end of the
    // window after loading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->modified; }, 10000));
    ctl->waitForDone();
    ASSERT_NE(page->image().convertToFormat(QImage::Format_RGB32), img);

    tab->findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
    ctl->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(page->image().convertToFormat(QImage::Format_RGB32), img);
    EXPECT_FALSE(page->modified);
    page->fileList()->setCurrentRow(1);
    EXPECT_EQ(page->asked, 0);
    EXPECT_EQ(page->image().size(), QSize(50, 20));
}

// An edit made after a file switch works on the new photo, also in a tab that
// was left open and had already rendered the previous one.
TEST_F(PageTest, TabKeptOpenAcrossAFileSwitchWorksOnTheNewPhoto)
{
    page->addFiles({ a, c });
    auto* effects = qobject_cast<IQEffectProcessFrame*>(page->panel()->frame(5));
    ASSERT_NE(effects, nullptr);
    page->panel()->tabButton(5)->click();
    auto clickEffect = [&](int id) {
        effects->button(id)->click();
        page->engineController()->waitForDone();
        QApplication::processEvents();
    };
    clickEffect(5); // Sepia on a
    ASSERT_TRUE(page->modified);
    page->choice = 2; // Don't Save
    page->fileList()->setCurrentRow(1);
    ASSERT_EQ(page->image().size(), QSize(50, 20));
    EXPECT_EQ(effects->checkedEffect(), 0);
    clickEffect(1); // Warm, on c
    const QImage expected = IQEffectEngine::apply(QImage(c).convertToFormat(QImage::Format_RGB888), 1);
    EXPECT_EQ(page->image().convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    clickEffect(0); // No Effect: c as loaded
    EXPECT_EQ(page->image().convertToFormat(QImage::Format_RGB32), QImage(c).convertToFormat(QImage::Format_RGB32));
}

// Escape on the waiting dialog must not take it away while the photo is still
// being read: the page would then wait for the read with no sign of life. The
// photo is of a format whose reads wait until the test has looked.
TEST_F(PageTest, WaitingDialogStaysUntilTheReadEnds)
{
    const QString held = writeFile(dir, QStringLiteral("slow.held"), QByteArray("HELD"));
    ASSERT_FALSE(held.isEmpty());
    heldReadsHold();
    bool escaped = false;
    bool stillWaiting = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* waiting = qobject_cast<QWaitingDialog*>(QApplication::activeModalWidget());
        if (!waiting || escaped)
            return;
        escaped = true;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(waiting, &escape);
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<QWaitingDialog*>(QApplication::activeModalWidget());
            stillWaiting = w && w->isVisible();
            heldReadsRelease();
        });
    });
    poll.start(5);
    page->addFiles({ held });
    poll.stop();
    heldReadsRelease();
    page->waitForThumbnails();
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(stillWaiting);
    EXPECT_EQ(page->fileNames().size(), 1);
    EXPECT_EQ(page->image().size(), QSize(20, 10));
}

// The application asked to quit while a photo is being read (the updater
// does when the user accepts an update): every dialog's event loop then ends
// at once. The page must still come back once the read is over, with the
// photo taken in, not sit waiting for a signal that no loop delivers.
TEST_F(PageTest, QuitWhileAPhotoOpensLetsTheOpeningEnd)
{
    const QString held = writeFile(dir, QStringLiteral("slow.held"), QByteArray("HELD"));
    ASSERT_FALSE(held.isEmpty());
    heldReadsHold();
    bool quitAsked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (quitAsked || !qobject_cast<QWaitingDialog*>(QApplication::activeModalWidget()))
            return;
        quitAsked = true;
        QCoreApplication::quit();
        heldReadsRelease();
    });
    poll.start(5);
    page->addFiles({ held });
    poll.stop();
    // The quit is over: later event loops of this test program run again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    heldReadsRelease();
    EXPECT_TRUE(quitAsked);
    EXPECT_EQ(page->image().size(), QSize(20, 10));
    EXPECT_EQ(page->messages, QStringList());
}

// The system may refuse a new thread (its limit of threads, or no room for
// the thread's stack). Opening and saving then do their work without one:
// the waiting dialog does not stay up for a thread that never ran, and the
// page never takes the photo shown for the one selected.
TEST_F(PageTest, OpenAndSaveWorkWhenNoThreadCanBeMade)
{
    page->faceBoxes = { QRect(1, 1, 8, 8) };
    page->addFiles({ a, c });
    page->waitForThumbnails();
    ASSERT_EQ(page->image().size(), QSize(41, 30));
    edit();
    const QString saved = dir.filePath(QStringLiteral("copy.png"));
    page->savePath = saved;
    // The address space is held to what the process uses now, and a little:
    // a thread's stack no longer fits, small allocations still do.
    long vmKb = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            vmKb = line.mid(7).trimmed().split(' ').first().toLong();
    ASSERT_GT(vmKb, 0);
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    struct rlimit tight = old;
    tight.rlim_cur = rlim_t(vmKb + 4096) * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    pthread_t probe;
    const int made = pthread_create(&probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
    if (made == 0) {
        pthread_join(probe, nullptr);
        setrlimit(RLIMIT_AS, &old);
        FAIL() << "threads are still made: the test proves nothing";
    }
    const int savedResult = page->save();
    page->fileList()->setCurrentRow(1);
    setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(savedResult, 1) << page->messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QImage(saved).size(), QSize(41, 30));
    EXPECT_EQ(page->image().size(), QSize(50, 20));
}

// A path given twice in one call stands in two rows; each row counts as a
// file of its own when it is selected.
// Keys the user holds while a photo is being read reach the strip as soon as
// the waiting dialog is gone, before the page has taken the photo in: the
// tile they move to is opened once that photo is in, never in the middle of
// its opening, and the marked tile is the one whose photo is shown. The page
// once showed one photo under another's tile and offered to save it over
// that other file.
TEST_F(PageTest, TileMovedToWhileAPhotoOpensIsOpenedAfterIt)
{
    const QString held = writeFile(dir, QStringLiteral("slow.held"), QByteArray("HELD"));
    ASSERT_FALSE(held.isEmpty());
    heldReadsHold();
    QListWidget* strip = page->fileList();
    page->addFiles({ a, held, c });
    ASSERT_EQ(page->image().size(), QSize(41, 30));

    bool moved = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (moved || !qobject_cast<QWaitingDialog*>(QApplication::activeModalWidget()))
            return;
        moved = true;
        heldReadsRelease();
        QTest::keyClick(strip, Qt::Key_Right);
    });
    poll.start(5);
    QTest::keyClick(strip, Qt::Key_Right); // opens the held photo
    poll.stop();
    heldReadsRelease();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_TRUE(moved);
    EXPECT_EQ(strip->currentRow(), 2);
    EXPECT_EQ(page->image().size(), QSize(50, 20));
    ASSERT_EQ(strip->selectedItems().size(), 1);
    EXPECT_EQ(strip->selectedItems().first(), strip->item(2));
    EXPECT_EQ(page->messages, QStringList());
    // Every tile opens its own photo afterwards.
    strip->setCurrentRow(1);
    EXPECT_EQ(page->image().size(), QSize(20, 10));
    strip->setCurrentRow(0);
    EXPECT_EQ(page->image().size(), QSize(41, 30));
    strip->setCurrentRow(2);
    EXPECT_EQ(page->image().size(), QSize(50, 20));
}

TEST_F(PageTest, DamagedPhotoOpensAndSaysSo)
{
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    photo(256, 192, 4).save(&buf, "JPEG");
    const QString cut = writeFile(dir, QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() * 2 / 3));
    ASSERT_FALSE(cut.isEmpty());
    page->addFiles({ a, cut });
    EXPECT_TRUE(page->messages.isEmpty());
    page->fileList()->setCurrentRow(1);
    EXPECT_EQ(page->image().size(), QSize(256, 192)) << "a damaged photo still opens";
    ASSERT_EQ(page->messages.size(), 1);
    EXPECT_TRUE(page->messages.first().contains(QStringLiteral("damaged"))) << page->messages.first().toStdString();
}

TEST_F(PageTest, SamePathTwiceIsTwoRows)
{
    page->addFiles({ c, c });
    ASSERT_EQ(page->fileList()->count(), 2);
    page->fileList()->setCurrentRow(1);
    edit();
    ASSERT_TRUE(page->modified);
    page->choice = 2; // Don't Save
    page->fileList()->setCurrentRow(0);
    EXPECT_EQ(page->asked, 1);
    EXPECT_FALSE(page->modified);
}

TEST_F(PageTest, UnreadableFileClosesViewsAndSaysSo)
{
    const QString bad = writeFile(dir, QStringLiteral("broken.jpg"), "not a picture");
    ASSERT_FALSE(bad.isEmpty());
    page->addFiles({ a, bad });
    ASSERT_TRUE(page->baViewer()->after()->hasImage());
    page->fileList()->setCurrentRow(1);
    EXPECT_FALSE(page->baViewer()->after()->hasImage());
    EXPECT_FALSE(page->baViewer()->before()->hasImage());
    EXPECT_TRUE(page->image().isNull());
    ASSERT_EQ(page->messages.size(), 1);
    EXPECT_TRUE(page->messages.first().startsWith(QStringLiteral("Cannot open ")));
    EXPECT_TRUE(page->messages.first().contains(QStringLiteral("broken.jpg")));
    EXPECT_TRUE(page->fileList()->item(1)->toolTip().contains(QStringLiteral("broken.jpg")));
    EXPECT_FALSE(page->fileList()->item(1)->icon().isNull());
    EXPECT_FALSE(page->panel()->saveEnabled());
    EXPECT_EQ(page->sizeLabel()->text(), QStringLiteral("0 x 0 Pix"));
    // Back to a readable file.
    page->fileList()->setCurrentRow(0);
    EXPECT_TRUE(page->panel()->saveEnabled());
    EXPECT_TRUE(page->baViewer()->after()->hasImage());
}

// A click on the tile of a photo that cannot be opened: while the message
// names it, its tile is the marked one, not the tile of the photo before.
TEST_F(PageTest, MessageAboutAClickedPhotoMarksItsTile)
{
    const QString bad = writeFile(dir, QStringLiteral("broken.jpg"), "not a picture");
    ASSERT_FALSE(bad.isEmpty());
    page->addFiles({ a, bad });
    QListWidget* strip = page->fileList();
    ASSERT_TRUE(strip->item(0)->isSelected());
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                      strip->visualItemRect(strip->item(1)).center());
    QApplication::processEvents();
    ASSERT_EQ(page->messages.size(), 1);
    EXPECT_EQ(page->markedAtMessage.first(), QList<int>{ 1 });
    EXPECT_EQ(strip->selectedItems(), QList<QListWidgetItem*>{ strip->item(1) });
}

// The Effect tab, entered or already open with an unreadable file, offers
// nothing to click and shows no swatches of any photo.
TEST_F(PageTest, EffectTabIsDisabledWithoutAPhoto)
{
    const QString bad = writeFile(dir, QStringLiteral("broken.jpg"), "not a picture");
    ASSERT_FALSE(bad.isEmpty());
    auto* effects = qobject_cast<IQEffectProcessFrame*>(page->panel()->frame(5));
    ASSERT_NE(effects, nullptr);
    page->addFiles({ a, bad });
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int id = 0; id < 8; ++id) {
            EXPECT_FALSE(effects->button(id)->isEnabled()) << id;
            if (id > 0) {
                const QImage swatch = effects->button(id)->pixmap().toImage();
                bool drawn = false;
                for (int y = 0; y < swatch.height() && !drawn; ++y)
                    for (int x = 0; x < swatch.width() && !drawn; ++x)
                        drawn = qAlpha(swatch.pixel(x, y)) != 0;
                EXPECT_FALSE(drawn) << id;
            }
        }
    };
    // Entered after the unreadable file was opened.
    page->fileList()->setCurrentRow(1);
    page->panel()->tabButton(5)->click();
    QApplication::processEvents();
    check("entered");
    // Open while a photo is replaced by the unreadable one.
    page->fileList()->setCurrentRow(0);
    EXPECT_TRUE(effects->button(1)->isEnabled());
    page->fileList()->setCurrentRow(1);
    QApplication::processEvents();
    check("open");
}

TEST_F(PageTest, SaveRemembersFolderAndFailedSaveKeepsOriginal)
{
    page->addFiles({ a });
    edit();
    // Cancelled: nothing written, folder unchanged.
    IQSettings::instance()->setLastSaveDir(QDir::tempPath());
    page->savePath.clear();
    EXPECT_EQ(page->save(), 0);
    EXPECT_TRUE(page->modified);

    // A failed write (no writer for the suffix) leaves the existing file whole.
    const QString target = writeFile(dir, QStringLiteral("keep.xyz"), "precious");
    ASSERT_FALSE(target.isEmpty());
    page->savePath = target;
    EXPECT_EQ(page->save(), 0);
    EXPECT_TRUE(page->modified);
    ASSERT_EQ(page->messages.size(), 1);
    EXPECT_TRUE(page->messages.first().contains(QStringLiteral("keep.xyz")));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("precious"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4); // a, A, c, keep: no temporary left
    // Only a good save moves the remembered folder.
    EXPECT_EQ(QDir(IQSettings::instance()->lastSaveDir()).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());

    // A folder that does not exist.
    page->savePath = dir.filePath(QStringLiteral("no/such/folder/x.png"));
    EXPECT_EQ(page->save(), 0);
    EXPECT_EQ(page->messages.size(), 2);
    EXPECT_EQ(QDir(IQSettings::instance()->lastSaveDir()).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());

    page->savePath = dir.filePath(QStringLiteral("good.png"));
    EXPECT_EQ(page->save(), 1);
    EXPECT_EQ(QDir(IQSettings::instance()->lastSaveDir()).canonicalPath(), QDir(dir.path()).canonicalPath());
}

TEST_F(PageTest, SavingOverAFileOfTheStripRedrawsItsTile)
{
    // The tile's centre: coloured before, grey once the greyscale edit is
    // saved over the photo's own file (and only that file's tile changes).
    const auto centre = [this](int row) {
        page->waitForThumbnails();
        return page->fileList()->item(row)->icon().pixmap(120, 120).toImage().pixel(60, 55);
    };
    const auto grey = [](QRgb p) { return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p); };
    page->addFiles({ a, c });
    const QRgb before = centre(0);
    const QRgb other = centre(1);
    ASSERT_FALSE(grey(before));
    edit();
    page->savePath = a;
    ASSERT_EQ(page->save(), 1);
    EXPECT_TRUE(grey(centre(0)));
    EXPECT_EQ(centre(1), other);
}

// A file given twice stands in two tiles: a save over it redraws both.
TEST_F(PageTest, SavingOverAFileInTwoTilesRedrawsBoth)
{
    const auto centre = [this](int row) {
        page->waitForThumbnails();
        return page->fileList()->item(row)->icon().pixmap(120, 120).toImage().pixel(60, 55);
    };
    const auto grey = [](QRgb p) { return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p); };
    page->addFiles({ a, c, c });
    ASSERT_EQ(page->fileList()->count(), 3);
    ASSERT_FALSE(grey(centre(1)));
    ASSERT_FALSE(grey(centre(2)));
    edit();
    page->savePath = c;
    ASSERT_EQ(page->save(), 1);
    for (int row : { 1, 2 }) {
        SCOPED_TRACE(row);
        EXPECT_EQ(qAlpha(centre(row)), 255);
        EXPECT_TRUE(grey(centre(row)));
    }
}

// Ctrl+click on the loaded photo's tile, or Ctrl+Space while it is current,
// would toggle its selection off in the strip: the tile stays marked, and the
// photo, with its edit, stays loaded as it is.
TEST_F(PageTest, LoadedPhotosTileKeepsItsMarkOnCtrlClick)
{
    page->addFiles({ a, c });
    QListWidget* list = page->fileList();
    list->setFocus();
    edit();
    ASSERT_TRUE(page->modified);
    const qint64 shown = page->image().cacheKey();
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        { "Ctrl+click", [&] {
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                               list->visualItemRect(list->item(0)).center());
         } },
        { "Ctrl+Space", [&] { QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier); } },
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        list->item(0)->setSelected(true);
        t.act();
        QApplication::processEvents();
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_TRUE(list->item(0)->isSelected());
        EXPECT_FALSE(list->item(1)->isSelected());
        EXPECT_EQ(page->image().cacheKey(), shown) << "not read again";
        EXPECT_TRUE(page->modified);
        EXPECT_EQ(page->asked, 0);
    }
    // Another tile is still opened by a click (the edit is dropped).
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(page->image().size(), QSize(50, 20));
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_FALSE(list->item(0)->isSelected());
}

// The tile of a photo one pixel wide or high shows it as a line, however
// much thinner than a pixel its shrunk picture would be.
TEST_F(PageTest, TileOfAThinPhotoShowsALine)
{
    const QSize sizes[] = { { 1, 1000 }, { 1000, 1 }, { 2, 3000 }, { 3000, 2 } };
    QStringList paths;
    for (const QSize& size : sizes) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(qRgb(250, 250, 250));
        paths << dir.filePath(QStringLiteral("thin%1x%2.png").arg(size.width()).arg(size.height()));
        ASSERT_TRUE(img.save(paths.last()));
    }
    page->addFiles(paths);
    page->waitForThumbnails();
    for (int row = 0; row < paths.size(); ++row) {
        SCOPED_TRACE(paths.at(row).toStdString());
        const QListWidgetItem* tile = page->fileList()->item(row);
        ASSERT_TRUE(tile->text().isEmpty()) << "the thumbnail was read";
        // As the strip draws it: a line along the tile, one pixel thick or more.
        const QImage shown = tile->icon().pixmap(72, 72).toImage();
        int lit = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qAlpha(shown.pixel(x, y)) >= 128 && qGray(shown.pixel(x, y)) > 128)
                    ++lit;
        EXPECT_GE(lit, 60);
    }
}

// A file of the strip that could not be opened and is then replaced by a
// save: its tile drops the warning and the reason and shows the saved photo.
TEST_F(PageTest, SavingOverAnUnreadableFileOfTheStripGivesItsTileBack)
{
    const QString bad = writeFile(dir, QStringLiteral("broken.jpg"), "not a picture");
    ASSERT_FALSE(bad.isEmpty());
    page->addFiles({ a, bad });
    page->fileList()->setCurrentRow(1);
    ASSERT_TRUE(page->image().isNull());
    page->fileList()->setCurrentRow(0);
    edit();
    page->savePath = bad;
    ASSERT_EQ(page->save(), 1);
    page->waitForThumbnails();
    const QListWidgetItem* tile = page->fileList()->item(1);
    EXPECT_EQ(tile->toolTip().toStdString(), "broken.jpg");
    EXPECT_EQ(tile->text().toStdString(), "");
    const QRgb centre = tile->icon().pixmap(120, 120).toImage().pixel(60, 55);
    EXPECT_EQ(qAlpha(centre), 255);
    EXPECT_TRUE(qRed(centre) == qGreen(centre) && qGreen(centre) == qBlue(centre)) << "the saved grey photo";
}

// A write the system refuses (here the file-size limit, as a full disk does)
// is reported with the system's reason, and the old file stays.
TEST_F(PageTest, FailedWriteGivesTheSystemsReason)
{
    page->addFiles({ a });
    edit();
    const QString target = dir.filePath(QStringLiteral("big.bmp"));
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100; // the BMP needs some 5 KB
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    page->savePath = target;
    const int saved = page->save();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(saved, 0);
    ASSERT_EQ(page->messages.size(), 1);
    EXPECT_TRUE(page->messages.first().contains(QString::fromLocal8Bit(strerror(EFBIG))))
        << page->messages.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target)) << "no cut-off file is left";
}

// Saved JPEGs are written at quality 95 (the luminance table's first step is
// 2 at that quality, 8 at the writer's default of 75).
TEST_F(PageTest, JpegIsSavedAtHighQuality)
{
    page->addFiles({ a });
    edit();
    page->savePath = dir.filePath(QStringLiteral("out.jpg"));
    ASSERT_EQ(page->save(), 1);
    QFile f(page->savePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const int dqt = bytes.indexOf(QByteArray("\xFF\xDB", 2));
    ASSERT_GE(dqt, 0);
    EXPECT_EQ(int(uchar(bytes.at(dqt + 5))), 2);
}

// The saved photo keeps the original's camera, date, GPS and colour profile;
// it is upright, so its orientation is normal, its sizes are the saved ones and
// the original's preview thumbnail is gone.
TEST_F(PageTest, SaveKeepsThePhotosMetadata)
{
    const QString src = dir.filePath(QStringLiteral("camera.jpg"));
    ASSERT_TRUE(photo(40, 24, 6).save(src, "JPEG", 95));
    const Exiv2::byte iccBytes[] = { 0, 0, 0, 128, 'l', 'c', 'm', 's', 2, 0x10, 0, 0, 'm', 'n', 't', 'r',
                                     'R', 'G', 'B', ' ', 'X', 'Y', 'Z', ' ' };
    {
        auto img = Exiv2::ImageFactory::open(src.toStdString());
        img->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "TestCam";
        exif["Exif.Image.Orientation"] = uint16_t(6);
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
        exif["Exif.Photo.PixelXDimension"] = uint32_t(40);
        exif["Exif.Photo.PixelYDimension"] = uint32_t(24);
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        exif["Exif.GPSInfo.GPSLatitude"] = "47/1 30/1 0/1";
        QByteArray thumb;
        QBuffer tb(&thumb);
        tb.open(QIODevice::WriteOnly);
        photo(8, 8, 1).save(&tb, "JPEG");
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumb.constData()), thumb.size());
        img->setExifData(exif);
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.creator"] = "Someone";
        img->setXmpData(xmp);
        std::vector<Exiv2::byte> profile(128, 0);
        std::memcpy(profile.data(), iccBytes, sizeof iccBytes);
        Exiv2::DataBuf icc(profile.data(), long(profile.size()));
        img->setIccProfile(icc, false);
        img->writeMetadata();
    }
    page->addFiles({ src });
    ASSERT_EQ(page->image().size(), QSize(24, 40)) << "opened upright";
    edit();
    for (const char* name : { "kept.jpg", "kept.png" }) {
        SCOPED_TRACE(name);
        Exiv2::Image* saved = saveAndReadBack(name);
        ASSERT_NE(saved, nullptr);
        Exiv2::ExifData& exif = saved->exifData();
        EXPECT_EQ(exifText(exif, "Exif.Image.Make"), "TestCam");
        EXPECT_EQ(exifText(exif, "Exif.Photo.DateTimeOriginal"), "2024:05:06 07:08:09");
        EXPECT_EQ(exifText(exif, "Exif.GPSInfo.GPSLatitude"), "47/1 30/1 0/1");
        EXPECT_EQ(exifText(exif, "Exif.Image.Orientation"), "1");
        EXPECT_EQ(exifText(exif, "Exif.Photo.PixelXDimension"), "24");
        EXPECT_EQ(exifText(exif, "Exif.Photo.PixelYDimension"), "40");
        EXPECT_EQ(Exiv2::ExifThumbC(exif).copy().size_, 0);
        const auto creator = saved->xmpData().findKey(Exiv2::XmpKey("Xmp.dc.creator"));
        ASSERT_NE(creator, saved->xmpData().end());
        EXPECT_EQ(creator->toString(), "Someone");
        ASSERT_TRUE(saved->iccProfileDefined());
        EXPECT_EQ(saved->iccProfile()->size_, 128);
        QImageReader back(page->savePath);
        back.setAutoTransform(true);
        EXPECT_EQ(back.read().size(), QSize(24, 40));
    }
}

// A 40 x 24 JPEG photo at `path` whose Exif names the camera `make` and
// which carries a small colour profile.
static void writeTagged(const QString& path, int seed, const char* make)
{
    ASSERT_TRUE(photo(40, 24, seed).save(path, "JPEG", 95));
    auto img = Exiv2::ImageFactory::open(path.toStdString());
    img->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = make;
    img->setExifData(exif);
    const Exiv2::byte header[] = { 0, 0, 0, 128, 'l', 'c', 'm', 's', 2, 0x10, 0, 0, 'm', 'n', 't', 'r',
                                   'R', 'G', 'B', ' ', 'X', 'Y', 'Z', ' ' };
    std::vector<Exiv2::byte> profile(128, 0);
    std::memcpy(profile.data(), header, sizeof header);
    Exiv2::DataBuf icc(profile.data(), long(profile.size()));
    img->setIccProfile(icc, false);
    img->writeMetadata();
}

// The metadata carried into a save is that of the photo on screen: when its
// file has been replaced on disk by another photo meanwhile, the other
// photo's camera and colour profile do not go into the saved copy. Tags
// written into the photo's own file meanwhile, and a save over that file,
// keep it the photo's file.
TEST_F(PageTest, SaveCarriesNoMetadataOfAFileThatReplacedThePhotoOnDisk)
{
    const QString src = dir.filePath(QStringLiteral("shot.jpg"));
    writeTagged(src, 6, "OwnCam");
    page->addFiles({ src });
    edit();
    enum { Retag, SaveOver, Replace, Nothing };
    const struct { int before; const char* name; const char* make; bool profile; } steps[] = {
        { Retag, "tagged.jpg", "RetaggedCamera", true },
        { SaveOver, "own.jpg", "RetaggedCamera", true },
        { Replace, "replaced.jpg", "<none>", false },
        { Nothing, "replaced.png", "<none>", false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.before == Retag) {
            // Another program writes tags into the photo's file.
            auto img = Exiv2::ImageFactory::open(src.toStdString());
            img->readMetadata();
            img->exifData()["Exif.Image.Make"] = "RetaggedCamera";
            img->writeMetadata();
        } else if (step.before == SaveOver) {
            page->savePath = src;
            ASSERT_EQ(page->save(), 1);
        } else if (step.before == Replace) {
            const QString other = dir.filePath(QStringLiteral("other.jpg"));
            writeTagged(other, 7, "SomeoneElsesCamera");
            ASSERT_TRUE(QFile::remove(src));
            ASSERT_TRUE(QFile::rename(other, src));
        }
        Exiv2::Image* saved = saveAndReadBack(step.name);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(exifText(saved->exifData(), "Exif.Image.Make"), step.make);
        EXPECT_EQ(saved->iccProfileDefined(), step.profile);
    }
}

// A photo whose file was renamed, or whose folder was, while it was open and
// that is saved over at its new place keeps its camera and colour profile:
// the file replaced is the photo's own. Another photo found at that place
// gives nothing of its own to the saved copy.
TEST_F(PageTest, SaveOverThePhotosMovedFileKeepsItsMetadata)
{
    enum { RenameFile, RenameFolder, OtherPhotoThere };
    const struct {
        int move;
        const char* opened;
        const char* savedOver;
        const char* make;
        bool profile;
    } cases[] = {
        { RenameFile, "shot1.jpg", "renamed1.jpg", "OwnCam", true },
        { RenameFolder, "shoot/shot2.jpg", "wedding/shot2.jpg", "OwnCam", true },
        { OtherPhotoThere, "shot3.jpg", "renamed3.jpg", "<none>", false },
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shoot")));
    QStringList opened;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        opened << dir.filePath(QLatin1String(cases[i].opened));
        writeTagged(opened.last(), 10 + int(i), "OwnCam");
    }
    page->addFiles(opened);
    for (int row = 0; row < opened.size(); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(c.savedOver);
        page->fileList()->setCurrentRow(row);
        QApplication::processEvents();
        ASSERT_FALSE(page->image().isNull());
        edit();
        const QString there = dir.filePath(QLatin1String(c.savedOver));
        if (c.move == RenameFolder)
            ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("shoot"), QStringLiteral("wedding")));
        else
            ASSERT_TRUE(QFile::rename(opened.at(row), there));
        if (c.move == OtherPhotoThere)
            writeTagged(there, 30, "SomeoneElsesCamera");
        Exiv2::Image* saved = saveAndReadBack(c.savedOver);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(exifText(saved->exifData(), "Exif.Image.Make"), c.make);
        EXPECT_EQ(saved->iccProfileDefined(), c.profile);
    }
}

// A TIFF original's description of its own pixel storage (sample size,
// compression, strips) is not carried into a saved copy, which its own
// format describes; the rest of its metadata is.
TEST_F(PageTest, SavedCopyOfATiffLeavesTheTiffStorageTagsBehind)
{
    const QString src = dir.filePath(QStringLiteral("scan.tif"));
    QImage rgba = photo(20, 12, 4).convertToFormat(QImage::Format_RGBA64);
    ASSERT_TRUE(rgba.save(src, "TIFF"));
    {
        auto img = Exiv2::ImageFactory::open(src.toStdString());
        img->readMetadata();
        img->exifData()["Exif.Image.Make"] = "Scanner";
        img->writeMetadata();
        img->readMetadata();
        ASSERT_NE(exifText(img->exifData(), "Exif.Image.BitsPerSample"), "<none>") << "the fixture has storage tags";
    }
    page->addFiles({ src });
    ASSERT_EQ(page->image().size(), QSize(20, 12));
    for (const char* name : { "copy.jpg", "copy.png" }) {
        SCOPED_TRACE(name);
        Exiv2::Image* saved = saveAndReadBack(name);
        ASSERT_NE(saved, nullptr);
        const Exiv2::ExifData& exif = saved->exifData();
        EXPECT_EQ(exifText(exif, "Exif.Image.Make"), "Scanner");
        for (const char* key : { "Exif.Image.BitsPerSample", "Exif.Image.Compression", "Exif.Image.SamplesPerPixel",
                                 "Exif.Image.PhotometricInterpretation", "Exif.Image.StripOffsets",
                                 "Exif.Image.StripByteCounts", "Exif.Image.RowsPerStrip", "Exif.Image.ExtraSamples" })
            EXPECT_EQ(exifText(exif, key), "<none>") << key;
    }
}

// The colour profile of a PNG file as libpng reads it, which drops a profile
// chunk whose name is not valid: the name, or "<none>", and the profile.
static std::string pngProfile(const QString& path, QByteArray* profile)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return "<unreadable>";
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    std::string name = "<unreadable>";
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        png_charp pname = nullptr;
        int compression = -1;
        png_bytep data = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(png, info, &pname, &compression, &data, &length) & PNG_INFO_iCCP) {
            name = pname;
            *profile = QByteArray(reinterpret_cast<const char*>(data), int(length));
        } else {
            name = "<none>";
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return name;
}

// A photo's colour profile saved into a PNG sits in a chunk with a valid
// name, so that strict readers keep it.
TEST_F(PageTest, SavedPngKeepsTheProfileUnderAValidName)
{
    const QString src = dir.filePath(QStringLiteral("profiled.jpg"));
    ASSERT_TRUE(photo(30, 20, 2).save(src, "JPEG", 95));
    const QByteArray srgb = QColorSpace(QColorSpace::SRgb).iccProfile();
    ASSERT_FALSE(srgb.isEmpty());
    {
        auto img = Exiv2::ImageFactory::open(src.toStdString());
        img->readMetadata();
        Exiv2::DataBuf icc(reinterpret_cast<const Exiv2::byte*>(srgb.constData()), long(srgb.size()));
        img->setIccProfile(icc, false);
        img->writeMetadata();
    }
    page->addFiles({ src });
    edit();
    page->savePath = dir.filePath(QStringLiteral("profiled.png"));
    ASSERT_EQ(page->save(), 1);
    QByteArray profile;
    const std::string name = pngProfile(page->savePath, &profile);
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, "<none>");
    EXPECT_LE(name.size(), 79u);
    EXPECT_EQ(profile, srgb);
}

// The colour type in a PNG file's header (2: RGB, 6: RGB with alpha); -1
// when the file is not a PNG.
static int pngColourType(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(26);
    if (head.size() < 26 || !head.startsWith("\x89PNG") || head.mid(12, 4) != "IHDR")
        return -1;
    return uchar(head.at(25));
}

// A small picture whose pixels are see-through to every degree.
static QImage seeThroughPicture()
{
    QImage clear(32, 20, QImage::Format_ARGB32);
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 0; x < clear.width(); ++x)
            clear.setPixel(x, y, qRgba(x * 8, y * 12, 90, (x * 37 + y * 11) & 255));
    return clear;
}

// A photo without see-through pixels is saved as a PNG without alpha, be it
// as read (the reader hands out 32-bit ARGB) or as a De-noise or Portrait
// result (the engines hand back 32-bit ARGB too); one with see-through pixels
// keeps them exactly.
TEST_F(PageTest, PngCopyHasAlphaOnlyWhenThePhotoHasSeeThroughPixels)
{
    const QString jpeg = dir.filePath(QStringLiteral("opaque.jpg"));
    ASSERT_TRUE(photo(36, 24, 4).save(jpeg, "JPEG", 95));
    const QImage clear = seeThroughPicture();
    // At 300 dpi, which the copy states as the original does.
    QImage dense = photo(44, 28, 5);
    dense.setDotsPerMeterX(11811);
    dense.setDotsPerMeterY(11811);
    const QString densePng = dir.filePath(QStringLiteral("dense.png"));
    ASSERT_TRUE(dense.save(densePng));
    const QString seeThrough = dir.filePath(QStringLiteral("see-through.png"));
    ASSERT_TRUE(clear.save(seeThrough));
    const auto denoise = [this] {
        IQEngineController* ctl = page->engineController();
        ctl->denoiseEngine()->setLuminance(80);
        ctl->startProcess(OperationDenoise, true);
        ctl->waitForDone();
        QApplication::processEvents();
        ASSERT_TRUE(page->modified);
    };
    // What the portrait run hands over: 32-bit ARGB, every pixel opaque.
    const auto portraitLike = [this] {
        const QImage result = photo(41, 30, 8).convertToFormat(QImage::Format_ARGB32);
        page->processFinished(result, 0);
        ASSERT_TRUE(page->modified);
    };
    struct Case {
        const char* name;
        QString source;
        std::function<void()> edit;
        int colourType;
    };
    const Case cases[] = {
        { "PNG as read", densePng, nullptr, 2 },
        { "JPEG as read", jpeg, nullptr, 2 },
        { "De-noise result", a, denoise, 2 },
        { "32-bit result", a, portraitLike, 2 },
        { "see-through PNG as read", seeThrough, nullptr, 6 },
    };
    page->addFiles({ a, densePng, jpeg, seeThrough });
    int n = 0;
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        page->fileList()->setCurrentRow(page->fileNames().indexOf(t.source));
        ASSERT_FALSE(page->image().isNull());
        if (t.edit)
            t.edit();
        const QImage shown = page->image();
        page->savePath = dir.filePath(QStringLiteral("copy%1.png").arg(n++));
        ASSERT_EQ(page->save(), 1);
        EXPECT_EQ(pngColourType(page->savePath), t.colourType);
        EXPECT_EQ(QImage(page->savePath).convertToFormat(QImage::Format_ARGB32),
                  shown.convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(QImage(page->savePath).dotsPerMeterX(), shown.dotsPerMeterX());
        EXPECT_EQ(page->image().format(), shown.format()) << "the photo on screen stays as it was";
    }
}

// The same for TIFF copies, which Qt's writer also gives an alpha channel
// whenever the picture's format has one.
TEST_F(PageTest, TiffCopyHasAlphaOnlyWhenThePhotoHasSeeThroughPixels)
{
    const QString jpeg = dir.filePath(QStringLiteral("opaque.jpg"));
    ASSERT_TRUE(photo(36, 24, 4).save(jpeg, "JPEG", 95));
    const QImage clear = seeThroughPicture();
    const QString seeThrough = dir.filePath(QStringLiteral("see-through.png"));
    ASSERT_TRUE(clear.save(seeThrough));
    page->addFiles({ jpeg, seeThrough });
    int n = 0;
    for (const QString& source : { jpeg, seeThrough }) {
        SCOPED_TRACE(source.toStdString());
        page->fileList()->setCurrentRow(page->fileNames().indexOf(source));
        const QImage shown = page->image();
        ASSERT_FALSE(shown.isNull());
        page->savePath = dir.filePath(QStringLiteral("copy%1.tif").arg(n++));
        ASSERT_EQ(page->save(), 1);
        const QImage saved(page->savePath);
        EXPECT_EQ(saved.hasAlphaChannel(), source == seeThrough);
        if (source == jpeg) {
            EXPECT_EQ(saved.convertToFormat(QImage::Format_ARGB32), shown.convertToFormat(QImage::Format_ARGB32));
        } else {
            // Qt's TIFF files hold premultiplied colours, so only the alpha
            // comes back exactly.
            EXPECT_EQ(saved.convertToFormat(QImage::Format_Alpha8), shown.convertToFormat(QImage::Format_Alpha8));
        }
    }
}

// Horizontal and vertical sampling factors of each component of a JPEG file
// this program wrote, from libjpeg's reading of its frame header.
static std::vector<int> jpegSamplingFactors(const QByteArray& bytes)
{
    std::vector<int> factors;
    readJpegHeader(bytes, [&factors](const jpeg_decompress_struct& cinfo) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            factors.push_back(cinfo.comp_info[c].h_samp_factor);
            factors.push_back(cinfo.comp_info[c].v_samp_factor);
        }
    });
    return factors;
}

// The pixel density of a JPEG file's JFIF header, as libjpeg reads it:
// { unit, x, y }, or { -1 } without a JFIF header.
static std::vector<int> jpegDensity(const QByteArray& bytes)
{
    std::vector<int> density{ -1 };
    readJpegHeader(bytes, [&density](const jpeg_decompress_struct& cinfo) {
        if (cinfo.saw_JFIF_marker)
            density = { cinfo.density_unit, cinfo.X_density, cinfo.Y_density };
    });
    return density;
}

// A photo without Exif keeps the density of its JFIF header when saved as JPEG.
TEST_F(PageTest, JpegKeepsTheSourcesDensity)
{
    const std::vector<JfifDensity> cases = { { 1, 72, 72 }, { 2, 118, 118 }, { 1, 300, 150 } };
    for (const JfifDensity& d : cases) {
        SCOPED_TRACE(d.x);
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(encodeJpeg444(photo(24, 16, d.x), 90, &bytes, &error, &d));
        const QString src = writeFile(dir, QStringLiteral("dense%1.jpg").arg(d.x), bytes);
        ASSERT_FALSE(src.isEmpty());
        ASSERT_EQ(jpegDensity(bytes), (std::vector<int>{ d.unit, d.x, d.y }));
        page->addFiles({ src });
        page->fileList()->setCurrentRow(page->fileList()->count() - 1);
        edit();
        page->savePath = dir.filePath(QStringLiteral("dense-out%1.jpg").arg(d.x));
        ASSERT_EQ(page->save(), 1);
        QFile saved(page->savePath);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray out = saved.readAll();
        EXPECT_EQ(out.indexOf("Exif"), -1) << "the fixture has no Exif";
        EXPECT_EQ(jpegDensity(out), (std::vector<int>{ d.unit, d.x, d.y }));
    }
}

// An edit is a new picture, made at the default density of the screen: the
// PNG or TIFF copy states the density of the photo as read, as a copy saved
// without an edit does.
TEST_F(PageTest, EditedCopyKeepsThePhotosDensity)
{
    const int dpm300 = 11811; // 300 dots per inch
    QImage dense = photo(24, 16, 5);
    dense.setDotsPerMeterX(dpm300);
    dense.setDotsPerMeterY(dpm300);
    ASSERT_TRUE(dense.save(dir.filePath(QStringLiteral("dense.png"))));
    QByteArray bytes;
    QString error;
    const JfifDensity jfif300 = { 1, 300, 300 };
    ASSERT_TRUE(encodeJpeg444(photo(24, 16, 6), 90, &bytes, &error, &jfif300));
    ASSERT_FALSE(writeFile(dir, QStringLiteral("dense.jpg"), bytes).isEmpty());
    const char* const sources[] = { "dense.png", "dense.jpg" };
    const char* const copies[] = { "png", "tif" };
    for (const char* source : sources) {
        page->addFiles({ dir.filePath(QLatin1String(source)) });
        page->fileList()->setCurrentRow(page->fileList()->count() - 1);
        ASSERT_EQ(page->image().dotsPerMeterX(), dpm300) << source;
        edit();
        for (const char* suffix : copies) {
            SCOPED_TRACE(std::string(source) + " as " + suffix);
            page->savePath = dir.filePath(QStringLiteral("dense-out.") + QLatin1String(suffix));
            ASSERT_EQ(page->save(), 1);
            const QImage saved(page->savePath);
            ASSERT_FALSE(saved.isNull());
            EXPECT_EQ(saved.dotsPerMeterX(), dpm300);
            EXPECT_EQ(saved.dotsPerMeterY(), dpm300);
        }
    }
}

// An edit is a new picture, made in no colour space: every copy of a photo
// in a wide-gamut colour space states that space after an edit too, the
// WebP copy as well, whose writer takes the profile from the picture alone.
TEST_F(PageTest, EditedCopyKeepsThePhotosColourSpace)
{
    const QColorSpace adobe(QColorSpace::AdobeRgb);
    QImage wide = photo(24, 16, 7);
    wide.setColorSpace(adobe);
    const QString src = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(src));
    page->addFiles({ src });
    ASSERT_EQ(page->image().colorSpace(), adobe);
    edit();
    const char* const copies[] = { "webp", "png", "tif", "jpg" };
    for (const char* suffix : copies) {
        SCOPED_TRACE(suffix);
        page->savePath = dir.filePath(QStringLiteral("wide-out.") + QLatin1String(suffix));
        ASSERT_EQ(page->save(), 1);
        const QImage saved(page->savePath);
        ASSERT_FALSE(saved.isNull());
        EXPECT_EQ(saved.colorSpace(), adobe);
    }
}

// The window goes on handling events while a photo is written, under the
// waiting dialog, which no early close takes down; save returns only once
// the file is whole, and then the photo counts as saved.
TEST_F(PageTest, SaveRunsBehindTheWaitingDialog)
{
    page->addFiles({ a });
    edit();
    ASSERT_TRUE(page->modified);
    // The write waits until the dialog has been seen up and asked to close
    // a few times: a small photo is written faster than the dialog shows.
    QSemaphore writeMayRun;
    page->holdWrite = &writeMayRun;
    int ticksUnderDialog = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        if (auto* dialog = qobject_cast<QWaitingDialog*>(QApplication::activeModalWidget())) {
            if (++ticksUnderDialog == 3)
                writeMayRun.release();
            dialog->close();
        }
    });
    timer.start();
    page->savePath = dir.filePath(QStringLiteral("busy.png"));
    ASSERT_EQ(page->save(), 1);
    timer.stop();
    page->holdWrite = nullptr;
    EXPECT_GE(ticksUnderDialog, 3);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(page->modified);
    EXPECT_EQ(QImage(page->savePath).convertToFormat(QImage::Format_RGB32),
              page->image().convertToFormat(QImage::Format_RGB32));
}

// Results that arrive while the save is being written: one that looks like the
// saved photo leaves nothing to save, one that differs does.
TEST_F(PageTest, ResultArrivingDuringSaveCountsAgainstTheSavedPhoto)
{
    page->addFiles({ a });
    edit();
    const QImage edited = page->image();
    const struct { QImage arriving; bool modified; } cases[] = {
        { edited.copy(), false },
        { photo(41, 30, 9), true },
    };
    for (const auto& c : cases) {
        page->processFinished(edited, 0);
        // Queued before the save: delivered while the waiting dialog runs,
        // and the write waits for it, however fast the disk is.
        QMetaObject::invokeMethod(page, "processFinished", Qt::QueuedConnection, Q_ARG(QImage, c.arriving),
                                  Q_ARG(int, 0));
        QSemaphore writeMayRun;
        QMetaObject::invokeMethod(page, [&writeMayRun]() { writeMayRun.release(); }, Qt::QueuedConnection);
        page->holdWrite = &writeMayRun;
        page->savePath = dir.filePath(QStringLiteral("during.png"));
        const int saved = page->save();
        page->holdWrite = nullptr;
        ASSERT_EQ(saved, 1);
        EXPECT_EQ(page->image().cacheKey(), c.arriving.cacheKey());
        EXPECT_EQ(page->modified, c.modified);
    }
}

// Open, edit through the controller, save in each format: the saved pixels are
// the controller's result.
TEST_F(PageTest, EndToEndOpenEditSave)
{
    const QString src = dir.filePath(QStringLiteral("fotografía.jpg"));
    ASSERT_TRUE(photo(37, 23, 5).save(src, "JPEG", 95));
    page->addFiles({ src });
    ASSERT_EQ(page->image().size(), QSize(37, 23));

    QImage result;
    QObject::connect(page->engineController(), &IQEngineController::processFinished,
                     [&](const QImage& img, int code) { if (code == 0) result = img; });
    edit();
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result.size(), QSize(37, 23));
    EXPECT_EQ(page->image(), result);
    EXPECT_TRUE(page->modified);

    for (const char* ext : { "png", "bmp", "jpg" }) {
        page->savePath = dir.filePath(QStringLiteral("out.") + ext);
        ASSERT_EQ(page->save(), 1) << ext;
        EXPECT_FALSE(page->modified);
        const QImage saved = QImage(page->savePath).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(saved.size(), QSize(37, 23)) << ext;
        QImage expected = result.convertToFormat(QImage::Format_RGB32);
        if (QByteArray(ext) == "jpg") {
            // Lossy: the same encoder's round trip of the result, at quality
            // 95 with no colour subsampling.
            QByteArray bytes;
            QString error;
            ASSERT_TRUE(encodeJpeg444(result, 95, &bytes, &error));
            expected = QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32);
            QFile file(page->savePath);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(jpegSamplingFactors(file.readAll()), std::vector<int>(6, 1));
        }
        EXPECT_EQ(saved, expected) << ext;
        page->processFinished(result, 0); // modified again for the next format
    }
    EXPECT_EQ(QDir(IQSettings::instance()->lastSaveDir()).canonicalPath(), QDir(dir.path()).canonicalPath());
}

// The tabs keep the image they are given; a file opened through the page must
// leave them one that is still alive once the read is over, so that a change
// enables Restore.
TEST_F(PageTest, TabsKeepALiveImageAfterAFileIsRead)
{
    page->addFiles({ a });
    ASSERT_FALSE(page->image().isNull());
    auto* panel = page->findChild<IQAdjustingFrame*>();
    ASSERT_NE(panel, nullptr);
    IQProcessingFrame* tab = panel->frame(0);
    ASSERT_NE(tab, nullptr);
    auto* restore = tab->findChild<QPushButton*>(QStringLiteral("restoreButn"));
    ASSERT_NE(restore, nullptr);
    EXPECT_FALSE(restore->isEnabled());
    ASSERT_TRUE(QMetaObject::invokeMethod(tab, "onPropertyValueChanged",
                                          Q_ARG(QString, QStringLiteral("SATURATION_NAME")), Q_ARG(int, 40)));
    page->engineController()->waitForDone();
    QApplication::processEvents();
    EXPECT_TRUE(restore->isEnabled());
}

// Files dropped on the window reach a page that is shown only afterwards: the
// panel's thumbnail is drawn again at the size the label gets once laid out,
// in device pixels (a second run takes a device pixel ratio of 2).
TEST(PageThumbnail, FitsTheLabelOnceAHiddenPageIsShown)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(photo(400, 150, 1).save(a));
    QWidget window;
    auto* l = new QHBoxLayout(&window);
    auto* page = new TestPage;
    l->addWidget(page);
    window.resize(1000, 700);
    page->hide();
    window.show();
    QApplication::processEvents();
    page->addFiles({ a });
    page->show();
    QApplication::processEvents();
    auto* label = page->panel()->findChild<QLabel*>(QStringLiteral("imageThumbLabel"));
    ASSERT_NE(label, nullptr);
    const QPixmap thumb = label->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(thumb.isNull());
    const qreal dpr = label->devicePixelRatioF();
    EXPECT_EQ(thumb.devicePixelRatio(), dpr);
    EXPECT_EQ(thumb.size(), QSize(400, 150).scaled(label->size() * dpr, Qt::KeepAspectRatio));
    page->waitForThumbnails();
}

// Closing the page while its strip still fills ends the thumbnail reads that
// wait for their turn instead of running them first: the program goes at once
// when the window closes, and a new start is not handed to an instance that
// is still on its way out. Here the full-size budget is spent elsewhere, so
// the tiles of the PNG photos wait for it for as long as it stays spent.
TEST(PageThumbnail, ClosingThePageEndsTheTileReadsThatWait)
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << dir.filePath(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(photo(60, 40, i).save(paths.back()));
    }
    QSemaphore& budget = IQIconReadThread::fullSizeBudget();
    ASSERT_EQ(budget.available(), IQIconReadThread::kFullSizeBudgetMegapixels);
    budget.acquire(IQIconReadThread::kFullSizeBudgetMegapixels);

    auto* page = new TestPage;
    page->addFiles(paths);
    ASSERT_EQ(page->image().size(), QSize(60, 40));
    // The tile reads have started by now and wait for their share.
    QThread::msleep(200);

    // Only a guard against a hang: gives the budget back if closing the page
    // has not ended the waiting reads long after it should have.
    std::mutex m;
    std::condition_variable cv;
    bool closed = false;
    bool guardGaveBack = false;
    std::thread guard([&]() {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return closed; })) {
            guardGaveBack = true;
            budget.release(IQIconReadThread::kFullSizeBudgetMegapixels);
        }
    });
    delete page;
    {
        std::lock_guard<std::mutex> lock(m);
        closed = true;
    }
    cv.notify_one();
    guard.join();
    EXPECT_FALSE(guardGaveBack) << "closing the page waited for the budget";
    if (!guardGaveBack)
        budget.release(IQIconReadThread::kFullSizeBudgetMegapixels);
    EXPECT_EQ(budget.available(), IQIconReadThread::kFullSizeBudgetMegapixels);
}

// ---------------------------------------------------------------------------
// Retouch panel

struct RecordingFrame : IQProcessingFrame {
    QStringList* log;
    int id;
    int minHeight = -1;
    RecordingFrame(int i, QWidget* parent, QStringList* l) : IQProcessingFrame(parent), log(l), id(i) {}
    void setSource(const QImage* img, IQEngineController* c) override
    {
        IQProcessingFrame::setSource(img, c);
        *log << QStringLiteral("source%1%2").arg(id).arg(img && !img->isNull() ? "" : "-null");
    }
    void adjustHeight(int total, int a, int b) override { minHeight = total - a - b; }
    void activate() override { *log << QStringLiteral("activate%1").arg(id); }
    void deactivate() override { *log << QStringLiteral("deactivate%1 hidden=%2").arg(id).arg(isHidden()); }
};

TEST(AdjustingFrame, SwitchesTabsAndHandsImages)
{
    QStringList log;
    QList<RecordingFrame*> made;
    IQAdjustingFrame panel(nullptr, [&](int id, QWidget* parent) -> IQProcessingFrame* {
        if (id == 2)
            return nullptr; // a tab this build lacks
        auto* f = new RecordingFrame(id, parent, &log);
        made << f;
        return f;
    });
    panel.resize(300, 700);
    panel.show();
    QApplication::processEvents();
    EXPECT_EQ(log, QStringList({ "deactivate0 hidden=1", "activate0" }));
    EXPECT_FALSE(panel.tabButton(2)->isVisible());
    EXPECT_EQ(panel.currentTab(), 0);

    // Before any image: frames switch, no controller is involved.
    log.clear();
    panel.tabButton(4)->click();
    EXPECT_EQ(log, QStringList({ "deactivate0 hidden=1", "activate4" }));
    log.clear();
    panel.tabButton(4)->click(); // the visible tab: nothing
    EXPECT_TRUE(log.isEmpty());

    IQEngineController controller;
    QImage img(64, 48, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    controller.setImage(img);
    panel.setImage(&img, &controller);
    EXPECT_EQ(log.count(), 5); // every frame, hidden or not
    EXPECT_TRUE(panel.saveEnabled());
    for (RecordingFrame* f : made)
        EXPECT_GT(f->minHeight, 0);
    const int h = made.first()->minHeight;
    panel.resize(300, 800);
    QApplication::processEvents();
    for (RecordingFrame* f : made)
        EXPECT_EQ(f->minHeight, h + 100);

    log.clear();
    panel.tabButton(1)->click();
    EXPECT_EQ(log, QStringList({ "deactivate4 hidden=1", "activate1" }));
    EXPECT_TRUE(made[1]->isVisible());
    EXPECT_FALSE(made[3]->isVisible());

    QImage none;
    panel.setImage(&none, &controller);
    EXPECT_FALSE(panel.saveEnabled());
}

// Tab from a tab's button goes straight to the tab's first control, one that
// shows that it has the focus. The scroll area the controls sit in draws no
// focus and is no stop of its own: a Tab that lands on it seems to go nowhere.
TEST(AdjustingFrame, TabFromATabButtonReachesItsFirstControl)
{
    IQAdjustingFrame panel;
    panel.resize(300, 700);
    panel.show();
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    IQEngineController controller;
    QImage img(64, 48, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    controller.setImage(img);
    panel.setImage(&img, &controller);
    // The portrait tab's controls are off without a face: its Tab goes on
    // past them, so it is left out here.
    for (int id : { 0, 2, 3, 4, 5 }) {
        panel.tabButton(id)->click();
        panel.tabButton(id)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel.tabButton(id), Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << "tab " << id;
        EXPECT_EQ(qobject_cast<QScrollArea*>(w), nullptr)
            << "tab " << id << ": the focus went to " << w->metaObject()->className() << " "
            << w->objectName().toStdString();
        const IQProcessingFrame* frame = nullptr;
        for (QWidget* p = w; p && !frame; p = p->parentWidget())
            frame = qobject_cast<IQProcessingFrame*>(p);
        EXPECT_TRUE(frame && frame->isVisible()) << "tab " << id;
    }
}

} // namespace

// Hands the next message box the page shows to `answer`, from inside the
// event loop the box runs; `poll` must outlive the box.
static void answerNextMessageBox(QTimer* poll, std::function<void(QMessageBox*)> answer)
{
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        answer(box);
    });
    poll->start();
}

// The page's messages name files; a name that looks like markup is shown as it
// is, not rendered (a heading, a link to click).
TEST_F(PageTest, MessagesShowFileNamesAsTheyAre)
{
    const QString text = QStringLiteral("Cannot open /photos/<h1>holiday.jpg: Unsupported image format");
    QString shown;
    bool plain = false;
    QTimer poll;
    answerNextMessageBox(&poll, [&](QMessageBox* box) {
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label) {
            shown = label->text();
            plain = label->textFormat() == Qt::PlainText
                || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
        }
        box->accept();
    });
    page->showMessageBox(text);
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(plain);
}

// The question before unsaved edits go stands as the window's close question
// does: Save, Cancel, Don't Save from left to right; Escape cancels.
TEST_F(PageTest, SaveQuestionButtonsStandInTheirOrder)
{
    QStringList order;
    bool escapeAnswered = false;
    QTimer poll;
    answerNextMessageBox(&poll, [&](QMessageBox* box) {
        QList<QAbstractButton*> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
            return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
        });
        for (QAbstractButton* b : buttons)
            order << b->text();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
        escapeAnswered = !box->isVisible();
    });
    EXPECT_EQ(page->askSaveChangesBox(), 1); // Cancel, through Escape
    EXPECT_TRUE(escapeAnswered);
    EXPECT_EQ(order.join(QLatin1Char('|')).toStdString(), "Save|Cancel|Don't Save");
}

// A tile's tool tip names its file; a name that looks like markup is shown as
// it is, not rendered (a heading, bold text that hides part of the name).
TEST_F(PageTest, TileToolTipsShowFileNamesAsTheyAre)
{
    const QString heading = dir.filePath(QStringLiteral("<h1>holiday.png"));
    ASSERT_TRUE(photo(30, 20, 4).save(heading, "PNG"));
    const QString broken = writeFile(dir, QStringLiteral("x<b>broken.jpg"), QByteArray("not a picture"));
    ASSERT_FALSE(broken.isEmpty());
    page->addFiles({ a, heading, broken });
    page->waitForThumbnails();
    // The broken file is opened, so that its tile also tells why it failed.
    page->fileList()->setCurrentRow(2);
    QListWidget* list = page->fileList();
    struct Case { int row; QString name; };
    const Case cases[] = {
        { 0, QStringLiteral("a.png") },
        { 1, QStringLiteral("<h1>holiday.png") },
        { 2, QStringLiteral("x<b>broken.jpg") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QToolTip::hideText();
        const QString expected = list->item(c.row)->toolTip();
        ASSERT_TRUE(expected.startsWith(c.name));
        const QPoint at = list->visualItemRect(list->item(c.row)).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        ASSERT_TRUE(QToolTip::isVisible());
        // What the tip shows: its text, rendered when it looks like markup.
        QString shown = QToolTip::text();
        if (Qt::mightBeRichText(shown)) {
            QTextDocument doc;
            doc.setHtml(shown);
            shown = doc.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
        }
        EXPECT_EQ(shown.toStdString(), expected.toStdString());
    }
    QToolTip::hideText();
}

// Under a window manager, a waiting dialog shown and closed within moments
// can leave Qt counting the closed dialog as the active window while the
// manager has already handed the focus back to the main window: keys and
// shortcuts then did nothing until a click. The dialog hands the activation
// back to its window then, and only then.
TEST(WaitingDialog, ClosedDialogHandsTheActivationBackOnlyWhileCountedActive)
{
    enum class Before { Dialog, Nothing, OtherWindow };
    for (const Before before : { Before::Dialog, Before::Nothing, Before::OtherWindow }) {
        QWidget main;
        main.resize(200, 100);
        main.show();
        QWidget other;
        other.resize(100, 100);
        other.show();
        QWaitingDialog dialog(&main);
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint); // as the page shows it
        dialog.show();
        QApplication::processEvents();
        dialog.hide();
        QApplication::processEvents();
        QWidget* active = before == Before::Dialog ? static_cast<QWidget*>(&dialog)
            : before == Before::OtherWindow        ? &other
                                                   : nullptr;
        QApplication::setActiveWindow(active);
        ASSERT_EQ(QApplication::activeWindow(), active);

        dialog.handBackActivation();

        QWidget* expected = before == Before::Dialog ? &main : active;
        EXPECT_EQ(QApplication::activeWindow(), expected) << int(before);
        QApplication::setActiveWindow(nullptr);
    }
}

// The window system can report the closed dialog's focus leaving after the
// hand-back, with nothing after it: Qt then counts no window active though
// the owner has the keyboard, and shortcuts do nothing until a click. Such a
// loss within moments of the hand-back is undone; one later on is not, nor
// one while a modal dialog is up.
TEST(WaitingDialog, LateLossOfTheHandedBackActivationIsUndoneOnlyForAMoment)
{
    QWidget main;
    main.resize(200, 100);
    main.show();
    QWaitingDialog dialog(&main);
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog.show();
    QApplication::processEvents();
    dialog.hide();
    QApplication::processEvents();
    QApplication::setActiveWindow(&dialog);
    dialog.handBackActivation();
    ASSERT_EQ(QApplication::activeWindow(), &main);

    QApplication::setActiveWindow(nullptr); // the late report
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 1000));

    QDialog box(&main);
    box.setModal(true);
    box.show();
    QTest::qWait(50); // the box's own activation comes and goes first
    QApplication::setActiveWindow(&main);
    QApplication::setActiveWindow(nullptr);
    QTest::qWait(50);
    EXPECT_NE(QApplication::activeWindow(), &main) << "a modal dialog is up";
    box.hide();
    QApplication::setActiveWindow(&main);

    QTest::qWait(1700);
    QApplication::setActiveWindow(nullptr);
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), nullptr) << "long after the hand-back";
}
