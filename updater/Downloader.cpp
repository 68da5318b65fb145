#include "Downloader.h"

#include "UpdateSecurity.h"
#include "ui_Downloader.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QtMath>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

static const QString PARTIAL_DOWN(QStringLiteral(".part"));
static const QString FALLBACK_NAME(QStringLiteral("QSU_Update.bin"));
static const QString PRIVATE_FOLDER(QStringLiteral("updates"));

Downloader::Downloader(QWidget* parent)
    : QWidget(parent)
{
    ui = new Ui::Downloader;
    ui->setupUi(this);
    downloadDir.setPath(QDir::homePath() + QStringLiteral("/Downloads/"));
    manager = new QNetworkAccessManager();

    setWindowIcon(QIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    ui->openButton->setEnabled(false);
    ui->openButton->hide();
    connect(ui->stopButton, &QPushButton::clicked, this, &Downloader::cancelDownload);
    connect(ui->openButton, &QPushButton::clicked, this, &Downloader::installUpdate);
    setFixedSize(minimumSizeHint());
}

Downloader::~Downloader()
{
    delete ui;
    if (reply) {
        QNetworkReply* running = reply;
        reply = nullptr;
        running->disconnect(this);
        running->abort();
        delete running;
        closePartFile();
        QFile::remove(partPath());
    }
    closePartFile();
    releaseInstaller();
    delete manager;
}

void Downloader::setUrlId(const QString& url) { urlId = url; }
void Downloader::setUserAgentString(const QString& agent) { userAgent = agent; }
void Downloader::setUseCustomInstallProcedures(bool custom) { useCustomInstallProcedures = custom; }
void Downloader::setMandatoryUpdate(bool mandatory_update) { mandatoryUpdate = mandatory_update; }

void Downloader::setExpectedFile(qint64 size, const QByteArray& sha256Hex)
{
    expectedSize = size;
    expectedSha256 = sha256Hex;
}

void Downloader::setDownloadDir(const QString& dir)
{
    if (downloadDir.absolutePath() != dir)
        downloadDir.setPath(dir);
}

QString Downloader::getDownloadDir() const
{
    return downloadDir.absolutePath();
}

void Downloader::setFileName(const QString& file)
{
    // Only a plain file name is used: no folders, no hidden file, none of the
    // program's own settings files.
    fileName = updatesecurity::sanitiseFileName(file, FALLBACK_NAME);
}

QString Downloader::partPath() const
{
    return finalPath() + PARTIAL_DOWN;
}

QString Downloader::finalPath() const
{
    return downloadDir.filePath(PRIVATE_FOLDER + QLatin1Char('/') + fileName);
}

qreal Downloader::roundHundredths(qreal value)
{
    return qreal(qRound(value * 100)) / 100;
}

QString Downloader::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return tr("%1 bytes").arg(bytes);
    if (bytes < 1048576)
        return tr("%1 KB").arg(bytes / 1024);
    return tr("%1 MB").arg(bytes / 1048576);
}

// A count of hours, minutes or seconds: 0.5 added, then truncated. Converting
// a count past int (a huge installer from a very slow server) would be
// undefined: it is held at the largest int. A count below 1 (a negative
// estimate included) is 0, which the texts show as "one".
static int roundedCount(float units)
{
    const float n = units + 0.5f;
    if (!(n >= 1.0f))
        return 0;
    return n < 2147483648.0f ? int(n) : INT_MAX;
}

QString Downloader::remainingText(float remaining)
{
    // No estimate to round (no rate yet): the time stays unknown.
    if (std::isnan(remaining) || std::isinf(remaining))
        return tr("unknown");
    if (remaining > 7200) {
        const int n = roundedCount(remaining / 3600);
        return n > 1 ? tr("about %1 hours").arg(n) : tr("about one hour");
    }
    if (remaining > 60) {
        const int n = roundedCount(remaining / 60);
        return n > 1 ? tr("%1 minutes").arg(n) : tr("1 minute");
    }
    const int n = roundedCount(remaining);
    return n > 1 ? tr("%1 seconds").arg(n) : tr("1 second");
}

