#include "Downloader.h"
#include "UpdateSecurity.h"
#include "box_answerer.h"
#include "https_test_server.h"
#include "warning_log.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace updatesecurity;

TEST(DownloaderTexts, SizesAndTimeLeft)
{
    struct Size {
        qint64 bytes;
        const char* text;
    };
    const Size sizes[] = { { 1023, "1023 bytes" }, { 1024, "1 KB" }, { 1048575, "1023 KB" }, { 1048576, "1 MB" } };
    for (const Size& s : sizes)
        EXPECT_EQ(Downloader::sizeText(s.bytes), QString::fromLatin1(s.text));
    struct Left {
        float seconds;
        const char* text;
    };
    const Left left[] = { { 90, "2 minutes" },   { 89, "1 minute" },         { 7200, "120 minutes" },
                          { 7201, "about 2 hours" }, { 60, "60 seconds" },  { 1.4f, "1 second" },
                          // 10 TB at 1 byte a second, and beyond: the hours stop at the largest count.
                          { 1e13f, "about 2147483647 hours" }, { 3e38f, "about 2147483647 hours" },
                          { -1e20f, "1 second" },
                          // No estimate at all.
                          { std::numeric_limits<float>::infinity(), "unknown" },
                          { std::numeric_limits<float>::quiet_NaN(), "unknown" } };
    for (const Left& l : left)
        EXPECT_EQ(Downloader::remainingText(l.seconds), QString::fromLatin1(l.text)) << l.seconds;
    EXPECT_DOUBLE_EQ(Downloader::roundHundredths(1.2345), 1.23);
}

TEST(DownloaderNames, FileNamesAreSanitised)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        { "setup-1.4.run", "setup-1.4.run" }, { "https://x/y/setup.run", "setup.run" }, { "../../evil", "evil" },
        { "", "QSU_Update.bin" },             { "dir/", "QSU_Update.bin" },             { ".bashrc", "QSU_Update.bin" },
        { "..", "QSU_Update.bin" },           { "a\\b.exe", "QSU_Update.bin" },         { "Settings.ini", "QSU_Update.bin" },
        { "iqsettings.INI", "QSU_Update.bin" }, { "bad\nname", "QSU_Update.bin" },
        // Any control character, not only a line end: an escape sequence or a
        // DEL in the name would reach the terminal log and the file system.
        { "setup\x1b[2J.run", "QSU_Update.bin" }, { "setup\x1f.run", "QSU_Update.bin" },
        { "setup\x7f.run", "QSU_Update.bin" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitiseFileName(QString::fromLatin1(c.in), QStringLiteral("QSU_Update.bin")), QString::fromLatin1(c.out))
            << c.in;
    // With ".part" added the name must still fit a file name (255 bytes, as
    // the file system stores it): a longer one could never be downloaded.
    struct Long {
        QString name;
        bool kept;
    };
    const Long lengths[] = {
        { QString(246, 'a') + ".run", true },
        { QString(247, 'a') + ".run", false },
        { "x/" + QString(123, QChar(0xe9)) + ".run", true },  // two bytes each
        { "x/" + QString(124, QChar(0xe9)) + ".run", false },
    };
    for (const Long& l : lengths) {
        const QString last = l.name.split('/').last();
        EXPECT_EQ(sanitiseFileName(l.name, QStringLiteral("QSU_Update.bin")).toStdString(),
                  (l.kept ? last : QStringLiteral("QSU_Update.bin")).toStdString());
    }
    Downloader d;
    d.setFileName(QString());
    EXPECT_EQ(d.getFileName(), QStringLiteral("QSU_Update.bin"));
}

namespace {

struct DownloadTest : ::testing::Test {
    static void SetUpTestSuite() { TestHttpServer::trustTestAuthority(); }

    TestHttpServer server{ true };
    QTemporaryDir dir;
    Downloader downloader;
    int quits = 0;
    QString marker;
    QByteArray installer;

    void SetUp() override
    {
        setApplicationQuitHandler([this]() { ++quits; });
        downloader.setDownloadDir(dir.path());
        marker = dir.filePath("started");
        // A tiny installer: a script that leaves a mark when it runs.
        installer = "#!/bin/sh\necho ran > '" + QFile::encodeName(marker) + "'\n";
    }
    void TearDown() override { setApplicationQuitHandler(nullptr); }

    QString finalPath(const QString& name) const { return dir.filePath(QStringLiteral("updates/") + name); }

    // Downloads `path` as `name`, answering every box with `answer`.
    BoxAnswerer* run(const QString& path, const QString& name, qint64 size, const QByteArray& sha,
                     QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        auto* boxes = new BoxAnswerer(answer);
        downloader.setFileName(name);
        downloader.setExpectedFile(size, sha);
        downloader.startDownload(QUrl(server.url(path)));
        EXPECT_TRUE(QTest::qWaitFor([&]() { return !downloader.isDownloading(); }, 10000));
        QTest::qWait(50);
        return boxes;
    }
};

} // namespace

