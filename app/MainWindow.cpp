#include "MainWindow.h"
#include "BrowserLauncher.h"

#include "AppConfig.h"
#include "FileDialogs.h"
#include "IQEditingFrame.h"
#include "IQGuideDialog.h"
#include "IQSettings.h"
#include "IQWizardFrame.h"
#include "QSimpleUpdater.h"
#include "WebLinks.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

#include <QLoggingCategory>

#include <algorithm>

// Tracing lines, off unless asked for (QT_LOGGING_RULES="lustrel.shell.debug=true").
Q_LOGGING_CATEGORY(lcShell, "lustrel.shell", QtInfoMsg)

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::WindowFlags()), ui(new Ui::MainWindow)
{
    loadStyleSheet();
    createMenus();
    ui->setupUi(this);

    setAcceptDrops(true);
    setWindowTitle(QApplication::applicationDisplayName());

    wizard = new IQWizardFrame(this);
    ui->horizontalLayout->addWidget(wizard);
    connect(wizard, &IQWizardFrame::select_file, this, &MainWindow::openImageFile);

    editor = new IQEditingFrame(this);
    ui->horizontalLayout->addWidget(editor);
    editor->hide();
    editor->actualSizeAction = actualSizeAction;
    editor->fitInAction = fitInAction;
    editor->zoomInAction = zoomInAction;
    editor->zoomOutAction = zoomOutAction;
    connect(editor, &IQEditingFrame::imageChanged, this, &MainWindow::imageChanged);
    connect(editor, &IQEditingFrame::zoomChanged, this, &MainWindow::zoomChanged);

    fileState = 0;
    updateActions();

    updater = QSimpleUpdater::getInstance();
    const QString url = updateUrl();
    updater->setModuleName(url, productName());
    updater->setModuleChannel(url, updateChannel());
    updater->setPlatformKey(url, QStringLiteral("linux"));
    const QString downloadDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qCDebug(lcShell) << downloadDir;
    updater->setDownloadDir(url, downloadDir);
    connect(updater, &QSimpleUpdater::checkingFinished, this, &MainWindow::updateChangelog);
}

MainWindow::~MainWindow()
{
    delete editor;
    delete wizard;
    delete ui;
}

