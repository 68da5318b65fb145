// The process-wide registry of update feeds: one Updater per feed address.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Updater;

// Updaters are created on demand and owned here without a QObject parent, so they live until
// deleteAll or the destructor disposes of them.
class QSimpleUpdater : public QObject {
    Q_OBJECT
public:
    // Returns the same object on each call; the first call made while an application object exists
    // also arranges for deleteAll to run when that object goes.
    static QSimpleUpdater* getInstance();

    // The queries are not const because looking up an unknown address adds an Updater for it.
    QString getChangelog(const QString& url);
    QString getUserAgentString(const QString& url);
    bool getUseCustomAppcast(const QString& url);
    bool getNotifyOnUpdate(const QString& url);
    bool getNotifyOnFinish(const QString& url);
    bool getUpdateAvailable(const QString& url);
    bool getDownloaderEnabled(const QString& url);
    bool usesCustomInstallProcedures(const QString& url);
    QString getOpenUrl(const QString& url);
    QString getModuleName(const QString& url);
    QString getDownloadUrl(const QString& url);
    QString getPlatformKey(const QString& url);
    QString getLatestVersion(const QString& url);
    QString getModuleVersion(const QString& url);

    // Deletes every Updater at once (at application exit).
    void deleteAll();
    // The Updater of an address (created on first use); for tests.
    Updater* updaterFor(const QString& url) { return getUpdater(url); }

signals:
    // Emitted on behalf of whichever Updater sent them, with its arguments unchanged; one
    // connection here hears all feeds.
    void checkingFinished(const QString& url);
    void appcastDownloaded(const QString& url, const QByteArray& data);
    void downloadFinished(const QString& url, const QString& filepath);

public slots:
    void checkForUpdates(const QString& url);
    void setModuleName(const QString& url, const QString& name);
    void setModuleChannel(const QString& url, int channel);
    void setNotifyOnUpdate(const QString& url, bool notify);
    void setNotifyOnFinish(const QString& url, bool notify);
    void setPlatformKey(const QString& url, const QString& platform);
    void setModuleVersion(const QString& url, const QString& version);
    void setDownloaderEnabled(const QString& url, bool enabled);
    void setUserAgentString(const QString& url, const QString& agent);
    void setUseCustomAppcast(const QString& url, bool customAppcast);
    void setUseCustomInstallProcedures(const QString& url, bool custom);
    void setMandatoryUpdate(const QString& url, bool mandatory_update);
    void setDownloadDir(const QString& url, const QString& downloadDir);

private:
    QSimpleUpdater() = default;
    ~QSimpleUpdater() override;
    // Never returns null. The registry keeps ownership, and the pointer dangles after deleteAll.
    Updater* getUpdater(const QString& url);

    // Parallel to updaters: urls[i] is the address of updaters[i], so both lists must be appended
    // to and cleared together.
    QStringList urls;
    QList<Updater*> updaters;
};
