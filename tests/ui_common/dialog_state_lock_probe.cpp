// Opens and closes the open and the save dialog while a folder stands where
// the lock file of Qt's dialog state belongs (a lock that can be neither taken
// nor cleared). Prints "closed" once both have closed. A close that waits for
// the lock never ends, so the test runs this apart.
#include "FileDialogs.h"
#include "application_start.h"
#include "isolated_user_folders.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QSettings>
#include <QTimer>

#include <cstdio>

static void rejectWhenShown()
{
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
}

int main(int argc, char** argv)
{
    isolateUserFolders();
    const std::unique_ptr<QApplication> app = startApplication(argc, argv);
    const QString state = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    if (!QDir().mkpath(state + QStringLiteral(".lock")))
        return 1;

    QStringList files;
    rejectWhenShown();
    if (openFilesDialog(nullptr, &files, QString(), QFileDialog::ExistingFiles) != 0)
        return 1;
    QString path;
    rejectWhenShown();
    if (saveImageDialog(nullptr, &path, QString(), QString()) != 0)
        return 1;
    std::printf("closed\n");
    return 0;
}
