#include "Updater.h"

#include "Downloader.h"
#include "SettingsLock.h"
#include "UpdateSecurity.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <climits>

// Marks the two requests of a check apart.
static const char* const kSignatureRequest = "lustrelSignatureRequest";
// Each check carries its own state on its replies, so checks that overlap
// never read one another's: the address the feed was asked at (on the feed
// request) and the feed awaiting its signature (on the signature request).
static const char* const kRequestedAddress = "lustrelRequestedAddress";
static const char* const kPendingFeed = "lustrelPendingFeed";

Updater::Updater()
{
    userAgent = QStringLiteral("%1/%2").arg(QCoreApplication::applicationName(),
                                            QCoreApplication::applicationVersion());
    platformKey = QStringLiteral("windows");
    moduleName = QCoreApplication::applicationName();
    moduleVersion = QCoreApplication::applicationVersion();
    downloader = new Downloader();
    manager = new QNetworkAccessManager();
    publicKey = QStringLiteral(LUSTREL_UPDATE_PUBLIC_KEY);
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!dataDir.isEmpty())
        statePath = QDir(dataDir).filePath(QStringLiteral("UpdateState.ini"));
    downloader->setUserAgentString(userAgent);
    connect(downloader, &Downloader::downloadFinished, this, &Updater::recordInstaller);
    connect(downloader, &Downloader::downloadFinished, this, &Updater::downloadFinished);
    connect(manager, &QNetworkAccessManager::finished, this, &Updater::onReply);
}

Updater::~Updater()
{
    delete downloader;
    delete manager;
}

// True for a non-empty run of ASCII digits.
static bool isDigitRun(const QString& part)
{
    if (part.isEmpty())
        return false;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Compares two parts of a version as whole numbers: negative, zero or positive
// as a is smaller, equal or greater. A whole number too large for int (a
// build number or a date and time written as one number) keeps its value,
// compared digit by digit; anything else that is not a whole number counts as 0.
static int comparePart(const QString& a, const QString& b)
{
    bool okA = false;
    bool okB = false;
    const int na = a.toInt(&okA, 10);
    const int nb = b.toInt(&okB, 10);
    const bool bigA = !okA && isDigitRun(a);
    const bool bigB = !okB && isDigitRun(b);
    if (!bigA && !bigB) {
        const int va = okA ? na : 0;
        const int vb = okB ? nb : 0;
        return (va > vb) - (va < vb);
    }
    if (bigA != bigB)
        return bigA ? 1 : -1;  // beyond int, so beyond anything the other holds
    auto digits = [](const QString& s) {
        int first = 0;
        while (first < s.size() - 1 && s[first] == QLatin1Char('0'))
            ++first;
        return s.mid(first);
    };
    const QString da = digits(a);
    const QString db = digits(b);
    if (da.size() != db.size())
        return da.size() > db.size() ? 1 : -1;
    return da.compare(db);
}

bool Updater::compare(const QString& a, const QString& b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    const int common = std::min(pa.size(), pb.size());
    for (int i = 0; i < common; ++i) {
        const int order = comparePart(pa[i], pb[i]);
        if (order != 0)
            return order > 0;
    }
    return pa.size() > pb.size();
}

bool Updater::getUseCustomInstallProcedures() const
{
    return downloader->getUseCustomInstallProcedures();
}

void Updater::checkForUpdates()
{
    removeOutdatedInstallers();
    if (publicKey.trimmed().isEmpty()) {
        // Nothing can be verified, so nothing is fetched.
        QMetaObject::invokeMethod(
            this, [this] { failCheck(tr("This build has no key to verify updates with.")); }, Qt::QueuedConnection);
        return;
    }
    const QUrl address(url, QUrl::TolerantMode);
    if (address.scheme() != QLatin1String("https")) {
        // Only a feed fetched over HTTPS is read.
        QMetaObject::invokeMethod(
            this, [this] { failCheck(tr("The update address does not use HTTPS.")); }, Qt::QueuedConnection);
        return;
    }
    QNetworkReply* reply = manager->get(updatesecurity::secureUpdateRequest(address, userAgent));
    reply->setProperty(kRequestedAddress, url);
    updatesecurity::guardTransfer(reply, updatesecurity::kMaxFeedBytes, -1,
                                  updatesecurity::transferLimits().feedDeadlineMs);
}

void Updater::failCheck(const QString& reason)
{
    qWarning().noquote() << "Update check of" << updatesecurity::addressForLog(url) << "failed:" << reason;
    updateAvailable = false;
    if (notifyOnFinish) {
        QMessageBox box;
        box.setTextFormat(Qt::RichText);
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Close);
        box.setText(QStringLiteral("<h3>") + tr("Could not check for updates").toHtmlEscaped() +
                    QStringLiteral("</h3>"));
        box.setInformativeText(reason);  // the program's own text, never the feed's
        box.exec();
    }
    emit checkingFinished(url);
}

