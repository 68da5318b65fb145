// The window that downloads an update installer: progress, sizes and time
// left; the finished file is checked against the signed feed's size and
// SHA-256 before it replaces an older download, and again, on the open file,
// right before it is started. The installer starts only after every other
// window has agreed to close.
#pragma once

#include <QDir>
#include <QNetworkReply>
#include <QUrl>
#include <QWidget>

namespace Ui {
class Downloader;
}
class QNetworkAccessManager;

class Downloader : public QWidget {
    Q_OBJECT
public:
    explicit Downloader(QWidget* parent = nullptr);
    ~Downloader() override;

    // Where downloads go: a private folder "updates" inside `dir`.
    void setDownloadDir(const QString& dir);
    QString getDownloadDir() const;
    bool getUseCustomInstallProcedures() const { return useCustomInstallProcedures; }
    // The size and SHA-256 (hex) the signed feed gives for the installer.
    void setExpectedFile(qint64 size, const QByteArray& sha256Hex);
    QString getFileName() const { return fileName; }
    // The finished installers recorded in the download folder: an installer
    // may be named like another one's partial file ("X.part" for "X"), and a
    // download must never remove or replace one of them.
    void setRecordedInstallers(const QStringList& names) { recordedInstallers = names; }
    bool isDownloading() const { return reply != nullptr; }

    static qreal roundHundredths(qreal value);
    // "1023 bytes", "1 KB", "1 MB": the size texts of the progress label.
    static QString sizeText(qint64 bytes);
    // "about 2 hours", "2 minutes", "1 second": the time-left texts.
    static QString remainingText(float seconds);

signals:
    void downloadFinished(const QString& url, const QString& filepath);

public slots:
    void setUrlId(const QString& url);
    void startDownload(const QUrl& url);
    void setFileName(const QString& file);
    void setUserAgentString(const QString& agent);
    void setUseCustomInstallProcedures(bool custom);
    void setMandatoryUpdate(bool mandatory_update);

private slots:
    void finished();
    bool openDownload();
    void installUpdate();
    void cancelDownload();
    void writeFile(qlonglong received, qlonglong total);
    void calculateSizes(qlonglong received, qlonglong total);
    void updateProgress(qlonglong received, qlonglong total);
    void calculateTimeRemaining(qlonglong received, qlonglong total);
    void onReadyRead();
    void onError(QNetworkReply::NetworkError error);
    void clearUp();

private:
    QString partPath() const;
    QString finalPath() const;
    // Shows the download error (with the reason), logs it, closes the progress
    // window, and for a mandatory update asks the application to quit.
    void failDownload(const QString& reason);
    // Stops the running transfer and removes its partial file.
    void discardDownload();
    void stopOnFailedWrite();
    void closePartFile();
    void releaseInstaller();
    // After the install question was declined or the close refused: the
    // "Open" button starts the installer later.
    void offerOpen();

    QString urlId;
    qint64 startTime = 0;
    QDir downloadDir;
    QString fileName;
    Ui::Downloader* ui = nullptr;
    QNetworkReply* reply = nullptr;
    QString userAgent;
    bool useCustomInstallProcedures = false;
    bool mandatoryUpdate = false;
    QNetworkAccessManager* manager = nullptr;

    QStringList recordedInstallers;
    qint64 expectedSize = -1;
    QByteArray expectedSha256;
    qint64 bytesWritten = 0;
    bool writeFailed = false;
    bool overflowed = false;
    // The partial file, created for this download only and written through
    // this one descriptor.
    int partFd = -1;
    // The finished installer, held (shared lock) while this window may still
    // open it: a copy of the program elsewhere, already running a newer
    // version, would otherwise remove it as outdated at its check.
    int installerFd = -1;
    // Set by the Stop button: Qt reports a cancel and a timeout alike.
    bool userCancelled = false;
    // While the Stop button's question is open, a transfer that ends waits for
    // the answer: a confirmed cancel discards it, a refused one completes it.
    bool askingCancel = false;
    bool finishPending = false;
};
