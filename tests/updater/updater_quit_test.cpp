// Starting a downloaded installer quits the program first: the main window
// closes through its own question about unsaved edits, and only a close that
// was accepted lets the verified installer start.
#include "Downloader.h"
#include "IQEditingFrame.h"
#include "MainWindow.h"
#include "UpdateSecurity.h"
#include "box_answerer.h"
#include "https_test_server.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(UpdateQuit, InstallerStartsOnlyAfterTheMainWindowAgreedToClose)
{
    // Settings written by the window stay in this test's folder.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    TestHttpServer::trustTestAuthority();
    TestHttpServer server(true);
    const QString mark = home.filePath("started");
    const QByteArray installer = "#!/bin/sh\necho ran > '" + QFile::encodeName(mark) + "'\n";
    server.serve("/setup.run", installer);
    int quits = 0;
    setApplicationQuitHandler([&quits] { ++quits; });

    MainWindow window;
    window.show();
    auto* editor = window.findChild<IQEditingFrame*>();
    ASSERT_NE(editor, nullptr);
    editor->modified = true;  // unsaved edits: closing asks first

    // OK to the install question; the main window's question gets `answer`.
    QString answer = QStringLiteral("IDS_CANCEL");
    int asked = 0;
    BoxAnswerer boxes([&](QMessageBox* box) -> QAbstractButton* {
        if (box->text() == QLatin1String("IDS_SAVE_PROMPT")) {
            ++asked;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == answer)
                    return b;
            return nullptr;
        }
        return box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->buttons().value(0);
    });

    Downloader downloader;
    downloader.setDownloadDir(home.path());
    downloader.setFileName(QStringLiteral("setup.run"));
    downloader.setExpectedFile(installer.size(), updatesecurity::sha256Hex(installer));
    downloader.startDownload(QUrl(server.url("/setup.run")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !downloader.isDownloading(); }, 10000));
    QTest::qWait(100);

    // Cancel keeps the edits: the window stays, nothing starts, no quit, and
    // the download window offers "Open" for later.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(QFile::exists(mark));
    EXPECT_EQ(quits, 0);
    auto* open = downloader.findChild<QPushButton*>(QStringLiteral("openButton"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    EXPECT_TRUE(open->isEnabled());

    // "Open" again, and this time the edits are let go: the window closes,
    // then the verified installer starts and the program quits.
    answer = QStringLiteral("IDS_DONT_SAVE");
    open->click();
    QTest::qWait(100);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(mark); }, 5000));
    EXPECT_EQ(quits, 1);
    setApplicationQuitHandler(nullptr);
}
