#include "IQEditingFrame.h"
#include "IQThreadHandOver.h"

#include "BAViewerWidget.h"
#include "ImageViewerV2.h"
#include "FileDialogs.h"
#include "IQAdjustingFrame.h"
#include "IQEngineController.h"
#include "IQReadThreads.h"
#include "IQSettings.h"
#include "QProgressIndicator.h"
#include "QWaitingDialog.h"
#include "ui_IQEditingFrame.h"

#include "PhotoFileWriter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QHelpEvent>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolTip>

#include <atomic>

namespace {

const int kPathRole = Qt::UserRole + 2;
const int kUnreadableRole = Qt::UserRole + 3;
// How long a run may take before the busy indicator shows.
const int kBusyDelayMs = 500;

// Files are told apart by their canonical path, case-sensitively: on this
// system paths that differ only in letter case are different files. A path
// that does not exist (yet) is compared in its cleaned absolute form.
QString fileKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The colour of pixel x of a row, as 0xRRGGBB, for the formats the page holds
// (the read photo is 32-bit, the engines hand back 24-bit or 32-bit results).
inline quint32 rgbAt(const uchar* row, QImage::Format format, int x)
{
    if (format == QImage::Format_RGB888) {
        const uchar* p = row + 3 * x;
        return (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2];
    }
    return reinterpret_cast<const QRgb*>(row)[x] & 0xFFFFFFu;
}

// A hash of the picture's colours, whatever its pixel layout: the same photo
// as read (32-bit) and as an engine hands it back (24-bit) hash alike. With
// step > 1 only every step-th row and column is taken, a quick first look.
quint64 colourHash(const QImage& source, int step)
{
    if (source.isNull())
        return 0;
    QImage img = source;
    const QImage::Format f = img.format();
    if (f != QImage::Format_RGB888 && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32)
        img = img.convertToFormat(QImage::Format_RGB32);
    // Size and format read once: QImage's accessors are calls that the
    // pixel loop could not hoist, and the full hash runs over every pixel.
    const int width = img.width();
    const int height = img.height();
    const QImage::Format format = img.format();
    quint64 h = 1469598103934665603ull ^ (quint64(width) << 32) ^ quint64(height);
    for (int y = 0; y < height; y += step) {
        const uchar* row = img.constScanLine(y);
        if (format == QImage::Format_RGB888) {
            for (int x = 0; x < width; x += step)
                h = (h ^ rgbAt(row, QImage::Format_RGB888, x)) * 1099511628211ull;
        } else {
            for (int x = 0; x < width; x += step)
                h = (h ^ rgbAt(row, QImage::Format_RGB32, x)) * 1099511628211ull;
        }
    }
    return h;
}

int sampleStep(const QImage& img)
{
    // About 64 x 64 samples whatever the size.
    return std::max(1, std::max(img.width(), img.height()) / 64);
}

} // namespace

IQEditingFrame::IQEditingFrame(QWidget* parent)
    : IQBAImageFrame(parent)
    , ui(new Ui::IQEditingFrame)
{
    ui->setupUi(this);
    iconPool.setMaxThreadCount(10);
    initUi();
}

IQEditingFrame::~IQEditingFrame()
{
    delete ui;
    ui = nullptr;
    // Thumbnails not started yet are dropped; started ones that have not read
    // yet (those waiting for their share of the full-size budget) end, and
    // only the reads under way are waited for.
    stopTiles->store(true);
    iconPool.clear();
    iconPool.waitForDone();
    controller.reset();
}

void IQEditingFrame::initUi()
{
    ui->workspaceLine->setStyleSheet(QStringLiteral("background-color: black;"));
    adjustingFrame = new IQAdjustingFrame(this);
    adjustingFrame->setEditingFrame(this);
    ui->processLayout->addRow(adjustingFrame);
    ui->fileListWidget->setMovement(QListView::Static);
    ui->fileListWidget->setViewMode(QListView::IconMode);
    ui->fileListWidget->setWrapping(false);
    ui->fileListWidget->setMaximumHeight(80);
    ui->fileListWidget->viewport()->installEventFilter(this);
    // Ctrl+click (or Ctrl+Space) on the selected tile toggles its selection
    // off, leaving no tile marked while its photo stays loaded: the loaded
    // photo's tile is marked again at once.
    connect(ui->fileListWidget->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &IQEditingFrame::keepLoadedRowSelected);
    ui->baButn->setText(tr("IDS_BEFORE_AFTER"));
    ui->baButn->setToolTip(tr("IDS_BEFORE_AFTER"));
    setViewerLayout(ui->graphicsLayout);
    setZoomSlider(ui->zoomSlider);
}

