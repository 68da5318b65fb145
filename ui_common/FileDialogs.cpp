#include "FileDialogs.h"

#include "SettingsLock.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QObject>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>

#ifndef LUSTREL_SITE_URL
#error "LUSTREL_SITE_URL must be set by the build"
#endif

static const char* const kRawSuffixes[] = {"arw", "sr2", "srf", "nef", "dng", "orf", "crw", "cr2", "cr3"};
static const char* const kHeifSuffixes[] = {"heic", "heif", "heics", "heifs"};

static const char* const kJpegFilter = "JPEG Image (*.jpeg *.jpg)";
static const char* const kPngFilter = "PNG image (*.png)";
static const char* const kBmpFilter = "Windows BMP image (*.bmp)";

// Every suffix Qt's image readers know, the registered plugins' keys among
// them, lower-cased and without repeats, in the readers' order.
static QStringList readableSuffixes()
{
    QStringList suffixes;
    for (const QByteArray& f : QImageReader::supportedImageFormats()) {
        const QString s = QString::fromLatin1(f).toLower();
        if (!s.isEmpty() && !suffixes.contains(s))
            suffixes << s;
    }
    return suffixes;
}

// Keeps the columns of a file dialog's detail view within its width: the Name
// column, which the dialog makes wide, gives up room (down to a usable
// minimum, and never grows past its first width) so that Size, Type and Date
// stay whole, also on a small screen or when the user makes the dialog smaller.
class DetailColumnsFitter : public QObject {
public:
    explicit DetailColumnsFitter(QTreeView* view)
        : QObject(view)
        , view(view)
        , nameWidth(view->header()->sectionSize(0))
    {
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            // The view has its style sheet's font by its first layout.
            if (!widened) {
                widenSizeAndDateColumns();
                widened = true;
            }
            fit();
        }
        return false;
    }

private:
    // The dialog sizes the Size and Date columns for short samples ("128.88
    // GB", a numeric date); the file list writes sizes with binary units and
    // dates in the system's form, which are often longer and were cut. Each
    // column takes the width of a wide value in the list's own form.
    void widenSizeAndDateColumns()
    {
        QHeaderView* header = view->header();
        if (header->count() < 4)
            return;
        const QDateTime date(QDate(2026, 12, 28), QTime(23, 58, 58));
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
        const QString dateText = date.toString(Qt::SystemLocaleDate);
QT_WARNING_POP
        const QString sizeText = QLocale::system().formattedDataSize(qint64(999) * 1024 + 1013);
        const QFontMetrics metrics(view->font());
        const int padding = metrics.horizontalAdvance(QStringLiteral("ww"));
        const struct {
            int section;
            QString text;
        } columns[] = { { 1, sizeText }, { 3, dateText } };
        for (const auto& c : columns) {
            const int width = metrics.horizontalAdvance(c.text) + padding;
            if (width > header->sectionSize(c.section))
                header->resizeSection(c.section, width);
        }
    }

    void fit()
    {
        QHeaderView* header = view->header();
        if (header->count() < 2)
            return;
        int others = 0;
        for (int section = 1; section < header->count(); ++section) {
            if (!header->isSectionHidden(section))
                others += header->sectionSize(section);
        }
        const int minimum = header->fontMetrics().horizontalAdvance(QStringLiteral("wwwwwwww"));
        const int room = view->viewport()->width() - others;
        header->resizeSection(0, std::max(minimum, std::min(room, nameWidth)));
    }

    QTreeView* view;
    int nameWidth;
    bool widened = false;
};

// The file dialogs open large enough that the detail view shows the Size and
// Date columns beside a usable Name column, within the screen they open on.
static void giveDefaultSize(QFileDialog* dialog)
{
    QSize size(920, 560);
    const QWidget* parent = dialog->parentWidget();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog->resize(size);
    if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
        new DetailColumnsFitter(view);
}

// Qt's file dialog keeps its state (side bar, columns, recent folders) in the
// user's "QtProject.conf" and writes it as it closes, waiting without end for
// that file's lock. A lock that can be neither taken nor cleared (left in a
// folder that has become read-only, or a folder of that name) froze the
// program as the dialog closed. Then the state goes to a folder of this run
// instead: the dialog forgets it at the end of the run, and nothing waits.
static void keepDialogStateFromBlocking()
{
    static bool moved = false;
    if (moved)
        return;
    const QString file = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    // When no lock can be made at all, the write fails at once: nothing to move.
    if (!settingsLockIsStuck(file))
        return;
    static QTemporaryDir runFolder;
    if (!runFolder.isValid())
        return;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, runFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, runFolder.path());
    moved = true;
}

