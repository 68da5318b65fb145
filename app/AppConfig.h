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
// The Ed25519 public key (base64) the update feed must be signed with: the
// "checkupdate/publickey" setting of Settings.ini, else the build's default.
QString updatePublicKey();
