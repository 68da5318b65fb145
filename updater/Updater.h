// One update feed: fetches it (HTTPS only, signature checked), picks the entry
// of its module and channel, compares versions, asks the user, and opens a web
// page or hands the download to its Downloader.
#pragma once

#include <QMap>
#include <QObject>
#include <QVariant>
#include <QString>

#include <climits>

class Downloader;
class QNetworkAccessManager;
class QNetworkReply;

class Updater : public QObject {
    Q_OBJECT
public:
    Updater();
    ~Updater() override;

    // True when version a is newer than version b.
    static bool compare(const QString& a, const QString& b);

    QString getUrl() const { return url; }
    QString getUserAgentString() const { return userAgent; }
    bool getUseCustomAppcast() const { return customAppcast; }
    bool getNotifyOnUpdate() const { return notifyOnUpdate; }
    bool getNotifyOnFinish() const { return notifyOnFinish; }
    bool getUpdateAvailable() const { return updateAvailable; }
    bool getDownloaderEnabled() const { return downloaderEnabled; }
    bool getMandatoryUpdate() const { return mandatoryUpdate; }
    int getChannel() const { return channel; }
    QString getOpenUrl() const { return openUrl; }
    QString getPlatformKey() const { return platformKey; }
    QString getChangelog() const { return changelog; }
    QString getModuleName() const { return moduleName; }
    QString getDownloadUrl() const { return downloadUrl; }
    QString getModuleVersion() const { return moduleVersion; }
    QString getLatestVersion() const { return latestVersion; }
    bool getUseCustomInstallProcedures() const;
    qint64 getDownloadSize() const { return downloadSize; }
    QByteArray getDownloadSha256() const { return downloadSha256; }
    Downloader* getDownloader() const { return downloader; }

signals:
    void checkingFinished(const QString& url);
    void downloadFinished(const QString& url, const QString& filepath);
    void appcastDownloaded(const QString& url, const QByteArray& data);

public slots:
    void checkForUpdates();
    void setUrl(const QString& url);
    void setModuleName(const QString& name);
    void setNotifyOnUpdate(bool notify);
    void setNotifyOnFinish(bool notify);
    void setUserAgentString(const QString& agent);
    void setModuleVersion(const QString& version);
    void setDownloaderEnabled(bool enabled);
    void setPlatformKey(const QString& platformKey);
    void setUseCustomAppcast(bool customAppcast);
    void setUseCustomInstallProcedures(bool custom);
    void setMandatoryUpdate(bool mandatory_update);
    void setDownloadDir(const QString& downloadDir);
    void setChannel(int channel);
    // The Ed25519 public key (base64 of the 32-byte key) the feed's signature
    // must verify under. The build's key is set at construction and is the only
    // one the program uses; tests sign with keys of their own. Without a key no
    // request is made.
    void setPublicKey(const QString& publicKeyBase64);
    // The file that keeps the newest feed issue time accepted and the versions
    // of downloaded installers: "UpdateState.ini" in the user's application-data
    // folder unless set.
    void setStatePath(const QString& path);

private slots:
    void onReply(QNetworkReply* reply);
    void setUpdateAvailable(bool available);

private:
    // Ends the check as failed: the reason goes to the terminal and, when the
    // user asked for the check (notifyOnFinish), into a message box.
    void failCheck(const QString& reason);
    // Hands the update page to the web browser; when it is not a secure
    // (https) address or no browser takes it, says so instead.
    void openUpdatePage(const QString& address);
    void readFeed(const QByteArray& feed);
    // Notes a verified download's version under its file name, so it can be
    // removed once the running version has caught up with it.
    void recordInstaller(const QString& url, const QString& filepath);
    // Removes recorded installers that are not newer than the running version,
    // and partial files left by an interrupted download.
    void removeOutdatedInstallers();
    // The names of the installers recorded in the state file (or for this run).
    QStringList recordedInstallers() const;
    // The state file's value of `key`, or one kept for this run because the
    // file could not be written.
    QVariant stateValue(const QString& key, const QVariant& absent) const;
    // Writes `key` to the state file, or, while the file's lock is stuck,
    // keeps it for this run and writes it with the next value that can be.
    void storeState(const QString& key, const QVariant& value);

    QString url;
    QString userAgent;
    bool customAppcast = false;
    bool notifyOnUpdate = true;
    bool notifyOnFinish = false;
    bool updateAvailable = false;
    bool downloaderEnabled = true;
    bool mandatoryUpdate = false;
    int channel = 0;
    QString openUrl;
    QString platformKey;
    QString changelog;
    QString moduleName;
    QString downloadUrl;
    QString moduleVersion;
    QString latestVersion;
    qint64 downloadSize = -1;
    QByteArray downloadSha256;
    QString publicKey;
    QString statePath;
    // The newest issue time accepted in this run, in case the file cannot keep it.
    qint64 newestIssued = LLONG_MIN;
    // State values not yet written (the state file's lock was stuck).
    QMap<QString, QVariant> unwrittenState;
    Downloader* downloader = nullptr;
    QNetworkAccessManager* manager = nullptr;
};
