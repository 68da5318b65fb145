#pragma once
// The user's settings file "IQSettings.ini" in the application-data folder: the
// folders of the last opened and saved pictures.
#include <QMap>
#include <QString>

class QSettings;

class IQSettings
{
public:
    static IQSettings* instance();

    QString lastOpenDir() const;
    void setLastOpenDir(const QString& dir);
    QString lastSaveDir() const;
    void setLastSaveDir(const QString& dir);
    QString lastBatchDir() const;
    void setLastBatchDir(const QString& dir);
    int showGuide() const;
    void setShowGuide(int show);

    QString fileName() const;

private:
    IQSettings();
    ~IQSettings() = delete; // lives until the process ends
    QString folder(const QString& key) const;
    QString stored(const QString& key, const QString& absent) const;
    void store(const QString& key, const QString& value);

    QSettings* settings;
    // Values set while the file's lock could not be had, kept for this run
    // and written with the next value that can be.
    QMap<QString, QString> unwritten;
};
