// Takes the test process's own user folders, writes a settings file into them
// as a test would, prints the folder and ends.
#include "isolated_user_folders.h"

#include <QFile>

#include <cstdio>

int main()
{
    const QString dir = isolateUserFolders();
    const QString sub = QDir(dir).filePath(QStringLiteral("data/probe"));
    QFile file(QDir(sub).filePath(QStringLiteral("IQSettings.ini")));
    if (!QDir().mkpath(sub) || !file.open(QIODevice::WriteOnly) || file.write("[app]\n") != 6)
        return 1;
    file.close();
    std::printf("%s\n", qPrintable(dir));
    return 0;
}
