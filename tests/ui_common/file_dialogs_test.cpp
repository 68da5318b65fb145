#include "FileDialogs.h"
#include "not_plain_files.h"
#include "temp_file.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtPlugin>

#include <gtest/gtest.h>


#include <functional>

Q_IMPORT_PLUGIN(QRawPlugin)

namespace {

const char* const kPluginKeys[] = {"crw", "cr2", "cr3", "arw", "sr2", "srf", "orf", "nef",
                                   "nrw", "dng", "rw2", "raw", "pef", "mrw", "raf", "iiq"};
const char* const kPluginMimeTypes[] = {
    "image/x-canon-crw",   "image/x-canon-cr2",     "image/x-canon-cr3",   "image/x-sony-arw",
    "image/x-sony-sr2",    "image/x-sony-srf",      "image/x-olympus-orf", "image/x-nikon-nef",
    "image/x-nikon-nrw",   "image/x-adobe-dng",     "image/x-panasonic-rw2", "image/x-panasonic-raw",
    "image/x-pentax-pef",  "image/x-minolta-mrw",   "image/x-fuji-raf", "image/x-phaseone-iiq"};

// Runs action on the file dialog once it is shown.
void whenDialogShows(std::function<void(QFileDialog*)> action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

// Picks a filter the way a user does, through the dialog's file-type box.
void chooseFilterAsUser(QFileDialog* dialog, const QString& filter)
{
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(filter);
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    emit combo->textActivated(filter);
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
    emit combo->activated(filter); // the overload the dialog listens to in Qt 5
QT_WARNING_POP
}

} // namespace

TEST(RawSuffixes, NineCameraSuffixesInAnyLetterCase)
{
    const struct {
        const char* name;
        bool raw;
    } table[] = {
        {"IMG_0001.CR2", true}, {"a.arw", true},   {"b.sr2", true},  {"c.SRF", true},   {"d.nef", true},
        {"e.Dng", true},        {"f.orf", true},   {"g.crw", true},  {"h.cr3", true},   {"/x/y.z/a.NEF", true},
        {"a.jpg", false},       {"a.heic", false}, {"a.raf", false}, {"nef", false},    {"a.nef.jpg", false},
        {"", false},            {"a.", false},
    };
    for (const auto& row : table)
        EXPECT_EQ(isRawFile(QString::fromLatin1(row.name)), row.raw) << row.name;

    for (const char* name : {"a.heic", "a.HEIF", "a.heics", "a.heifs"})
        EXPECT_TRUE(isHeifFile(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(isHeifFile(QStringLiteral("a.jpg")));
}

TEST(SupportedFiles, ImageReadersAndCameraRawDecideWhatOpens)
{
    QTemporaryDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(image.save(jpeg));
    const QString png = dir.filePath(QStringLiteral("noext"));
    ASSERT_TRUE(image.save(png, "PNG"));
    EXPECT_TRUE(isSupportedImageFile(jpeg));
    EXPECT_TRUE(isSupportedImageFile(png)) << "recognised by its contents";

    EXPECT_FALSE(isSupportedImageFile(writeFile(dir, QStringLiteral("notes.txt"), "just text\n")));
    EXPECT_FALSE(isSupportedImageFile(writeFile(dir, QStringLiteral("tool.bin"), QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(57, '\0'))));
    EXPECT_FALSE(isSupportedImageFile(QString()));
    EXPECT_FALSE(isSupportedImageFile(dir.filePath(QStringLiteral("missing.txt"))));
    // Paths far beyond the system's limit are judged by name and do not fail.
    const QString longName = QStringLiteral("/tmp/") + QString(5000, QLatin1Char('d')) + QStringLiteral("/p.");
    EXPECT_TRUE(isSupportedImageFile(longName + QStringLiteral("jpg")));
    EXPECT_FALSE(isSupportedImageFile(longName + QStringLiteral("txt")));

    // Every camera RAW key opens, whatever the bytes say: the plugin's keys
    // decide, also for "raw", which the MIME database calls image/x-panasonic-rw
    // (no reader lists that type), and "iiq", which it takes for TIFF.
    for (const char* key : kPluginKeys) {
        for (const QString& suffix : {QString::fromLatin1(key), QString::fromLatin1(key).toUpper()}) {
            const QString path = writeFile(dir, QStringLiteral("shot.") + suffix, QByteArray(32, '\0'));
            EXPECT_TRUE(isSupportedImageFile(path)) << suffix.toStdString();
        }
    }
}

TEST(SupportedFiles, RawPluginTypesAreAmongTheReadableOnes)
{
    const QList<QByteArray> mimeTypes = QImageReader::supportedMimeTypes();
    for (const char* type : kPluginMimeTypes)
        EXPECT_TRUE(mimeTypes.contains(type)) << type;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char* key : kPluginKeys)
        EXPECT_TRUE(formats.contains(key)) << key;
}

TEST(SaveDialog, FiltersAndDefaultSuffixes)
{
    EXPECT_EQ(saveFileFilters(),
              QStringLiteral("JPEG Image (*.jpeg *.jpg);;PNG image (*.png);;Windows BMP image (*.bmp)"));
    EXPECT_EQ(saveFilterSuffix(QStringLiteral("JPEG Image (*.jpeg *.jpg)")), QStringLiteral("jpg"));
    EXPECT_EQ(saveFilterSuffix(QStringLiteral("PNG image (*.png)")), QStringLiteral("png"));
    EXPECT_EQ(saveFilterSuffix(QStringLiteral("Windows BMP image (*.bmp)")), QStringLiteral("bmp"));
    EXPECT_TRUE(saveFilterSuffix(QStringLiteral("GIF image (*.gif)")).isEmpty());
}

TEST(OpenDialog, FilterEntriesAreNamedAndListEveryReadableSuffix)
{
    const QStringList entries = openFileFilter().split(QStringLiteral(";;"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries.at(0).startsWith(QStringLiteral("Pictures (*."))) << entries.at(0).toStdString();
    EXPECT_EQ(entries.at(1), QStringLiteral("All files (*)"));
    const QStringList patterns = entries.at(0).section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(' '));
    for (const QString& p : patterns)
        EXPECT_TRUE(p.startsWith(QStringLiteral("*.")) && p.size() > 2) << p.toStdString();
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        EXPECT_TRUE(patterns.contains(QStringLiteral("*.") + QString::fromLatin1(format).toLower())) << format.constData();
    for (const char* suffix : {"jpg", "jpeg", "png", "bmp", "tif", "tiff", "crw", "cr3", "raw", "iiq", "raf"})
        EXPECT_TRUE(patterns.contains(QStringLiteral("*.") + QLatin1String(suffix))) << suffix;
}

TEST(SupportedFiles, RefusedFilesComeWithTheirReason)
{
    QTemporaryDir dir;
    const QString jpeg = writeFile(dir, QStringLiteral("a.jpg"), "x");
    const QString raw = writeFile(dir, QStringLiteral("KyoceraRaw.raw"), QByteArray(32, '\0'));
    const QString text = writeFile(dir, QStringLiteral("notes.txt"), "just text\n");
    const QString x3f = writeFile(dir, QStringLiteral("Sigma.x3f"), QByteArray(32, '\0'));
    const QString missing = dir.filePath(QStringLiteral("gone.jpg"));
    QStringList kept, refused, reasons;
    sortOutImageFiles({jpeg, text, raw, dir.path(), x3f, missing}, &kept, &refused, &reasons);
    EXPECT_EQ(kept, (QStringList{jpeg, raw}));
    EXPECT_EQ(refused, (QStringList{text, dir.path(), x3f, missing}));
    ASSERT_EQ(reasons.size(), 4);
    EXPECT_EQ(reasons.at(0), QStringLiteral("not a picture format this program reads"));
    EXPECT_EQ(reasons.at(1), QStringLiteral("a folder"));
    EXPECT_EQ(reasons.at(3), QStringLiteral("not found"));
}

// A named pipe, or a device, with a picture's name is no picture file: reading
// it waits for a writer that never comes, and the page would wait with it
// behind its waiting dialog, for good. It is left out, as is a link to it.
TEST(SupportedFiles, NamedPipesAreLeftOut)
{
    QTemporaryDir dir;
    // A pipe, a link to it, and a link to a device, whose read would run
    // until memory runs out.
    const NotPlainFiles odd = makeNotPlainFiles(dir);
    ASSERT_TRUE(odd.made);
    const QString jpeg = writeFile(dir, QStringLiteral("a.jpg"), "x");
    QStringList kept, refused, reasons;
    sortOutImageFiles({odd.pipe, odd.toPipe, odd.toDevice, jpeg}, &kept, &refused, &reasons);
    EXPECT_EQ(kept, QStringList{jpeg});
    EXPECT_EQ(refused, (QStringList{odd.pipe, odd.toPipe, odd.toDevice}));
    ASSERT_EQ(reasons.size(), 3);
    for (const QString& reason : reasons)
        EXPECT_EQ(reason, QStringLiteral("not a picture format this program reads"));
}

TEST(SaveDialog, TypedNameGetsTheChosenFormatsSuffix)
{
    QTemporaryDir dir;
    const struct {
        const char* filter; // empty: keep the preselected one
        const char* typed;
        const char* expected;
    } cases[] = {
        {"", "photo", "photo.jpg"},
        {"PNG image (*.png)", "photo", "photo.png"},
        {"Windows BMP image (*.bmp)", "photo", "photo.bmp"},
        {"JPEG Image (*.jpeg *.jpg)", "photo.bmp", "photo.bmp"},
    };
    for (const auto& c : cases) {
        QString preselected;
        whenDialogShows([&](QFileDialog* d) {
            preselected = d->selectedNameFilter();
            if (*c.filter)
                chooseFilterAsUser(d, QString::fromLatin1(c.filter));
            d->selectFile(QString::fromLatin1(c.typed));
            static_cast<QDialog*>(d)->accept();
        });
        QString path = QStringLiteral("unchanged");
        EXPECT_EQ(saveImageDialog(nullptr, &path, dir.path(), QString()), 1);
        EXPECT_EQ(preselected, QStringLiteral("JPEG Image (*.jpeg *.jpg)"));
        EXPECT_EQ(path, dir.filePath(QString::fromLatin1(c.expected))) << c.typed;
    }
}

// The photo's own name is proposed with the chosen format's suffix, which
// follows each change of format.
TEST(SaveDialog, ProposesThePhotosNameWithTheFormatsSuffix)
{
    QTemporaryDir dir;
    QStringList seen;
    whenDialogShows([&](QFileDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        seen << edit->text();
        for (const char* filter : {"PNG image (*.png)", "Windows BMP image (*.bmp)", "JPEG Image (*.jpeg *.jpg)",
                                   "PNG image (*.png)"}) {
            chooseFilterAsUser(d, QString::fromLatin1(filter));
            seen << edit->text();
        }
        d->selectFile(QStringLiteral("IMG 0042.png"));
        chooseFilterAsUser(d, QStringLiteral("PNG image (*.png)"));
        static_cast<QDialog*>(d)->accept();
    });
    QString path = QStringLiteral("/photos/from/camera/IMG 0042.nef");
    ASSERT_EQ(saveImageDialog(nullptr, &path, dir.path(), QString()), 1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("IMG 0042.jpg"), QStringLiteral("IMG 0042.png"),
                                 QStringLiteral("IMG 0042.bmp"), QStringLiteral("IMG 0042.jpg"),
                                 QStringLiteral("IMG 0042.png")}));
    EXPECT_EQ(path, dir.filePath(QStringLiteral("IMG 0042.png")));
}

