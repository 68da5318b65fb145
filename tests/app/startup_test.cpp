/*
 * Checks what a user meets at program start: the translations, the style sheet, the icons, the
 * window position and the user folders. The language tests go two ways, reading the XML
 * translation sources and scanning the program's own C++ for translatable texts, then looking each
 * key up in the compiled translators. The tests share process-wide state, namely the default
 * locale, the installed translators, the application's palette and style sheet, and environment
 * variables. The test body or LocaleGuard therefore has to undo such changes before other checks
 * depend on them. Where a loop could pass by finding nothing, an assertion first demands that
 * there is something to loop over.
 */
#include "AppConfig.h"
#include "MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSlider>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <dirent.h>

namespace {

// Sets the default locale for one scope and has to be created before installTranslators(), since
// the tests expect that call to follow the default locale. On leaving the scope it takes out the
// two translators that call installed.
struct LocaleGuard
{
    explicit LocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleGuard()
    {
        // Goes back to the C locale, not to whatever was the default before, so guards must not be
        // nested.
        QLocale::setDefault(QLocale::c());
        // Without the removal, a translator from one case would stay in the application's search
        // list and could answer lookups in the next case.
        QCoreApplication::removeTranslator(appTranslator);
        QCoreApplication::removeTranslator(updateTranslator);
    }
};

// Sixteen suffixes, the same set that languageSuffix() is expected to return. The shortest total
// accepted by the source scan below is built on this count, so a new language has to be added in
// both places.
const char* const kSuffixes[] = {"_ae", "_cn", "_da", "_du", "_fr", "_de", "_gr", "_it",
                                  "_jp", "_no", "_pr", "_ru", "_sp", "_sw", "_tk", "_en"};

} // namespace

TEST(Languages, SuffixTable)
{
    // The last four rows have no translation of their own and fall back to English. Nynorsk is
    // among them: it must not be given the Bokmål files, although both are Norwegian.
    const struct {
        QLocale::Language language;
        const char* suffix;
    } table[] = {
        {QLocale::Arabic, "_ae"},   {QLocale::Chinese, "_cn"},    {QLocale::Danish, "_da"},
        {QLocale::Dutch, "_du"},    {QLocale::French, "_fr"},     {QLocale::German, "_de"},
        {QLocale::Greek, "_gr"},    {QLocale::Italian, "_it"},    {QLocale::Japanese, "_jp"},
        {QLocale::NorwegianBokmal, "_no"}, {QLocale::Portuguese, "_pr"}, {QLocale::Russian, "_ru"},
        {QLocale::Spanish, "_sp"},  {QLocale::Swedish, "_sw"},    {QLocale::Turkish, "_tk"},
        {QLocale::English, "_en"},  {QLocale::Korean, "_en"},     {QLocale::NorwegianNynorsk, "_en"},
        {QLocale::AnyLanguage, "_en"}, {QLocale::C, "_en"},
    };
    for (const auto& row : table)
        EXPECT_EQ(languageSuffix(row.language), QLatin1String(row.suffix)) << QLocale::languageToString(row.language).toStdString();
}

TEST(Languages, InstallsBothTranslatorsOfTheSystemLanguage)
{
    const struct {
        QLocale locale;
        const char* fileLanguage; // the language the loaded files declare
        const char* fileMenu;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "de", "Datei"},
        {QLocale(QLocale::NorwegianBokmal, QLocale::Norway), "nb", "Fil"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "en", "File"},
        {QLocale(QLocale::Korean, QLocale::SouthKorea), "en", "File"},
        {QLocale(QLocale::NorwegianNynorsk, QLocale::Norway), "en", "File"},
    };
    for (const auto& c : cases) {
        LocaleGuard guard(c.locale);
        EXPECT_EQ(systemLanguage(), c.locale.language());
        installTranslators();
        // Asks the translator for the language stored in the loaded file, which tells a wrong file
        // from a right one even where two languages share a word, as "Fil" might.
        EXPECT_EQ(appTranslator->language(), QLatin1String(c.fileLanguage));
        EXPECT_EQ(updateTranslator->language(), QLatin1String(c.fileLanguage));
        EXPECT_EQ(QCoreApplication::translate("MainWindow", "IDS_FILE"), QString::fromUtf8(c.fileMenu));
    }
}

