#include "IQSettings.h"
#include "isolated_user_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

IQSettings* settings()
{
    isolateUserFolders();
    return IQSettings::instance();
}

QString fallbackFolder()
{
    const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::currentPath() : pictures.last();
}

QString storedValue(const QString& key)
{
    return QSettings(settings()->fileName(), QSettings::IniFormat).value(key).toString();
}

} // namespace

TEST(UserSettings, FileLivesInTheApplicationDataFolder)
{
    const QString file = settings()->fileName();
    EXPECT_TRUE(file.startsWith(isolateUserFolders()));
    EXPECT_EQ(file, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/IQSettings.ini"));
    EXPECT_EQ(settings(), IQSettings::instance()) << "one object per process";
}

TEST(UserSettings, FoldersAreRememberedAndFallBackWhenGone)
{
    IQSettings* s = settings();
    struct Folder {
        const char* key;
        QString (IQSettings::*get)() const;
        void (IQSettings::*set)(const QString&);
    };
    const Folder folders[] = {
        {"/app/lastOpenDir", &IQSettings::lastOpenDir, &IQSettings::setLastOpenDir},
        {"/app/lastSaveDir", &IQSettings::lastSaveDir, &IQSettings::setLastSaveDir},
        {"/app/lastBatchDir", &IQSettings::lastBatchDir, &IQSettings::setLastBatchDir},
    };
    for (const Folder& f : folders) {
        auto tmp = std::make_unique<QTemporaryDir>();
        const QString dir = tmp->path() + QStringLiteral("/Urlaub Fotos é");
        ASSERT_TRUE(QDir().mkpath(dir));

        (s->*f.set)(dir);
        EXPECT_EQ((s->*f.get)(), dir) << f.key;
        EXPECT_EQ(storedValue(QLatin1String(f.key)), dir) << "written at once";

        // A file is no folder, and a deleted folder falls back without losing the stored value.
        tmp.reset();
        EXPECT_EQ((s->*f.get)(), fallbackFolder()) << f.key;
        EXPECT_EQ(storedValue(QLatin1String(f.key)), dir);

        (s->*f.set)(QString());
        EXPECT_EQ((s->*f.get)(), fallbackFolder());
    }
}

TEST(UserSettings, RememberedPathThatIsAFileFallsBack)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("a.jpg"));
    QFile(file).open(QIODevice::WriteOnly);
    settings()->setLastSaveDir(file);
    EXPECT_EQ(settings()->lastSaveDir(), fallbackFolder());
}

TEST(UserSettings, ShowGuideDefaultsToOne)
{
    IQSettings* s = settings();
    QSettings raw(s->fileName(), QSettings::IniFormat);
    raw.remove(QStringLiteral("/app/showGuide"));
    raw.sync();
    EXPECT_EQ(s->showGuide(), 1);
    s->setShowGuide(2);
    EXPECT_EQ(s->showGuide(), 2);
    EXPECT_EQ(storedValue(QStringLiteral("/app/showGuide")), QStringLiteral("2"));
    s->setShowGuide(0);
    EXPECT_EQ(s->showGuide(), 0);
}

// The folder a test process's settings live in goes when the process ends:
// each test case runs as a process of its own, so folders left behind would
// pile up in the temporary folder with every run of the suite.
TEST(UserSettings, TestProcessFoldersGoWhenTheProcessEnds)
{
    QProcess probe;
    probe.start(QStringLiteral(PROBE_PATH), QStringList());
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(probe.exitCode(), 0) << "the probe could not write its settings file";
    const QString dir = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    ASSERT_TRUE(dir.startsWith(QDir::tempPath())) << qPrintable(dir);
    EXPECT_FALSE(QFileInfo::exists(dir)) << qPrintable(dir);
}

// A lock file that can be neither taken nor cleared must not freeze the
// program at the first folder remembered: the value is kept for the run and
// written once the lock has gone. The writes run in a process of their own, as
// a write that waits for the lock never returns.
TEST(UserSettings, LockThatCannotBeClearedDoesNotBlockWrites)
{
    QProcess probe;
    probe.start(QStringLiteral(LOCK_PROBE_PATH), QStringList());
    const bool ended = probe.waitForFinished(60000);
    if (!ended) {
        probe.kill();
        probe.waitForFinished();
    }
    ASSERT_TRUE(ended) << "remembering a folder waits for the lock without end";
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(probe.exitCode(), 0) << "the probe could not set up its folders";
    const QStringList lines = QString::fromLocal8Bit(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    const QString root = lines.at(4);
    EXPECT_EQ(lines.at(0), root + QStringLiteral("/opened")) << "kept for the run";
    EXPECT_EQ(lines.at(1), QString()) << "not in the file while locked";
    EXPECT_EQ(lines.at(2), root + QStringLiteral("/opened")) << "written with the next value";
    EXPECT_EQ(lines.at(3), root + QStringLiteral("/saved"));
}