QListWidget* IQEditingFrame::fileList() const { return ui->fileListWidget; }
QLabel* IQEditingFrame::sizeLabel() const { return ui->sizeLabel; }

void IQEditingFrame::waitForThumbnails()
{
    iconPool.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}

// ---------------------------------------------------------------------------
// File strip

void IQEditingFrame::addFiles(const QStringList& paths)
{
    QStringList fresh;
    for (const QString& p : paths) {
        if (p.isEmpty())
            continue;
        if (!fileKeys.contains(fileKey(p)))
            fresh.append(p);
    }
    const bool wasEmpty = files.isEmpty();
    for (const QString& p : fresh) {
        files.append(p);
        fileKeys.append(fileKey(p));
        const QString name = QFileInfo(p).fileName();
        auto* item = new QListWidgetItem(name, nullptr, QListWidgetItem::Type);
        item->setToolTip(name);
        item->setSizeHint(QSize(80, 80));
        item->setData(kPathRole, p);
        ui->fileListWidget->insertItem(ui->fileListWidget->count(), item);
        startThumbnail(files.size() - 1);
    }
    if (!files.isEmpty() && wasEmpty)
        ui->fileListWidget->setCurrentRow(0);
}

void IQEditingFrame::startThumbnail(int row)
{
    // The pool deletes the reader once it has run; its result comes back as
    // a queued call, which does not need the reader any more.
    auto* reader = new IQIconReadThread(files.at(row), row);
    reader->setAutoDelete(true);
    reader->setStopFlag(stopTiles);
    connect(reader, &IQIconReadThread::readFinished, this, &IQEditingFrame::setFileIcon);
    handOverRelease(reader);
    iconPool.start(reader, 0);
}

// A tile's tool tip is its file name (and why the file could not be opened).
// Qt renders a tip that looks like markup: a file named "<h1>holiday.jpg"
// would show as a heading without its "<h1>". Such a tip is handed over as
// the markup of its plain text, so the name reads as it is.
bool IQEditingFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || watched != ui->fileListWidget->viewport())
        return IQBAImageFrame::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    QListWidget* list = ui->fileListWidget;
    const QListWidgetItem* item = list->itemAt(help->pos());
    const QString tip = item ? item->toolTip() : QString();
    if (tip.isEmpty() || !Qt::mightBeRichText(tip))
        return IQBAImageFrame::eventFilter(watched, event);
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal), list->viewport(),
                       list->visualItemRect(item));
    return true;
}

void IQEditingFrame::setFileIcon(QIcon icon, int index)
{
    QListWidgetItem* item = ui->fileListWidget->item(index);
    if (!item || item->data(kUnreadableRole).toBool())
        return;
    item->setText(QString());
    item->setIcon(icon);
}

void IQEditingFrame::markUnreadable(int row, const QString& reason)
{
    QListWidgetItem* item = ui->fileListWidget->item(row);
    if (!item)
        return;
    const QString name = QFileInfo(files.at(row)).fileName();
    item->setData(kUnreadableRole, true);
    item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    item->setText(name);
    item->setToolTip(name + QStringLiteral("\n") + reason);
}

bool IQEditingFrame::markReadable(int row)
{
    QListWidgetItem* item = ui->fileListWidget->item(row);
    if (!item || !item->data(kUnreadableRole).toBool())
        return false;
    item->setData(kUnreadableRole, false);
    item->setToolTip(QFileInfo(files.at(row)).fileName());
    startThumbnail(row);
    return true;
}

