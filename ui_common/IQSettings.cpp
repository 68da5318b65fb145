#include "IQSettings.h"

#include "SettingsLock.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

IQSettings::IQSettings()
{
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir dir(dataDir);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    settings = new QSettings(dataDir + QStringLiteral("/IQSettings.ini"), QSettings::IniFormat);
    settings->setAtomicSyncRequired(true);
}

IQSettings* IQSettings::instance()
{
    static IQSettings* object = new IQSettings;
    return object;
}

QString IQSettings::fileName() const
{
    return settings->fileName();
}

QString IQSettings::stored(const QString& key, const QString& absent) const
{
    const auto kept = unwritten.constFind(key);
    if (kept != unwritten.constEnd())
        return kept.value();
    return settings->value(key, absent).toString();
}

QString IQSettings::folder(const QString& key) const
{
    const QString value = stored(key, QString());
    if (!value.isEmpty() && QFileInfo(value).isDir())
        return value;
    const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty())
        return pictures.last();
    return QDir::currentPath();
}

void IQSettings::store(const QString& key, const QString& value)
{
    // Writing the file waits, without end, for its lock file. A lock that is
    // never released and cannot be cleared (one left in a folder that has
    // since become read-only, or a folder of that name) would freeze the
    // program at the first picture opened or saved. So the lock is tried
    // first, briefly (a write holds it for a moment only); when it cannot be
    // had, the value is kept for this run and nothing waits on the file.
    if (settingsLockIsStuck(settings->fileName())) {
        unwritten.insert(key, value);
        return;
    }
    unwritten.remove(key);
    for (auto it = unwritten.constBegin(); it != unwritten.constEnd(); ++it)
        settings->setValue(it.key(), it.value());
    unwritten.clear();
    settings->setValue(key, value);
    settings->sync();
}

QString IQSettings::lastOpenDir() const { return folder(QStringLiteral("/app/lastOpenDir")); }
void IQSettings::setLastOpenDir(const QString& dir) { store(QStringLiteral("/app/lastOpenDir"), dir); }
QString IQSettings::lastSaveDir() const { return folder(QStringLiteral("/app/lastSaveDir")); }
void IQSettings::setLastSaveDir(const QString& dir) { store(QStringLiteral("/app/lastSaveDir"), dir); }
QString IQSettings::lastBatchDir() const { return folder(QStringLiteral("/app/lastBatchDir")); }
void IQSettings::setLastBatchDir(const QString& dir) { store(QStringLiteral("/app/lastBatchDir"), dir); }

int IQSettings::showGuide() const
{
    return stored(QStringLiteral("/app/showGuide"), QStringLiteral("1")).toInt();
}

void IQSettings::setShowGuide(int show)
{
    store(QStringLiteral("/app/showGuide"), QString::number(show));
}
