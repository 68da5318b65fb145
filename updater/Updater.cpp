#include "Updater.h"

#include "Downloader.h"
#include "UpdateSecurity.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

// Marks the two requests of a check apart.
static const char* const kSignatureRequest = "lustrelSignatureRequest";

Updater::Updater()
{
    userAgent = QStringLiteral("%1/%2").arg(QCoreApplication::applicationName(),
                                            QCoreApplication::applicationVersion());
    platformKey = QStringLiteral("windows");
    moduleName = QCoreApplication::applicationName();
    moduleVersion = QCoreApplication::applicationVersion();
    downloader = new Downloader();
    manager = new QNetworkAccessManager();
    downloader->setUserAgentString(userAgent);
    connect(downloader, &Downloader::downloadFinished, this, &Updater::downloadFinished);
    connect(manager, &QNetworkAccessManager::finished, this, &Updater::onReply);
}

Updater::~Updater()
{
    delete downloader;
    delete manager;
}

bool Updater::compare(const QString& a, const QString& b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    const int common = std::min(pa.size(), pb.size());
    for (int i = 0; i < common; ++i) {
        bool okA = false;
        bool okB = false;
        int na = pa[i].toInt(&okA, 10);
        int nb = pb[i].toInt(&okB, 10);
        if (!okA)
            na = 0;
        if (!okB)
            nb = 0;
        if (na != nb)
            return na > nb;
    }
    return pa.size() > pb.size();
}

bool Updater::getUseCustomInstallProcedures() const
{
    return downloader->getUseCustomInstallProcedures();
}

void Updater::checkForUpdates()
{
    const QUrl address(url, QUrl::TolerantMode);
    if (address.scheme() != QLatin1String("https")) {
        // Only a feed fetched over HTTPS is read.
        QMetaObject::invokeMethod(this, &Updater::failCheck, Qt::QueuedConnection);
        return;
    }
    checkedUrl = url;
    pendingFeed.clear();
    manager->get(updatesecurity::secureUpdateRequest(address, userAgent));
}

void Updater::failCheck()
{
    setUpdateAvailable(false);
    emit checkingFinished(url);
}

void Updater::onReply(QNetworkReply* reply)
{
    reply->deleteLater();
    const bool signature = reply->property(kSignatureRequest).toBool();

    if (!signature) {
        // A followed redirect replaces the feed address.
        const QString finalUrl = reply->url().toString();
        if (!finalUrl.isEmpty() && finalUrl != url && reply->url().scheme() == QLatin1String("https"))
            url = finalUrl;
        if (reply->error() != QNetworkReply::NoError) {
            failCheck();
            return;
        }
        pendingFeed = reply->readAll();
        // The detached signature lies beside the feed address the check used.
        QNetworkReply* sig = manager->get(updatesecurity::secureUpdateRequest(QUrl(checkedUrl + QStringLiteral(".sig")), userAgent));
        sig->setProperty(kSignatureRequest, true);
        return;
    }

    const QByteArray feed = pendingFeed;
    pendingFeed.clear();
    if (reply->error() != QNetworkReply::NoError ||
        !updatesecurity::verifyFeedSignature(feed, reply->readAll(), publicKey)) {
        // An unsigned or tampered feed counts as a failed check.
        failCheck();
        return;
    }
    readFeed(feed);
}

void Updater::readFeed(const QByteArray& feed)
{
    if (customAppcast) {
        emit appcastDownloaded(url, feed);
        emit checkingFinished(url);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(feed);
    if (document.isNull()) {
        failCheck();
        return;
    }
    const QJsonArray entries = document.object().value(platformKey).toArray();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonValue ch = entry.value(QStringLiteral("channel"));
        int entryChannel = 0;
        if (ch.isDouble()) {
            const double d = ch.toDouble();
            if (d == double(qint64(d)) && d >= INT_MIN && d <= INT_MAX)
                entryChannel = int(d);
        }
        if (entry.value(QStringLiteral("module-name")).toString() != moduleName || entryChannel != channel)
            continue;
        openUrl = entry.value(QStringLiteral("open-url")).toString();
        changelog = entry.value(QStringLiteral("changelog")).toString();
        downloadUrl = entry.value(QStringLiteral("download-url")).toString();
        latestVersion = entry.value(QStringLiteral("latest-version")).toString();
        if (entry.contains(QStringLiteral("mandatory-update")))
            mandatoryUpdate = entry.value(QStringLiteral("mandatory-update")).toBool(false);
        const QJsonValue size = entry.value(QStringLiteral("download-size"));
        downloadSize = (size.isDouble() && size.toDouble() >= 0 && size.toDouble() == double(qint64(size.toDouble())))
                           ? qint64(size.toDouble())
                           : -1;
        downloadSha256 = entry.value(QStringLiteral("download-sha256")).toString().toLatin1();
        break;
    }
    setUpdateAvailable(compare(latestVersion, moduleVersion));
    emit checkingFinished(url);
}