TEST_F(DownloadTest, VerifiedInstallerIsStartedAndTheApplicationAskedToQuit)
{
    server.serve("/setup.run", installer);
    QSignalSpy finished(&downloader, &Downloader::downloadFinished);
    std::unique_ptr<BoxAnswerer> boxes(run("/setup.run", "setup.run", installer.size(), sha256Hex(installer)));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().at(1).toString(), finalPath("setup.run"));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return QFile::exists(marker); }, 5000));
    EXPECT_EQ(quits, 1);
    // Executable for the user alone; the download folder is private.
    const QFile::Permissions group = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup;
    const QFile::Permissions other = QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions file = QFileInfo(finalPath("setup.run")).permissions();
    EXPECT_TRUE(file & QFile::ExeOwner);
    EXPECT_FALSE(file & (group | other));
    EXPECT_FALSE(QFileInfo(dir.filePath("updates")).permissions() & (group | other));
    EXPECT_FALSE(QFile::exists(finalPath("setup.run") + ".part"));
}

TEST_F(DownloadTest, TamperedTruncatedOrDowngradedDownloadsAreRefused)
{
    TestHttpServer plain(false);
    plain.serve("/setup.run", installer);
    server.serve("/tampered.run", installer + "rm -rf ~\n");
    TestRoute cut{ 200, {}, installer.left(10), installer.size() };
    server.route("/cut.run", cut);
    server.redirect("/down.run", plain.url("/setup.run"));
    server.serve("/short.run", installer.left(installer.size() - 1));

    // An earlier, verified download of the same name must survive a failure.
    QDir().mkpath(dir.filePath("updates"));
    QFile old(finalPath("setup.run"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older installer");
    old.close();

    for (const char* path : { "/tampered.run", "/cut.run", "/down.run", "/short.run", "/missing.run" }) {
        std::unique_ptr<BoxAnswerer> boxes(
            run(QString::fromLatin1(path), "setup.run", installer.size(), sha256Hex(installer)));
        EXPECT_TRUE(boxes->sawText(QStringLiteral("Cannot execute downloaded package!"))) << path;
        // No window stays behind showing the failed transfer as under way.
        EXPECT_FALSE(downloader.isVisible()) << path;
        EXPECT_FALSE(QFile::exists(marker)) << path;
        QFile kept(finalPath("setup.run"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << path;
        EXPECT_EQ(kept.readAll(), QByteArray("older installer")) << path;
    }
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(plain.requestedPaths().isEmpty());

    // A mandatory update that cannot be had asks the application to quit.
    downloader.setMandatoryUpdate(true);
    std::unique_ptr<BoxAnswerer> boxes(run("/tampered.run", "setup.run", installer.size(), sha256Hex(installer)));
    EXPECT_EQ(quits, 1);
}

TEST_F(DownloadTest, FileChangedAfterTheDownloadIsNotStarted)
{
    server.serve("/setup.run", installer);
    // Decline the install prompt: the window offers "Open" later.
    std::unique_ptr<BoxAnswerer> boxes(
        run("/setup.run", "setup.run", installer.size(), sha256Hex(installer), QMessageBox::Cancel));
    ASSERT_TRUE(QFile::exists(finalPath("setup.run")));
    EXPECT_EQ(quits, 0);

    QFile f(finalPath("setup.run"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(f.size() - 2);
    f.write("x\n");
    f.close();
    // The file is refused before any window is asked to close (the main
    // window would ask about unsaved edits for an install that cannot be).
    struct Window : QWidget {
        int closes = 0;
        void closeEvent(QCloseEvent* e) override
        {
            ++closes;
            QWidget::closeEvent(e);
        }
    } mainWindow;
    mainWindow.show();
    boxes->setAnswer(QMessageBox::Ok);
    boxes->texts.clear();
    QMetaObject::invokeMethod(&downloader, "installUpdate");
    QTest::qWait(50);
    EXPECT_TRUE(boxes->sawText(QStringLiteral("Cannot execute downloaded package!")));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(mainWindow.closes, 0);
}

TEST(UpdateSecurity, StartRefusesAnythingButTheExpectedFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tool.run");
    const QByteArray body = "#!/bin/sh\nexit 0\n";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
    f.close();
    EXPECT_TRUE(verifyFile(path, body.size(), sha256Hex(body)));
    EXPECT_TRUE(verifyFile(path, body.size(), sha256Hex(body).toUpper()));
    EXPECT_FALSE(verifyFile(path, body.size() + 1, sha256Hex(body)));
    EXPECT_FALSE(verifyFile(path, body.size(), sha256Hex("other")));
    EXPECT_FALSE(verifyFile(path, body.size(), QByteArray()));
    EXPECT_FALSE(startVerifiedDetached(dir.filePath("none"), body.size(), sha256Hex(body)));
    const QString link = dir.filePath("link.run");
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_FALSE(verifyFile(link, body.size(), sha256Hex(body)));
}

// What a feed entry needs before its installer is fetched at all: a size of 0
// or more and a SHA-256 of exactly 64 hexadecimal digits.
TEST(UpdateSecurity, OnlyASizeAndAWholeDigestAllowADownload)
{
    const QByteArray digest = sha256Hex("installer");
    struct Case {
        const char* what;
        qint64 size;
        QByteArray sha;
        bool usable;
    };
    const Case cases[] = {
        { "lower case", 9, digest, true },
        { "upper case", 9, digest.toUpper(), true },
        { "empty installer", 0, sha256Hex(QByteArray()), true },
        { "negative size", -1, digest, false },
        { "one digit short", 9, digest.left(63), false },
        { "one digit more", 9, digest + "0", false },
        { "not hexadecimal", 9, digest.left(63) + "g", false },
        { "a space", 9, digest.left(63) + " ", false },
        { "none", 9, QByteArray(), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isUsableDigest(c.size, c.sha), c.usable) << c.what;
}

// Downloads go to a real folder of this user's alone: one that is made
// private, never a link (through which the installer would be written
// elsewhere, and its folder's mode changed), nor a file.
TEST(UpdateSecurity, DownloadFolderIsPrivateAndNeverALink)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath("elsewhere");
    const QString open = dir.filePath("open");
    for (const QString& d : { elsewhere, open }) {
        ASSERT_TRUE(QDir().mkpath(d));
        ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0755), 0);
    }
    ASSERT_TRUE(QFile::link(elsewhere, dir.filePath("linked")));
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        const char* what;
        QString folder;
        bool made;
    };
    const Case cases[] = {
        { "new, with its parents", dir.filePath("a/b/updates"), true },
        { "existing, open to others", open, true },
        { "a link to a folder", dir.filePath("linked"), false },
        { "a file", dir.filePath("plain"), false },
        { "no name", QString(), false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makePrivateFolder(c.folder), c.made) << c.what;
        if (!c.made)
            continue;
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.folder).constData(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
    }
    struct stat target {};
    ASSERT_EQ(::stat(QFile::encodeName(elsewhere).constData(), &target), 0);
    EXPECT_EQ(target.st_mode & 0777, 0755u) << "the link's target was changed";
}

// Another user who can rename entries in a folder on the way to the download
// folder can swap the folder for a link between its check and its use: the
// installer would be written to, and partial files removed from, any folder
// of this user's. Such a folder is neither downloaded to nor cleaned up.
TEST(UpdateSecurity, DownloadFolderInsideAFolderOthersCanChangeIsRefused)
{
    QTemporaryDir dir;
    const bool root = ::geteuid() == 0;  // only root can hand a folder to another user or group
    struct Case {
        const char* what;
        const char* parent;  // made inside the temporary folder, its parents 0755
        mode_t mode;
        uid_t owner;         // -1: this user
        gid_t group;         // -1: this user's group
        bool trusted;
    };
    std::vector<Case> cases = {
        { "own folder", "own", 0755, uid_t(-1), gid_t(-1), true },
        { "writable by the user's own group", "owngroup", 0775, uid_t(-1), gid_t(-1), true },
        { "writable by all", "open", 0777, uid_t(-1), gid_t(-1), false },
        { "writable by all, sticky", "sticky", 01777, uid_t(-1), gid_t(-1), true },
        { "inside a folder writable by all", "openparent/inner", 0755, uid_t(-1), gid_t(-1), false },
    };
    if (root) {
        cases.push_back({ "owned by another user", "theirs", 0755, 65534, gid_t(-1), false });
        cases.push_back({ "owned by another user, sticky", "theirsticky", 01777, 65534, gid_t(-1), false });
        cases.push_back({ "writable by another group", "group", 0775, uid_t(-1), 65534, false });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString parent = dir.filePath(QString::fromLatin1(c.parent));
        ASSERT_TRUE(QDir().mkpath(parent));
        const QByteArray p = QFile::encodeName(parent);
        ASSERT_EQ(::chmod(p.constData(), c.mode), 0);
        if (QByteArray(c.parent).startsWith("openparent")) {
            ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("openparent")).constData(), 0777), 0);
        }
        // The private folder exists (made earlier) for the clean-up's check.
        ASSERT_TRUE(QDir().mkpath(parent + "/updates"));
        ASSERT_EQ(::chown(p.constData(), c.owner, c.group), 0);
        EXPECT_EQ(isOwnFolder(parent + "/updates"), c.trusted);
        EXPECT_EQ(makePrivateFolder(parent + "/updates"), c.trusted);
        // Reached through a link (in a trusted folder), the folder the link
        // leads to is what counts.
        const QString link = dir.filePath(QStringLiteral("link-%1").arg(QString::fromLatin1(c.parent).replace('/', '-')));
        ASSERT_TRUE(QFile::link(parent, link));
        EXPECT_EQ(makePrivateFolder(link + "/updates"), c.trusted);
        EXPECT_EQ(isOwnFolder(link + "/./updates"), c.trusted);
    }
    // A relative address is resolved against the working folder.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("open")));
    EXPECT_FALSE(makePrivateFolder("updates"));
    EXPECT_FALSE(makePrivateFolder("../own/../open/updates"));
    EXPECT_TRUE(makePrivateFolder("../own/updates"));
    ASSERT_TRUE(QDir::setCurrent(cwd));
}