// The reason a feed or signature transfer failed, for the user.
static QString transferError(const QNetworkReply* reply)
{
    using updatesecurity::TransferFailure;
    // An error page is cut off like any answer too long, but the failure is
    // the server's refusal, not the page's size.
    if (updatesecurity::serverRefused(reply))
        return Updater::tr("The update server could not be reached.");
    switch (updatesecurity::transferFailure(reply)) {
    case TransferFailure::TooLarge:
    case TransferFailure::WrongLength:
        return Updater::tr("The update information is larger than allowed.");
    case TransferFailure::Deadline:
        return Updater::tr("The update server did not answer in time.");
    case TransferFailure::None:
        break;
    }
    // Nothing here cancels a check, so a cancel is Qt's own idle timeout.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return Updater::tr("The update server did not answer in time.");
    return Updater::tr("The update server could not be reached.");
}

// The detached signature lies beside the feed: ".sig" goes at the end of the
// feed address's path, so a query (a channel, say) or a fragment stays what it
// is rather than taking the suffix. An address with nothing after its path
// simply gets the suffix; one without a path (a feed at the server's root)
// would have it added to the host name, asking another host: its signature
// is at "/.sig".
static QUrl signatureAddress(const QString& feedAddress)
{
    QUrl address(feedAddress, QUrl::TolerantMode);
    if (!address.hasQuery() && !address.hasFragment() && !address.path().isEmpty())
        return QUrl(feedAddress + QStringLiteral(".sig"));
    QString path = address.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");  // a feed at the server's root
    address.setPath(path + QStringLiteral(".sig"), QUrl::TolerantMode);
    return address;
}

void Updater::onReply(QNetworkReply* reply)
{
    reply->deleteLater();
    const bool signature = reply->property(kSignatureRequest).toBool();

    if (!signature) {
        const QString checkedUrl = reply->property(kRequestedAddress).toString();
        // A followed redirect replaces the feed address. The answer's address
        // is compared as a URL with the one asked for: its string form spells
        // some addresses differently (scheme case, escaped letters), which is
        // no redirect and must leave the caller's address as written.
        const QUrl finalUrl = reply->url();
        if (!finalUrl.isEmpty() && finalUrl != QUrl(checkedUrl, QUrl::TolerantMode) &&
            finalUrl.scheme() == QLatin1String("https"))
            url = finalUrl.toString();
        if (reply->error() != QNetworkReply::NoError) {
            qWarning().noquote() << "Update feed transfer:" << updatesecurity::errorForLog(reply);
            failCheck(transferError(reply));
            return;
        }
        QNetworkReply* sig = manager->get(updatesecurity::secureUpdateRequest(signatureAddress(checkedUrl), userAgent));
        sig->setProperty(kSignatureRequest, true);
        sig->setProperty(kPendingFeed, reply->readAll());
        updatesecurity::guardTransfer(sig, updatesecurity::kMaxSignatureBytes, -1,
                                      updatesecurity::transferLimits().feedDeadlineMs);
        return;
    }

    const QByteArray feed = reply->property(kPendingFeed).toByteArray();
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << "Update signature transfer:" << updatesecurity::errorForLog(reply);
        failCheck(transferError(reply));
        return;
    }
    if (!updatesecurity::verifyFeedSignature(feed, reply->readAll(), publicKey)) {
        // An unsigned or tampered feed counts as a failed check.
        failCheck(tr("The update information is not correctly signed."));
        return;
    }
    readFeed(feed);
}