void MainWindow::loadStyleSheet()
{
    QFile file(QStringLiteral(":/qss/psblack.css"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    applyStyleSheet(file.readAll());
    file.close();
}

void applyStyleSheet(const QByteArray& bytes)
{
    const int end = bytes.indexOf('\0');
    const QString sheet = QString::fromLatin1(bytes.constData(), end < 0 ? bytes.size() : end);
    // The sheet's first rule names the window colour at a fixed place.
    qApp->setPalette(QPalette(QColor(sheet.mid(20, 7))));
    qApp->setStyleSheet(sheet);
}

void MainWindow::createMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(tr("IDS_FILE"));
    openAction = fileMenu->addAction(tr("IDS_OPEN"), this, &MainWindow::open);
    openAction->setShortcut(QKeySequence::Open);
    openAction->setObjectName(QStringLiteral("openAction"));
    saveAsAction = fileMenu->addAction(tr("IDS_SAVEAS"), this, &MainWindow::save);
    saveAsAction->setShortcut(QKeySequence::Save);
    saveAsAction->setObjectName(QStringLiteral("saveAsAction"));
    fileMenu->addSeparator();
    QAction* quit = fileMenu->addAction(tr("E&xit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence(tr("Ctrl+Q"), QKeySequence::NativeText));
    quit->setObjectName(QStringLiteral("quitAction"));

    QMenu* viewMenu = menuBar()->addMenu(tr("IDS_VIEW"));
    actualSizeAction = viewMenu->addAction(tr("IDS_MENU_ACTUALSIZE"), this, &MainWindow::zoomActual);
    actualSizeAction->setShortcut(QKeySequence(tr("Ctrl+0"), QKeySequence::NativeText));
    actualSizeAction->setObjectName(QStringLiteral("actualSizeAction"));
    fitInAction = viewMenu->addAction(tr("IDS_MENU_FITIN"), this, &MainWindow::zoomFit);
    fitInAction->setShortcut(QKeySequence(tr("Ctrl+9"), QKeySequence::NativeText));
    fitInAction->setObjectName(QStringLiteral("fitInAction"));
    zoomInAction = viewMenu->addAction(tr("IDS_MENU_ZOOMIN"), this, &MainWindow::zoomIn);
    zoomInAction->setShortcut(QKeySequence::ZoomIn);
    zoomInAction->setAutoRepeat(true);
    zoomInAction->setObjectName(QStringLiteral("zoomInAction"));
    zoomOutAction = viewMenu->addAction(tr("IDS_MENU_ZOOMOUT"), this, &MainWindow::zoomOut);
    zoomOutAction->setShortcut(QKeySequence::ZoomOut);
    zoomOutAction->setAutoRepeat(true);
    zoomOutAction->setObjectName(QStringLiteral("zoomOutAction"));
    viewMenu->addSeparator();
    beforeAfterAction = viewMenu->addAction(tr("IDS_BEFORE_AFTER"), this, &MainWindow::beforeAfter);
    beforeAfterAction->setShortcut(QKeySequence(tr("Ctrl+B"), QKeySequence::NativeText));
    beforeAfterAction->setCheckable(true);
    beforeAfterAction->setObjectName(QStringLiteral("beforeAfterAction"));

    QMenu* helpMenu = menuBar()->addMenu(tr("IDS_HELP"));
    QAction* help = helpMenu->addAction(tr("IDS_MENU_ONLINE_HELP"), this, &MainWindow::onlineHelp);
    help->setShortcut(QKeySequence(tr("Ctrl+H"), QKeySequence::NativeText));
    help->setObjectName(QStringLiteral("onlineHelpAction"));
    helpMenu->addAction(tr("IDS_MENU_FAQ"), this, &MainWindow::faq)->setObjectName(QStringLiteral("faqAction"));
    helpMenu->addAction(tr("IDS_MENU_CCS"), this, &MainWindow::ccs)->setObjectName(QStringLiteral("ccsAction"));
    helpMenu->addSeparator();
    helpMenu->addAction(tr("IDS_ABOUT"), this, &MainWindow::about)->setObjectName(QStringLiteral("aboutAction"));
}

void MainWindow::checkForUpdates()
{
    const QString url = updateUrl();
    if (url.isEmpty())
        return;  // a build without a feed address does not check
    updater->checkForUpdates(url);
}

void MainWindow::updateChangelog(const QString& url)
{
    if (url == updateUrl())
        qCDebug(lcShell) << "Changelog:" << updater->getChangelog(url);
}

void MainWindow::updateActions()
{
    if (fileState == 1) {
        updateViewActions();
        return;
    }
    for (QAction* a : {saveAsAction, actualSizeAction, fitInAction, zoomInAction, zoomOutAction, beforeAfterAction})
        a->setEnabled(false);
}

void MainWindow::updateViewActions()
{
    if (editor->image().isNull()) {
        for (QAction* a :
             {saveAsAction, actualSizeAction, fitInAction, zoomInAction, zoomOutAction, beforeAfterAction})
            a->setEnabled(false);
        return;
    }
    const int z = editor->zoomState();
    saveAsAction->setEnabled(true);
    fitInAction->setEnabled(z != 0);
    actualSizeAction->setEnabled(z != 1);
    zoomInAction->setEnabled(z != 3);
    zoomOutAction->setEnabled(z != 0 && z != 4);
    beforeAfterAction->setEnabled(true);
    beforeAfterAction->setChecked(editor->isBeforeAfter());
}

void MainWindow::open()
{
    openImageFile();
}

void MainWindow::save()
{
    editor->save();
}

void MainWindow::zoomFit()
{
    editor->zoomFit();
    updateActions();
}

void MainWindow::zoomActual()
{
    editor->zoomActual();
    updateActions();
}

void MainWindow::zoomIn()
{
    editor->zoomIn();
    updateActions();
}

void MainWindow::zoomOut()
{
    editor->zoomOut();
    updateActions();
}

void MainWindow::beforeAfter()
{
    editor->toggleBeforeAfter();
    updateActions();
}

void MainWindow::onlineHelp()
{
    openWebPage(guideUrl(webLinks()));
}

void MainWindow::faq()
{
    openWebPage(faqUrl(webLinks()));
}

void MainWindow::ccs()
{
    openWebPage(supportUrl(webLinks()));
}

void MainWindow::openWebPage(const QString& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    openInBrowser(url, this, [this, url](bool ok) {
        if (!ok)
            showNoBrowserMessage(url);
    });
}

// No browser could be started: tell the user, with the address to open by hand.
void MainWindow::showNoBrowserMessage(const QUrl& url)
{
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(),
                                tr("No web browser could be started to show this page:"), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("noBrowserMessage"));
    box->setInformativeText(url.toString());
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::about()
{
    const QString name = QApplication::applicationDisplayName();
    QMessageBox::about(this, name,
                       name + QStringLiteral("<p></p>") + QCoreApplication::applicationVersion()
                           + QStringLiteral("<p></p>") + rightsText());
}

void MainWindow::imageChanged(const QImage*)
{
    updateActions();
}

void MainWindow::zoomChanged()
{
    updateActions();
}

void MainWindow::openImageFile()
{
    IQSettings* settings = IQSettings::instance();
    QStringList selected;
    if (openFilesDialog(this, &selected, settings->lastOpenDir(), QFileDialog::ExistingFiles) != 1)
        return;
    const QStringList kept = addPictures(selected, QStringList(), QStringList());
    if (kept.isEmpty())
        return;
    settings->setLastOpenDir(QFileInfo(kept.first()).path());
}

// A file URL names a file here when it has no host, or names this computer:
// some programs write "localhost" or the computer's own name into the URLs
// they drag. Any other host is another computer, whose path must not be read
// as a local one ("file://nas/photos/a.jpg" is no "/nas/photos/a.jpg" here).
static bool isOnThisComputer(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    const QString host = url.host();
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

// The pictures are read where they are, never taken over: a drag is taken as
// a copy (or else a link), never as a move, which would tell the program the
// files come from that it may delete them. A drag that can only move is refused.
static void acceptWithoutMoving(QDropEvent* event)
{
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return;
        }
    }
    event->ignore();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        acceptWithoutMoving(event);
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls())
        return;
    acceptWithoutMoving(event);
    if (!event->isAccepted())
        return;
    QStringList paths;
    QStringList remote;
    for (const QUrl& url : data->urls()) {
        if (isOnThisComputer(url))
            paths << url.path();
        else
            remote << url.toDisplayString();
    }
    QStringList remoteReasons;
    for (int i = 0; i < remote.size(); ++i)
        remoteReasons << tr("not a file on this computer");
    addPictures(paths, remote, remoteReasons);
}

QStringList MainWindow::addPictures(const QStringList& paths, QStringList refused, QStringList reasons)
{
    QStringList kept;
    sortOutImageFiles(paths, &kept, &refused, &reasons);
    if (!kept.isEmpty()) {
        // The import page goes: the keyboard focus it held (its Import button)
        // moves to the strip of the pictures just added, where the arrow keys
        // go from one picture to the next, not to whatever widget comes next.
        const QWidget* focus = focusWidget();
        const bool importPageHadFocus = focus && wizard->isVisible() && wizard->isAncestorOf(focus);
        wizard->close();
        editor->show();
        editor->addFiles(kept);
        if (importPageHadFocus)
            editor->fileList()->setFocus(Qt::OtherFocusReason);
        fileState = 1;
        updateActions();
    }
    if (!refused.isEmpty()) {
        // One message for the whole pick, naming each file left out and why.
        QStringList lines;
        for (int i = 0; i < refused.size(); ++i) {
            // Local files by their name, anything else (a web address) as given.
            const QString& path = refused.at(i);
            const QString name = QDir::isAbsolutePath(path) ? QFileInfo(path).fileName() : QString();
            lines << QStringLiteral("%1: %2").arg(name.isEmpty() ? path : name, reasons.at(i));
        }
        auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(),
                                    tr("%n file(s) not added:", nullptr, refused.size()), QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("refusedFilesMessage"));
        // A long list (a whole folder dropped) would make the box taller than
        // the screen, its OK button out of reach while it blocks the window:
        // the first names are listed, all of them under the details.
        const int listed = 10;
        QString shown = QStringList(lines.mid(0, listed)).join(QLatin1Char('\n'));
        if (lines.size() > listed) {
            shown += QStringLiteral("\n\u2026");
            box->setDetailedText(lines.join(QLatin1Char('\n')));
        }
        box->setInformativeText(shown);
        // Names and addresses are shown as they are: a name that looks like
        // markup ("<h1>a.txt", a link) is neither rendered nor clickable.
        box->setTextFormat(Qt::PlainText);
        if (auto* names = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            names->setTextFormat(Qt::PlainText);
            names->setOpenExternalLinks(false);
        }
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Not blocking: the pictures that were added are already on the page.
        box->open();
    }
    return kept;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A change whose run has not come back yet counts as an edit too.
    if (editor)
        editor->finishRuns();
    if (!editor || !editor->modified) {
        event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), tr("IDS_SAVE_PROMPT"),
                    QMessageBox::NoButton, this);
    // All three buttons are of one kind, so they stand in the order added
    // (Save, Cancel, Don't Save) on every platform; none has the reject or no
    // role, so the box has no escape button and closes only through one of them.
    QPushButton* saveButton = box.addButton(tr("IDS_SAVE"), QMessageBox::ActionRole);
    QPushButton* cancelButton = box.addButton(tr("IDS_CANCEL"), QMessageBox::ActionRole);
    box.addButton(tr("IDS_DONT_SAVE"), QMessageBox::ActionRole);
    box.setDefaultButton(saveButton);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == saveButton) {
        if (editor->save() != 0)
            event->accept();
        else
            event->ignore();
    } else if (clicked == cancelButton) {
        event->ignore();
    } else {
        event->accept();
    }
}