// A link or a folder on the way to the download folder, lying in a sticky
// folder (as /tmp is) and owned by another user, can be replaced by that user
// at any time (the link pointed elsewhere, the folder swapped for a link):
// the folder reached through it is neither downloaded to nor cleaned up. This
// user's own entries there, or another user's in a folder only this user can
// change, stay as they are.
TEST(UpdateSecurity, EntryAnotherUserCanReplaceIsNotTrusted)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    ASSERT_TRUE(QDir().mkpath(target + "/updates"));
    struct Case {
        const char* what;
        mode_t holderMode;  // the folder holding them
        uid_t owner;        // of the link and the folder; -1: this user
        bool trusted;
    };
    std::vector<Case> cases = {
        { "own entries in a sticky folder", 01777, uid_t(-1), true },
        { "own entries in an own folder", 0755, uid_t(-1), true },
    };
    if (::geteuid() == 0) {  // only root can hand a link or a folder to another user
        cases.push_back({ "another user's entries in a sticky folder", 01777, 65534, false });
        cases.push_back({ "another user's entries in an own folder", 0755, 65534, true });
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString holder = dir.filePath(QStringLiteral("holder%1").arg(n++));
        ASSERT_TRUE(QDir().mkpath(holder));
        ASSERT_EQ(::chmod(QFile::encodeName(holder).constData(), c.holderMode), 0);
        const QString link = holder + "/link";
        ASSERT_TRUE(QFile::link(target, link));
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.owner, gid_t(-1)), 0);
        EXPECT_EQ(makePrivateFolder(link + "/updates"), c.trusted);
        EXPECT_EQ(isOwnFolder(link + "/updates"), c.trusted);
        // The same owner's folder in that place, left again by ".." for one
        // of this user's: its owner may swap it for a link, and ".." would
        // then lead elsewhere.
        const QString folder = holder + "/folder";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.owner, gid_t(-1)), 0);
        ASSERT_TRUE(QDir().mkpath(holder + "/mine/updates"));
        EXPECT_EQ(makePrivateFolder(folder + "/../mine/updates"), c.trusted);
        EXPECT_EQ(isOwnFolder(folder + "/../mine/updates"), c.trusted);
    }
}

