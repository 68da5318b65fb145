#pragma once
// Points the user's data and config folders at a fresh temporary folder for this
// test process, so settings written by a test never touch the real ones and
// parallel test processes never share a file. Call before the first settings use.
// The folder goes when the process ends: every test case runs as a process of
// its own, and a folder left behind by each would fill the temporary folder.
#include <QDir>
#include <QTemporaryDir>

inline QString isolateUserFolders()
{
    static QTemporaryDir dir;
    static const bool pointed = [] {
        qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath(QStringLiteral("config")).toLocal8Bit());
        return true;
    }();
    (void)pointed;
    return dir.path();
}