void MainWindow::showGuideDialog()
{
    IQGuideDialog dialog;
    dialog.exec();
}

QPoint centeredPosition(const QRect& desktop, const QRect& window)
{
    return QPoint((desktop.width() - window.width()) / 2, (desktop.height() - window.height()) / 2);
}

QSize windowFrameSize(const QWidget* window)
{
    return window->frameGeometry().size() - window->geometry().size();
}

void placeMainWindow(QWidget* window, const QRect& desktop, const QRect& screenFree, const QRect& desktopFree)
{
    placeMainWindow(window, windowFrameSize(window), desktop, screenFree, desktopFree);
}

void placeMainWindow(QWidget* window, const QSize& frame, const QRect& desktop, const QRect& screenFree,
                     const QRect& desktopFree)
{
    const QSize room = screenFree.size() - frame;
    const QSize fitted = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (fitted != window->size())
        window->resize(fitted);
    // Centred on the desktop; where the frame would then reach past the free
    // area (the centring measures the window without its frame), it is moved
    // back in, its top-left corner, with the menus, last.
    QPoint pos = centeredPosition(desktop, window->geometry());
    const QSize outer = window->size() + frame;
    pos.setX(std::max(std::min(pos.x(), desktopFree.right() + 1 - outer.width()), desktopFree.left()));
    pos.setY(std::max(std::min(pos.y(), desktopFree.bottom() + 1 - outer.height()), desktopFree.top()));
    window->move(pos);
}