// The partial file is always a new file: one already there, or a link, is
// neither opened nor written, and a file a download holds is left alone.
TEST(UpdateSecurity, PartialFileIsAlwaysCreatedAfresh)
{
    QTemporaryDir dir;
    const auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    };
    const QString existing = dir.filePath("existing.part");
    const QString target = dir.filePath("target");
    for (const QString& path : { existing, target }) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString link = dir.filePath("link.part");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(createPartialFile(existing), -1);
    EXPECT_EQ(createPartialFile(link), -1);
    EXPECT_EQ(contents(existing), QByteArray("keep me"));
    EXPECT_EQ(contents(target), QByteArray("keep me"));

    const QString fresh = dir.filePath("fresh.part");
    const int fd = createPartialFile(fresh);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(isHeldByDownload(fresh));
    EXPECT_FALSE(removeUnusedPartialFile(fresh));
    EXPECT_TRUE(QFile::exists(fresh));
    ::close(fd);
    EXPECT_FALSE(isHeldByDownload(fresh));
    EXPECT_TRUE(removeUnusedPartialFile(fresh));
    EXPECT_FALSE(QFile::exists(fresh));
}

// Qt reports the user's Stop and a transfer timeout alike; the first is a
// cancel (no message), the second an error. Both remove the partial file.
TEST_F(DownloadTest, StopIsACancelAndATimeoutIsAnError)
{
    const TransferLimits saved = transferLimits();
    TestRoute stall;
    stall.body = installer;
    stall.dripMs = 5000;  // the head and then nothing for a long while
    server.route("/stall.run", stall);

    struct Case {
        const char* what;
        bool stop;
        bool error;
        int idleMs;  // the stop comes long before the idle time is up
        bool mandatory = false;  // a stopped mandatory update quits
    };
    const Case cases[] = { { "user stops", true, false, 60000 },
                           { "server stalls", false, true, 1500 },
                           { "user stops a mandatory update", true, false, 60000, true } };
    for (const Case& c : cases) {
        TransferLimits l;
        l.idleTimeoutMs = c.idleMs;
        setTransferLimits(l);
        BoxAnswerer boxes(QMessageBox::Yes);  // "cancel the download?": Yes
        const int quitsBefore = quits;
        downloader.setMandatoryUpdate(c.mandatory);
        downloader.setFileName("setup.run");
        downloader.setExpectedFile(installer.size(), sha256Hex(installer));
        downloader.startDownload(QUrl(server.url("/stall.run")));
        ASSERT_TRUE(downloader.isDownloading()) << c.what;
        struct stat part {};
        ASSERT_EQ(::lstat(QFile::encodeName(finalPath("setup.run") + ".part").constData(), &part), 0) << c.what;
        EXPECT_EQ(part.st_mode & 0777, 0600u) << c.what;  // for this user alone while it grows
        if (c.stop)
            QMetaObject::invokeMethod(&downloader, "cancelDownload", Qt::QueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor([&]() { return !downloader.isDownloading(); }, 10000)) << c.what;
        QTest::qWait(50);
        EXPECT_EQ(boxes.sawText(QStringLiteral("Cannot execute downloaded package!")), c.error) << c.what;
        EXPECT_EQ(boxes.sawText(QStringLiteral("did not finish in time")), c.error) << c.what;
        EXPECT_FALSE(QFile::exists(finalPath("setup.run") + ".part")) << c.what;
        EXPECT_FALSE(QFile::exists(finalPath("setup.run"))) << c.what;
        EXPECT_EQ(quits - quitsBefore, c.mandatory ? 1 : 0) << c.what;
    }
    setTransferLimits(saved);
}