void IQEditingFrame::on_fileListWidget_currentRowChanged(int row)
{
    if (row < 0 || row >= files.size() || row == loadedRow)
        return;
    // A photo is being opened: keys held meanwhile reach the strip as soon as
    // the waiting dialog is gone (or while a message about the photo shows).
    // The tile they move to is opened once that opening is over.
    if (opening)
        return;
    finishRuns();
    if (modified && !image().isNull()) {
        // Unsaved edits: the same choice as when the window closes.
        const int choice = askSaveChanges();
        const bool keep = choice == CancelSwitch || (choice == SaveChanges && save() == 0);
        if (keep) {
            // The photo on screen stays, and so does its tile's highlight. A
            // click selects its tile only after this change of the current
            // row, so the selection is put back again once the click is done.
            selectLoadedRow();
            const int kept = loadedRow;
            QTimer::singleShot(0, this, [this, kept]() {
                // Unless the user has moved on meanwhile.
                if (loadedRow == kept && ui->fileListWidget->currentRow() == kept)
                    selectLoadedRow();
            });
            return;
        }
    }
    openFile(files.at(row), row);
}

void IQEditingFrame::finishRuns()
{
    if (!controller)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    controller->finishRuns();
    QApplication::restoreOverrideCursor();
}

void IQEditingFrame::selectLoadedRow()
{
    if (loadedRow < 0 || loadedRow >= ui->fileListWidget->count())
        return;
    const QSignalBlocker block(ui->fileListWidget);
    ui->fileListWidget->setCurrentRow(loadedRow, QItemSelectionModel::ClearAndSelect);
}

void IQEditingFrame::keepLoadedRowSelected()
{
    // Only while the loaded row is current: a move to another row selects
    // that one, and opening it makes it the loaded row.
    QListWidget* list = ui->fileListWidget;
    const QListWidgetItem* item = list->item(loadedRow);
    if (item && !item->isSelected() && list->currentRow() == loadedRow)
        selectLoadedRow();
}

void IQEditingFrame::openFile(const QString& path, int row)
{
    // The same path can stand in two rows (given twice in one call): the
    // selected row is the one loaded.
    if (row < 0 || row >= files.size() || files.at(row) != path)
        row = files.indexOf(path);
    opening = true;
    bool readDone = false;
    QWaitingDialog dialog(this);
    std::unique_ptr<IQImageReadThread> thread(new IQImageReadThread(path));
    QString failure;
    QString notice;
    connect(thread.get(), &IQImageReadThread::readFailed, this,
            [&failure](const QString&, const QString& reason) { failure = reason; });
    connect(thread.get(), &IQImageReadThread::readNotice, this,
            [&notice](const QString&, const QString& text) { notice = text; });
    connect(thread.get(), &IQImageReadThread::readFinished, this, &IQEditingFrame::setImage);
    connect(thread.get(), &QThread::finished, &dialog, [&readDone, &dialog]() {
        readDone = true;
        dialog.close();
    });
    // Taken before the read: a change while it runs counts as a change.
    stampLoadedFile(path);
    thread->start(QThread::InheritPriority);
    // The system may refuse the thread (its limit of threads, or no room for
    // a stack): the photo is then read here, without the waiting dialog,
    // which would otherwise wait for it for good.
    if (!thread->isRunning() && !thread->isFinished()) {
        thread->run();
        readDone = true;
    }
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Escape or a window-manager close ends the dialog early; it stays up
    // until the read is over, so the page never sits waiting without it.
    // While the application quits, exec returns at once and delivers nothing,
    // readDone included: the end of the read is then waited for here.
    while (!readDone) {
        dialog.exec();
        if (!readDone && thread->wait(10))
            break;
    }
    // The read is over; the thread object goes now.
    thread->wait();
    dialog.handBackActivation();
    QCoreApplication::sendPostedEvents(this);
    thread.reset();
    loadedRow = row;
    // A click selects its tile only after the change of the current row
    // that opened it: the message about the photo marks the tile it names.
    if (ui->fileListWidget->currentRow() == loadedRow)
        selectLoadedRow();
    if (!failure.isNull() || image().isNull()) {
        if (failure.isEmpty())
            failure = tr("IDS_UNKNOWN_ERROR");
        markUnreadable(row, failure);
        showMessage(tr("IDS_OPEN_FAILED").arg(QDir::toNativeSeparators(path), failure));
    } else {
        markReadable(row);
    }
    if (failure.isNull() && !image().isNull() && !notice.isEmpty())
        showMessage(QDir::toNativeSeparators(path) + QStringLiteral("\n") + notice);
    opening = false;
    // Once the event that led here is over: a tile the strip moved to
    // meanwhile is opened, and the loaded photo's tile is the marked one (a
    // key that moved the strip marks its tile only after the photo it chose
    // is open, and by then later keys may have moved it on).
    QTimer::singleShot(0, this, [this]() {
        if (opening || !ui)
            return;
        QListWidget* list = ui->fileListWidget;
        if (list->currentRow() != loadedRow) {
            on_fileListWidget_currentRowChanged(list->currentRow());
            return;
        }
        const QList<QListWidgetItem*> marked = list->selectedItems();
        if (marked.size() != 1 || marked.first() != list->item(loadedRow))
            selectLoadedRow();
    });
}