TEST(Languages, QtDialogsSpeakTheLanguageOfTheMenus)
{
    // The file dialogs' own texts come from Qt's translations (installed with
    // the program's dependencies); Portuguese of either country gets the
    // Brazilian file, the Portuguese the program's menus are written in.
    const struct {
        QLocale locale;
        const char* fileMenu;
        const char* cancel;
    } cases[] = {
        {QLocale(QLocale::Portuguese, QLocale::Portugal), "Arquivo", "Cancelar"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "Arquivo", "Cancelar"},
        {QLocale(QLocale::German, QLocale::Germany), "Datei", "Abbrechen"},
    };
    for (const auto& c : cases) {
        LocaleGuard guard(c.locale);
        installTranslators();
        EXPECT_EQ(QCoreApplication::translate("MainWindow", "IDS_FILE"), QString::fromUtf8(c.fileMenu));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel))
            << c.locale.name().toStdString();
    }
}

// The (context, source) keys of one translation source file, with whether each
// has a finished, non-empty translation.
struct TsEntry {
    // Both strings together form the key, because the same source text may occur in several
    // contexts with different translations.
    QString context;
    QString source;
    bool translated = false;
};

std::vector<TsEntry> readTs(const QString& path)
{
    // An unreadable file gives an empty list, not an error, so callers must check for that.
    // Entries come out in file order. Malformed XML ends the loop early, and what was read up to
    // there is returned.
    std::vector<TsEntry> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    QString context;
    TsEntry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Relies on the element order of the format: a context's name comes before its messages,
        // and each message's source before its translation. The context is kept until the next
        // name, while the entry is rebuilt at every source and stored once its translation is
        // reached.
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            entry = TsEntry{ context, xml.readElementText(), false };
        else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be read first, because readElementText() moves the reader past
            // the start tag. For an unfinished entry the text isn't read at all, and the main loop
            // simply steps over it.
            const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            entry.translated = !unfinished && !xml.readElementText().isEmpty();
            out.push_back(entry);
        }
    }
    return out;
}

