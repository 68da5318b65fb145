/*
 * Runs the program from process-wide settings to shutdown. Settings that must precede the
 * application object come first, then the single-instance check, then font, style and
 * translations, so the main window is built with them in place. After the event loop ends, the
 * objects are deleted in reverse order.
 */
#include "Startup.h"

#include "AppConfig.h"
#include "MainWindow.h"
#include "Platform.h"
#include "SingleApplication.h"

#include <QDesktopWidget>
#include <QFont>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

#ifndef LUSTREL_VERSION
#error "LUSTREL_VERSION must be set by the build"
#endif

int runLustrel(int& argc, char** argv)
{
    platformLimitHeapArenas();
    ignoreRelativeUserFolders();
    // Qt reads the scaling attribute while constructing the application, so setting it later has
    // no effect.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    // The version enters the single-instance key, so it is set before the guard exists.
    QCoreApplication::setApplicationVersion(QStringLiteral(LUSTREL_VERSION));

    // A second start of the same program by the same user ends inside this constructor.
    auto* app = new SingleApplication(argc, argv, false, SingleApplication::UserScope, 1000);

    auto* font = new QFont(QStringLiteral("Arial"));
    font->setPixelSize(13);
    QApplication::setFont(*font);
    QGuiApplication::setApplicationDisplayName(productName());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    installTranslators();

    auto* window = new MainWindow();
    window->show();
    // Fires only once exec() is running; with the window as context, the call is dropped if the
    // window is destroyed first.
    QTimer::singleShot(10, window, &MainWindow::checkForUpdates);
    const QRect desktop = QApplication::desktop()->geometry();
    const QScreen* screen = window->screen();
    placeMainWindowOnceFramed(window, desktop, screen ? screen->availableGeometry() : desktop,
                              screen ? screen->availableVirtualGeometry() : desktop);

    const int code = app->exec();

    // Widgets must be destroyed while the QApplication still exists.
    delete window;
    delete font;
    delete app;
    return code;
}
