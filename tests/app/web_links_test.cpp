/*
 * Checks the web addresses that the program builds for its guide, FAQ and support pages. Each
 * address is the site's base, then a language prefix where the site has one, then the page's path.
 * The link functions get no locale argument, so the test steers them through QLocale's
 * process-wide default, which it changes for each row of a table and resets at the end. Languages
 * without a prefix are expected to fall back to the plain English path.
 */
#include "FileDialogs.h"
#include "WebLinks.h"

#include <gtest/gtest.h>

TEST(WebLinks, PagesInTheSystemLanguage)
{
    const IQWebLinks& links = webLinks();
    const QString base = siteBaseUrl(links);
    // The paths in the table have no leading slash, so the base must bring it.
    ASSERT_TRUE(base.endsWith(QLatin1Char('/')));
    EXPECT_EQ(base, websiteUrl());
    EXPECT_EQ(links.product, 7);
    EXPECT_EQ(buildLanguagePrefixes().size(), 15);

    // The prefixes are the site's own and not always the ISO language codes: Japanese is jp rather
    // than ja, Danish dk, Greek gr, Swedish se. The country plays no part in these rows: German in
    // Austria gets de, and Chinese gets tw for both China and Taiwan.
    const struct {
        QLocale locale;
        const char* guide;
        const char* faq;
        const char* support;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "lustrel/guide", "faq/lustrel", "support"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "lustrel/guide", "faq/lustrel", "support"},
        {QLocale(QLocale::French, QLocale::France), "fr/lustrel/guide", "fr/faq/lustrel", "fr/support"},
        {QLocale(QLocale::German, QLocale::Austria), "de/lustrel/guide", "de/faq/lustrel", "de/support"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "jp/lustrel/guide", "jp/faq/lustrel", "jp/support"},
        {QLocale(QLocale::Chinese, QLocale::China), "tw/lustrel/guide", "tw/faq/lustrel", "tw/support"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), "tw/lustrel/guide", "tw/faq/lustrel", "tw/support"},
        {QLocale(QLocale::Arabic, QLocale::Egypt), "ar/lustrel/guide", "ar/faq/lustrel", "ar/support"},
        {QLocale(QLocale::Danish, QLocale::Denmark), "dk/lustrel/guide", "dk/faq/lustrel", "dk/support"},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), "nl/lustrel/guide", "nl/faq/lustrel", "nl/support"},
        {QLocale(QLocale::Greek, QLocale::Greece), "gr/lustrel/guide", "gr/faq/lustrel", "gr/support"},
        {QLocale(QLocale::Italian, QLocale::Italy), "it/lustrel/guide", "it/faq/lustrel", "it/support"},
        {QLocale(QLocale::NorwegianBokmal, QLocale::Norway), "no/lustrel/guide", "no/faq/lustrel", "no/support"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "pt/lustrel/guide", "pt/faq/lustrel", "pt/support"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "es/lustrel/guide", "es/faq/lustrel", "es/support"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "se/lustrel/guide", "se/faq/lustrel", "se/support"},
        {QLocale(QLocale::Turkish, QLocale::Turkey), "tr/lustrel/guide", "tr/faq/lustrel", "tr/support"},
        // Languages the site has no pages in get the English pages.
        {QLocale(QLocale::Russian, QLocale::Russia), "lustrel/guide", "faq/lustrel", "support"},
        {QLocale(QLocale::Korean, QLocale::SouthKorea), "lustrel/guide", "faq/lustrel", "support"},
        {QLocale::c(), "lustrel/guide", "faq/lustrel", "support"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        // The locale's name, such as de_AT, tells which row failed.
        const std::string name = c.locale.name().toStdString();
        EXPECT_EQ(guideUrl(links), base + QLatin1String(c.guide)) << name;
        EXPECT_EQ(faqUrl(links), base + QLatin1String(c.faq)) << name;
        EXPECT_EQ(supportUrl(links), base + QLatin1String(c.support)) << name;
    }
    // The default locale is shared by the whole process, so tests that run later must not inherit
    // the last row's.
    QLocale::setDefault(QLocale::c());
}