TEST(Languages, EveryFileTranslatesEveryKey)
{
    // Every translation set (shell, workspace, tabs, update checker): each
    // language's file carries every key of the English file, translated, and the
    // compiled-in translator gives a text for it.
    struct Set {
        const char* folder;
        const char* base;
        const char* compiled;
    };
    // Three folders share one compiled file, as their sources are merged into it. Only the update
    // checker has its own.
    const Set sets[] = { { "app", "lustrel", ":/qm/lustrel" },
                         { "workspace", "lustrel", ":/qm/lustrel" },
                         { "tabs", "lustrel", ":/qm/lustrel" },
                         { "updater", "update", ":/update/update" } };
    for (const Set& set : sets) {
        const QString dir = QStringLiteral(LUSTREL_SOURCE_DIR "/resources/translations/") + QLatin1String(set.folder);
        const std::vector<TsEntry> english = readTs(dir + QLatin1Char('/') + QLatin1String(set.base) + "_en.ts");
        // A wrong path would give no keys, and the loops below would then pass without checking
        // anything.
        ASSERT_FALSE(english.empty()) << set.folder;
        // "_en" is in the list too, so the English file is also checked for unfinished or empty
        // entries.
        for (const char* sfx : kSuffixes) {
            const std::vector<TsEntry> lang =
                readTs(dir + QLatin1Char('/') + QLatin1String(set.base) + QLatin1String(sfx) + ".ts");
            QTranslator compiled;
            ASSERT_TRUE(compiled.load(QLatin1String(set.compiled) + QLatin1String(sfx))) << sfx;
            for (const TsEntry& key : english) {
                auto it = std::find_if(lang.begin(), lang.end(), [&](const TsEntry& e) {
                    return e.context == key.context && e.source == key.source;
                });
                // An assertion rather than an expectation, since the next check dereferences the
                // iterator. It ends the whole test at the first missing key.
                ASSERT_NE(it, lang.end()) << set.folder << sfx << " lacks " << key.context.toStdString() << " / "
                                          << key.source.toStdString();
                EXPECT_TRUE(it->translated) << set.folder << sfx << " " << key.source.toStdString();
                // Asks the translator directly, which returns an empty string for an unknown key.
                // QCoreApplication::translate() would return the source text instead and hide the
                // gap.
                EXPECT_FALSE(compiled.translate(key.context.toUtf8().constData(), key.source.toUtf8().constData())
                                 .isEmpty())
                    << set.folder << sfx << " " << key.source.toStdString();
            }
        }
    }

    // One Portuguese throughout: the sets agree on the save command.
    QTranslator pr;
    ASSERT_TRUE(pr.load(QStringLiteral(":/qm/lustrel_pr")));
    EXPECT_EQ(pr.translate("IQAdjustingFrame", "IDS_SAVE"), pr.translate("MainWindow", "IDS_SAVEAS"));
    for (const Set& set : sets) {
        const QString dir = QStringLiteral(LUSTREL_SOURCE_DIR "/resources/translations/") + QLatin1String(set.folder);
        QFile file(dir + QLatin1Char('/') + QLatin1String(set.base) + "_pr.ts");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const char* european : { "Guardar", "guardar", "ficheiro", "Ficheiro", "píxeis", "demasiado" })
            EXPECT_FALSE(text.contains(QLatin1String(european))) << set.folder << " " << european;
    }

    QTranslator en;
    ASSERT_TRUE(en.load(QStringLiteral(":/qm/lustrel_en")));
    // English is a real translation as well: the source strings are keys, and the text shown can
    // differ from them.
    EXPECT_EQ(en.translate("MainWindow", "E&xit"), QStringLiteral("Quit"));
    EXPECT_EQ(en.translate("MainWindow", "IDS_SAVE_PROMPT"),
              QStringLiteral("Your changes will be lost if you don\u2019t save them."));
    EXPECT_EQ(en.translate("IQWizardFrame", "IDS_DARGDROP"), QStringLiteral("Drag your photos here"));
}

