/*
 * Builds page addresses from a base address, an optional language prefix and a page path. The
 * table returned by webLinks() holds the prefixes and paths, and the public functions pass it to
 * pageUrl, each choosing one path by member pointer.
 */
#include "WebLinks.h"

#include "FileDialogs.h"

IQProductPages::IQProductPages(const QString& guide, const QString& faq, const QString& support)
    : guide(guide), faq(faq), support(support)
{
}

IQWebLinks::IQWebLinks()
    : product(7), languagePrefixes(buildLanguagePrefixes())
{
    // This key must equal product, or pageUrl looks up a default entry with empty paths.
    pages.insert(7, IQProductPages(QStringLiteral("lustrel/guide"), QStringLiteral("faq/lustrel"),
                                   QStringLiteral("support")));
}

// The values are the site's own path segments, not always ISO language codes: Danish is "dk",
// Japanese "jp".
QMap<QLocale::Language, QString> buildLanguagePrefixes()
{
    return {
        {QLocale::Arabic, QStringLiteral("ar")},  {QLocale::Chinese, QStringLiteral("tw")},
        {QLocale::Danish, QStringLiteral("dk")},  {QLocale::Dutch, QStringLiteral("nl")},
        {QLocale::English, QStringLiteral("en")}, {QLocale::French, QStringLiteral("fr")},
        {QLocale::German, QStringLiteral("de")},  {QLocale::Greek, QStringLiteral("gr")},
        {QLocale::Italian, QStringLiteral("it")}, {QLocale::Japanese, QStringLiteral("jp")},
        {QLocale::NorwegianBokmal, QStringLiteral("no")}, {QLocale::Portuguese, QStringLiteral("pt")},
        {QLocale::Spanish, QStringLiteral("es")}, {QLocale::Swedish, QStringLiteral("se")},
        {QLocale::Turkish, QStringLiteral("tr")},
    };
}

QString siteBaseUrl(const IQWebLinks&)
{
    return websiteUrl();
}

static QString pageUrl(const IQWebLinks& links, QString IQProductPages::*field)
{
    // Read on each call, so a changed default locale shows in the next address.
    QLocale::Language lang = QLocale().language();
    // A language the site has no pages for gets the English ones.
    if (!links.languagePrefixes.contains(lang))
        lang = QLocale::English;
    const QString page = links.pages.value(links.product).*field;
    // English pages sit directly under the base, which must bring its own trailing slash. The
    // guide is base + "lustrel/guide" in English and base + "de/lustrel/guide" in German.
    if (lang == QLocale::English)
        return QStringLiteral("%1%2").arg(siteBaseUrl(links), page);
    return QStringLiteral("%1%2/%3").arg(siteBaseUrl(links), links.languagePrefixes.value(lang), page);
}

QString guideUrl(const IQWebLinks& links) { return pageUrl(links, &IQProductPages::guide); }
QString faqUrl(const IQWebLinks& links) { return pageUrl(links, &IQProductPages::faq); }
QString supportUrl(const IQWebLinks& links) { return pageUrl(links, &IQProductPages::support); }

const IQWebLinks& webLinks()
{
    static const IQWebLinks links;
    return links;
}