// name with its suffix made the given one, when it has one of the save
// formats' suffixes; any other name is the user's and stays as it is.
static QString withSaveSuffix(const QString& name, const QString& suffix)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || suffix.isEmpty())
        return name;
    const QString old = name.mid(dot + 1).toLower();
    static const char* const known[] = {"jpg", "jpeg", "png", "bmp"};
    for (const char* k : known) {
        if (old == QLatin1String(k))
            return name.left(dot + 1) + suffix;
    }
    return name;
}

// The name in the save dialog's name box, where the dialog has one.
static QString typedName(QFileDialog* dialog)
{
    const auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return edit ? edit->text() : QString();
}

// The name box's text with a leading ~ or ~/ made the home folder, as Qt's
// dialog reads it; empty for the ~user form, which is left to Qt.
static QString homeExpanded(const QString& typed)
{
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        return QDir::homePath() + typed.mid(1);
    return typed.startsWith(QLatin1Char('~')) ? QString() : typed;
}

// Whether the name box holds Qt's form for a list of names: "a" "b".
static bool isQuotedListForm(const QString& typed)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\"[^\"]*\"\\s*)+$"));
    return form.match(typed).hasMatch();
}

// A file dialog that takes some typed names itself, where Qt's reading of
// the name box would not give the file named.
class TypedNameDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The path chosen through such a name; empty for any other name.
    QString typedPath;

protected:
    // The name box's text, a leading ~/ read as the home folder.
    QString typed() { return homeExpanded(typedName(this)); }

    void acceptTyped(const QString& path)
    {
        typedPath = path;
        QDialog::accept();
    }
};

