#pragma once
// Start-up configuration: translators, language choice, product texts and the
// update-feed settings file.
#include <QLocale>
#include <QString>

class QSettings;
class QTranslator;

// Created before main() runs; loaded and installed by installTranslators(); never deleted.
extern QTranslator* appTranslator;
extern QTranslator* updateTranslator;
// Qt's own texts (file dialog, standard buttons, key names) in the system language.
extern QTranslator* qtTranslator;

QLocale::Language systemLanguage();
// The program's own file suffix for a language ("_de", "_du", ...); "_en" for the rest.
QString languageSuffix(QLocale::Language language);
void installTranslators();

// Drops the user-folder variables (XDG_DATA_HOME, XDG_CONFIG_HOME,
// XDG_CACHE_HOME) that name a relative path, which the XDG rules say to
// ignore: read as they are, they put the settings file and the update
// downloads under whichever folder the program was started from. Qt then
// takes the usual folders under the home folder. Called first at start.
void ignoreRelativeUserFolders();

QString productName();
QString rightsText();
int updateChannel();

// "Settings.ini" beside the executable. The caller must not delete it.
QSettings* appSettings();
QString appSettingsPath();
QString defaultUpdateUrl();
QString updateUrl();
