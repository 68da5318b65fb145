// "Settings.ini" beside the executable: the update feed address. This test
// binary is built into a folder of its own, since it writes that file.
#include "AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AppSettings, FeedAddressComesFromSettingsBesideTheExecutable)
{
    const QString ini = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Settings.ini"));
    EXPECT_EQ(appSettingsPath(), ini);
    QFile::remove(ini);

    // Missing file: the built-in address.
    EXPECT_EQ(updateUrl(), defaultUpdateUrl());
    EXPECT_TRUE(defaultUpdateUrl().startsWith(QStringLiteral("https://")));

    // A Settings.ini in the working directory is not read.
    QTemporaryDir work;
    {
        QFile f(QDir(work.path()).filePath(QStringLiteral("Settings.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[checkupdate]\nurl=https://elsewhere.invalid/feed.json\n");
    }
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(work.path());
    EXPECT_EQ(updateUrl(), defaultUpdateUrl());

    // The file beside the executable sets it, and is read anew on every call.
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[checkupdate]\nurl=https://updates.example.org/lustrel.json\n");
    }
    EXPECT_EQ(updateUrl(), QStringLiteral("https://updates.example.org/lustrel.json"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[other]\nkey=1\n");
    }
    EXPECT_EQ(updateUrl(), defaultUpdateUrl()) << "a file without the key gives the built-in address";

    // An unreadable or garbled file is no reason to fail.
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        static const char garbled[] = "\xff\xfe\x00[[[=\n\x01\x02";
        f.write(garbled, sizeof garbled - 1);
    }
    EXPECT_EQ(updateUrl(), defaultUpdateUrl());
    EXPECT_EQ(appSettings(), appSettings());

    // An address with commas, written without quotes as people write it by
    // hand, is read as written, not as a list (which reads as no address at
    // all and would turn the update check off). Here, in the one test that
    // writes the file, so that no two test processes write it at once.
    const struct {
        const char* line;
        const char* address;
    } commas[] = {
        { "url=https://updates.example.org/feed.json?channels=1,2\n", "https://updates.example.org/feed.json?channels=1,2" },
        { "url=https://updates.example.org/a,b,c/feed.json\n", "https://updates.example.org/a,b,c/feed.json" },
        { "url=\"https://updates.example.org/feed.json?c=1,2\"\n", "https://updates.example.org/feed.json?c=1,2" },
        { "url=\n", "" },
    };
    for (const auto& c : commas) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[checkupdate]\n");
        f.write(c.line);
        f.close();
        EXPECT_EQ(updateUrl().toStdString(), std::string(c.address)) << c.line;
    }

    QDir::setCurrent(oldCwd);
    QFile::remove(ini);
}