// At their default size both dialogs show the Size and Date columns whole.
TEST(FileDialogs, DefaultSizeShowsSizeAndDateColumns)
{
    QTemporaryDir dir;
    writeFile(dir, QStringLiteral("a picture with a rather long name of its own.jpg"), "x");
    for (int save : {0, 1}) {
        SCOPED_TRACE(save);
        QStringList cut;
        whenDialogShows([&](QFileDialog* d) {
            d->setViewMode(QFileDialog::Detail);
            QApplication::processEvents();
            auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(view, nullptr);
            QHeaderView* header = view->header();
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section))
                    continue;
                const int right = header->sectionViewportPosition(section) + header->sectionSize(section);
                if (right > view->viewport()->width())
                    cut << header->model()->headerData(section, Qt::Horizontal).toString();
            }
            d->reject();
        });
        QString path;
        QStringList files;
        if (save)
            saveImageDialog(nullptr, &path, dir.path(), QString());
        else
            openFilesDialog(nullptr, &files, dir.path(), QFileDialog::ExistingFiles);
        EXPECT_EQ(cut, QStringList());
    }
}

TEST(SaveDialog, OverwriteQuestionSeesTheNameWithItsSuffix)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("photo.png"))));
    QString question;
    whenDialogShows([&](QFileDialog* d) {
        chooseFilterAsUser(d, QStringLiteral("PNG image (*.png)"));
        d->selectFile(QStringLiteral("photo"));
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << "the dialog must ask before replacing photo.png";
            question = box->text();
            box->button(QMessageBox::No)->click(); // keep the file, back to the dialog
            QTimer::singleShot(0, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
        });
        static_cast<QDialog*>(d)->accept();
    });
    QString path = QStringLiteral("unchanged");
    EXPECT_EQ(saveImageDialog(nullptr, &path, dir.path(), QString()), 0);
    EXPECT_TRUE(question.contains(QStringLiteral("photo.png"))) << question.toStdString();
    EXPECT_EQ(path, QStringLiteral("unchanged")) << "a cancelled dialog leaves the caller's path";
}

