#pragma once
// Open and save dialogs for pictures, and the tests that decide which files open.
#include <QString>
#include <QStringList>

class QWidget;

// The open dialog's name filters, separated by ";;": every readable suffix
// first, then all files.
QString openFileFilter();
QString saveFileFilters();
// The default suffix a save filter entry gives ("jpg", "png", "bmp"); empty for any other text.
QString saveFilterSuffix(const QString& filter);

// Returns 1 when accepted (the caller's list then holds the selected files), 0 when cancelled.
int openFilesDialog(QWidget* parent, QStringList* files, const QString& dir, int fileMode);
// Returns 1 when accepted (the caller's string then holds the chosen path, with the
// chosen format's suffix when the name had none), 0 when cancelled. A path the
// caller's string holds on entry gives the name proposed, with the suffix of
// the chosen format.
int saveImageDialog(QWidget* parent, QString* path, const QString& dir, const QString& filter);

// True when the file's suffix is a key of one of the image readers (the RAW
// plugin's among them), when its MIME type is one they read, or when it has a
// camera-RAW suffix.
bool isSupportedImageFile(const QString& path);
// Splits paths into those that open and those that do not; each refused one
// comes with the reason it is refused.
void sortOutImageFiles(const QStringList& paths, QStringList* kept, QStringList* refused, QStringList* reasons);
bool isRawFile(const QString& path);
bool isHeifFile(const QString& path);
QString uniqueFilePath(const QString& fileName, const QString& dir);

int selectFolderDialog(QWidget* parent, QString* path, const QString& dir);
int selectDirectoryDialog(QWidget* parent, QString* path, const QString& dir);
int saveGifDialog(QWidget* parent, QString* path, const QString& dir);
int openReadableImagesDialog(QWidget* parent, QStringList* files, const QString& dir, int fileMode);
QString websiteUrl();