namespace {

// One text the code passes to the translator with a literal source: the
// context it is looked up in, whether it has plural forms, and where it is.
struct CodeText {
    QString context;
    QString source;
    bool numerus = false;
    // Path relative to the source root and a line number from 1, as "path:line", used in failure
    // messages.
    QString where;
};

// Reads the C++ string literal (with any adjacent literals it is joined to)
// that starts at text[*pos]; leaves *pos after it. False when no literal
// starts there (a key held in a variable, for instance).
bool readLiteral(const QString& text, int* pos, QString* out)
{
    auto skipSpace = [&](int p) {
        while (p < text.size() && text.at(p).isSpace())
            ++p;
        return p;
    };
    int p = skipSpace(*pos);
    // On this return neither the position nor the output has been touched.
    if (p >= text.size() || text.at(p) != QLatin1Char('"'))
        return false;
    QString literal;
    // Each round reads one literal, so that "ab" followed by "cd" gives abcd, just as the C++
    // compiler joins them.
    while (p < text.size() && text.at(p) == QLatin1Char('"')) {
        for (++p; p < text.size() && text.at(p) != QLatin1Char('"'); ++p) {
            QChar c = text.at(p);
            // The character after a backslash is consumed here, so an escaped quote doesn't end
            // the literal. Apart from n and t, it is taken over as it stands.
            if (c == QLatin1Char('\\') && p + 1 < text.size()) {
                c = text.at(++p);
                if (c == QLatin1Char('n'))
                    c = QLatin1Char('\n');
                else if (c == QLatin1Char('t'))
                    c = QLatin1Char('\t');
            }
            literal += c;
        }
        // Steps over the closing quote and any white space, so the caller finds the following
        // comma or parenthesis right at the position. If the closing quote is missing, the
        // position ends up past the end of the text, which is why callers compare it with the size
        // before reading.
        p = skipSpace(p + 1);
    }
    *out = literal;
    *pos = p;
    return true;
}

// Every text of the program's Qt code that goes through tr(),
// QCoreApplication::translate or QT_TRANSLATE_NOOP with a literal source.
std::vector<CodeText> translatedTextsOfTheCode(const QString& folder)
{
    std::vector<CodeText> out;
    // Group 1 is the optional qualifier and group 2 the function. For
    // QCoreApplication::translate("A", "b") they are "QCoreApplication" and "translate", and the
    // match ends just after the opening parenthesis, where the arguments are read from.
    const QRegularExpression call(
        QStringLiteral("\\b(?:(\\w+)::)?(tr|translate|QT_TRANSLATE_NOOP)\\s*\\("));
    // A member function definition at the start of a line gives the class
    // that bare tr() calls below it translate in.
    const QRegularExpression definition(QStringLiteral("^(?=[A-Za-z_])[^;=()]*?\\b(\\w+)::~?\\w+\\s*\\("),
                                        QRegularExpression::MultilineOption);
    QDirIterator it(folder, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // Offset and class name of each definition, in ascending order because the matches are
        // found from the start of the text on.
        std::vector<std::pair<int, QString>> classes;
        for (auto d = definition.globalMatch(text); d.hasNext();) {
            const auto m = d.next();
            classes.emplace_back(m.capturedStart(), m.captured(1));
        }
        for (auto c = call.globalMatch(text); c.hasNext();) {
            const auto m = c.next();
            const QString qualifier = m.captured(1);
            const bool bareTr = m.captured(2) == QLatin1String("tr");
            if (!bareTr && m.captured(2) == QLatin1String("translate") && qualifier != QLatin1String("QCoreApplication")
                && qualifier != QLatin1String("QApplication"))
                continue; // a painter's or a transform's translate()
            CodeText entry;
            int pos = m.capturedEnd();
            if (bareTr) {
                entry.context = qualifier;
                if (entry.context.isEmpty()) {
                    // The last definition that starts before the call wins, so the loop has to run
                    // through the list in order. With no definition above the call, the context
                    // stays empty.
                    for (const auto& cls : classes)
                        if (cls.first < m.capturedStart())
                            entry.context = cls.second;
                }
            } else {
                // Both other forms name their context as the first argument. If it isn't a literal
                // followed by a comma, the key can't be known from the source and the call is left
                // out.
                if (!readLiteral(text, &pos, &entry.context) || pos >= text.size() || text.at(pos) != QLatin1Char(','))
                    continue;
                ++pos;
            }
            if (!readLiteral(text, &pos, &entry.source))
                continue; // a key chosen at run time
            // tr(source, disambiguation, n): a third argument asks for plural forms.
            int depth = 0, commas = 0;
            // Counts the commas at the call's own level, from the source text to the closing
            // parenthesis. In tr("%n items", nullptr, list.count()) the inner pair raises the
            // depth to 1 and lowers it to 0 again, the next parenthesis ends the loop, and two
            // commas remain, hence a plural text. For translate() the count is the same, as its
            // context has already been read.
            for (; pos < text.size(); ++pos) {
                const QChar ch = text.at(pos);
                if (ch == QLatin1Char('('))
                    ++depth;
                else if (ch == QLatin1Char(')') && depth-- == 0)
                    break;
                else if (ch == QLatin1Char(',') && depth == 0)
                    ++commas;
            }
            entry.numerus = m.captured(2) != QLatin1String("QT_TRANSLATE_NOOP") && commas >= 2;
            // The line number is the count of newlines before the call plus one.
            entry.where = QDir(QStringLiteral(LUSTREL_SOURCE_DIR)).relativeFilePath(path) + QLatin1Char(':')
                + QString::number(text.left(m.capturedStart()).count(QLatin1Char('\n')) + 1);
            out.push_back(entry);
        }
    }
    return out;
}

} // namespace

