#pragma once
// Paths that name something other than a plain file under a picture's name:
// a named pipe (opening it waits for a writer), a link to it, and a link to
// /dev/zero (a device whose reading never ends).
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

struct NotPlainFiles {
    QString pipe;
    QString toPipe;
    QString toDevice;
    bool made = false;
};

// Makes them in `dir`; `made` says whether all three could be made.
inline NotPlainFiles makeNotPlainFiles(const QTemporaryDir& dir)
{
    NotPlainFiles f;
    f.pipe = dir.filePath(QStringLiteral("pipe.jpg"));
    f.toPipe = dir.filePath(QStringLiteral("to_pipe.nef"));
    f.toDevice = dir.filePath(QStringLiteral("zero.png"));
    f.made = ::mkfifo(QFile::encodeName(f.pipe).constData(), 0600) == 0 && QFile::link(f.pipe, f.toPipe)
        && QFile::link(QStringLiteral("/dev/zero"), f.toDevice);
    return f;
}