// Double quotes are allowed in file names: a name that holds them is the
// file's name as typed, in the folder typed, not the words between the quotes
// in the folder the dialog shows. Only a name wholly in quotes is read as
// the dialog's quoted form.
TEST(SaveDialog, NameWithQuotesIsTakenAsTyped)
{
    QTemporaryDir dir;
    QTemporaryDir other;
    const struct {
        QString typed;
        QString expected;
    } cases[] = {
        {QStringLiteral("my \"best\" shot"), dir.filePath(QStringLiteral("my \"best\" shot.jpg"))},
        {QStringLiteral("Tom's \"big\" day.png"), dir.filePath(QStringLiteral("Tom's \"big\" day.png"))},
        {other.filePath(QStringLiteral("a \"b\" c")), other.filePath(QStringLiteral("a \"b\" c.jpg"))},
        {QStringLiteral("\"quoted\""), dir.filePath(QStringLiteral("quoted.jpg"))},
    };
    for (const auto& c : cases) {
        whenDialogShows([&](QFileDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(c.typed);
            static_cast<QDialog*>(d)->accept();
        });
        QString path;
        EXPECT_EQ(saveImageDialog(nullptr, &path, dir.path(), QString()), 1) << c.typed.toStdString();
        EXPECT_EQ(path, c.expected) << c.typed.toStdString();
    }
}