// A feed time: ISO 8601 with its offset or "Z"; anything else is invalid.
static QDateTime feedTime(const QJsonValue& value)
{
    const QString text = value.toString();
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime)
        return QDateTime();
    return time;
}

static const QString kIssuedKey = QStringLiteral("feed/issued");
static const QString kInstallersGroup = QStringLiteral("installers");

void Updater::readFeed(const QByteArray& feed)
{
    if (customAppcast) {
        emit appcastDownloaded(url, feed);
        emit checkingFinished(url);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(feed);
    if (document.isNull()) {
        failCheck(tr("The update information could not be read."));
        return;
    }
    const QJsonObject top = document.object();

    // A signed feed says when it was issued and until when it holds: an older
    // feed than one already accepted, or one past its time, is a replay.
    const QDateTime issued = feedTime(top.value(QStringLiteral("issued")));
    const QDateTime expires = feedTime(top.value(QStringLiteral("expires")));
    if (!issued.isValid() || !expires.isValid() || expires <= issued) {
        failCheck(tr("The update information has no valid issue and expiry times."));
        return;
    }
    if (QDateTime::currentDateTimeUtc() >= expires) {
        qWarning().noquote() << "Update feed expired at" << expires.toString(Qt::ISODate);
        failCheck(tr("The update information has expired."));
        return;
    }
    // Without a place to keep it (no user data folder), the issue time is
    // remembered for this run only.
    const qint64 newestSeen = std::max(newestIssued, stateValue(kIssuedKey, qint64(LLONG_MIN)).toLongLong());
    if (issued.toMSecsSinceEpoch() < newestSeen) {
        qWarning().noquote() << "Update feed issued at" << issued.toString(Qt::ISODate)
                             << "is older than one already accepted";
        failCheck(tr("The update information is older than information already received."));
        return;
    }

    const QJsonArray entries = top.value(platformKey).toArray();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonValue ch = entry.value(QStringLiteral("channel"));
        int entryChannel = 0;
        if (ch.isDouble()) {
            const double d = ch.toDouble();
            // The range first: casting a value beyond the integer type is undefined.
            if (d >= INT_MIN && d <= INT_MAX && d == double(int(d)))
                entryChannel = int(d);
        }
        if (entry.value(QStringLiteral("module-name")).toString() != moduleName || entryChannel != channel)
            continue;
        // A version is whole numbers separated by dots and nothing else; it is
        // shown to the user.
        const QString version = entry.value(QStringLiteral("latest-version")).toString();
        static const QRegularExpression versionPattern(
            QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)*")));
        if (!versionPattern.match(version).hasMatch()) {
            qWarning().noquote() << "Update feed names an invalid version:" << updatesecurity::textForLog(version.left(80));
            failCheck(tr("The update information names an invalid version."));
            return;
        }
        openUrl = entry.value(QStringLiteral("open-url")).toString();
        changelog = entry.value(QStringLiteral("changelog")).toString();
        downloadUrl = entry.value(QStringLiteral("download-url")).toString();
        latestVersion = version;
        if (entry.contains(QStringLiteral("mandatory-update")))
            mandatoryUpdate = entry.value(QStringLiteral("mandatory-update")).toBool(false);
        const QJsonValue size = entry.value(QStringLiteral("download-size"));
        // 2^53 and above is beyond what a JSON number holds exactly (and
        // beyond any download); checked before the cast, which is undefined
        // for values past the integer type.
        const double sizeValue = size.toDouble();
        downloadSize = (size.isDouble() && sizeValue >= 0 && sizeValue < 9007199254740992.0 &&
                        sizeValue == double(qint64(sizeValue)))
                           ? qint64(sizeValue)
                           : -1;
        downloadSha256 = entry.value(QStringLiteral("download-sha256")).toString().toLatin1();
        break;
    }
    // The time kept is at most the present: a feed stamped in the future (a
    // slip of the publisher's clock) is accepted, but must not refuse every
    // feed issued until then. Older feeds than the present stay refused.
    const qint64 kept = std::min(issued.toMSecsSinceEpoch(), QDateTime::currentDateTimeUtc().toMSecsSinceEpoch());
    newestIssued = std::max(newestSeen, kept);
    if (kept > newestSeen)
        storeState(kIssuedKey, kept);
    setUpdateAvailable(compare(latestVersion, moduleVersion));
    emit checkingFinished(url);
}