// A verified file the system will not start (here: no program at all) is
// reported, and the program goes on: the windows closed for the install come
// back, "Open" stays offered, and nothing asks the application to quit.
TEST_F(DownloadTest, InstallerThatCannotStartKeepsTheProgramRunning)
{
    const QByteArray notAProgram = "just some text\n";
    server.serve("/setup.run", notAProgram);
    QWidget mainWindow;
    mainWindow.show();
    std::unique_ptr<BoxAnswerer> boxes(run("/setup.run", "setup.run", notAProgram.size(), sha256Hex(notAProgram)));
    EXPECT_TRUE(boxes->sawText(QStringLiteral("Cannot execute downloaded package!"))) << boxes->texts.join('\n').toStdString();
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_TRUE(downloader.isVisible());
    EXPECT_FALSE(downloader.findChild<QPushButton*>(QStringLiteral("openButton"))->isHidden());
}

// The download may end while the Stop button's question is still open: the
// answer decides. Yes discards it (nothing kept, nothing offered, no install
// question, no error); No lets it complete: the install question, or the
// error of a failed transfer, follows.
TEST_F(DownloadTest, DownloadEndingDuringTheCancelQuestionFollowsTheAnswer)
{
    server.serve("/setup.run", installer);
    const QByteArray cutBody = installer.left(10);
    server.route("/cut.run", TestRoute{ 200, {}, cutBody, installer.size() });
    struct Case {
        const char* what;
        const char* path;
        QMessageBox::StandardButton answer;
        bool installed;
        bool error;
    };
    const Case cases[] = {
        { "cancel confirmed", "/setup.run", QMessageBox::Yes, false, false },
        { "cancel refused", "/setup.run", QMessageBox::No, true, false },
        { "transfer failed, cancel confirmed", "/cut.run", QMessageBox::Yes, false, false },
        { "transfer failed, cancel refused", "/cut.run", QMessageBox::No, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QString::fromLatin1(c.path);
        const qint64 body = path == "/cut.run" ? cutBody.size() : installer.size();
        const qint64 sentBefore = server.sentBytes(path);
        QFile::remove(marker);
        QFile::remove(finalPath("setup.run"));
        quits = 0;
        int afterSent = 0;
        BoxAnswerer boxes([&](QMessageBox* box) -> QAbstractButton* {
            if (box->button(QMessageBox::Ok))  // the install question
                return box->button(QMessageBox::Ok);
            if (!box->button(QMessageBox::Yes))
                return box->buttons().value(0);
            // The cancel question is answered only once the server has sent
            // all it will and the transfer has had time to end behind it.
            if (server.sentBytes(path) - sentBefore < body || ++afterSent < 30)
                return nullptr;
            return box->button(c.answer);
        });
        QSignalSpy finished(&downloader, &Downloader::downloadFinished);
        downloader.setFileName("setup.run");
        downloader.setExpectedFile(installer.size(), sha256Hex(installer));
        downloader.startDownload(QUrl(server.url(path)));
        QMetaObject::invokeMethod(&downloader, "cancelDownload", Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return !downloader.isDownloading(); }, 10000));
        QTest::qWait(50);

        const std::string seen = boxes.texts.join('\n').toStdString();
        ASSERT_FALSE(boxes.texts.isEmpty());
        EXPECT_TRUE(boxes.texts.first().contains("Are you sure you want to cancel the download?")) << seen;
        EXPECT_EQ(boxes.sawText("In order to install the update"), c.installed) << seen;
        EXPECT_EQ(boxes.sawText("Cannot execute downloaded package!"), c.error) << seen;
        EXPECT_EQ(finished.count(), c.installed ? 1 : 0);
        EXPECT_EQ(QFile::exists(finalPath("setup.run")), c.installed);
        EXPECT_FALSE(QFile::exists(finalPath("setup.run") + ".part"));
        EXPECT_EQ(QTest::qWaitFor([&]() { return QFile::exists(marker); }, c.installed ? 5000 : 200), c.installed);
        EXPECT_EQ(quits, c.installed ? 1 : 0);
        EXPECT_FALSE(downloader.isVisible());
        EXPECT_TRUE(downloader.findChild<QPushButton*>(QStringLiteral("openButton"))->isHidden());
    }
}

// An installer whose address ends in a name too long for the file system is
// still downloaded, under the fallback name.
TEST_F(DownloadTest, OverlongInstallerNameFallsBack)
{
    const QString name = QString(252, 'a') + ".run";
    server.serve("/" + name, installer);
    std::unique_ptr<BoxAnswerer> boxes(
        run("/" + name, name, installer.size(), sha256Hex(installer), QMessageBox::Cancel));
    EXPECT_FALSE(boxes->sawText(QStringLiteral("Cannot execute downloaded package!"))) << boxes->texts.join('\n').toStdString();
    QFile done(finalPath("QSU_Update.bin"));
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_EQ(done.readAll(), installer);
}

