#include "AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

#ifndef LUSTREL_UPDATE_FEED_URL
#error "LUSTREL_UPDATE_FEED_URL must be set by the build"
#endif
#ifndef LUSTREL_RIGHTS_TEXT
#error "LUSTREL_RIGHTS_TEXT must be set by the build"
#endif

QTranslator* appTranslator = new QTranslator;
QTranslator* updateTranslator = new QTranslator;
QTranslator* qtTranslator = new QTranslator;

QLocale::Language systemLanguage()
{
    return QLocale().language();
}

QString languageSuffix(QLocale::Language language)
{
    switch (language) {
    case QLocale::Arabic: return QStringLiteral("_ae");
    case QLocale::Chinese: return QStringLiteral("_cn");
    case QLocale::Danish: return QStringLiteral("_da");
    case QLocale::Dutch: return QStringLiteral("_du");
    case QLocale::French: return QStringLiteral("_fr");
    case QLocale::German: return QStringLiteral("_de");
    case QLocale::Greek: return QStringLiteral("_gr");
    case QLocale::Italian: return QStringLiteral("_it");
    case QLocale::Japanese: return QStringLiteral("_jp");
    case QLocale::NorwegianBokmal: return QStringLiteral("_no");
    case QLocale::Portuguese: return QStringLiteral("_pr");
    case QLocale::Russian: return QStringLiteral("_ru");
    case QLocale::Spanish: return QStringLiteral("_sp");
    case QLocale::Swedish: return QStringLiteral("_sw");
    case QLocale::Turkish: return QStringLiteral("_tk");
    default: return QStringLiteral("_en");
    }
}

void installTranslators()
{
    // The locale codec is left as the system sets it (UTF-8 on Linux), so file
    // names with non-ASCII characters are encoded the way the file system stores them.
    const QString suffix = languageSuffix(systemLanguage());
    if (appTranslator->load(QStringLiteral(":/qm/lustrel") + suffix))
        QCoreApplication::installTranslator(appTranslator);
    if (updateTranslator->load(QStringLiteral(":/update/update") + suffix))
        QCoreApplication::installTranslator(updateTranslator);
    // Qt's own dialogs and key names, from the system's Qt translations. The
    // program's Portuguese is Brazilian and Qt ships only a Brazilian file, so
    // a Portuguese system of any country takes that one rather than English
    // file dialogs beside Portuguese menus.
    const QString qtDir = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (qtTranslator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), qtDir)
        || (systemLanguage() == QLocale::Portuguese && qtTranslator->load(QStringLiteral("qtbase_pt_BR"), qtDir)))
        QCoreApplication::installTranslator(qtTranslator);
}

void ignoreRelativeUserFolders()
{
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty() && !value.startsWith('/'))
            qunsetenv(name);
    }
}

QString productName()
{
    return QStringLiteral("Quorvel Lustrel");
}

QString rightsText()
{
    return QStringLiteral(LUSTREL_RIGHTS_TEXT);
}

int updateChannel()
{
    return 1;
}

QString appSettingsPath()
{
    // Beside the executable, not the working directory: the feed address decides
    // which installer may be offered, so it must not come from wherever the
    // program happens to be started.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Settings.ini"));
}

QSettings* appSettings()
{
    static QSettings* settings = new QSettings(appSettingsPath(), QSettings::IniFormat);
    return settings;
}

QString defaultUpdateUrl()
{
    return QStringLiteral(LUSTREL_UPDATE_FEED_URL);
}

QString updateUrl()
{
    QSettings* settings = appSettings();
    settings->sync(); // pick up edits made since the last read
    const QVariant value = settings->value(QStringLiteral("checkupdate/url"), defaultUpdateUrl());
    // An address with a comma in it (a query such as "?channels=1,2"), written
    // without quotes, reads as the list of its pieces, which as a string would
    // be empty and turn the check off without a word.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}
