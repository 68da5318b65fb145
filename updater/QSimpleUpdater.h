#pragma once
// Placeholder of the update checker until it lands: one settings record per feed
// address, and a check that fetches nothing and only ends with checkingFinished(url).
#include <QMap>
#include <QObject>
#include <QString>

class QSimpleUpdater : public QObject
{
    Q_OBJECT
public:
    static QSimpleUpdater* getInstance();

    void setModuleName(const QString& url, const QString& name);
    void setModuleChannel(const QString& url, int channel);
    void setDownloadDir(const QString& url, const QString& dir);
    void checkForUpdates(const QString& url);
    QString getChangelog(const QString& url) const;

signals:
    void checkingFinished(const QString& url);
    void downloadFinished(const QString& url, const QString& filepath);
    void appcastDownloaded(const QString& url, const QByteArray& data);

private:
    QSimpleUpdater() = default;

    struct Feed
    {
        QString moduleName;
        int channel = 0;
        QString downloadDir;
        QString changelog;
    };
    QMap<QString, Feed> feeds;
};
