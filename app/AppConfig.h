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

QString productName();
QString rightsText();
int updateChannel();

// "Settings.ini" beside the executable. The caller must not delete it.
QSettings* appSettings();
QString appSettingsPath();
QString defaultUpdateUrl();
QString updateUrl();
