#pragma once
// Open and save dialogs for pictures, and the tests that decide which files open.
#include <QString>
#include <QStringList>

class QWidget;

QString openFileFilter();
QString saveFileFilters();
// The default suffix a save filter entry gives ("jpg", "png", "bmp"); empty for any other text.
QString saveFilterSuffix(const QString& filter);

// Returns 1 when accepted (the caller's list then holds the selected files), 0 when cancelled.
int openFilesDialog(QWidget* parent, QStringList* files, const QString& dir, int fileMode);
// Returns 1 when accepted (the caller's string then holds the chosen path, with the
// chosen format's suffix when the name had none), 0 when cancelled.
int saveImageDialog(QWidget* parent, QString* path, const QString& dir, const QString& filter);

bool isSupportedImageFile(const QString& path);
bool isRawFile(const QString& path);
bool isHeifFile(const QString& path);
QString uniqueFilePath(const QString& fileName, const QString& dir);

int selectFolderDialog(QWidget* parent, QString* path, const QString& dir);
int selectDirectoryDialog(QWidget* parent, QString* path, const QString& dir);
int saveGifDialog(QWidget* parent, QString* path, const QString& dir);
int openReadableImagesDialog(QWidget* parent, QStringList* files, const QString& dir, int fileMode);
QString websiteUrl();
