#pragma once
// Points the user's data and config folders at a fresh temporary folder for this
// test process, so settings written by a test never touch the real ones and
// parallel test processes never share a file. Call before the first settings use.
#include <QDir>
#include <QTemporaryDir>

inline QString isolateUserFolders()
{
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        qputenv("XDG_DATA_HOME", QDir(d->path()).filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(d->path()).filePath(QStringLiteral("config")).toLocal8Bit());
        return d;
    }();
    return dir->path();
}
