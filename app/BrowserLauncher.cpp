#include "BrowserLauncher.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

void launchQuietly(const QString& program, const QStringList& arguments, QObject* context,
                   std::function<void(bool ok)> done)
{
    // No parent: the process object must not kill the launcher (and with it
    // perhaps the browser) when the window goes. It deletes itself when the
    // launcher ends; one still running when the program quits is left to run.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const QPointer<QObject> receiver(context);
    auto finish = [process, receiver, done](bool ok) {
        process->deleteLater();
        if (receiver && done)
            done(ok);
    };
    // A launcher that started ends with finished, also when it failed.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     [finish](int code, QProcess::ExitStatus status) {
                         finish(status == QProcess::NormalExit && code == 0);
                     });
    process->start(QIODevice::NotOpen);
}

void openInBrowser(const QUrl& url, QObject* context, std::function<void(bool ok)> done)
{
    const QString launcher = QGuiApplication::platformName() == QLatin1String("xcb")
        ? QStandardPaths::findExecutable(QStringLiteral("xdg-open"))
        : QString();
    if (!launcher.isEmpty()) {
        launchQuietly(launcher, { url.toString(QUrl::FullyEncoded) }, context, std::move(done));
        return;
    }
    const bool ok = QDesktopServices::openUrl(url);
    if (done)
        done(ok);
}
