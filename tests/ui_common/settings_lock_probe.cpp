// Remembers folders while a folder stands where the settings file's lock file
// belongs (a lock that can be neither taken nor cleared), then again once it is
// gone. Prints, one per line: the open folder read back, the open folder in the
// file, then, after the lock has gone, the open and the save folders in the file.
// A write that waits for the lock never ends, so the test runs this apart.
#include "IQSettings.h"
#include "isolated_user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <cstdio>

static QString inFile(const QString& file, const char* key)
{
    return QSettings(file, QSettings::IniFormat).value(QLatin1String(key)).toString();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString root = isolateUserFolders();
    IQSettings* settings = IQSettings::instance();
    const QString file = settings->fileName();
    const QString opened = QDir(root).filePath(QStringLiteral("opened"));
    const QString saved = QDir(root).filePath(QStringLiteral("saved"));
    const QString lock = file + QStringLiteral(".lock");
    if (!QDir().mkpath(opened) || !QDir().mkpath(saved) || !QDir().mkpath(lock))
        return 1;

    settings->setLastOpenDir(opened);
    std::printf("%s\n%s\n", qPrintable(settings->lastOpenDir()), qPrintable(inFile(file, "app/lastOpenDir")));

    if (!QDir().rmdir(lock))
        return 1;
    settings->setLastSaveDir(saved);
    std::printf("%s\n%s\n", qPrintable(inFile(file, "app/lastOpenDir")), qPrintable(inFile(file, "app/lastSaveDir")));
    std::printf("%s\n", qPrintable(root));
    return 0;
}