// Installers are often served through a redirect to a mirror: the redirect
// answer's own length and empty body are not taken for the installer's.
TEST_F(DownloadTest, InstallerBehindASecureRedirectIsDownloadedAndStarted)
{
    server.serve("/mirror/setup.run", installer);
    int started = 0;
    for (const int status : { 301, 302, 303, 307, 308 }) {
        SCOPED_TRACE(status);
        QFile::remove(marker);
        server.redirect("/setup.run", server.url("/mirror/setup.run"), status);
        std::unique_ptr<BoxAnswerer> boxes(run("/setup.run", "setup.run", installer.size(), sha256Hex(installer)));
        EXPECT_FALSE(boxes->sawText(QStringLiteral("Cannot execute downloaded package!")))
            << boxes->texts.join('\n').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&]() { return QFile::exists(marker); }, 5000));
        EXPECT_EQ(quits, ++started);
    }
}

// An answer the server compressed on its own is taken byte for byte as it
// came, never inflated: inflating happens before any size check can see the
// bytes, and a small compressed answer can make gigabytes. A download asks
// for no compression.
TEST_F(DownloadTest, CompressedAnswerIsNeverInflated)
{
    // 64 MB of zeros in 64 KB: the zlib stream of qCompress, without its
    // length prefix, is a "deflate" body.
    const QByteArray bomb = qCompress(QByteArray(64 * 1024 * 1024, '\0'), 9).mid(4);
    for (const char* coding : { "deflate", "gzip" }) {
        SCOPED_TRACE(coding);
        server.route("/setup.run", TestRoute{ 200, { { "Content-Encoding", coding } }, bomb, -1 });
        QSignalSpy finished(&downloader, &Downloader::downloadFinished);
        std::unique_ptr<BoxAnswerer> boxes(
            run("/setup.run", "setup.run", bomb.size(), sha256Hex(bomb), QMessageBox::Cancel));
        EXPECT_FALSE(server.requestHead("/setup.run").toLower().contains("gzip"));
        ASSERT_EQ(finished.count(), 1) << boxes->texts.join('\n').toStdString();
        QFile saved(finalPath("setup.run"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), bomb);
        saved.close();
        downloader.hide();
    }
}

// A download still running when its window goes (the program ends) leaves
// no partial file behind.
TEST_F(DownloadTest, EndingMidDownloadLeavesNoPartialFile)
{
    TestRoute stall;
    stall.body = installer;
    stall.dripMs = 5000;
    server.route("/stall.run", stall);
    auto running = std::make_unique<Downloader>();
    running->setDownloadDir(dir.path());
    running->setFileName("setup.run");
    running->setExpectedFile(installer.size(), sha256Hex(installer));
    running->startDownload(QUrl(server.url("/stall.run")));
    ASSERT_TRUE(running->isDownloading());
    ASSERT_TRUE(QFile::exists(finalPath("setup.run") + ".part"));
    running.reset();
    EXPECT_FALSE(QFile::exists(finalPath("setup.run") + ".part"));
}

// With the caller's own install procedure nothing is offered or started:
// the window of the finished download goes.
TEST_F(DownloadTest, CustomInstallProcedureLeavesNoWindowBehind)
{
    server.serve("/setup.run", installer);
    downloader.setUseCustomInstallProcedures(true);
    QSignalSpy finished(&downloader, &Downloader::downloadFinished);
    std::unique_ptr<BoxAnswerer> boxes(run("/setup.run", "setup.run", installer.size(), sha256Hex(installer)));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(boxes->texts.isEmpty()) << boxes->texts.join('\n').toStdString();
    EXPECT_FALSE(downloader.isVisible());
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(quits, 0);
}

// A partial file planted as a link is replaced, never written through.
TEST_F(DownloadTest, PartialFileNeverFollowsALink)
{
    server.serve("/setup.run", installer);
    const QString victim = dir.filePath("victim");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep me");
    v.close();
    QDir().mkpath(dir.filePath("updates"));
    ASSERT_TRUE(QFile::link(victim, finalPath("setup.run") + ".part"));

    std::unique_ptr<BoxAnswerer> boxes(
        run("/setup.run", "setup.run", installer.size(), sha256Hex(installer), QMessageBox::Cancel));
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep me"));
    QFile done(finalPath("setup.run"));
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_EQ(done.readAll(), installer);
}

// The started installer holds none of the program's descriptors, not even
// ones opened without close-on-exec.
TEST_F(DownloadTest, InstallerGetsNoDescriptorOfTheProgram)
{
    QFile probe(QStringLiteral(FD_PROBE_PATH));
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    const QByteArray program = probe.readAll();
    server.serve("/probe", program);
    const QString out = dir.filePath("fds");
    qputenv("LUSTREL_FD_PROBE_OUT", QFile::encodeName(out));
    const int stray = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
    ASSERT_GE(stray, 0);

    std::unique_ptr<BoxAnswerer> boxes(run("/probe", "probe", program.size(), sha256Hex(program)));
    ::close(stray);
    qunsetenv("LUSTREL_FD_PROBE_OUT");
    ASSERT_TRUE(QTest::qWaitFor([&]() { return QFile::exists(out); }, 5000));
    QFile list(out);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    for (const QByteArray& fd : list.readAll().split('\n')) {
        if (!fd.isEmpty()) {
            EXPECT_LE(fd.toInt(), 2) << "descriptor " << fd.toStdString() << " reached the installer";
        }
    }
    EXPECT_EQ(quits, 1);
}

