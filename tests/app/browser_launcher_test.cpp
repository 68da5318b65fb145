// The browser launcher's complaints stay off the program's terminal, and its
// failure still reaches the caller.
#include "BrowserLauncher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs launchQuietly with the program's standard output and error going to
// a file, and answers what done said (-1: never called) and what reached
// the file.
struct Launch {
    int ok = -1;
    QByteArray terminal;
};

Launch launchCapturing(const QString& program, const QString& captureFile)
{
    // Text already buffered by the test must go out before descriptors 1 and 2 are switched, or it
    // would land in the capture file and count as launcher output.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1);
    const int savedErr = dup(2);
    const int capture = ::open(QFile::encodeName(captureFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(capture, 1);
    dup2(capture, 2);
    Launch result;
    QObject context;
    launchQuietly(program, { QStringLiteral("https://www.quorvel.example/faq") }, &context,
                  [&result](bool ok) { result.ok = ok ? 1 : 0; });
    QElapsedTimer waited;
    waited.start();
    // The callback turns ok from -1 into 0 or 1, which ends the loop. After 30 seconds without it,
    // ok stays -1, which matches no case, so the test fails rather than hangs.
    while (result.ok < 0 && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // processEvents leaves deferred deletions pending when no event loop is running, so they are
    // forced here, while output is still captured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Flushed before the descriptors are restored, so that late buffered text still reaches the
    // file.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    ::close(capture);
    QFile f(captureFile);
    if (f.open(QIODevice::ReadOnly))
        result.terminal = f.readAll();
    return result;
}

TEST(BrowserLauncher, OutputIsDiscardedAndFailureReported)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* script; // nullptr: no such program
        int ok;
    };
    // The failing script writes to both streams and exits with 3, so one case covers standard
    // output, standard error and a nonzero exit.
    const Case cases[] = {
        { "fails", "#!/bin/sh\necho 'Unable to detect a web browser'\necho \"$1\" >&2\nexit 3\n", 0 },
        { "opens", "#!/bin/sh\necho \"opening $1\"\nexit 0\n", 1 },
        { "missing", nullptr, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = dir.filePath(QLatin1String(c.name));
        if (c.script) {
            QFile f(program);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.script);
            // Closed before the launch, since Linux refuses to execute a file still open for
            // writing.
            f.close();
            ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const Launch r = launchCapturing(program, dir.filePath(QStringLiteral("terminal.txt")));
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.terminal, QByteArray()) << r.terminal.constData();
    }
}

} // namespace