// Two names Qt's dialog does not save as typed, which are therefore taken
// here, asked about before they replace a file as any other:
// - Qt reads double quotes in the name box as its form for a list of names
//   ("a" "b") and keeps only the words between them: my "best" shot was
//   saved as best.jpg, in the folder the dialog showed whatever folder was
//   typed. Quotes are allowed in file names: unless the whole name stands in
//   that form, a name that holds them is the file's name as typed.
// - Qt adds the chosen format's suffix only to a path without any dot, so a
//   name without one in a folder with one ("2024.06 Wedding") was saved
//   without a suffix and then refused as an unknown format. Such a name gets
//   the suffix as in any other folder.
class SaveFileDialog : public TypedNameDialog {
public:
    using TypedNameDialog::TypedNameDialog;

protected:
    void accept() override
    {
        const QString typed = this->typed();
        const bool quoted = typed.contains(QLatin1Char('"')) && !isQuotedListForm(typed);
        const bool suffixLeftOut = !typed.isEmpty() && !defaultSuffix().isEmpty()
            && !QFileInfo(typed).fileName().contains(QLatin1Char('.'))
            && directory().absoluteFilePath(typed).contains(QLatin1Char('.'));
        if (!quoted && !suffixLeftOut) {
            QFileDialog::accept();
            return;
        }
        QString name = typed;
        if (!defaultSuffix().isEmpty() && !QFileInfo(name).fileName().contains(QLatin1Char('.')))
            name += QLatin1Char('.') + defaultSuffix();
        const QFileInfo info(directory().absoluteFilePath(name));
        const QFileInfo asTyped(directory().absoluteFilePath(typed));
        if (asTyped.isDir()) {
            setDirectory(asTyped.absoluteFilePath());
            return;
        }
        if (info.isDir()) {
            setDirectory(info.absoluteFilePath());
            return;
        }
        if (info.exists()
            && QMessageBox::warning(this, windowTitle(),
                                    QObject::tr("%1 already exists.\nDo you want to replace it?")
                                        .arg(info.fileName()),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
            return;
        acceptTyped(info.absoluteFilePath());
    }
};

// The open dialog reads a typed name with double quotes as its list form
// too, so a file named my "best" shot.jpg could not be opened by its typed
// name ("best: File not found"). Such a name that names a file is taken as
// typed; any other text goes to Qt's reading.
class OpenFileDialog : public TypedNameDialog {
public:
    using TypedNameDialog::TypedNameDialog;

protected:
    void accept() override
    {
        const QString typed = this->typed();
        if (typed.contains(QLatin1Char('"')) && !isQuotedListForm(typed)) {
            const QFileInfo info(directory().absoluteFilePath(typed));
            if (info.isDir()) {
                setDirectory(info.absoluteFilePath());
                return;
            }
            if (info.isFile()) {
                acceptTyped(info.absoluteFilePath());
                return;
            }
        }
        QFileDialog::accept();
    }
};

QString openFileFilter()
{
    QStringList patterns;
    for (const QString& s : readableSuffixes())
        patterns << QStringLiteral("*.") + s;
    // The first entry, selected when the dialog opens, shows every readable
    // file; the second lets the user pick any file (refused ones are named).
    return QObject::tr("Pictures") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(");;")
        + QObject::tr("All files") + QStringLiteral(" (*)");
}

QString saveFileFilters()
{
    return QStringLiteral("%1;;%2;;%3").arg(QLatin1String(kJpegFilter), QLatin1String(kPngFilter),
                                           QLatin1String(kBmpFilter));
}

QString saveFilterSuffix(const QString& filter)
{
    if (filter == QLatin1String(kJpegFilter))
        return QStringLiteral("jpg");
    if (filter == QLatin1String(kPngFilter))
        return QStringLiteral("png");
    if (filter == QLatin1String(kBmpFilter))
        return QStringLiteral("bmp");
    return QString();
}

int openFilesDialog(QWidget* parent, QStringList* files, const QString& dir, int fileMode)
{
    keepDialogStateFromBlocking();
    OpenFileDialog dialog(parent, QObject::tr("Open File"), QString(), openFileFilter());
    if (!dir.isEmpty())
        dialog.setDirectory(dir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(static_cast<QFileDialog::FileMode>(fileMode));
    dialog.selectNameFilter(openFileFilter().section(QStringLiteral(";;"), 0, 0));
    giveDefaultSize(&dialog);
    const int result = dialog.exec();
    if (result == QDialog::Accepted && files)
        *files = dialog.typedPath.isEmpty() ? dialog.selectedFiles() : QStringList{dialog.typedPath};
    return result;
}

int saveImageDialog(QWidget* parent, QString* path, const QString& dir, const QString& filter)
{
    keepDialogStateFromBlocking();
    SaveFileDialog dialog(parent, QObject::tr("Save File"), QString(), saveFileFilters());
    if (!dir.isEmpty())
        dialog.setDirectory(dir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QString initial = filter.isEmpty() ? QString::fromLatin1(kJpegFilter) : filter;
    // The suffix must be in place while the dialog runs: its overwrite question is
    // asked for the name with the suffix added, so "photo" with PNG chosen warns
    // about an existing photo.png instead of replacing it silently.
    dialog.setDefaultSuffix(saveFilterSuffix(initial));
    // A name in *path is proposed with the chosen format's suffix, which
    // follows when another format is chosen.
    const QString proposed = path && !path->isEmpty() ? QFileInfo(*path).completeBaseName() : QString();
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, proposed](const QString& chosen) {
        const QString suffix = saveFilterSuffix(chosen);
        dialog.setDefaultSuffix(suffix);
        if (proposed.isEmpty())
            return;
        const QString typed = typedName(&dialog);
        const QString name = withSaveSuffix(typed.isEmpty() ? proposed + QStringLiteral(".jpg") : typed, suffix);
        if (name != typed)
            dialog.selectFile(name);
    });
    dialog.selectNameFilter(initial);
    if (!proposed.isEmpty()) {
        const QString suffix = saveFilterSuffix(initial);
        dialog.selectFile(suffix.isEmpty() ? proposed : proposed + QLatin1Char('.') + suffix);
    }
    giveDefaultSize(&dialog);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        dialog.setDefaultSuffix(saveFilterSuffix(dialog.selectedNameFilter()));
        const QStringList chosen = dialog.selectedFiles();
        if (path && !dialog.typedPath.isEmpty())
            *path = dialog.typedPath;
        else if (path && !chosen.isEmpty())
            *path = chosen.first();
    }
    return result;
}

bool isSupportedImageFile(const QString& path)
{
    // A suffix that one of the readers declares as its key opens: the plugins'
    // own lists decide, so the shell and a plugin cannot disagree about a file.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!suffix.isEmpty() && readableSuffixes().contains(suffix))
        return true;
    const QByteArray type = QMimeDatabase().mimeTypeForFile(path).name().toUtf8();
    const QList<QByteArray> supported = QImageReader::supportedMimeTypes();
    for (const QByteArray& s : supported) {
        if (qstricmp(type.constData(), s.constData()) == 0)
            return true;
    }
    return isRawFile(path);
}

void sortOutImageFiles(const QStringList& paths, QStringList* kept, QStringList* refused, QStringList* reasons)
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        QString reason;
        if (path.isEmpty())
            reason = QObject::tr("not a file on this computer");
        else if (info.isDir())
            reason = QObject::tr("a folder");
        else if (!info.exists())
            reason = QObject::tr("not found");
        // Only a regular file holds a picture: a named pipe or a device with a
        // picture's name would keep its reader waiting (or reading) for good.
        else if (!info.isFile() || !isSupportedImageFile(path))
            reason = QObject::tr("not a picture format this program reads");
        if (reason.isEmpty()) {
            if (kept)
                kept->append(path);
            continue;
        }
        if (refused)
            refused->append(path);
        if (reasons)
            reasons->append(reason);
    }
}