void Downloader::startDownload(const QUrl& url)
{
    ui->progressBar->setValue(0);
    ui->stopButton->setText(tr("Stop"));
    ui->downloadLabel->setText(tr("Downloading updates"));
    ui->timeLabel->setText(tr("Time remaining") + QStringLiteral(": ") + tr("unknown"));

    clearUp();
    closePartFile();
    releaseInstaller();
    bytesWritten = 0;
    writeFailed = false;
    overflowed = false;
    userCancelled = false;
    finishPending = false;

    QString refusal;
    const QString folder = downloadDir.filePath(PRIVATE_FOLDER);
    if (!updatesecurity::isUsableDigest(expectedSize, expectedSha256)) {
        // Without the signed size and checksum the file could never be
        // verified: it is not fetched at all.
        refusal = tr("The update information gives no valid size and checksum for this download.");
    } else if (url.isEmpty()) {
        // A feed entry without "download-url".
        refusal = tr("The update information gives no download address.");
    } else if (url.scheme() != QLatin1String("https")) {
        refusal = tr("The download address does not use HTTPS.");
    } else if (!updatesecurity::makePrivateFolder(folder)) {
        // Nothing is written outside the private download folder.
        refusal = tr("The download folder could not be prepared.");
    } else {
        // An older download of the same name stays until the new one is
        // verified; only a stale partial file goes, never one that another
        // run of the program is still writing. The new one is created afresh,
        // never through a link or an existing file.
        if (recordedInstallers.contains(fileName + PARTIAL_DOWN) && QFileInfo::exists(partPath())) {
            // A finished installer still to be opened has the partial file's
            // name: it is neither removed nor written over.
            refusal = tr("The download folder could not be prepared.");
        } else if (!updatesecurity::removeUnusedPartialFile(partPath())) {
            refusal = tr("This update is already being downloaded by another window of the program.");
        } else {
            partFd = updatesecurity::createPartialFile(partPath());
            if (partFd < 0)
                refusal = tr("The download folder could not be prepared.");
        }
    }
    if (!refusal.isEmpty()) {
        showNormal();
        failDownload(refusal);
        return;
    }

    reply = manager->get(updatesecurity::secureUpdateRequest(url, userAgent));
    // Connected first, so an oversized answer is stopped before a byte of it
    // is written.
    updatesecurity::guardTransfer(reply, expectedSize, expectedSize,
                                  updatesecurity::transferLimits().downloadDeadlineMs);
    startTime = QDateTime::currentDateTime().toSecsSinceEpoch();

    connect(reply, &QNetworkReply::downloadProgress, this, &Downloader::updateProgress);
    // Progress reports are rationed, and the reply buffers only a little: every
    // arrival is written out, so the transfer never waits on a full buffer.
    connect(reply, &QNetworkReply::readyRead, this, [this] { writeFile(0, 0); });
    connect(reply, &QNetworkReply::finished, this, &Downloader::finished);
    connect(reply, &QNetworkReply::errorOccurred, this, &Downloader::onError);
    showNormal();
}

void Downloader::closePartFile()
{
    if (partFd >= 0) {
        ::close(partFd);
        partFd = -1;
    }
}

void Downloader::releaseInstaller()
{
    if (installerFd >= 0) {
        ::close(installerFd);
        installerFd = -1;
    }
}

void Downloader::discardDownload()
{
    clearUp();
    closePartFile();
    QFile::remove(partPath());
}

void Downloader::clearUp()
{
    if (!reply)
        return;
    reply->disconnect(this);
    reply->close();
    reply->deleteLater();
    reply = nullptr;
}

void Downloader::updateProgress(qlonglong received, qlonglong total)
{
    if (!reply)
        return;
    if (total > 0) {
        ui->progressBar->setMinimum(0);
        ui->progressBar->setMaximum(100);
        ui->progressBar->setValue(int(received * 100 / total));
        calculateSizes(received, total);
        calculateTimeRemaining(received, total);
        writeFile(received, total);
    } else {
        ui->progressBar->setMinimum(0);
        ui->progressBar->setMaximum(0);
        ui->progressBar->setValue(-1);
        ui->downloadLabel->setText(tr("Downloading Updates") + QStringLiteral("..."));
        ui->timeLabel->setText(QStringLiteral("%1: %2").arg(tr("Time Remaining"), tr("Unknown")));
        writeFile(received, total);
    }
}

void Downloader::writeFile(qlonglong, qlonglong)
{
    if (!reply || partFd < 0 || !reply->isOpen())
        return;  // nothing to write, or the transfer was just stopped
    if (bytesWritten + reply->bytesAvailable() > expectedSize) {
        // More than the signed size: nothing of it reaches the disk.
        overflowed = true;
        updatesecurity::abortTransfer(reply, updatesecurity::TransferFailure::TooLarge);
        return;
    }
    const QByteArray data = reply->readAll();
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(partFd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            stopOnFailedWrite();
            return;
        }
        p += n;
        left -= n;
    }
    bytesWritten += data.size();
}

