// The editing page: the before/after viewer with its status row, the strip of
// opened photos with thumbnails, and the retouch panel. It reads the selected
// photo behind a waiting dialog, hands it to the viewer, the engine controller
// and the panel, shows every result, and saves the current image.
#pragma once

#include "IQBAImageFrame.h"

#include <QColorSpace>
#include <QDateTime>
#include <QIcon>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace Ui {
class IQEditingFrame;
}
class IQAdjustingFrame;
class IQEngineController;
class IQIconReadThread;
class QListWidget;
class QLabel;
class QProgressIndicator;
class QTimer;

class IQEditingFrame : public IQBAImageFrame {
    Q_OBJECT
public:
    explicit IQEditingFrame(QWidget* parent = nullptr);
    ~IQEditingFrame() override;

    // Appends the paths not yet in the strip; selects the first when the strip
    // was empty before.
    void addFiles(const QStringList& paths);
    // Asks for a file and writes the current image: 1 when written, 0 when
    // the user cancelled or the write failed (the reason is shown).
    int save();
    bool isBeforeAfter() const;
    void toggleBeforeAfter();
    bool idPhoto();

    // True while the photo shown differs from the one read or last saved.
    bool modified = false;
    // Lets the runs still waiting or under way end and shows their results,
    // so that modified counts the user's last change (before the page or the
    // window asks about saving).
    void finishRuns();

    IQEngineController* engineController();
    IQAdjustingFrame* panel() const { return adjustingFrame; }
    QListWidget* fileList() const;
    QLabel* sizeLabel() const;
    const QStringList& fileNames() const { return files; }
    // Waits until every thumbnail queued so far is read (tests).
    void waitForThumbnails();

public slots:
    void processFinished(QImage image, int errorCode);

signals:
    void imageChanged(const QImage* image);
    void zoomChanged();

protected:
    // Shows a tile's tool tip as plain text.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // What the user is asked, overridden by tests that run without anyone to answer.
    enum SaveChoice { SaveChanges = 0, CancelSwitch = 1, DiscardChanges = 2 };
    virtual int askSaveChanges();
    virtual int chooseSavePath(QString* path, const QString& dir);
    virtual void showMessage(const QString& text);
    // The page's engine controller, made on first need; tests hand in their own.
    virtual IQEngineController* makeEngineController();
    // Writes the photo's file (see writePhotoFile). It runs on the save's own
    // thread, so an override must be safe there; tests hold it back to see
    // what the window does while a save is under way.
    virtual bool writePhoto(const QImage& img, const QString& sourcePath, const QString& path, QString* error,
                            bool cameraPreview);

private slots:
    void on_fileListWidget_currentRowChanged(int currentRow);
    void engineBusy(bool busy);
    void showBusyIndicator();
    void on_baButn_clicked();

private:
    void initUi();
    void setImage(const QImage& image);
    void setFileIcon(QIcon icon, int index);
    void openFile(const QString& path, int row = -1);
    // Makes the loaded photo's tile the current and only selected one.
    void selectLoadedRow();
    // Marks the loaded photo's tile again when its selection was taken away
    // while it is still the current one.
    void keepLoadedRowSelected();
    void startThumbnail(int row);
    void markUnreadable(int row, const QString& reason);
    // Gives a tile marked unreadable its file name back and reads its
    // thumbnail; false when the tile was not marked.
    bool markReadable(int row);
    bool writeImage(const QImage& img, const QString& path, QString* error);
    // Notes the size and time of change of the loaded photo's file.
    void stampLoadedFile(const QString& path);
    // True while the loaded photo's file is as it was read or last saved.
    bool loadedFileUnchanged() const;
    // Takes img as the photo that has nothing to save.
    void rememberUnmodified(const QImage& img);
    // True when img differs from the photo as read or last saved.
    bool differsFromUnmodified(const QImage& img) const;

    Ui::IQEditingFrame* ui;
    IQAdjustingFrame* adjustingFrame = nullptr;
    std::unique_ptr<IQEngineController> controller;
    QStringList files;
    // Canonical form of each entry of files, to tell files apart.
    QStringList fileKeys;
    // Row whose photo is loaded; -1 before the first.
    int loadedRow = -1;
    // True while openFile runs.
    bool opening = false;
    // The loaded photo is a camera RAW file's own preview, shown because its
    // raw data could not be decoded.
    bool loadedCameraPreview = false;
    // Pixel density of the loaded photo, as read (dots per metre, x and y).
    QSize loadedDensity;
    // Colour space of the loaded photo, as read (none when its file states
    // none).
    QColorSpace loadedColourSpace;
    // Size and time of change of the loaded photo's file when it was read
    // (or last saved over), and a hash of the picture read from it (0 once
    // a save has written over it).
    qint64 loadedFileSize = -1;
    QDateTime loadedFileTime;
    quint64 loadedPictureHash = 0;
    QThreadPool iconPool;
    // Set when the page goes: its tile reads that have not read yet end.
    std::shared_ptr<std::atomic<bool>> stopTiles = std::make_shared<std::atomic<bool>>(false);
    // Fingerprint of the photo as read or last saved.
    QSize unmodifiedSize;
    quint64 unmodifiedSample = 0;
    quint64 unmodifiedHash = 0;
    // The last result handed over was a failure (its message is shown).
    bool lastRunFailed = false;
    // Shown over the result view while a run takes long.
    QTimer* busyTimer = nullptr;
    QProgressIndicator* busyIndicator = nullptr;
};