void IQEditingFrame::setImage(const QImage& img)
{
    setSourceImage(img);
    loadedCameraPreview = img.text(QStringLiteral("Source")) == QLatin1String("camera preview");
    loadedDensity = QSize(img.dotsPerMeterX(), img.dotsPerMeterY());
    loadedColourSpace = img.colorSpace();
    engineController()->setImage(img);
    // The tabs keep the pointer: hand them the page's own copy, which lives as
    // long as the page, not the read thread's argument, which dies on return.
    adjustingFrame->setImage(&image(), engineController());
    ui->sizeLabel->setText(QString::asprintf("%d x %d ", img.width(), img.height()) + tr("IDS_PIX"));
    rememberUnmodified(img);
    loadedPictureHash = unmodifiedHash;
    modified = false;
    // A failure of the photo before says nothing of this one's runs: the
    // first failure of this photo is told.
    lastRunFailed = false;
    emit imageChanged(&image());
}

IQEngineController* IQEditingFrame::engineController()
{
    if (!controller) {
        controller.reset(makeEngineController());
        connect(controller.get(), &IQEngineController::processFinished, this, &IQEditingFrame::processFinished);
        connect(controller.get(), &IQEngineController::busyChanged, this, &IQEditingFrame::engineBusy);
        // A tab change starts a fresh run of edits: a failure of the new
        // tab's runs is told even when the last run of the tab before failed
        // (the commit ends after every run the tab before started).
        connect(controller.get(), &IQEngineController::photoCommitted, this, [this]() { lastRunFailed = false; });
    }
    return controller.get();
}

IQEngineController* IQEditingFrame::makeEngineController() { return new IQEngineController(); }

void IQEditingFrame::processFinished(QImage img, int errorCode)
{
    if (errorCode != 0 || img.isNull()) {
        // The last good photo stays on screen. The user is told once per run
        // of failures, not at every step of a slider drag.
        if (!lastRunFailed) {
            lastRunFailed = true;
            const QString reason = errorCode == IQRunNoMemory
                ? tr("there is not enough memory")
                : tr("the engine reported error %1").arg(errorCode);
            showMessage(tr("The edit could not be made: %1. The photo stays as it was.").arg(reason));
        }
        return;
    }
    lastRunFailed = false;
    setResultImage(img);
    // Modified while the photo differs from the one read or last saved: a
    // Restore that brings it back leaves nothing to save. A quick look at a
    // few thousand pixels tells most edits apart; only a match is checked in full.
    modified = differsFromUnmodified(img);
}

bool IQEditingFrame::differsFromUnmodified(const QImage& img) const
{
    return img.size() != unmodifiedSize || colourHash(img, sampleStep(img)) != unmodifiedSample
        || colourHash(img, 1) != unmodifiedHash;
}

void IQEditingFrame::rememberUnmodified(const QImage& img)
{
    unmodifiedSize = img.size();
    unmodifiedSample = colourHash(img, sampleStep(img));
    unmodifiedHash = colourHash(img, 1);
}

// A run that takes longer than half a second shows the busy indicator over the
// result view until the last run has ended.
void IQEditingFrame::engineBusy(bool busy)
{
    if (!busyTimer) {
        busyTimer = new QTimer(this);
        busyTimer->setObjectName(QStringLiteral("busyTimer"));
        busyTimer->setSingleShot(true);
        busyTimer->setInterval(kBusyDelayMs);
        connect(busyTimer, &QTimer::timeout, this, &IQEditingFrame::showBusyIndicator);
    }
    if (busy) {
        busyTimer->start();
        return;
    }
    busyTimer->stop();
    if (busyIndicator) {
        busyIndicator->stopAnimation();
        busyIndicator->hide();
    }
}

