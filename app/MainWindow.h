#pragma once

// The program's only top-level window: menus, the import page until pictures are
// opened, then the editing page.
#include <QMainWindow>
#include <QUrl>

#include <functional>

class IQEditingFrame;
class IQWizardFrame;
class QAction;
class QImage;
class QSimpleUpdater;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void checkForUpdates();
    // The start-up guide; nothing in the program shows it at present.
    void showGuideDialog();

private slots:
    void open();
    void save();
    void zoomFit();
    void zoomActual();
    void zoomIn();
    void zoomOut();
    void beforeAfter();
    void onlineHelp();
    void faq();
    void ccs();
    void about();
    void openImageFile();
    void imageChanged(const QImage* image);
    void zoomChanged();
    void updateChangelog(const QString& url);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createMenus();
    void updateActions();
    void updateViewActions();
    void loadStyleSheet();
    // Hands the address to the system browser; says so when none starts.
    void openWebPage(const QString& address);
    void showNoBrowserMessage(const QUrl& url);
    // Adds the files that open to the editing page and names the others, with
    // refused (and its reasons) already holding files refused before; returns
    // the files added.
    QStringList addPictures(const QStringList& paths, QStringList refused, QStringList reasons);

    QSimpleUpdater* updater = nullptr;
    int fileState = 0;
    QAction* actualSizeAction = nullptr;
    QAction* fitInAction = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* zoomOutAction = nullptr;
    QAction* beforeAfterAction = nullptr;
    QAction* openAction = nullptr;
    QAction* saveAsAction = nullptr;
    Ui::MainWindow* ui = nullptr;
    IQWizardFrame* wizard = nullptr;
    IQEditingFrame* editor = nullptr;
};

// Applies a dark style sheet to the whole application: the palette from the
// colour at characters 20 to 26 of its first rule, then the sheet itself. The
// text ends at the first zero byte.
void applyStyleSheet(const QByteArray& bytes);

// Top-left position that centres a window of the given size on the desktop; may be
// negative when the window is larger than the desktop.
QPoint centeredPosition(const QRect& desktop, const QRect& window);

// Makes the shown window fit, frame included, into the free area of its screen
// (never below its minimum size), so that its menus and panels are all on a
// small screen, then centres it on the desktop, keeping it within the free
// area of the desktop.
void placeMainWindow(QWidget* window, const QRect& desktop, const QRect& screenFree, const QRect& desktopFree);
// The same with the frame's size (frame width and height minus the window's) given.
void placeMainWindow(QWidget* window, const QSize& frame, const QRect& desktop, const QRect& screenFree,
                     const QRect& desktopFree);
QSize windowFrameSize(const QWidget* window);

// placeMainWindow now, and once more when the window's frame, as frameOf
// measures it, first changes (the window manager frames a window only after
// it is shown), so that the fit counts the frame the window really has.
void placeMainWindowOnceFramed(QWidget* window, const QRect& desktop, const QRect& screenFree, const QRect& desktopFree,
                               std::function<QSize(const QWidget*)> frameOf = windowFrameSize);