void Updater::setUpdateAvailable(bool available)
{
    updateAvailable = available;
    QMessageBox box;
    box.setTextFormat(Qt::RichText);
    box.setIcon(QMessageBox::Information);

    if (updateAvailable && (notifyOnUpdate || notifyOnFinish)) {
        const QString text = tr("Would you like to download the update now?");
        const QString mandatoryText = tr("Would you like to download the update now? This is a mandatory update, "
                                         "exiting now will close the application.");
        const QString title = QStringLiteral("<h3>") +
                              tr("Version %1 of %2 has been released!").arg(latestVersion, moduleName) +
                              QStringLiteral("</h3>");
        box.setText(title);
        box.setInformativeText(mandatoryUpdate ? mandatoryText : text);
        box.setStandardButtons(QMessageBox::No | QMessageBox::Yes);
        box.setDefaultButton(QMessageBox::Yes);
        if (box.exec() == QMessageBox::Yes) {
            if (!openUrl.isEmpty()) {
                // Only a secure page is handed to the browser.
                const QUrl page(openUrl);
                if (page.scheme() == QLatin1String("https"))
                    QDesktopServices::openUrl(page);
            } else if (downloaderEnabled) {
                downloader->setUrlId(url);
                downloader->setFileName(downloadUrl.split(QLatin1Char('/')).last());
                downloader->setMandatoryUpdate(mandatoryUpdate);
                downloader->setExpectedFile(downloadSize, downloadSha256);
                downloader->startDownload(QUrl(downloadUrl));
            } else {
                const QUrl page(downloadUrl);
                if (page.scheme() == QLatin1String("https"))
                    QDesktopServices::openUrl(page);
            }
        } else if (mandatoryUpdate) {
            requestApplicationQuit();
        }
    } else if (notifyOnFinish) {
        box.setStandardButtons(QMessageBox::Close);
        box.setInformativeText(tr("No updates are available for the moment"));
        box.setText(QStringLiteral("<h3>") +
                    tr("Congratulations! You are running the latest version of %1").arg(moduleName) +
                    QStringLiteral("</h3>"));
        box.exec();
    }
}

void Updater::setUrl(const QString& u) { url = u; }
void Updater::setModuleName(const QString& name) { moduleName = name; }
void Updater::setNotifyOnUpdate(bool notify) { notifyOnUpdate = notify; }
void Updater::setNotifyOnFinish(bool notify) { notifyOnFinish = notify; }
void Updater::setUserAgentString(const QString& agent)
{
    userAgent = agent;
    downloader->setUserAgentString(agent);
}
void Updater::setModuleVersion(const QString& version) { moduleVersion = version; }
void Updater::setDownloaderEnabled(bool enabled) { downloaderEnabled = enabled; }
void Updater::setPlatformKey(const QString& key) { platformKey = key; }
void Updater::setUseCustomAppcast(bool custom) { customAppcast = custom; }
void Updater::setUseCustomInstallProcedures(bool custom) { downloader->setUseCustomInstallProcedures(custom); }
void Updater::setMandatoryUpdate(bool mandatory_update) { mandatoryUpdate = mandatory_update; }
void Updater::setDownloadDir(const QString& dir) { downloader->setDownloadDir(dir); }
void Updater::setChannel(int c) { channel = c; }
void Updater::setPublicKey(const QString& key) { publicKey = key; }