QVariant Updater::stateValue(const QString& key, const QVariant& absent) const
{
    const auto kept = unwrittenState.constFind(key);
    if (kept != unwrittenState.constEnd())
        return kept.value();
    if (statePath.isEmpty())
        return absent;
    return QSettings(statePath, QSettings::IniFormat).value(key, absent);
}

void Updater::storeState(const QString& key, const QVariant& value)
{
    if (statePath.isEmpty())
        return;
    // Writing the file waits, without end, for its lock file. A lock that can
    // be neither taken nor cleared would freeze the program; then the value
    // is kept for this run and written with the next one that can be.
    if (settingsLockIsStuck(statePath)) {
        unwrittenState.insert(key, value);
        return;
    }
    unwrittenState.remove(key);
    QSettings state(statePath, QSettings::IniFormat);
    for (auto it = unwrittenState.constBegin(); it != unwrittenState.constEnd(); ++it)
        state.setValue(it.key(), it.value());
    unwrittenState.clear();
    state.setValue(key, value);
    state.sync();
}

void Updater::recordInstaller(const QString&, const QString& filepath)
{
    storeState(kInstallersGroup + QLatin1Char('/') + QFileInfo(filepath).fileName(), latestVersion);
}

QStringList Updater::recordedInstallers() const
{
    QStringList installers;
    if (!statePath.isEmpty()) {
        QSettings state(statePath, QSettings::IniFormat);
        state.beginGroup(kInstallersGroup);
        installers = state.childKeys();
    }
    const QString recordPrefix = kInstallersGroup + QLatin1Char('/');
    for (auto it = unwrittenState.constBegin(); it != unwrittenState.constEnd(); ++it) {
        if (it.key().startsWith(recordPrefix) && !installers.contains(it.key().mid(recordPrefix.size())))
            installers << it.key().mid(recordPrefix.size());
    }
    return installers;
}