// A name without a suffix gets the chosen format's in a folder whose name
// has a dot as in any other (Qt's dialog left it out there, and the save
// was refused as an unknown format); a name with a suffix keeps it, and a
// folder typed is opened.
TEST(SaveDialog, NameInAFolderWithADotGetsTheSuffix)
{
    QTemporaryDir base;
    QDir(base.path()).mkpath(QStringLiteral("2024.06 Wedding/day one"));
    QDir(base.path()).mkpath(QStringLiteral("my.folder"));
    const QString dotted = base.filePath(QStringLiteral("2024.06 Wedding"));
    const struct {
        QString typed;
        QString filter; // empty: JPEG, as the dialog opens
        QString expected; // empty: the dialog stays open
    } cases[] = {
        {QStringLiteral("name"), QString(), dotted + QStringLiteral("/name.jpg")},
        {QStringLiteral("name"), QStringLiteral("PNG image (*.png)"), dotted + QStringLiteral("/name.png")},
        {base.filePath(QStringLiteral("my.folder/name")), QString(), base.filePath(QStringLiteral("my.folder/name.jpg"))},
        {QStringLiteral("name.bmp"), QString(), dotted + QStringLiteral("/name.bmp")},
        {QStringLiteral("day one"), QString(), QString()},
    };
    for (const auto& c : cases) {
        QString shown;
        whenDialogShows([&](QFileDialog* d) {
            if (!c.filter.isEmpty())
                chooseFilterAsUser(d, c.filter);
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.typed);
            static_cast<QDialog*>(d)->accept();
            if (d->isVisible()) {
                shown = d->directory().absolutePath();
                d->reject();
            }
        });
        QString path = QStringLiteral("unchanged");
        const int result = saveImageDialog(nullptr, &path, dotted, QString());
        if (c.expected.isEmpty()) {
            EXPECT_EQ(result, 0) << c.typed.toStdString();
            EXPECT_EQ(shown, dotted + QStringLiteral("/day one"));
        } else {
            EXPECT_EQ(result, 1) << c.typed.toStdString();
            EXPECT_EQ(path, c.expected) << c.typed.toStdString();
        }
    }
}

// Such a name that is taken asks before its file is replaced, as any other.
TEST(SaveDialog, NameWithQuotesAsksBeforeReplacing)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("my \"best\" shot.jpg"));
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(existing, "jpeg"));
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString question;
        whenDialogShows([&](QFileDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("my \"best\" shot"));
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr) << "the dialog must ask before replacing the file";
                question = box->text();
                box->button(answer)->click();
                if (answer == QMessageBox::No) // back to the dialog, which the user leaves
                    QTimer::singleShot(0, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
            });
            static_cast<QDialog*>(d)->accept();
        });
        QString path = QStringLiteral("unchanged");
        const int result = saveImageDialog(nullptr, &path, dir.path(), QString());
        EXPECT_TRUE(question.contains(QStringLiteral("my \"best\" shot.jpg"))) << question.toStdString();
        if (answer == QMessageBox::No) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(path, QStringLiteral("unchanged"));
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(path, existing);
        }
    }
}

