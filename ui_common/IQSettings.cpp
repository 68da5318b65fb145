#include "IQSettings.h"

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

QString IQSettings::folder(const QString& key) const
{
    const QString value = settings->value(key).toString();
    if (!value.isEmpty() && QFileInfo(value).isDir())
        return value;
    const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty())
        return pictures.last();
    return QDir::currentPath();
}

void IQSettings::store(const QString& key, const QString& value)
{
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
    return settings->value(QStringLiteral("/app/showGuide"), QStringLiteral("1")).toString().toInt();
}

void IQSettings::setShowGuide(int show)
{
    store(QStringLiteral("/app/showGuide"), QString::number(show));
}