static bool suffixIn(const QString& path, const char* const* list, size_t count)
{
    const QString suffix = QFileInfo(path).suffix();
    for (size_t i = 0; i < count; ++i) {
        if (suffix.compare(QLatin1String(list[i]), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isRawFile(const QString& path)
{
    return suffixIn(path, kRawSuffixes, sizeof kRawSuffixes / sizeof kRawSuffixes[0]);
}

bool isHeifFile(const QString& path)
{
    return suffixIn(path, kHeifSuffixes, sizeof kHeifSuffixes / sizeof kHeifSuffixes[0]);
}

QString uniqueFilePath(const QString& fileName, const QString& dir)
{
    // A name without a dot keeps no suffix and gets no trailing dot.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    auto build = [&](int counter) {
        QString name = counter == 0 ? base : QStringLiteral("%1_%2").arg(base).arg(counter);
        if (dot >= 0)
            name += QLatin1Char('.') + suffix;
        return dir + QLatin1Char('/') + name;
    };
    QString candidate = build(0);
    for (int counter = 1; QFileInfo::exists(candidate); ++counter)
        candidate = build(counter);
    return candidate;
}

static int runFolderDialog(QWidget* parent, QString* path, const QString& dir, const QString& caption)
{
    keepDialogStateFromBlocking();
    QFileDialog dialog(parent, caption);
    if (!dir.isEmpty())
        dialog.setDirectory(dir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (path && !chosen.isEmpty())
            *path = chosen.first();
    }
    return result;
}

int selectFolderDialog(QWidget* parent, QString* path, const QString& dir)
{
    return runFolderDialog(parent, path, dir, QObject::tr("Select Folder"));
}

int selectDirectoryDialog(QWidget* parent, QString* path, const QString& dir)
{
    return runFolderDialog(parent, path, dir, QString());
}

int saveGifDialog(QWidget* parent, QString* path, const QString& dir)
{
    const QString filter = QStringLiteral("GIF image (*.gif)");
    keepDialogStateFromBlocking();
    QFileDialog dialog(parent, QObject::tr("IDS_SAVE_FILE"), QString(), filter);
    if (!dir.isEmpty())
        dialog.setDirectory(dir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("gif")); // in place for the overwrite question
    dialog.selectNameFilter(filter);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (path && !chosen.isEmpty())
            *path = chosen.first();
    }
    return result;
}

int openReadableImagesDialog(QWidget* parent, QStringList* files, const QString& dir, int fileMode)
{
    QStringList formats;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        formats << QString::fromLatin1(f).toLower();
    QString all = QStringLiteral("All Images (");
    for (const QString& f : formats) {
        if (f == QLatin1String("xpm") || f == QLatin1String("xbm") || isHeifFile(QStringLiteral("a.") + f))
            continue;
        all += QStringLiteral("*.%1 ").arg(f);
        if (f == QLatin1String("jpeg"))
            all += QStringLiteral("*.jpg ");
        else if (f == QLatin1String("tiff"))
            all += QStringLiteral("*.tif ");
    }
    all += QLatin1Char(')');
    QString filters = all;
    for (const QString& f : formats) {
        if (f == QLatin1String("xpm") || f == QLatin1String("xbm"))
            continue;
        filters += QStringLiteral(";;%1 (*.%2").arg(f, f);
        if (f == QLatin1String("tiff"))
            filters += QStringLiteral(" *.tif");
        else if (f == QLatin1String("jpeg"))
            filters += QStringLiteral(" *.jpg");
        filters += QLatin1Char(')');
    }
    keepDialogStateFromBlocking();
    OpenFileDialog dialog(parent, QObject::tr("Open File"), QString(), filters);
    if (!dir.isEmpty())
        dialog.setDirectory(dir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(static_cast<QFileDialog::FileMode>(fileMode));
    const int result = dialog.exec();
    if (result == QDialog::Accepted && files)
        *files = dialog.typedPath.isEmpty() ? dialog.selectedFiles() : QStringList{dialog.typedPath};
    return result;
}

QString websiteUrl()
{
    return QStringLiteral(LUSTREL_SITE_URL);
}