// Bytes that could not be written are lost, so the download can no longer be
// used: it stops at once rather than fetch the rest for nothing, and the
// partial file goes. While the user is being asked whether to cancel, their
// answer comes first.
void Downloader::stopOnFailedWrite()
{
    writeFailed = true;
    discardDownload();
    if (!askingCancel)
        failDownload(tr("The download could not be written to disk."));
}

void Downloader::calculateSizes(qlonglong received, qlonglong total)
{
    ui->downloadLabel->setText(tr("Downloading updates") + QStringLiteral(" (") + sizeText(received) +
                               QStringLiteral(" ") + tr("of") + QStringLiteral(" ") + sizeText(total) +
                               QStringLiteral(")"));
}

void Downloader::calculateTimeRemaining(qlonglong received, qlonglong total)
{
    const qint64 elapsed = QDateTime::currentDateTime().toSecsSinceEpoch() - startTime;
    if (elapsed <= 0 || received <= 0)
        return;  // no rate to estimate from yet
    const float speed = float(received) / float(elapsed);
    const float remaining = float(total - received) / speed;
    ui->timeLabel->setText(tr("Time remaining") + QStringLiteral(": ") + remainingText(remaining));
}

void Downloader::onReadyRead() {}

void Downloader::onError(QNetworkReply::NetworkError) {}