TEST(Languages, EveryTextOfTheCodeIsTranslatedInEveryLanguage)
{
    // Texts written as English source strings show in English in every
    // language unless each translation file carries them; plural texts need
    // their forms even in English ("1 file(s)" otherwise).
    struct Area {
        const char* folder;
        const char* compiled;
    };
    const Area areas[] = { { "app", ":/qm/lustrel" },       { "workspace", ":/qm/lustrel" },
                           { "ui_common", ":/qm/lustrel" }, { "bridge", ":/qm/lustrel" },
                           { "widgets", ":/qm/lustrel" },   { "updater", ":/update/update" } };
    // Menu shortcuts pass through tr() but are deliberately never translated.
    const QRegularExpression shortcut(QStringLiteral("^(Ctrl|Shift|Alt|Meta)\\+"));
    // Counts text and language pairs, so each text adds sixteen. Exceeding 16 * 100 at the end
    // takes at least 101 texts, which guards against a scan that silently finds nothing.
    int checked = 0;
    bool sawPlural = false;
    for (const Area& area : areas) {
        const std::vector<CodeText> texts =
            translatedTextsOfTheCode(QStringLiteral(LUSTREL_SOURCE_DIR "/") + QLatin1String(area.folder));
        for (const char* sfx : kSuffixes) {
            QTranslator compiled;
            ASSERT_TRUE(compiled.load(QLatin1String(area.compiled) + QLatin1String(sfx))) << sfx;
            for (const CodeText& t : texts) {
                if (shortcut.match(t.source).hasMatch())
                    continue;
                ++checked;
                const QByteArray context = t.context.toUtf8();
                const QByteArray source = t.source.toUtf8();
                // Plural texts: every count a language's rules tell apart.
                for (int n : { 1, 0, 2, 5, 11, 21, 100 }) {
                    // A count of -1 asks for a text without plural forms. Such a text is looked up
                    // once and leaves the loop below, while a plural text goes through all the
                    // counts until one has no form.
                    if (compiled.translate(context.constData(), source.constData(), nullptr, t.numerus ? n : -1)
                            .isEmpty()) {
                        ADD_FAILURE() << sfx << " has no text for " << t.context.toStdString() << " / \""
                                      << t.source.toStdString() << "\" (" << t.where.toStdString() << ", n " << n << ")";
                        break;
                    }
                    if (!t.numerus)
                        break;
                }
                // The plural rules of English separate only 1 from the rest, so comparing the
                // texts for 1 and 2 is enough to show that both forms were written.
                if (t.numerus && QLatin1String(sfx) == QLatin1String("_en")) {
                    sawPlural = true;
                    EXPECT_NE(compiled.translate(context.constData(), source.constData(), nullptr, 1),
                              compiled.translate(context.constData(), source.constData(), nullptr, 2))
                        << "English singular and plural of \"" << t.source.toStdString() << "\"";
                }
            }
        }
    }
    // The scan itself works: it found the texts it must find.
    EXPECT_GT(checked, 16 * 100);
    EXPECT_TRUE(sawPlural);
}

