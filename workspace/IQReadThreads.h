// Reading photos off the GUI thread: the full image of the selected file and the
// thumbnails of the file strip.
#pragma once

#include <QIcon>
#include <QImage>
#include <QRunnable>
#include <QString>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

// Reads the full image of one file on a thread of its own and delivers it
// upright, at its own size, as 32-bit ARGB.
class IQImageReadThread : public QThread, public QRunnable {
    Q_OBJECT
public:
    explicit IQImageReadThread(const QString& path);
    void run() override;

    // Reads the file on the calling thread; on failure returns a null image and
    // a reason for the user in *error.
    static QImage readImage(const QString& path, QString* error);
    // The same, with *notice set when the picture opened but the user must be
    // told something about it (a damaged file, a camera preview in place of
    // the raw data); empty otherwise.
    static QImage readImage(const QString& path, QString* error, QString* notice);
    // Largest picture the reader accepts, in pixels: what the editing engines and
    // views need for one photo must fit in the memory of this machine.
    static qint64 maxPixels();

signals:
    void readFinished(QImage image);
    // Emitted before readFinished when the file could not be read.
    void readFailed(QString path, QString reason);
    // Emitted before readFinished when the file opened with something to tell.
    void readNotice(QString path, QString notice);

private:
    QString path;
};

// Reads one thumbnail tile for the file strip on a thread pool. Whoever hands
// it to the pool marks the hand-over first: handOverRelease(reader).
class IQIconReadThread : public QThread, public QRunnable {
    Q_OBJECT
public:
    IQIconReadThread(const QString& path, int index);
    void run() override;

    // Draws the tile for an image: 120 x 120, transparent, the picture shrunk to
    // fit 110 x 110 and centred in the upper part.
    static QImage makeTile(const QImage& image);

    // Tiles of formats whose decoder reads the whole picture before it is
    // shrunk (TIFF, PNG, BMP and the like, and progressive JPEG files, whose
    // decoder holds the whole picture's coefficients) share this budget, in
    // megapixels: each such read holds its picture's share (at most the
    // whole budget) while it decodes, so a folder of large such files does
    // not decode ten full-size pictures at once. Other JPEG files, WebP and
    // RAW tiles decode reduced and do not take part.
    static QSemaphore& fullSizeBudget();
    static constexpr int kFullSizeBudgetMegapixels = 64;
    // Whether the file at path, of the reader's format, is read for its
    // tile as a full-size picture (and so takes its share of the budget).
    static bool decodesAtFullSize(const QString& path, const QByteArray& format);

    // A flag shared by many readers: once it is set, each of them ends as if
    // aborted. Given before the reader is handed to its pool.
    void setStopFlag(std::shared_ptr<const std::atomic<bool>> flag) { stopFlag = std::move(flag); }

public slots:
    void abort();

signals:
    void readFinished(QIcon tileIcon, int index);

private:
    bool stopped() const { return aborted || (stopFlag && stopFlag->load()); }

    QString path;
    int index;
    std::atomic<bool> aborted{ false };
    std::shared_ptr<const std::atomic<bool>> stopFlag;
};