// The password of a download address and the signature of a signed link
// (its query) stay out of the terminal log.
TEST_F(DownloadTest, LogLeavesOutThePasswordOfTheDownloadAddress)
{
    WarningLog warnings;
    auto* boxes = new BoxAnswerer(QMessageBox::Ok);
    downloader.setFileName("setup.run");
    downloader.setExpectedFile(installer.size(), sha256Hex(installer));
    downloader.startDownload(QUrl(server.url("/missing.run").replace("https://", "https://alice:s3cret@")
                                  + QStringLiteral("?expires=1&signature=51gn3d")));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return !downloader.isDownloading(); }, 10000));
    QTest::qWait(50);
    delete boxes;
    const std::string log = warnings.lines().join('\n').toStdString();
    EXPECT_TRUE(warnings.saw(QStringLiteral("alice@127.0.0.1"))) << log;
    EXPECT_FALSE(warnings.saw(QStringLiteral("s3cret"))) << log;
    EXPECT_FALSE(warnings.saw(QStringLiteral("51gn3d"))) << log;
}

// Another copy of the program downloading the same installer holds its partial
// file: this download is refused and leaves that file as it is.
TEST_F(DownloadTest, PartialFileOfAnotherRunningDownloadIsLeftAlone)
{
    server.serve("/setup.run", installer);
    ASSERT_TRUE(makePrivateFolder(dir.filePath("updates")));
    const QString part = finalPath("setup.run") + ".part";
    const int held = createPartialFile(part);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::write(held, "abc", 3), 3);

    std::unique_ptr<BoxAnswerer> boxes(run("/setup.run", "setup.run", installer.size(), sha256Hex(installer)));
    EXPECT_TRUE(boxes->sawText(QStringLiteral("already being downloaded"))) << boxes->texts.join('\n').toStdString();
    EXPECT_FALSE(server.requestedPaths().contains("/setup.run"));
    QFile other(part);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("abc"));
    ::close(held);
    EXPECT_EQ(quits, 0);

    // Once that download has ended, its left-over is replaced.
    boxes.reset(run("/setup.run", "setup.run", installer.size(), sha256Hex(installer), QMessageBox::Cancel));
    QFile done(finalPath("setup.run"));
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_EQ(done.readAll(), installer);
}

