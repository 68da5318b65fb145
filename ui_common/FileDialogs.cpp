#include "FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QObject>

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
    QFileDialog dialog(parent, QObject::tr("Open File"), QString(), openFileFilter());
    if (!dir.isEmpty())
        dialog.setDirectory(dir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(static_cast<QFileDialog::FileMode>(fileMode));
    dialog.selectNameFilter(openFileFilter().section(QStringLiteral(";;"), 0, 0));
    const int result = dialog.exec();
    if (result == QDialog::Accepted && files)
        *files = dialog.selectedFiles();
    return result;
}

int saveImageDialog(QWidget* parent, QString* path, const QString& dir, const QString& filter)
{
    QFileDialog dialog(parent, QObject::tr("Save File"), QString(), saveFileFilters());
    if (!dir.isEmpty())
        dialog.setDirectory(dir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QString initial = filter.isEmpty() ? QString::fromLatin1(kJpegFilter) : filter;
    // The suffix must be in place while the dialog runs: its overwrite question is
    // asked for the name with the suffix added, so "photo" with PNG chosen warns
    // about an existing photo.png instead of replacing it silently.
    dialog.setDefaultSuffix(saveFilterSuffix(initial));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& chosen) { dialog.setDefaultSuffix(saveFilterSuffix(chosen)); });
    dialog.selectNameFilter(initial);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        dialog.setDefaultSuffix(saveFilterSuffix(dialog.selectedNameFilter()));
        const QStringList chosen = dialog.selectedFiles();
        if (path && !chosen.isEmpty())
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
        else if (!isSupportedImageFile(path))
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
    QFileDialog dialog(parent, QObject::tr("Open File"), QString(), filters);
    if (!dir.isEmpty())
        dialog.setDirectory(dir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(static_cast<QFileDialog::FileMode>(fileMode));
    const int result = dialog.exec();
    if (result == QDialog::Accepted && files)
        *files = dialog.selectedFiles();
    return result;
}

QString websiteUrl()
{
    return QStringLiteral(LUSTREL_SITE_URL);
}
