/*
 * Keeps one Updater per feed address and hands every per-address call to it. The public methods go
 * through getUpdater, which finds the Updater by its address or creates it, so settings, checks
 * and queries with the same address reach the same object. Results travel the other way: the
 * signals of each Updater are connected to the registry's signals of the same name. Nothing here
 * takes a lock, so the calls have to come from one thread.
 */
#include "QSimpleUpdater.h"

#include "Updater.h"

#include <QCoreApplication>

// The Updaters own windows and network managers, which must go while the
// application object still stands; the registry itself lives until exit.
static void deleteUpdaters()
{
    QSimpleUpdater::getInstance()->deleteAll();
}

QSimpleUpdater* QSimpleUpdater::getInstance()
{
    static QSimpleUpdater instance;
    static bool cleanupAdded = false;
    // A call made before the application object exists leaves the flag false, so a later call can
    // still register the cleanup; once registered, it is not added again.
    if (!cleanupAdded && QCoreApplication::instance()) {
        qAddPostRoutine(deleteUpdaters);
        cleanupAdded = true;
    }
    return &instance;
}

void QSimpleUpdater::deleteAll()
{
    urls.clear();
    // The pointers move to a local list and both members are emptied before the first delete, so
    // code that calls back into the registry during a destructor cannot find a half-deleted
    // Updater.
    const QList<Updater*> all = updaters;
    updaters.clear();
    qDeleteAll(all);
}

QSimpleUpdater::~QSimpleUpdater()
{
    urls.clear();
    // Finds nothing to do when deleteAll has already run and no Updater was created since.
    for (Updater* u : updaters)
        u->deleteLater();
    updaters.clear();
}

Updater* QSimpleUpdater::getUpdater(const QString& url)
{
    // The match is exact and case-sensitive: addresses that differ by a trailing slash get
    // separate Updaters. With urls holding "a" and "b", asking for "b" gives index 1 and returns
    // updaters.at(1); "c" gives -1 and is appended to both lists at index 2.
    const int i = urls.indexOf(url);
    if (i >= 0)
        return updaters.at(i);
    Updater* updater = new Updater;
    updater->setUrl(url);
    urls.append(url);
    updaters.append(updater);
    connect(updater, &Updater::checkingFinished, this, &QSimpleUpdater::checkingFinished);
    connect(updater, &Updater::downloadFinished, this, &QSimpleUpdater::downloadFinished);
    connect(updater, &Updater::appcastDownloaded, this, &QSimpleUpdater::appcastDownloaded);
    return updater;
}

// Calling one of these for an unknown address creates its Updater first, so settings can be made
// before the first check.
void QSimpleUpdater::checkForUpdates(const QString& url) { getUpdater(url)->checkForUpdates(); }
void QSimpleUpdater::setModuleName(const QString& url, const QString& name) { getUpdater(url)->setModuleName(name); }
void QSimpleUpdater::setModuleChannel(const QString& url, int channel) { getUpdater(url)->setChannel(channel); }
void QSimpleUpdater::setNotifyOnUpdate(const QString& url, bool n) { getUpdater(url)->setNotifyOnUpdate(n); }
void QSimpleUpdater::setNotifyOnFinish(const QString& url, bool n) { getUpdater(url)->setNotifyOnFinish(n); }
void QSimpleUpdater::setPlatformKey(const QString& url, const QString& p) { getUpdater(url)->setPlatformKey(p); }
void QSimpleUpdater::setModuleVersion(const QString& url, const QString& v) { getUpdater(url)->setModuleVersion(v); }
void QSimpleUpdater::setDownloaderEnabled(const QString& url, bool e) { getUpdater(url)->setDownloaderEnabled(e); }
void QSimpleUpdater::setUserAgentString(const QString& url, const QString& a) { getUpdater(url)->setUserAgentString(a); }
void QSimpleUpdater::setUseCustomAppcast(const QString& url, bool c) { getUpdater(url)->setUseCustomAppcast(c); }
void QSimpleUpdater::setUseCustomInstallProcedures(const QString& url, bool c)
{
    getUpdater(url)->setUseCustomInstallProcedures(c);
}
void QSimpleUpdater::setMandatoryUpdate(const QString& url, bool m) { getUpdater(url)->setMandatoryUpdate(m); }
void QSimpleUpdater::setDownloadDir(const QString& url, const QString& d) { getUpdater(url)->setDownloadDir(d); }

// Queries create a missing Updater too: for an address not seen before, the answer is that of a
// new Updater that has been given nothing but its address.
QString QSimpleUpdater::getChangelog(const QString& url) { return getUpdater(url)->getChangelog(); }
QString QSimpleUpdater::getUserAgentString(const QString& url) { return getUpdater(url)->getUserAgentString(); }
bool QSimpleUpdater::getUseCustomAppcast(const QString& url) { return getUpdater(url)->getUseCustomAppcast(); }
bool QSimpleUpdater::getNotifyOnUpdate(const QString& url) { return getUpdater(url)->getNotifyOnUpdate(); }
bool QSimpleUpdater::getNotifyOnFinish(const QString& url) { return getUpdater(url)->getNotifyOnFinish(); }
bool QSimpleUpdater::getUpdateAvailable(const QString& url) { return getUpdater(url)->getUpdateAvailable(); }
bool QSimpleUpdater::getDownloaderEnabled(const QString& url) { return getUpdater(url)->getDownloaderEnabled(); }
bool QSimpleUpdater::usesCustomInstallProcedures(const QString& url)
{
    return getUpdater(url)->getUseCustomInstallProcedures();
}
QString QSimpleUpdater::getOpenUrl(const QString& url) { return getUpdater(url)->getOpenUrl(); }
QString QSimpleUpdater::getModuleName(const QString& url) { return getUpdater(url)->getModuleName(); }
QString QSimpleUpdater::getDownloadUrl(const QString& url) { return getUpdater(url)->getDownloadUrl(); }
QString QSimpleUpdater::getPlatformKey(const QString& url) { return getUpdater(url)->getPlatformKey(); }
QString QSimpleUpdater::getLatestVersion(const QString& url) { return getUpdater(url)->getLatestVersion(); }
QString QSimpleUpdater::getModuleVersion(const QString& url) { return getUpdater(url)->getModuleVersion(); }