void IQEditingFrame::showBusyIndicator()
{
    QWidget* view = this;
    if (baViewer() && baViewer()->after())
        view = baViewer()->after();
    if (!busyIndicator) {
        busyIndicator = new QProgressIndicator(view);
        busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
        busyIndicator->setColor(Qt::white);
        busyIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const int side = 48;
    busyIndicator->setGeometry((view->width() - side) / 2, (view->height() - side) / 2, side, side);
    busyIndicator->raise();
    busyIndicator->show();
    busyIndicator->startAnimation();
}

// ---------------------------------------------------------------------------
// Saving

int IQEditingFrame::save()
{
    QString path;
    const int r = chooseSavePath(&path, IQSettings::instance()->lastSaveDir());
    if (r != 1)
        return r;
    // A change made just before, whose run is under way or whose start the
    // throttle still holds back, belongs in the file: its result is shown
    // first, then saved.
    finishRuns();
    QString error;
    // The photo as it stands now is saved, even when a result arrives meanwhile.
    const QImage saved = image();
    if (!writeImage(saved, path, &error)) {
        showMessage(QObject::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), error));
        return 0;
    }
    // Only a folder that took the photo is offered again next time.
    IQSettings::instance()->setLastSaveDir(QFileInfo(path).path());
    // Saved over a file of the strip (the open photo's own, say): its tile
    // shows what the file holds now, not the picture it replaced, nor the
    // warning of a file that could not be opened before. A file given twice
    // stands in two tiles: each is redrawn.
    const QString savedKey = fileKey(path);
    for (int row = 0; row < fileKeys.size(); ++row) {
        if (fileKeys.at(row) == savedKey && !markReadable(row))
            startThumbnail(row);
    }
    // Saved over the loaded photo's own file: that file is the photo's again.
    if (loadedRow >= 0 && loadedRow < files.size() && savedKey == fileKey(files.at(loadedRow))) {
        stampLoadedFile(path);
        loadedPictureHash = 0;
    }
    rememberUnmodified(saved);
    // A result that arrived during the write is measured against the photo
    // just saved, as any later result is.
    modified = image().cacheKey() != saved.cacheKey() && differsFromUnmodified(image());
    return 1;
}

namespace {

// The waiting dialog of a save: it stays up until the write is over, whatever
// asks it to close before (Escape, the window manager).
class SaveWaitingDialog : public QWaitingDialog {
public:
    explicit SaveWaitingDialog(QWidget* parent)
        : QWaitingDialog(parent)
    {
    }
    std::atomic<bool> written { false };

protected:
    void reject() override
    {
        if (written.load())
            QWaitingDialog::reject();
    }
};

} // namespace