// Another copy of the program holds an installer of the same name (it offers
// it): a different file there is neither replaced nor taken for this one.
TEST_F(DownloadTest, DifferentInstallerAnotherCopyHoldsIsNotTakenForThisOne)
{
    server.serve("/setup.run", installer);
    ASSERT_TRUE(makePrivateFolder(dir.filePath("updates")));
    QFile other(finalPath("setup.run"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("older installer");
    other.close();
    const int held = holdInstaller(finalPath("setup.run"));
    ASSERT_GE(held, 0);
    QSignalSpy finished(&downloader, &Downloader::downloadFinished);

    std::unique_ptr<BoxAnswerer> boxes(run("/setup.run", "setup.run", installer.size(), sha256Hex(installer)));
    EXPECT_TRUE(boxes->sawText(QStringLiteral("already being downloaded"))) << boxes->texts.join('\n').toStdString();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(QFile::exists(finalPath("setup.run") + ".part"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("older installer"));
    ::close(held);
    EXPECT_EQ(quits, 0);
}

// A feed entry without an installer address: the download is refused for
// that reason, not for the address's scheme.
TEST_F(DownloadTest, MissingInstallerAddressIsSaidToBeMissing)
{
    std::unique_ptr<BoxAnswerer> boxes(new BoxAnswerer(QMessageBox::Ok));
    downloader.setFileName("setup.run");
    downloader.setExpectedFile(installer.size(), sha256Hex(installer));
    downloader.startDownload(QUrl());
    QTest::qWait(200);
    EXPECT_TRUE(boxes->sawText(QStringLiteral("gives no download address"))) << boxes->texts.join('\n').toStdString();
    EXPECT_FALSE(boxes->sawText(QStringLiteral("HTTPS")));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(quits, 0);
}

// An installer address that is not HTTPS is refused before anything is
// fetched, even for a file the feed's checksum would accept.
TEST_F(DownloadTest, PlainHttpInstallerAddressIsNotFetched)
{
    TestHttpServer plain(false);
    plain.serve("/setup.run", installer);
    std::unique_ptr<BoxAnswerer> boxes(new BoxAnswerer(QMessageBox::Ok));
    downloader.setFileName("setup.run");
    downloader.setExpectedFile(installer.size(), sha256Hex(installer));
    downloader.startDownload(QUrl(plain.url("/setup.run")));
    QTest::qWait(200);
    EXPECT_TRUE(boxes->sawText(QStringLiteral("does not use HTTPS"))) << boxes->texts.join('\n').toStdString();
    EXPECT_TRUE(plain.requestedPaths().isEmpty());
    EXPECT_FALSE(QFile::exists(finalPath("setup.run")));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(quits, 0);
}

// The installer's name comes from the feed: in the terminal log its control
// characters (C1 ones too, which file names may hold) are escaped.
TEST_F(DownloadTest, LogEscapesControlCharactersOfTheInstallerName)
{
    const QByteArray notAProgram = "just some text\n";
    server.serve("/setup.run", notAProgram);
    const QString name = QStringLiteral("setup") + QChar(0x9b) + QStringLiteral("2J") + QChar(0x85) + QStringLiteral("x.run");
    WarningLog warnings;
    std::unique_ptr<BoxAnswerer> boxes(run("/setup.run", name, notAProgram.size(), sha256Hex(notAProgram)));
    ASSERT_TRUE(warnings.saw(QStringLiteral("was not started"))) << warnings.lines().join('\n').toStdString();
    for (const QString& line : warnings.lines()) {
        for (const QChar ch : line)
            EXPECT_FALSE(ch.unicode() < 0x20 || (ch.unicode() >= 0x7f && ch.unicode() <= 0x9f))
                << "control character " << ch.unicode() << " in: " << line.toStdString();
    }
}

// A flush of the finished partial file that fails refuses the download as a
// write error, and the partial file's descriptor is closed all the same: no
// descriptor of the program refers to it afterwards.
TEST_F(DownloadTest, FailedFlushStillClosesThePartialFile)
{
    server.serve("/setup.run", installer);
    static struct stat flushed;  // the file the flush was asked for
    flushed = {};
    struct FailingFlush {
        FailingFlush()
        {
            setFileSyncFunction([](int fd) {
                ::fstat(fd, &flushed);
                errno = EIO;
                return -1;
            });
        }
        ~FailingFlush() { setFileSyncFunction(nullptr); }
    } failing;

    std::unique_ptr<BoxAnswerer> boxes(run("/setup.run", "setup.run", installer.size(), sha256Hex(installer)));
    ASSERT_NE(flushed.st_ino, ino_t(0)) << "the partial file was never flushed";
    EXPECT_TRUE(boxes->sawText(QStringLiteral("could not be written to disk"))) << boxes->texts.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(finalPath("setup.run")));
    EXPECT_FALSE(QFile::exists(finalPath("setup.run") + ".part"));
    EXPECT_FALSE(QFile::exists(marker));
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        struct stat st {};
        if (::fstat(fd.toInt(), &st) == 0) {
            EXPECT_FALSE(st.st_dev == flushed.st_dev && st.st_ino == flushed.st_ino)
                << "descriptor " << fd.toStdString() << " still holds the partial file";
        }
    }
}

// A write of the partial file that fails (the disk full; here a limit on the
// size of any file this process writes) stops the download there: the rest of
// the installer is not fetched for nothing, the partial file goes, and the
// failure is reported as one of the disk. While the user is being asked
// whether to cancel, the answer decides whether it is reported.
TEST_F(DownloadTest, FailedWriteStopsTheDownloadAtOnce)
{
    const qint64 total = qint64(64) << 20;
    TestRoute flood;
    flood.streamBytes = total;
    server.route("/setup.run", flood);
    struct FileSizeLimit {
        rlimit saved {};
        void (*savedSignal)(int) = nullptr;
        FileSizeLimit()
        {
            ::getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            small.rlim_cur = 256 << 10;
            // Past the limit a write fails with EFBIG instead of the signal
            // ending the process.
            savedSignal = ::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        ~FileSizeLimit()
        {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            ::signal(SIGXFSZ, savedSignal);
        }
    };
    struct Case {
        const char* what;
        bool askCancel;
        QMessageBox::StandardButton answer;
        bool reported;
    };
    const Case cases[] = {
        { "while downloading", false, QMessageBox::NoButton, true },
        { "during the cancel question, cancel confirmed", true, QMessageBox::Yes, false },
        { "during the cancel question, cancel refused", true, QMessageBox::No, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 sentBefore = server.sentBytes("/setup.run");
        // The cancel question is answered only once the download has stopped
        // (or the server has sent it all).
        BoxAnswerer boxes([&](QMessageBox* box) -> QAbstractButton* {
            if (!box->button(QMessageBox::Yes))
                return box->buttons().value(0);
            const bool over = !downloader.isDownloading() || server.sentBytes("/setup.run") - sentBefore == total;
            return over ? box->button(c.answer) : nullptr;
        });
        {
            FileSizeLimit limit;
            downloader.setFileName("setup.run");
            downloader.setExpectedFile(total, sha256Hex(installer));
            downloader.startDownload(QUrl(server.url("/setup.run")));
            if (c.askCancel)
                QMetaObject::invokeMethod(&downloader, "cancelDownload", Qt::QueuedConnection);
            ASSERT_TRUE(QTest::qWaitFor([&]() { return !downloader.isDownloading(); }, 10000));
        }
        QTest::qWait(50);
        const std::string seen = boxes.texts.join('\n').toStdString();
        EXPECT_EQ(boxes.sawText(QStringLiteral("could not be written to disk")), c.reported) << seen;
        EXPECT_EQ(boxes.texts.size(), (c.askCancel ? 1 : 0) + (c.reported ? 1 : 0)) << seen;
        EXPECT_LT(server.sentBytes("/setup.run") - sentBefore, total / 2);
        EXPECT_FALSE(QFile::exists(finalPath("setup.run") + ".part"));
        EXPECT_FALSE(QFile::exists(finalPath("setup.run")));
        EXPECT_FALSE(downloader.isVisible());
    }
}