void Downloader::failDownload(const QString& reason)
{
    qWarning().noquote() << "Update download failed:" << reason;
    QMessageBox box(QMessageBox::Critical, tr("Error"), tr("Cannot execute downloaded package!"), QMessageBox::Close,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(reason);  // the program's own text, never the feed's
    box.exec();
    // The progress window would otherwise stay, showing the failed transfer
    // as still under way (or complete) with its "Stop" button.
    hide();
    if (mandatoryUpdate)
        requestApplicationQuit();
}

// The reason a download transfer failed, for the user.
static QString transferError(const QNetworkReply* reply)
{
    using updatesecurity::TransferFailure;
    // An error page longer than the installer is cut off as too large, but
    // the failure is the server's refusal, not the page's size.
    if (updatesecurity::serverRefused(reply))
        return Downloader::tr("The download failed.");
    switch (updatesecurity::transferFailure(reply)) {
    case TransferFailure::TooLarge:
        return Downloader::tr("The server sent more than the expected size.");
    case TransferFailure::WrongLength:
        return Downloader::tr("The server announced a size other than the expected one.");
    case TransferFailure::Deadline:
        return Downloader::tr("The download did not finish in time.");
    case TransferFailure::None:
        break;
    }
    // The user's Stop is told apart before this; any other cancel is Qt's
    // timeout for a transfer without data.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return Downloader::tr("The download did not finish in time.");
    return Downloader::tr("The download failed.");
}

void Downloader::finished()
{
    if (!reply)
        return;
    if (askingCancel) {
        // The user is being asked whether to cancel: their answer decides.
        finishPending = true;
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        const QString reason = transferError(reply);
        qWarning().noquote() << "Update download:" << updatesecurity::errorForLog(reply);
        discardDownload();
        if (userCancelled)
            return;  // the user stopped it; nothing to report
        failDownload(reason);
        return;
    }

    writeFile(0, 0);  // whatever arrived after the last progress report
    if (!reply)
        return;  // a failed write ended it
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool shortRead = length.isValid() && bytesWritten < length.toLongLong();
    const bool tooLarge = overflowed;
    clearUp();
    const bool closed = updatesecurity::syncAndClosePartialFile(partFd);
    partFd = -1;
    // A write error, a short transfer or a file that is not the one the signed
    // feed describes is refused; an older download of that name stays.
    if (!closed || writeFailed) {
        QFile::remove(partPath());
        failDownload(tr("The download could not be written to disk."));
        return;
    }
    if (tooLarge || shortRead || !updatesecurity::verifyFile(partPath(), expectedSize, expectedSha256)) {
        QFile::remove(partPath());
        failDownload(tr("The downloaded file is not the one the update information describes."));
        return;
    }
    // Another copy of the program may hold the finished name: the installer
    // it offers, or its partial file ("X.part" of "X"). It is not replaced;
    // when it is this very installer, it is used as it is.
    if (updatesecurity::isHeldByDownload(finalPath())) {
        QFile::remove(partPath());
        if (!updatesecurity::verifyFile(finalPath(), expectedSize, expectedSha256)) {
            failDownload(tr("This update is already being downloaded by another window of the program."));
            return;
        }
    } else if (std::rename(QFile::encodeName(partPath()).constData(), QFile::encodeName(finalPath()).constData()) != 0) {
        QFile::remove(partPath());
        failDownload(tr("The download could not be written to disk."));
        return;
    }
    // Held until this copy ends or starts another download. Without the hold
    // (a file system without locks) the installer is still offered.
    installerFd = updatesecurity::holdInstaller(finalPath());
    emit downloadFinished(urlId, finalPath());
    installUpdate();
    // The window stays while it offers "Open" (the install was declined or a
    // window refused to close); otherwise its work is done.
    if (ui->openButton->isHidden())
        hide();
}

void Downloader::installUpdate()
{
    if (useCustomInstallProcedures)
        return;
    ui->stopButton->setText(tr("Close"));
    ui->downloadLabel->setText(tr("Download complete!"));
    ui->timeLabel->setText(tr("The installer will open separately") + QStringLiteral("..."));

    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setDefaultButton(QMessageBox::Ok);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setInformativeText(tr("Click \"OK\" to begin installing the update"));
    const QString text =
        mandatoryUpdate ? tr("In order to install the update, you may need to quit the application. This is a "
                             "mandatory update, exiting now will close the application")
                        : tr("In order to install the update, you may need to quit the application.");
    box.setText(QStringLiteral("<h3>") + text + QStringLiteral("</h3>"));

    if (box.exec() != QMessageBox::Ok) {
        if (mandatoryUpdate)
            requestApplicationQuit();
        offerOpen();
        return;
    }
    // A file that no longer verifies is refused before any window is asked to
    // close; it is checked once more, on the descriptor that starts it.
    if (fileName.isEmpty()) {
        QMessageBox::critical(this, tr("Error"), tr("Cannot find downloaded update!"), QMessageBox::Close);
        return;
    }
    if (!updatesecurity::verifyFile(finalPath(), expectedSize, expectedSha256)) {
        qWarning().noquote() << "Update installer" << updatesecurity::textForLog(finalPath()) << "does not match the update information";
        QMessageBox::critical(this, tr("Error"), tr("Cannot execute downloaded package!"), QMessageBox::Close);
        return;
    }
    // The installer may replace the program: the windows close first, through
    // their own handling of unsaved edits. A window that stays open keeps the
    // user's work, and nothing starts.
    QList<QPointer<QWidget>> closed;
    if (!updatesecurity::closeWindowsFor(this, &closed)) {
        offerOpen();
        return;
    }
    if (!openDownload()) {
        // Nothing started (the file changed at the last moment, or the system
        // would not run it): the program goes on, its windows back as they were.
        for (const QPointer<QWidget>& w : closed) {
            if (w)
                w->show();
        }
        offerOpen();
        return;
    }
    hide();
    // The user agreed to quit for the update; the windows are already closed.
    requestApplicationQuit();
}

void Downloader::offerOpen()
{
    ui->openButton->setEnabled(true);
    ui->openButton->setVisible(true);
    ui->timeLabel->setText(tr("Click the \"Open\" button to apply the update"));
}

bool Downloader::openDownload()
{
    if (fileName.isEmpty()) {
        QMessageBox::critical(this, tr("Error"), tr("Cannot find downloaded update!"), QMessageBox::Close);
        return false;
    }
    // The file is checked again right before it starts, on the same open file.
    if (!updatesecurity::startVerifiedDetached(finalPath(), expectedSize, expectedSha256)) {
        qWarning().noquote() << "Update installer" << updatesecurity::textForLog(finalPath()) << "was not started: it is missing, changed or cannot run";
        QMessageBox::critical(this, tr("Error"), tr("Cannot execute downloaded package!"), QMessageBox::Close);
        return false;
    }
    return true;
}

void Downloader::cancelDownload()
{
    if (!reply || reply->isFinished()) {
        if (mandatoryUpdate)
            requestApplicationQuit();
        hide();
        return;
    }
    QMessageBox box;
    box.setWindowTitle(tr("Updater"));
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setText(mandatoryUpdate ? tr("Are you sure you want to cancel the download? This is a mandatory update, "
                                     "exiting now will close the application")
                                : tr("Are you sure you want to cancel the download?"));
    askingCancel = true;
    const bool cancel = box.exec() == QMessageBox::Yes;
    askingCancel = false;
    if (!reply) {
        // A failed write ended the download meanwhile: reported unless the
        // user wanted none of it anyway.
        if (writeFailed) {
            if (!cancel) {
                failDownload(tr("The download could not be written to disk."));
            } else {
                hide();
                if (mandatoryUpdate)
                    requestApplicationQuit();
            }
        }
        return;
    }
    const bool ended = finishPending;
    finishPending = false;
    if (cancel) {
        hide();
        userCancelled = true;
        if (ended)
            discardDownload();  // it ended meanwhile; the user still wants none of it
        else
            reply->abort();
        if (mandatoryUpdate)
            requestApplicationQuit();
    } else if (ended) {
        finished();
    }
}
