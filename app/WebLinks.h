#pragma once
// Addresses of the product's help, FAQ and support pages in the system language.
#include <QLocale>
#include <QMap>
#include <QString>

struct IQProductPages
{
    IQProductPages() = default;
    IQProductPages(const QString& guide, const QString& faq, const QString& support);
    IQProductPages& operator=(const IQProductPages&) = default;

    QString guide;
    QString faq;
    QString support;
};

struct IQWebLinks
{
    IQWebLinks();

    int product;
    QMap<QLocale::Language, QString> languagePrefixes;
    QMap<int, IQProductPages> pages;
};

QMap<QLocale::Language, QString> buildLanguagePrefixes();
QString siteBaseUrl(const IQWebLinks& links);
QString guideUrl(const IQWebLinks& links);
QString faqUrl(const IQWebLinks& links);
QString supportUrl(const IQWebLinks& links);

// The process's one link table, built on first use.
const IQWebLinks& webLinks();