// Encoding a large photo takes seconds: it runs on a thread of its own while
// the waiting dialog turns and the window keeps painting. The call returns
// only once the file is written or has failed, so a save that the window's
// close asked for is over before the window goes.
bool IQEditingFrame::writeImage(const QImage& img, const QString& path, QString* error)
{
    if (img.isNull()) {
        *error = tr("IDS_NOTHING_TO_SAVE");
        return false;
    }
    QString source = loadedRow >= 0 && loadedRow < files.size() ? files.at(loadedRow) : QString();
    // The photo's metadata is read from its file at the save. A file changed
    // on disk since it was read may hold another photo now, whose camera,
    // place and colour profile must not go along: it is read again, and its
    // metadata is taken only when it still holds the picture read from it
    // (another program may have written tags into it).
    const bool checkSource = !source.isEmpty() && !loadedFileUnchanged();
    const quint64 pictureHash = loadedPictureHash;
    SaveWaitingDialog dialog(this);
    bool ok = false;
    QString reason;
    const bool cameraPreview = loadedCameraPreview;
    const QSize density = loadedDensity;
    const QColorSpace colourSpace = loadedColourSpace;
    const auto write = [&]() {
        // The engines hand their results over at the screen's default
        // density and in no colour space: the file states the photo's own, as
        // read, which PNG and TIFF take from the picture. The WebP writer
        // takes the colour profile from the picture (the metadata copy puts
        // only a profile the original file holds in its place): without it,
        // a wide-gamut photo's edited copy would be shown as sRGB, dull and
        // wrong.
        const QImage picture = imageWithColourSpace(imageWithDensity(img, density), colourSpace);
        if (checkSource) {
            QString unused;
            const auto holdsPicture = [&unused, pictureHash](const QString& file) {
                const QImage now = pictureHash == 0 ? QImage() : IQImageReadThread::readImage(file, &unused);
                return !now.isNull() && colourHash(now, 1) == pictureHash;
            };
            if (!holdsPicture(source))
                source.clear();
            // The photo's file was moved or renamed meanwhile, and the save
            // replaces it at its new place: the file replaced still holds the
            // picture read, so its metadata is the photo's. Without it, the
            // only copy of the camera, date and place would be overwritten
            // by a copy that has none.
            if (source.isEmpty() && QFileInfo(path).isFile() && holdsPicture(path))
                source = path;
        }
        ok = writePhoto(picture, source, path, &reason, cameraPreview);
        dialog.written.store(true);
    };
    std::unique_ptr<QThread> thread(QThread::create(write));
    connect(thread.get(), &QThread::finished, &dialog, &QWidget::close);
    thread->start(QThread::InheritPriority);
    // The system may refuse the thread (its limit of threads, or no room for
    // a stack): the write is then done here, without the waiting dialog,
    // which would otherwise wait for it for good.
    if (!thread->isRunning() && !thread->isFinished())
        write();
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // exec returns at once while the application quits: the write is then
    // waited for here, in short steps. The flag's load also orders the
    // thread's results before their use below.
    while (!dialog.written.load()) {
        dialog.exec();
        if (!dialog.written.load())
            thread->wait(10);
    }
    thread->wait();
    dialog.handBackActivation();
    if (!ok)
        *error = reason;
    return ok;
}

bool IQEditingFrame::writePhoto(const QImage& img, const QString& sourcePath, const QString& path, QString* error,
                                bool cameraPreview)
{
    return writePhotoFile(img, sourcePath, path, error, cameraPreview);
}

void IQEditingFrame::stampLoadedFile(const QString& path)
{
    const QFileInfo info(path);
    loadedFileSize = info.exists() ? info.size() : -1;
    loadedFileTime = info.lastModified();
}

bool IQEditingFrame::loadedFileUnchanged() const
{
    if (loadedRow < 0 || loadedRow >= files.size())
        return false;
    const QFileInfo info(files.at(loadedRow));
    return info.exists() && info.size() == loadedFileSize && info.lastModified() == loadedFileTime;
}

int IQEditingFrame::chooseSavePath(QString* path, const QString& dir)
{
    // The photo's own name is proposed.
    if (loadedRow >= 0 && loadedRow < files.size())
        *path = files.at(loadedRow);
    return saveImageDialog(this, path, dir, QString());
}

int IQEditingFrame::askSaveChanges()
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), tr("IDS_SAVE_PROMPT"),
                    QMessageBox::NoButton, this);
    // Buttons of one kind stand in the order added on every platform, as in
    // the window's close question; Escape is Cancel.
    QPushButton* saveButton = box.addButton(tr("IDS_SAVE"), QMessageBox::ActionRole);
    QPushButton* cancelButton = box.addButton(tr("IDS_CANCEL"), QMessageBox::ActionRole);
    box.addButton(tr("IDS_DONT_SAVE"), QMessageBox::ActionRole);
    box.setDefaultButton(saveButton);
    box.setEscapeButton(cancelButton);
    box.exec();
    if (box.clickedButton() == saveButton)
        return SaveChanges;
    if (box.clickedButton() == cancelButton)
        return CancelSwitch;
    return DiscardChanges;
}

void IQEditingFrame::showMessage(const QString& text)
{
    // The text names files: it is shown as it is, never read as markup.
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// ---------------------------------------------------------------------------
// Before/after

bool IQEditingFrame::isBeforeAfter() const
{
    return baViewer() && baViewer()->compareMode();
}

void IQEditingFrame::toggleBeforeAfter()
{
    if (baViewer())
        baViewer()->setCompareMode(!baViewer()->compareMode());
}

// The window's Before / After entry shows the same mode: it refreshes its
// entries on zoomChanged.
void IQEditingFrame::on_baButn_clicked()
{
    toggleBeforeAfter();
    emit zoomChanged();
}

bool IQEditingFrame::idPhoto() { return false; }