namespace {

// Places the window again, once, when the window manager has put its frame
// around it. On X11 the frame is added after the window is shown, so the
// first placement sees a window without one; on a small screen the window
// sized to the free area then reached below the screen's edge by the height
// of its title bar.
class FramedPlacement : public QObject
{
public:
    FramedPlacement(QWidget* window, const QRect& desktop, const QRect& screenFree, const QRect& desktopFree,
                    std::function<QSize(const QWidget*)> frameOf)
        : QObject(window)
        , desktop(desktop)
        , screenFree(screenFree)
        , desktopFree(desktopFree)
        , frameOf(std::move(frameOf))
        , placedFrame(this->frameOf(window))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Move && event->type() != QEvent::Resize)
            return false;
        auto* window = static_cast<QWidget*>(watched);
        const QSize frame = frameOf(window);
        if (frame == placedFrame)
            return false;
        window->removeEventFilter(this);
        deleteLater();
        placeMainWindow(window, frame, desktop, screenFree, desktopFree);
        return false;
    }

private:
    const QRect desktop;
    const QRect screenFree;
    const QRect desktopFree;
    const std::function<QSize(const QWidget*)> frameOf;
    const QSize placedFrame;
};

} // namespace

void placeMainWindowOnceFramed(QWidget* window, const QRect& desktop, const QRect& screenFree, const QRect& desktopFree,
                               std::function<QSize(const QWidget*)> frameOf)
{
    placeMainWindow(window, frameOf(window), desktop, screenFree, desktopFree);
    new FramedPlacement(window, desktop, screenFree, desktopFree, std::move(frameOf));
}