TEST(OpenDialog, AcceptedSelectionReplacesTheListCancelKeepsIt)
{
    QTemporaryDir dir;
    const QString a = writeFile(dir, QStringLiteral("a.jpg"), "x");
    const QString b = writeFile(dir, QStringLiteral("b.png"), "y");
    QStringList files{QStringLiteral("old")};
    QString startDir;
    whenDialogShows([&](QFileDialog* d) {
        startDir = d->directory().absolutePath();
        EXPECT_EQ(d->nameFilters(), openFileFilter().split(QStringLiteral(";;")));
        EXPECT_EQ(d->selectedNameFilter(), d->nameFilters().first());
        d->selectFile(QStringLiteral("\"a.jpg\" \"b.png\""));
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(openFilesDialog(nullptr, &files, dir.path(), QFileDialog::ExistingFiles), 1);
    EXPECT_EQ(startDir, QDir(dir.path()).absolutePath());
    EXPECT_EQ(files, (QStringList{a, b}));

    whenDialogShows([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(openFilesDialog(nullptr, &files, dir.path(), QFileDialog::ExistingFiles), 0);
    EXPECT_EQ(files, (QStringList{a, b}));
}

// A file whose name holds double quotes opens by its typed name, alone or
// with its folder; the quoted list form still names several files.
TEST(OpenDialog, NameWithQuotesOpensTheFileTyped)
{
    QTemporaryDir dir;
    const QString quoted = writeFile(dir, QStringLiteral("my \"best\" shot.jpg"), "x");
    const QString a = writeFile(dir, QStringLiteral("a.jpg"), "x");
    const QString b = writeFile(dir, QStringLiteral("b.png"), "y");
    const struct {
        QString typed;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("my \"best\" shot.jpg"), {quoted}},
        {quoted, {quoted}},
        {QStringLiteral("\"a.jpg\" \"b.png\""), {a, b}},
    };
    for (const auto& c : cases) {
        whenDialogShows([&](QFileDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.typed);
            // A "File not found" box ends the try; the dialog then stays open.
            QTimer::singleShot(0, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->reject();
            });
            static_cast<QDialog*>(d)->accept();
            if (d->isVisible())
                d->reject();
        });
        QStringList files;
        EXPECT_EQ(openFilesDialog(nullptr, &files, dir.path(), QFileDialog::ExistingFiles), 1) << c.typed.toStdString();
        EXPECT_EQ(files, c.expected) << c.typed.toStdString();
    }
}

TEST(UniqueFilePath, CountsUpPastExistingFiles)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    EXPECT_EQ(uniqueFilePath(QStringLiteral("a.jpg"), d), d + QStringLiteral("/a.jpg"));
    writeFile(dir, QStringLiteral("a.jpg"), "1");
    writeFile(dir, QStringLiteral("a_1.jpg"), "1");
    EXPECT_EQ(uniqueFilePath(QStringLiteral("a.jpg"), d), d + QStringLiteral("/a_2.jpg"));
    EXPECT_EQ(uniqueFilePath(QStringLiteral("x.tar.gz"), d), d + QStringLiteral("/x.tar.gz"));
    writeFile(dir, QStringLiteral("noext"), "1");
    EXPECT_EQ(uniqueFilePath(QStringLiteral("noext"), d), d + QStringLiteral("/noext_1"));
}

// Qt's file dialog writes its state as it closes and waits for that file's
// lock; a lock that can be neither taken nor cleared must not freeze the
// program when the open or the save dialog closes. Run in a process of its
// own, as a close that waits for the lock never returns.
TEST(FileDialogs, CloseDespiteADialogStateLockThatCannotBeCleared)
{
    QProcess probe;
    probe.start(QStringLiteral(DIALOG_LOCK_PROBE_PATH), QStringList());
    const bool ended = probe.waitForFinished(60000);
    if (!ended) {
        probe.kill();
        probe.waitForFinished();
    }
    ASSERT_TRUE(ended) << "closing the dialog waits for the lock without end";
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed(), QStringLiteral("closed"));
}