TEST(StyleSheet, FirstRulesCarryThePaletteColourAndEveryImageExists)
{
    QFile file(QStringLiteral(":/qss/psblack.css"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(sheet.startsWith(QStringLiteral("QPalette{background:#222222;}*{outline:0px;color:#DCDCDC;}")));
    // "QPalette{" has 9 characters and "background:" 11, so the colour fills positions 20 to 26.
    // The palette is read from these fixed positions, so nothing may be inserted before the colour
    // in the sheet.
    EXPECT_EQ(sheet.mid(20, 7), QStringLiteral("#222222"));

    const char* const images[] = {
        "add_bottom", "add_left", "add_right", "add_top", "branch_close", "branch_open", "calendar_nextmonth",
        "calendar_prevmonth", "checkbox_checked", "checkbox_checked_disable", "checkbox_parcial",
        "checkbox_parcial_disable", "checkbox_unchecked", "checkbox_unchecked_disable", "radiobutton_checked",
        "radiobutton_checked_disable", "radiobutton_unchecked", "radiobutton_unchecked_disable"};
    for (const char* name : images) {
        const QString path = QStringLiteral(":/qss/psblack/%1.png").arg(QLatin1String(name));
        EXPECT_TRUE(sheet.contains(QStringLiteral("url(%1)").arg(path))) << name << " is used by the sheet";
        // The image is null both when the file is missing and when it can't be decoded.
        EXPECT_FALSE(QImage(path).isNull()) << name;
    }
    // And nothing the sheet names is missing.
    const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    // The list above is fixed, so this pass also covers images that are added to the sheet later.
    // The captured path is used as written, so the sheet's URLs have to be unquoted.
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString target = it.next().captured(1);
        EXPECT_TRUE(QFile::exists(target)) << target.toStdString();
    }
}

TEST(StyleSheet, PaletteFollowsCharacters20To26AndTextEndsAtZeroByte)
{
    const QPalette saved = qApp->palette();
    QByteArray sheet("QPalette{background:#123456;}*{color:#DCDCDC;}");
    // QByteArray keeps the zero byte and the rule after it, so the QLabel rule would show up in
    // the application's sheet if the text weren't cut there.
    sheet.append('\0');
    sheet.append("QLabel{color:red;}");
    applyStyleSheet(sheet);
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QPalette{background:#123456;}*{color:#DCDCDC;}"));
    // Both settings belong to the whole application and would otherwise carry over into later
    // tests.
    qApp->setStyleSheet(QString());
    qApp->setPalette(saved);
}

// A slider's fill runs from its minimum to the handle in either writing
// direction: right to left a slider near its minimum must not look nearly full.
TEST(StyleSheet, SliderFillStartsAtTheMinimumInBothDirections)
{
    QFile file(QStringLiteral(":/qss/psblack.css"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The sheet is set on a parent widget, from which the sliders inherit it, so the application's
    // own sheet stays as it is.
    QWidget host;
    host.setStyleSheet(QString::fromLatin1(file.readAll()));
    const struct {
        Qt::LayoutDirection direction;
        bool enabled;
        QRgb fill;
    } cases[] = {
        { Qt::LeftToRight, true, qRgb(0x43, 0x9c, 0xf3) },
        { Qt::RightToLeft, true, qRgb(0x43, 0x9c, 0xf3) },
        { Qt::LeftToRight, false, qRgb(0x5a, 0x5a, 0x5a) },
        { Qt::RightToLeft, false, qRgb(0x5a, 0x5a, 0x5a) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << ", enabled " << c.enabled);
        QSlider slider(Qt::Horizontal, &host);
        slider.setLayoutDirection(c.direction);
        slider.setEnabled(c.enabled);
        slider.setRange(0, 100);
        slider.setValue(20);
        slider.resize(200, 20);
        // grab() renders the widget without it being shown.
        const QImage shot = slider.grab().toImage();
        const int y = shot.height() / 2;
        // Points a tenth of the width from each end, clear of the handle at 20 %.
        const int nearMinimum = c.direction == Qt::LeftToRight ? shot.width() / 10 : shot.width() * 9 / 10;
        // The mirror point. In an image 200 pixels wide these are 20 and 179 from left to right,
        // or 180 and 19 from right to left, with the handle near 40 or 160.
        const int nearMaximum = shot.width() - 1 - nearMinimum;
        // The mask drops the alpha byte, so only the colour is compared.
        EXPECT_EQ(shot.pixel(nearMinimum, y) & 0xffffff, c.fill & 0xffffff);
        EXPECT_NE(shot.pixel(nearMaximum, y) & 0xffffff, c.fill & 0xffffff);
    }
}

TEST(Resources, TabAndUpdaterIconsWithDoubleSizeVariants)
{
    const char* const tabs[] = {"adjustment", "facial", "denoise", "color", "film", "effects"};
    for (const char* tab : tabs) {
        for (const char* state : {"", "_highlight"}) {
            const QString base = QStringLiteral(":/ql/icon/icon_%1%2").arg(QLatin1String(tab), QLatin1String(state));
            const QImage normal(base + QStringLiteral(".png"));
            const QImage twice(base + QStringLiteral("@2x.png"));
            ASSERT_FALSE(normal.isNull()) << base.toStdString();
            EXPECT_EQ(normal.size(), QSize(24, 24));
            // A missing double-size image has size 0 by 0 and fails here, so it needs no null
            // check.
            EXPECT_EQ(twice.size(), QSize(48, 48));
        }
    }
    EXPECT_EQ(QImage(QStringLiteral(":/icons/update.png")).size(), QSize(64, 64));
}

TEST(Startup, WindowIsCentredOnTheDesktopEvenWhenLarger)
{
    // Half the difference in size, rounded towards zero: (1024 - 1171) / 2 gives -73 and (768 -
    // 644) / 2 gives 62. A negative result is kept, not raised to 0, so a large window sticks out
    // equally on both sides.
    EXPECT_EQ(centeredPosition(QRect(0, 0, 1024, 768), QRect(0, 0, 1171, 644)), QPoint(-73, 62));
    // The window's present position (5, 5) has no influence; only its size counts.
    EXPECT_EQ(centeredPosition(QRect(0, 0, 1920, 1080), QRect(5, 5, 1171, 644)), QPoint(374, 218));
    EXPECT_EQ(centeredPosition(QRect(0, 0, 1000, 600), QRect(0, 0, 1003, 605)), QPoint(-1, -2));
}

TEST(Startup, NonAsciiFileNamesOpenAndSave)
{
    installTranslators(); // must leave the file-name encoding alone
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Fotó Škoda 写真 фото.png"));
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    EXPECT_EQ(QImage(path).size(), QSize(8, 6));
    // The name on disk is the UTF-8 spelling, as other programs expect.
    QByteArray onDisk;
    // Reads the directory through the system, since Qt would decode the name with the same codec
    // it was written with and a wrong encoding could cancel itself out.
    if (DIR* d = opendir(QFile::encodeName(dir.path()).constData())) {
        while (dirent* e = readdir(d)) {
            // Skips the "." and ".." entries, which leaves the one saved file. The name is copied
            // because the next readdir() may overwrite the entry.
            if (e->d_name[0] != '.')
                onDisk = e->d_name;
        }
        closedir(d);
    }
    EXPECT_EQ(onDisk, QStringLiteral("Fotó Škoda 写真 фото.png").toUtf8());
    // No LocaleGuard is used here, so the translators are taken out by hand.
    QCoreApplication::removeTranslator(appTranslator);
    QCoreApplication::removeTranslator(updateTranslator);
}

// A user-folder variable that names a relative path is ignored, as the XDG
// rules ask: read as it is, it put the settings and the update downloads
// under whichever folder the program was started from, so that remembered
// folders were lost at a start from elsewhere.
TEST(Startup, RelativeUserFolderVariablesAreIgnored)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The last check needs a known home folder, because the default data folder is derived from
    // it.
    qputenv("HOME", QFile::encodeName(home.path()));
    const struct {
        // "~/cache" counts as relative: the tilde is expanded by a shell, not in an environment
        // variable, and only a leading slash makes a path absolute.
        const char* name;
        const char* value;
        bool kept;
    } cases[] = {
        { "XDG_DATA_HOME", "share", false },
        { "XDG_CONFIG_HOME", "./config", false },
        { "XDG_CACHE_HOME", "~/cache", false },
        { "XDG_DATA_HOME", "/srv/data", true },
        { "XDG_CONFIG_HOME", "/srv/config", true },
    };
    for (const auto& c : cases) {
        qputenv(c.name, c.value);
        ignoreRelativeUserFolders();
        // A variable set to an empty string would still count as set, so a relative value has to
        // be removed altogether, not just cleared.
        EXPECT_EQ(qEnvironmentVariableIsSet(c.name), c.kept) << c.name << "=" << c.value;
        if (c.kept) {
            EXPECT_EQ(qgetenv(c.name), QByteArray(c.value));
        }
        // Some names come up twice in the table, so each case starts without the value of an
        // earlier one.
        qunsetenv(c.name);
    }

    // The same rule seen from Qt's side: with the variable gone, QStandardPaths falls back to
    // .local/share in the home folder and appends the application name. The expected path has no
    // organization part, so it holds only while no organization name is set.
    qputenv("XDG_DATA_HOME", "share");
    ignoreRelativeUserFolders();
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
              home.path() + QStringLiteral("/.local/share/") + QCoreApplication::applicationName());
}