void Updater::removeOutdatedInstallers()
{
    const QDir folder(downloader->getDownloadDir() + QStringLiteral("/updates"));
    // Downloads never go through a folder that is a link or someone else's,
    // so nothing of ours is in one: its files are left alone.
    if (!updatesecurity::isOwnFolder(folder.path()))
        return;
    const QStringList installers = recordedInstallers();  // judged by their version below
    // A partial file outside a running download was left by a run that ended
    // mid-transfer: it can never be completed. A copy of the program elsewhere
    // may be downloading at this moment; the file it holds stays. An installer
    // whose own name ends in ".part" (the one just downloaded, or a recorded
    // one) is a finished download, not a left-over.
    if (!downloader->isDownloading()) {
        for (const QString& name : folder.entryList({ QStringLiteral("*.part") }, QDir::Files | QDir::Hidden | QDir::System)) {
            if (name == downloader->getFileName() || installers.contains(name))
                continue;
            updatesecurity::removeUnusedPartialFile(folder.filePath(name));
        }
    }
    // While the state file cannot be written (its lock is stuck), records
    // could not be removed: their installers stay until a later check.
    if (statePath.isEmpty() || settingsLockIsStuck(statePath))
        return;
    QSettings state(statePath, QSettings::IniFormat);
    for (auto it = unwrittenState.constBegin(); it != unwrittenState.constEnd(); ++it)
        state.setValue(it.key(), it.value());
    unwrittenState.clear();
    state.beginGroup(kInstallersGroup);
    for (const QString& name : installers) {
        const QString path = folder.filePath(name);
        const QFileInfo file(path);
        if (!file.exists() && !file.isSymLink()) {
            // Gone: the record could only take the partial file of a later
            // download under that name for a finished installer.
            state.remove(name);
            continue;
        }
        if (compare(state.value(name).toString(), moduleVersion))
            continue;  // newer than what runs: still to be installed
        // Only a plain name inside the private folder is ever removed, and
        // never while a running download holds it (an installer may be named
        // like another one's partial file); its record then stays for a
        // later check.
        if (updatesecurity::sanitiseFileName(name, QString()) == name &&
            !updatesecurity::removeUnusedPartialFile(path))
            continue;
        state.remove(name);
    }
}

// The installer's file name: the last part after "/" of the download
// address's path. A query or fragment (a signed link's signature, an access
// token) is no part of it: it would otherwise name the file on disk, its
// record in the state file and the log lines about it.
static QString installerName(const QString& address)
{
    return address.left(address.indexOf(QRegularExpression(QStringLiteral("[?#]")))).split(QLatin1Char('/')).last();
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
        // The version comes from the feed: shown as text, never as markup.
        const QString title = QStringLiteral("<h3>") +
                              tr("Version %1 of %2 has been released!")
                                  .arg(latestVersion.toHtmlEscaped(), moduleName.toHtmlEscaped()) +
                              QStringLiteral("</h3>");
        box.setText(title);
        box.setInformativeText(mandatoryUpdate ? mandatoryText : text);
        box.setStandardButtons(QMessageBox::No | QMessageBox::Yes);
        box.setDefaultButton(QMessageBox::Yes);
        if (box.exec() == QMessageBox::Yes) {
            if (!openUrl.isEmpty()) {
                openUpdatePage(openUrl);
            } else if (downloaderEnabled) {
                downloader->setUrlId(url);
                downloader->setFileName(installerName(downloadUrl));
                downloader->setMandatoryUpdate(mandatoryUpdate);
                downloader->setExpectedFile(downloadSize, downloadSha256);
                downloader->setRecordedInstallers(recordedInstallers());
                downloader->startDownload(QUrl(downloadUrl));
            } else {
                openUpdatePage(downloadUrl);
            }
        } else if (mandatoryUpdate) {
            requestApplicationQuit();
        }
    } else if (notifyOnFinish) {
        box.setStandardButtons(QMessageBox::Close);
        box.setInformativeText(tr("No updates are available for the moment"));
        box.setText(QStringLiteral("<h3>") +
                    tr("Congratulations! You are running the latest version of %1").arg(moduleName.toHtmlEscaped()) +
                    QStringLiteral("</h3>"));
        box.exec();
    }
}

void Updater::openUpdatePage(const QString& address)
{
    // Only a secure page is handed to the browser.
    const QUrl page(address);
    QString reason;
    if (page.scheme() != QLatin1String("https"))
        reason = tr("Its address is not a secure (https) one.");
    else if (!QDesktopServices::openUrl(page))
        reason = tr("No web browser could be started.");
    if (reason.isEmpty())
        return;
    qWarning().noquote() << "Update page of" << updatesecurity::addressForLog(url) << "not opened:" << reason;
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Close);
    box.setText(tr("The update page could not be opened."));
    box.setInformativeText(reason);  // the program's own text, never the feed's
    box.exec();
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
void Updater::setStatePath(const QString& path) { statePath = path; }
