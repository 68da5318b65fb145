#include "QSimpleUpdater.h"

#include <QMetaObject>

QSimpleUpdater* QSimpleUpdater::getInstance()
{
    static QSimpleUpdater instance;
    return &instance;
}

void QSimpleUpdater::setModuleName(const QString& url, const QString& name)
{
    feeds[url].moduleName = name;
}

void QSimpleUpdater::setModuleChannel(const QString& url, int channel)
{
    feeds[url].channel = channel;
}

void QSimpleUpdater::setDownloadDir(const QString& url, const QString& dir)
{
    feeds[url].downloadDir = dir;
}

void QSimpleUpdater::checkForUpdates(const QString& url)
{
    feeds[url];
    // Finishes in a later event-loop turn, as a real check does.
    QMetaObject::invokeMethod(this, [this, url] { emit checkingFinished(url); }, Qt::QueuedConnection);
}

QString QSimpleUpdater::getChangelog(const QString& url) const
{
    return feeds.value(url).changelog;
}
