#include "Downloader.h"
#include "QSimpleUpdater.h"
#include "UpdateSecurity.h"
#include "Updater.h"
#include "box_answerer.h"
#include "https_test_server.h"
#include "warning_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <memory>
#include <unistd.h>

namespace {

// An Ed25519 key pair made for the test run.
struct SigningKey {
    EVP_PKEY* key = nullptr;
    SigningKey() { key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"); }
    ~SigningKey() { EVP_PKEY_free(key); }
    QString publicKey() const
    {
        unsigned char raw[32];
        size_t len = sizeof raw;
        EVP_PKEY_get_raw_public_key(key, raw, &len);
        return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), int(len)).toBase64());
    }
    QByteArray sign(const QByteArray& data) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        unsigned char sig[64];
        size_t len = sizeof sig;
        EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return QByteArray(reinterpret_cast<char*>(sig), int(len));
    }
};

// A feed time `hours` from now, as the feed writes it.
QString feedTime(double hours)
{
    return QDateTime::currentDateTimeUtc().addSecs(qint64(hours * 3600)).toString(Qt::ISODate);
}

// A feed issued an hour ago that holds for a day, unless told otherwise.
QByteArray feedJson(const QString& entries, const QString& platform = QStringLiteral("linux"),
                    const QString& issued = feedTime(-1), const QString& expires = feedTime(24))
{
    return QStringLiteral("{\"issued\": \"%3\", \"expires\": \"%4\", \"%1\": [%2]}")
        .arg(platform, entries, issued, expires)
        .toUtf8();
}

QString entry(const QString& module, int channel, const QString& version, const QString& extra = QString())
{
    return QStringLiteral("{\"module-name\": \"%1\", \"channel\": %2, \"latest-version\": \"%3\", "
                          "\"changelog\": \"log %3\", \"download-url\": \"https://127.0.0.1/x/setup-%3.run\"%4}")
        .arg(module)
        .arg(channel)
        .arg(version, extra);
}

struct UpdaterTest : ::testing::Test {
    static void SetUpTestSuite() { TestHttpServer::trustTestAuthority(); }

    TestHttpServer server{ true };
    SigningKey signer;
    QTemporaryDir dir;
    Updater updater;
    int quits = 0;

    // An updater that keeps its state in this test's folder and trusts `signer`.
    void configure(Updater& u)
    {
        u.setPublicKey(signer.publicKey());
        u.setStatePath(dir.filePath(QStringLiteral("state.ini")));
        u.setDownloadDir(dir.path());
        u.setModuleName(QStringLiteral("Quorvel Lustrel"));
        u.setChannel(1);
        u.setPlatformKey(QStringLiteral("linux"));
    }

    void SetUp() override
    {
        setApplicationQuitHandler([this]() { ++quits; });
        configure(updater);
        updater.setModuleVersion(QStringLiteral("1.3.0.66"));
        updater.setNotifyOnUpdate(false);
    }
    void TearDown() override { setApplicationQuitHandler(nullptr); }

    void publish(const QString& path, const QByteArray& feed, bool sign = true)
    {
        server.serve(path, feed);
        if (sign)
            server.serve(path + QStringLiteral(".sig"), signer.sign(feed));
    }
    // Runs one check and returns the address checkingFinished carried.
    QString check(const QString& address) { return check(updater, address); }
    QString check(Updater& u, const QString& address)
    {
        u.setUrl(address);
        QSignalSpy done(&u, &Updater::checkingFinished);
        u.checkForUpdates();
        EXPECT_TRUE(done.wait(10000));
        return done.isEmpty() ? QString() : done.first().first().toString();
    }
    // Publishes a feed that offers version 2.0 as the installer `name`,
    // has this test's updater download it, and declines the install, so the
    // installer stays for later. Returns where it was saved (empty when the
    // download did not end so).
    // Publishes a signed feed offering version 2.0 as the installer `name`,
    // and serves that installer (a small shell script).
    // `tail` follows the name in the download address (a query, a fragment);
    // the server answers the address without its fragment.
    void offerInstaller(const QString& name, const QString& tail = QString())
    {
        const QByteArray installer = "#!/bin/sh\nexit 0\n";
        publish("/feed.json",
                feedJson(QStringLiteral("{\"module-name\": \"Quorvel Lustrel\", \"channel\": 1, \"latest-version\": \"2.0\", "
                                        "\"download-url\": \"%1\", \"download-size\": %2, \"download-sha256\": \"%3\"}")
                             .arg(server.url(QLatin1Char('/') + name) + tail)
                             .arg(installer.size())
                             .arg(QString::fromLatin1(updatesecurity::sha256Hex(installer)))));
        server.serve(QLatin1Char('/') + name + tail.section(QLatin1Char('#'), 0, 0), installer);
    }
    QString downloadAndDecline(const QString& name) { return downloadAndDecline(updater, name); }
    QString downloadAndDecline(Updater& u, const QString& name, const QString& tail = QString())
    {
        offerInstaller(name, tail);
        const QString saved = dir.filePath(QStringLiteral("updates/") + name);
        BoxAnswerer boxes([](QMessageBox* box) {
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            return yes ? yes : box->button(QMessageBox::Cancel);
        });
        u.setNotifyOnUpdate(true);
        check(u, server.url("/feed.json"));
        const bool done = QTest::qWaitFor([&] { return QFile::exists(saved) && boxes.texts.size() == 2; }, 10000);
        EXPECT_TRUE(done) << name.toStdString();
        u.setNotifyOnUpdate(false);
        return done ? saved : QString();
    }
    // Whether a new updater, reading the state this test's updater kept,
    // takes the feed at `path` (as the next start of the program would).
    bool nextUpdaterAccepts(const char* path)
    {
        Updater next;
        configure(next);
        next.setNotifyOnUpdate(false);
        next.setUrl(server.url(path));
        QSignalSpy done(&next, &Updater::checkingFinished);
        next.checkForUpdates();
        EXPECT_TRUE(done.wait(10000));
        return next.getUpdateAvailable();
    }
};

} // namespace

TEST(UpdaterVersions, CompareTable)
{
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    const Case cases[] = {
        { "1.3.1", "1.3.0.66", true },  { "1.3.0.66", "1.3.0.66", false }, { "1.3.0", "1.3", true },
        { "1.3", "1.3.0", false },      { "1.10", "1.9", true },           { "2.0-beta", "2.0", false },
        { "1..2", "1.0.2", false },     { "", "0", false },                { "2", "10", false },
        // Whole numbers beyond int keep their value: a build number or a date
        // and time as one part is neither ignored nor taken for 0.
        { "1.0.20261216153000", "1.0.20251201000000", true },
        { "1.0.5", "1.0.20251201000000", false },
        { "3000000000", "2", true },
        { "2", "3000000000", false },
        { "99999999999999999999999", "99999999999999999999998", true },
        { "1.0002147483648", "1.2147483648", false },
        { "1.2147483648.1", "1.0002147483648", true },
        { "1.x2147483648", "1.0", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Updater::compare(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.newer) << c.a << " vs " << c.b;
}

// The detached signature is taken as its 64 bytes or as their base64 text
// (a line end after it included), and only under the program's key.
TEST(UpdaterSignature, RawOrBase64SignatureUnderTheKeyOnly)
{
    SigningKey signer;
    SigningKey other;
    const QByteArray feed = "{\"linux\": []}";
    const QByteArray sig = signer.sign(feed);
    struct Case {
        const char* what;
        QByteArray data;
        QByteArray signature;
        QString key;
        bool valid;
    };
    const Case cases[] = {
        { "raw", feed, sig, signer.publicKey(), true },
        { "base64", feed, sig.toBase64(), signer.publicKey(), true },
        { "base64 and a line end", feed, sig.toBase64() + "\n", signer.publicKey(), true },
        { "another key", feed, sig, other.publicKey(), false },
        { "changed feed", feed + " ", sig, signer.publicKey(), false },
        { "cut signature", feed, sig.left(63), signer.publicKey(), false },
        { "base64 of a cut signature", feed, sig.left(63).toBase64(), signer.publicKey(), false },
        { "no signature", feed, QByteArray(), signer.publicKey(), false },
        { "no key", feed, sig, QString(), false },
        { "key that is not base64", feed, sig, QStringLiteral("not a key!"), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(updatesecurity::verifyFeedSignature(c.data, c.signature, c.key), c.valid) << c.what;
}

TEST_F(UpdaterTest, ChoosesTheFirstEntryOfModuleAndChannel)
{
    const QString entries = entry("Other", 1, "9.0") + "," + entry("Quorvel Lustrel", 0, "8.0") + "," +
                            entry("Quorvel Lustrel", 1, "1.4.0", ", \"mandatory-update\": \"true\"") + "," +
                            entry("Quorvel Lustrel", 1, "7.0");
    publish("/feed.json", feedJson(entries));
    EXPECT_EQ(check(server.url("/feed.json")), server.url("/feed.json"));
    EXPECT_TRUE(updater.getUpdateAvailable());
    EXPECT_EQ(updater.getLatestVersion(), QStringLiteral("1.4.0"));
    EXPECT_EQ(updater.getChangelog(), QStringLiteral("log 1.4.0"));
    EXPECT_FALSE(updater.getMandatoryUpdate());  // a string is not the boolean

    // No entry for this module any more: the earlier entry's values stay.
    publish("/feed2.json", feedJson(entry("Other", 1, "9.0")));
    check(server.url("/feed2.json"));
    EXPECT_EQ(updater.getLatestVersion(), QStringLiteral("1.4.0"));

    // Valid JSON without this platform's member: nothing new.
    Updater fresh;
    configure(fresh);
    fresh.setNotifyOnUpdate(false);
    publish("/win.json", feedJson(entry("Quorvel Lustrel", 1, "5.0"), QStringLiteral("windows")));
    fresh.setUrl(server.url("/win.json"));
    QSignalSpy done(&fresh, &Updater::checkingFinished);
    fresh.checkForUpdates();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(fresh.getUpdateAvailable());
}

TEST_F(UpdaterTest, RefusesFeedsThatAreNotSignedOrNotSecure)
{
    const QByteArray feed = feedJson(entry("Quorvel Lustrel", 1, "2.0"));
    struct Case {
        const char* what;
        std::function<QString()> setup;
    };
    TestHttpServer plain(false);
    plain.serve("/feed.json", feed);
    plain.serve("/feed.json.sig", signer.sign(feed));
    const Case cases[] = {
        { "no signature", [&] { server.serve("/a.json", feed); return server.url("/a.json"); } },
        { "tampered feed",
          [&] {
              server.serve("/b.json", feed + " ");
              server.serve("/b.json.sig", signer.sign(feed));
              return server.url("/b.json");
          } },
        { "signature as text of another key",
          [&] {
              SigningKey other;
              server.serve("/c.json", feed);
              server.serve("/c.json.sig", other.sign(feed).toBase64());
              return server.url("/c.json");
          } },
        { "plain http feed", [&] { return plain.url("/feed.json"); } },
        { "redirect to plain http",
          [&] {
              server.redirect("/d.json", plain.url("/feed.json"));
              server.serve("/d.json.sig", signer.sign(feed));
              return server.url("/d.json");
          } },
        { "not json",
          [&] {
              publish("/e.json", QByteArray("{\"linux\": [ oops"));
              return server.url("/e.json");
          } },
    };
    for (const Case& c : cases) {
        Updater u;
        configure(u);
        const QString address = c.setup();
        u.setUrl(address);
        QSignalSpy done(&u, &Updater::checkingFinished);
        BoxAnswerer boxes(QMessageBox::No);
        u.checkForUpdates();
        ASSERT_TRUE(done.wait(10000)) << c.what;
        EXPECT_FALSE(u.getUpdateAvailable()) << c.what;
        EXPECT_TRUE(boxes.texts.isEmpty()) << c.what;
        // A redirect that was not followed does not become the address: the
        // next check asks the secure address again.
        EXPECT_EQ(done.first().first().toString(), address) << c.what;
        EXPECT_EQ(u.getUrl(), address) << c.what;
    }
    EXPECT_TRUE(plain.requestedPaths().isEmpty() || plain.requestedPaths() == QStringList{ "/feed.json" });

    // With a signed feed under the right key the same content is accepted.
    publish("/ok.json", feed);
    check(server.url("/ok.json"));
    EXPECT_TRUE(updater.getUpdateAvailable());
}

// The signature lies beside the feed: ".sig" ends the address's path, before
// any query or fragment.
TEST_F(UpdaterTest, SignatureAddressKeepsTheFeedAddressQuery)
{
    const QByteArray feed = feedJson(entry("Quorvel Lustrel", 1, "2.0"));
    struct Case {
        const char* feed;       // as the setting gives it
        const char* requested;  // as the server sees the feed request
        const char* signature;  // where the server keeps the signature
    };
    const Case cases[] = {
        { "/feed.json", "/feed.json", "/feed.json.sig" },
        { "/feed.json?channel=beta", "/feed.json?channel=beta", "/feed.json.sig?channel=beta" },
        { "/dir/feed.json?f=a/b.json&c=1", "/dir/feed.json?f=a/b.json&c=1", "/dir/feed.json.sig?f=a/b.json&c=1" },
        { "/feed.json#latest", "/feed.json", "/feed.json.sig" },
        { "/feed.json?channel=beta#latest", "/feed.json?channel=beta", "/feed.json.sig?channel=beta" },
        { "?channel=beta", "/?channel=beta", "/.sig?channel=beta" },  // a feed at the server's root
        // Without a path: ".sig" must not become part of the host name.
        { "", "/", "/.sig" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feed);
        server.reset();
        server.serve(QString::fromLatin1(c.requested), feed);
        server.serve(QString::fromLatin1(c.signature), signer.sign(feed));
        Updater u;
        configure(u);
        u.setNotifyOnUpdate(false);
        u.setUrl(server.url(QString::fromLatin1(c.feed)));
        QSignalSpy done(&u, &Updater::checkingFinished);
        u.checkForUpdates();
        ASSERT_TRUE(done.wait(10000));
        EXPECT_TRUE(u.getUpdateAvailable());
        EXPECT_EQ(server.requestedPaths().join(' ').toStdString(), std::string(c.requested) + " " + c.signature);
    }
}

// A server whose certificate names another host is not the update server,
// whatever it serves: neither the feed nor the installer is taken from it.
TEST_F(UpdaterTest, ServerCertifiedForAnotherHostIsRefused)
{
    const QByteArray installer = "#!/bin/sh\nexit 0\n";
    server.serve("/setup.run", installer);
    const auto release = [&](const QString& host) {
        return feedJson(QStringLiteral("{\"module-name\": \"Quorvel Lustrel\", \"channel\": 1, \"latest-version\": \"2.0\", "
                                       "\"download-url\": \"%1\", \"download-size\": %2, \"download-sha256\": \"%3\"}")
                            .arg(QString(server.url("/setup.run")).replace("127.0.0.1", host))
                            .arg(installer.size())
                            .arg(QString::fromLatin1(updatesecurity::sha256Hex(installer))));
    };
    // The test certificate names 127.0.0.1 only; "localhost" reaches the same
    // server under a name the certificate does not hold.
    struct Case {
        const char* what;
        const char* feedHost;
        const char* installerHost;
    };
    const Case cases[] = {
        { "feed", "localhost", "127.0.0.1" },
        { "installer", "127.0.0.1", "localhost" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.reset();
        publish("/feed.json", release(QString::fromLatin1(c.installerHost)));
        server.serve("/setup.run", installer);
        QDir(dir.filePath(QStringLiteral("updates"))).removeRecursively();
        QFile::remove(dir.filePath(QStringLiteral("state.ini")));
        Updater u;
        configure(u);
        u.setNotifyOnUpdate(true);
        WarningLog warnings;
        BoxAnswerer boxes(QMessageBox::Yes);
        check(u, QString(server.url("/feed.json")).replace("127.0.0.1", QString::fromLatin1(c.feedHost)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !u.getDownloader()->isDownloading(); }, 10000));
        QTest::qWait(50);
        EXPECT_TRUE(warnings.saw(QStringLiteral("SSL handshake failed"))) << warnings.lines().join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("updates/setup.run"))));
        EXPECT_EQ(quits, 0);
    }
}

TEST_F(UpdaterTest, FollowsSecureRedirectsAndReportsTheNewAddress)
{
    const QByteArray feed = feedJson(entry("Quorvel Lustrel", 1, "2.0"));
    publish("/moved.json", feed);
    server.redirect("/feed.json", server.url("/moved.json"));
    server.serve("/feed.json.sig", signer.sign(feed));
    EXPECT_EQ(check(server.url("/feed.json")), server.url("/moved.json"));
    EXPECT_EQ(updater.getUrl(), server.url("/moved.json"));
    EXPECT_TRUE(updater.getUpdateAvailable());
}

// Without a redirect the address stays exactly as the caller wrote it, even
// when its URL form is spelled differently; the caller matches the finished
// check against its own address.
TEST_F(UpdaterTest, AddressWithoutRedirectIsReportedAsGiven)
{
    const QByteArray feed = feedJson(entry("Quorvel Lustrel", 1, "2.0"));
    publish("/feed.json", feed);
    const QString secure = server.url("/feed.json");
    const QString addresses[] = {
        secure,
        QStringLiteral("HTTPS") + secure.mid(5),             // scheme in capitals
        QString(secure).replace("/feed", "/f%65ed"),         // an escaped plain letter
        secure + QStringLiteral("#latest"),                  // a fragment
    };
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        Updater u;
        configure(u);
        u.setNotifyOnUpdate(false);
        EXPECT_EQ(check(u, address).toStdString(), address.toStdString());
        EXPECT_EQ(u.getUrl().toStdString(), address.toStdString());
        EXPECT_TRUE(u.getUpdateAvailable());
    }
}

// A check started while another one runs reads its own feed against its own
// signature: neither check is taken for a badly signed feed.
TEST_F(UpdaterTest, OverlappingChecksEachVerifyTheirOwnFeed)
{
    publish("/feed.json", feedJson(entry("Quorvel Lustrel", 1, "2.0")));
    updater.setUrl(server.url("/feed.json"));
    WarningLog warnings;
    QSignalSpy done(&updater, &Updater::checkingFinished);
    updater.checkForUpdates();
    updater.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 2; }, 10000));
    EXPECT_FALSE(warnings.saw(QStringLiteral("failed"))) << warnings.lines().join('\n').toStdString();
    EXPECT_TRUE(updater.getUpdateAvailable());
}

TEST_F(UpdaterTest, DecliningQuitsOnlyForAMandatoryUpdate)
{
    updater.setNotifyOnUpdate(true);
    publish("/plain.json", feedJson(entry("Quorvel Lustrel", 1, "2.0")));
    {
        BoxAnswerer boxes(QMessageBox::No);
        check(server.url("/plain.json"));
        EXPECT_TRUE(boxes.sawText(QStringLiteral("Version 2.0 of Quorvel Lustrel has been released!")));
    }
    EXPECT_EQ(quits, 0);

    publish("/must.json", feedJson(entry("Quorvel Lustrel", 1, "2.1", ", \"mandatory-update\": true")));
    {
        BoxAnswerer boxes(QMessageBox::No);
        check(server.url("/must.json"));
        EXPECT_TRUE(boxes.sawText(QStringLiteral("This is a mandatory update")));
    }
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdaterTest, RegistryKeepsOneUpdaterPerAddress)
{
    QSimpleUpdater* reg = QSimpleUpdater::getInstance();
    EXPECT_EQ(reg, QSimpleUpdater::getInstance());
    const QString a = QStringLiteral("https://127.0.0.1:1/a.json");
    reg->setModuleName(a, QStringLiteral("Quorvel Lustrel"));
    reg->setModuleChannel(a, 1);
    EXPECT_EQ(reg->updaterFor(a), reg->updaterFor(a));
    EXPECT_NE(reg->updaterFor(a), reg->updaterFor(a + QLatin1Char('x')));
    EXPECT_EQ(reg->updaterFor(a)->getChannel(), 1);
    EXPECT_EQ(reg->getModuleName(a), QStringLiteral("Quorvel Lustrel"));
    EXPECT_EQ(reg->getPlatformKey(a + QLatin1Char('x')), QStringLiteral("windows"));
}

namespace {

// Sets transfer limits for a scope; stalls then end within seconds.
struct ScopedLimits {
    updatesecurity::TransferLimits saved = updatesecurity::transferLimits();
    explicit ScopedLimits(const updatesecurity::TransferLimits& l) { updatesecurity::setTransferLimits(l); }
    ~ScopedLimits() { updatesecurity::setTransferLimits(saved); }
};

// The default limits with a short idle time or short overall deadlines.
updatesecurity::TransferLimits limits(int idleMs, int feedMs, int downloadMs)
{
    updatesecurity::TransferLimits l;
    if (idleMs > 0)
        l.idleTimeoutMs = idleMs;
    if (feedMs > 0)
        l.feedDeadlineMs = feedMs;
    if (downloadMs > 0)
        l.downloadDeadlineMs = downloadMs;
    return l;
}

constexpr qint64 kFlood = 64 * 1024 * 1024;

} // namespace

// Whoever answers for the feed or download host is not trusted: each hostile
// answer is refused early, leaves nothing behind, and says why, on the
// terminal and (the user asked for the check) in a box.
// An update page that is not a secure address is not handed to the browser,
// and the user is told so rather than the Yes doing nothing.
TEST_F(UpdaterTest, UpdatePageThatIsNotSecureIsRefusedAndSaid)
{
    // The feed's web page, and the installer's address when the download is
    // left to the browser: neither is opened unless it is HTTPS.
    struct Case {
        const char* what;
        QString release;
        bool downloader;
    };
    const Case cases[] = {
        { "update page", entry("Quorvel Lustrel", 1, "2.0", ", \"open-url\": \"http://127.0.0.1/lustrel-2.0.html\""), true },
        { "installer for the browser",
          QStringLiteral("{\"module-name\": \"Quorvel Lustrel\", \"channel\": 1, \"latest-version\": \"2.0\", "
                         "\"download-url\": \"http://127.0.0.1/lustrel-2.0.html\"}"),
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Updater u;
        configure(u);
        u.setModuleVersion(QStringLiteral("1.3.0.66"));
        u.setDownloaderEnabled(c.downloader);
        publish("/page.json", feedJson(c.release));
        WarningLog warnings;
        BoxAnswerer boxes(QMessageBox::Yes);
        check(u, server.url("/page.json"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.texts.size() >= 2; }, 10000)) << boxes.texts.join('\n').toStdString();
        EXPECT_TRUE(boxes.sawText(QStringLiteral("The update page could not be opened.")));
        EXPECT_TRUE(boxes.sawText(QStringLiteral("not a secure (https) one")));
        EXPECT_FALSE(boxes.sawText(QStringLiteral("lustrel-2.0.html"))) << "the feed's address is not shown";
        EXPECT_TRUE(warnings.saw(QStringLiteral("not a secure (https) one")));
    }
}

TEST_F(UpdaterTest, HostileServersAreRefusedAndCleanedUp)
{
    const QByteArray installer = "#!/bin/sh\necho ran > \"$LUSTREL_TEST_MARK\"\n";
    const QString mark = dir.filePath(QStringLiteral("started"));
    qputenv("LUSTREL_TEST_MARK", QFile::encodeName(mark));
    const QString digest = QString::fromLatin1(updatesecurity::sha256Hex(installer));
    const QString good = QStringLiteral(", \"download-size\": %1, \"download-sha256\": \"%2\"").arg(installer.size()).arg(digest);
    auto release = [&](const QString& extra) {
        return QStringLiteral("{\"module-name\": \"Quorvel Lustrel\", \"channel\": 1, \"latest-version\": \"2.0\", "
                              "\"download-url\": \"%1\"%2}")
            .arg(server.url("/setup.run"), extra);
    };
    const QByteArray sound = feedJson(release(good));

    struct Case {
        const char* what;
        std::function<void()> serve;
        const char* reason;  // in the warning and in the box; empty: the download starts
        bool mandatory;
        updatesecurity::TransferLimits limits = {};
    };
    const Case cases[] = {
        { "a sound server (control)", [&] { publish("/feed.json", sound); server.serve("/setup.run", installer); }, "", false },
        { "huge feed",
          [&] { TestRoute r; r.streamBytes = kFlood; server.route("/feed.json", r); },
          "larger than allowed", false },
        { "feed announcing a huge length",
          [&] { TestRoute r; r.body = sound; r.claimedLength = 600LL << 20; server.route("/feed.json", r); },
          "larger than allowed", false },
        { "huge signature",
          [&] { server.serve("/feed.json", sound); TestRoute r; r.streamBytes = kFlood; server.route("/feed.json.sig", r); },
          "larger than allowed", false },
        { "missing feed with an error page over the limit",
          [&] { TestRoute r; r.status = 404; r.streamBytes = kFlood; server.route("/feed.json", r); },
          "could not be reached", false },
        { "feed dripping a byte at a time (overall deadline)",
          [&] { TestRoute r; r.body = sound; r.dripMs = 100; server.route("/feed.json", r); },
          "did not answer in time", false, limits(0, 3000, 0) },
        { "feed that goes silent (idle time)",
          [&] { TestRoute r; r.body = sound; r.dripMs = 5000; server.route("/feed.json", r); },
          "did not answer in time", false, limits(1000, 0, 0) },
        { "old feed",
          [&] {
              QSettings state(dir.filePath(QStringLiteral("state.ini")), QSettings::IniFormat);
              state.setValue("feed/issued", QDateTime::currentDateTimeUtc().toMSecsSinceEpoch());
              publish("/feed.json", feedJson(release(good), "linux", feedTime(-48), feedTime(24)));
          },
          "older than information already received", false },
        { "expired feed",
          [&] { publish("/feed.json", feedJson(release(good), "linux", feedTime(-48), feedTime(-1))); },
          "has expired", false },
        { "feed without times",
          [&] { publish("/feed.json", QStringLiteral("{\"linux\": [%1]}").arg(release(good)).toUtf8()); },
          "no valid issue and expiry times", false },
        { "feed without an issue time",
          [&] {
              publish("/feed.json",
                      QStringLiteral("{\"expires\": \"%1\", \"linux\": [%2]}").arg(feedTime(24), release(good)).toUtf8());
          },
          "no valid issue and expiry times", false },
        { "feed times without their offset",
          [&] {
              const auto local = [](double hours) {
                  return QDateTime::currentDateTimeUtc().addSecs(qint64(hours * 3600)).toString("yyyy-MM-ddTHH:mm:ss");
              };
              publish("/feed.json", feedJson(release(good), "linux", local(-1), local(24)));
          },
          "no valid issue and expiry times", false },
        { "feed that expires before it was issued",
          [&] { publish("/feed.json", feedJson(release(good), "linux", feedTime(48), feedTime(24))); },
          "no valid issue and expiry times", false },
        { "rich-text version",
          [&] {
              publish("/feed.json", feedJson(release(good).replace(
                                        "\"2.0\"", "\"2.0 <a href=\\\"file:///etc/passwd\\\">notes</a>\"")));
          },
          "invalid version", false },
        { "entry without size and SHA-256",
          [&] { publish("/feed.json", feedJson(release(QString()))); server.serve("/setup.run", installer); },
          "no valid size and checksum", false },
        { "size beyond any integer",
          [&] {
              publish("/feed.json", feedJson(release(QStringLiteral(", \"download-size\": 1e300, \"download-sha256\": \"%1\"").arg(digest))));
              server.serve("/setup.run", installer);
          },
          "no valid size and checksum", false },
        { "size that is no whole number",
          [&] {
              publish("/feed.json", feedJson(release(QStringLiteral(", \"download-size\": %1.5, \"download-sha256\": \"%2\"")
                                                         .arg(installer.size())
                                                         .arg(digest))));
              server.serve("/setup.run", installer);
          },
          "no valid size and checksum", false },
        { "oversized download",
          [&] { publish("/feed.json", sound); TestRoute r; r.streamBytes = kFlood; server.route("/setup.run", r); },
          "more than the expected size", false },
        { "missing installer with an error page longer than the installer",
          [&] {
              publish("/feed.json", sound);
              TestRoute r; r.status = 404; r.body = QByteArray(4096, 'x'); server.route("/setup.run", r);
          },
          "The download failed", false },
        { "wrong Content-Length",
          [&] {
              publish("/feed.json", sound);
              TestRoute r; r.body = installer; r.claimedLength = 600LL << 20; server.route("/setup.run", r);
          },
          "announced a size other than the expected one", false },
        { "stalled mandatory download",
          [&] { publish("/feed.json", sound); TestRoute r; r.body = installer; r.dripMs = 200; server.route("/setup.run", r); },
          "did not finish in time", true, limits(0, 0, 3000) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.reset();
        QFile::remove(dir.filePath(QStringLiteral("state.ini")));
        QDir(dir.filePath(QStringLiteral("updates"))).removeRecursively();
        QFile::remove(mark);
        quits = 0;
        c.serve();
        ScopedLimits scoped(c.limits);

        Updater u;
        configure(u);
        u.setModuleVersion(QStringLiteral("1.3.0.66"));
        u.setNotifyOnFinish(true);
        u.setMandatoryUpdate(c.mandatory);
        WarningLog warnings;
        BoxAnswerer boxes(QMessageBox::Yes);
        u.setUrl(server.url("/feed.json"));
        QSignalSpy done(&u, &Updater::checkingFinished);
        u.checkForUpdates();
        ASSERT_TRUE(done.wait(30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !u.getDownloader()->isDownloading(); }, 30000));
        QTest::qWait(50);

        const QString reason = QString::fromLatin1(c.reason);
        const QStringList left = QDir(dir.filePath(QStringLiteral("updates"))).entryList(QDir::Files | QDir::Hidden);
        if (reason.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(mark); }, 5000));
            EXPECT_EQ(left, QStringList{ "setup.run" });
            EXPECT_EQ(quits, 1);
            continue;
        }
        EXPECT_TRUE(warnings.saw(reason)) << warnings.lines().join('\n').toStdString();
        EXPECT_TRUE(boxes.sawText(reason)) << boxes.texts.join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(mark));
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();  // no .part, no installer
        EXPECT_EQ(quits, c.mandatory ? 1 : 0);
        // Markup from the feed never reaches a box as a link.
        EXPECT_FALSE(boxes.sawText(QStringLiteral("<a ")));
        // A flood is cut off long before it is all sent.
        for (const char* path : { "/feed.json", "/feed.json.sig", "/setup.run" })
            EXPECT_LT(server.sentBytes(QString::fromLatin1(path)), kFlood / 2) << path;
        if (!QByteArray(c.what).startsWith("entry without"))
            continue;
        EXPECT_FALSE(server.requestedPaths().contains("/setup.run"));
    }
    qunsetenv("LUSTREL_TEST_MARK");
}

TEST_F(UpdaterTest, RemembersTheNewestFeedItAccepted)
{
    const QString entries = entry("Quorvel Lustrel", 1, "2.0");
    publish("/new.json", feedJson(entries, "linux", feedTime(-1)));
    publish("/old.json", feedJson(entries, "linux", feedTime(-2)));
    struct Step {
        const char* path;
        bool accepted;
    };
    // The newer feed first: the older one is refused from then on, in this
    // updater and in the next (the time is kept in the state file), while the
    // newest one stays acceptable.
    const Step steps[] = { { "/old.json", true }, { "/new.json", true }, { "/old.json", false }, { "/new.json", true } };
    for (const Step& s : steps) {
        check(server.url(s.path));
        EXPECT_EQ(updater.getUpdateAvailable(), s.accepted) << s.path;
    }
    EXPECT_FALSE(nextUpdaterAccepts("/old.json"));
}

TEST_F(UpdaterTest, FeedStampedInTheFutureDoesNotBlockLaterFeeds)
{
    // A publisher's clock a year ahead: that feed is taken, and so is the next
    // one issued at the right time, in this updater and in the next; a feed
    // issued before the future one was accepted stays refused.
    const QString entries = entry("Quorvel Lustrel", 1, "2.0");
    publish("/before.json", feedJson(entries, "linux", feedTime(-2), feedTime(24)));
    publish("/future.json", feedJson(entries, "linux", feedTime(24 * 365), feedTime(24 * 366)));
    // The corrected feed is stamped a minute ahead: feed times have whole
    // seconds, and the check must not fall in the same second.
    publish("/later.json", feedJson(entries, "linux", feedTime(1.0 / 60), feedTime(24)));
    struct Step {
        const char* path;
        bool accepted;
    };
    const Step steps[] = { { "/future.json", true }, { "/later.json", true }, { "/before.json", false } };
    for (const Step& s : steps) {
        check(server.url(s.path));
        EXPECT_EQ(updater.getUpdateAvailable(), s.accepted) << s.path;
    }
    EXPECT_TRUE(nextUpdaterAccepts("/later.json"));
}

TEST_F(UpdaterTest, WithoutAKeyNothingIsFetched)
{
    publish("/feed.json", feedJson(entry("Quorvel Lustrel", 1, "2.0")));
    updater.setPublicKey(QString());
    WarningLog warnings;
    check(server.url("/feed.json"));
    EXPECT_FALSE(updater.getUpdateAvailable());
    EXPECT_TRUE(server.requestedPaths().isEmpty());
    EXPECT_TRUE(warnings.saw(QStringLiteral("no key")));
}

// An installer fetched through a check is kept while it is newer than the
// running version, and removed by the first check once that has caught up.
TEST_F(UpdaterTest, DownloadedInstallerIsRemovedOnceTheRunningVersionCatchesUp)
{
    QString installed;
    {
        // The run that downloaded it has ended.
        Updater first;
        configure(first);
        first.setModuleVersion(QStringLiteral("1.3.0.66"));
        installed = downloadAndDecline(first, QStringLiteral("setup-2.0.run"));
    }
    ASSERT_FALSE(installed.isEmpty());
    EXPECT_EQ(quits, 0);

    struct Step {
        const char* running;
        bool kept;
    };
    const Step steps[] = { { "1.3.0.66", true }, { "2.0", false } };
    for (const Step& s : steps) {
        Updater next;
        configure(next);
        next.setModuleVersion(QString::fromLatin1(s.running));
        next.setNotifyOnUpdate(false);
        next.setUrl(server.url("/feed.json"));
        QSignalSpy done(&next, &Updater::checkingFinished);
        next.checkForUpdates();
        ASSERT_TRUE(done.wait(10000)) << s.running;
        EXPECT_EQ(QFile::exists(installed), s.kept) << s.running;
    }
}

// Two copies of the program, an older one and one already running the new
// version, share the download folder and its records. The installer the
// older copy has just downloaded, and offers with "Open", stays while that
// copy runs (a third copy downloading the same installer meanwhile uses it as
// it is); the first check after it has ended removes it.
TEST_F(UpdaterTest, InstallerAnotherRunningCopyOffersIsKept)
{
    auto older = std::make_unique<Updater>();
    configure(*older);
    older->setModuleVersion(QStringLiteral("1.3.0.66"));
    const QString installed = downloadAndDecline(*older, QStringLiteral("setup-2.0.run"));
    ASSERT_FALSE(installed.isEmpty());
    Updater newer;
    configure(newer);
    newer.setModuleVersion(QStringLiteral("2.0"));
    newer.setNotifyOnUpdate(false);
    struct Step {
        bool olderRuns;
        bool kept;
    };
    const Step steps[] = { { true, true }, { false, false } };
    for (const Step& s : steps) {
        if (s.olderRuns) {
            Updater third;
            configure(third);
            third.setModuleVersion(QStringLiteral("1.2"));
            EXPECT_EQ(downloadAndDecline(third, QStringLiteral("setup-2.0.run")), installed);
        } else {
            older.reset();
        }
        check(newer, server.url("/feed.json"));
        EXPECT_EQ(QFile::exists(installed), s.kept) << "older copy runs: " << s.olderRuns;
    }
    EXPECT_EQ(quits, 0);
}

TEST_F(UpdaterTest, InstallersNotNewerThanTheRunningVersionAreRemoved)
{
    const QDir updates(dir.filePath(QStringLiteral("updates")));
    ASSERT_TRUE(QDir().mkpath(updates.path()));
    QSettings state(dir.filePath(QStringLiteral("state.ini")), QSettings::IniFormat);
    struct Installer {
        const char* name;
        const char* version;  // null: not recorded, so not ours to judge
        bool kept;
    };
    const Installer installers[] = {
        { "setup-1.2.run", "1.2", false },
        { "setup-1.3.0.66.run", "1.3.0.66", false },
        { "setup-2.0.run", "2.0", true },
        { "unknown.run", nullptr, true },
        // Left by a run that ended mid-download: never to be completed.
        { "setup-2.0.run.part", nullptr, false },
        // Installers whose own names end like a partial file: judged by their
        // version like any other.
        { "setup-2.1.part", "2.1", true },
        { "setup-1.0.part", "1.0", false },
    };
    for (const Installer& i : installers) {
        QFile f(updates.filePath(i.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (i.version)
            state.setValue(QStringLiteral("installers/") + i.name, i.version);
    }
    state.sync();
    publish("/feed.json", feedJson(entry("Quorvel Lustrel", 1, "2.0")));
    check(server.url("/feed.json"));
    for (const Installer& i : installers)
        EXPECT_EQ(QFile::exists(updates.filePath(i.name)), i.kept) << i.name;
}

// An installer whose name ends in ".part" is a finished download: a later
// check in the same run (no state file to record it in) leaves it for "Open".
TEST_F(UpdaterTest, JustDownloadedInstallerNamedLikeAPartialFileIsKept)
{
    updater.setStatePath(QString());
    const QString downloaded = downloadAndDecline(QStringLiteral("setup-2.0.part"));
    ASSERT_FALSE(downloaded.isEmpty());
    check(server.url("/feed.json"));
    EXPECT_TRUE(QFile::exists(downloaded));
    EXPECT_EQ(quits, 0);
}

// An installer may be named like another one's partial file ("X.part" for
// "X"). Neither a download nor a check removes or replaces a finished
// installer that is still recorded, or the partial file a running download
// (another copy of the program) holds.
TEST_F(UpdaterTest, InstallerNamedLikeAPartialFileIsNeverReplaced)
{
    QDir updates(dir.filePath(QStringLiteral("updates")));
    const QByteArray mine = "finished or growing elsewhere\n";
    struct Case {
        const char* what;
        const char* present;  // the file that must survive, with `mine` in it
        const char* version;  // its record, or null
        bool held;            // held by a running download
        const char* offered;  // the installer the feed offers, or null: a check only
    };
    const Case cases[] = {
        { "recorded X.part, X downloaded", "setup-2.0.part", "2.0", false, "setup-2.0" },
        { "X downloading elsewhere, X.part downloaded", "setup-2.0.part", nullptr, true, "setup-2.0.part" },
        { "outdated record of X.part while X downloads elsewhere", "setup-1.0.part", "1.0", true, nullptr },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(updates.removeRecursively() && QDir().mkpath(updates.path())) << c.what;
        QFile::remove(dir.filePath(QStringLiteral("state.ini")));
        const QString present = updates.filePath(QString::fromLatin1(c.present));
        const int fd = updatesecurity::createPartialFile(present);
        ASSERT_GE(fd, 0) << c.what;
        ASSERT_EQ(::write(fd, mine.constData(), size_t(mine.size())), mine.size()) << c.what;
        if (!c.held)
            ::close(fd);
        if (c.version) {
            QSettings state(dir.filePath(QStringLiteral("state.ini")), QSettings::IniFormat);
            state.setValue(QStringLiteral("installers/") + c.present, c.version);
        }
        if (c.offered) {
            offerInstaller(QString::fromLatin1(c.offered));
            // Yes to the offer; the install question, or the error, is closed.
            BoxAnswerer boxes([](QMessageBox* box) {
                QAbstractButton* yes = box->button(QMessageBox::Yes);
                QAbstractButton* cancel = box->button(QMessageBox::Cancel);
                return yes ? yes : cancel ? cancel : box->buttons().value(0);
            });
            updater.setNotifyOnUpdate(true);
            check(server.url("/feed.json"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.texts.size() == 2; }, 10000)) << c.what;
            updater.setNotifyOnUpdate(false);
        } else {
            publish("/feed.json", feedJson(entry("Quorvel Lustrel", 1, "2.0")));
            check(server.url("/feed.json"));
        }
        QFile kept(present);
        EXPECT_TRUE(kept.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(kept.readAll(), mine) << c.what;
        if (c.held)
            ::close(fd);
    }
    EXPECT_EQ(quits, 0);
}

// A feed address may carry the credentials of a private update server, in
// its user part or as an access token in its query; neither the password nor
// the token reaches the terminal, whichever way the check fails.
TEST_F(UpdaterTest, LogsLeaveOutThePasswordOfTheFeedAddress)
{
    auto withCredentials = [](QString address) {
        return address.replace(QStringLiteral("https://"), QStringLiteral("https://alice:s3cret@"));
    };
    const QString token = QStringLiteral("?token=t0k3n");
    const QByteArray feed = feedJson(entry("Quorvel Lustrel", 1, "2.0"));
    struct Case {
        const char* what;
        std::function<QString()> setup;
    };
    const Case cases[] = {
        { "feed not found", [&] { return server.url("/none.json"); } },
        { "no server", [&] { return QStringLiteral("https://127.0.0.1:1/feed.json"); } },
        { "signature not found", [&] { server.serve("/nosig.json", feed); return server.url("/nosig.json"); } },
        { "feed with a token not found", [&] { return server.url("/none.json") + token; } },
        { "no server for a feed with a token", [&] { return QStringLiteral("https://127.0.0.1:1/feed.json") + token; } },
        { "signature of a feed with a token not found",
          [&] {
              server.serve("/nosigtoken.json" + token, feed);
              return server.url("/nosigtoken.json") + token;
          } },
        { "update page refused",
          [&] {
              publish("/page.json", feedJson(entry("Quorvel Lustrel", 1, "2.0",
                                                   ", \"open-url\": \"http://127.0.0.1/notes.html\"")));
              return server.url("/page.json");
          } },
    };
    updater.setNotifyOnUpdate(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WarningLog warnings;
        BoxAnswerer boxes(QMessageBox::Yes);
        check(withCredentials(c.setup()));
        QTest::qWait(50);
        const std::string log = warnings.lines().join('\n').toStdString();
        EXPECT_FALSE(warnings.lines().isEmpty());
        EXPECT_FALSE(warnings.saw(QStringLiteral("s3cret"))) << log;
        EXPECT_FALSE(warnings.saw(QStringLiteral("t0k3n"))) << log;
        EXPECT_TRUE(warnings.saw(QStringLiteral("alice@127.0.0.1"))) << "the address is still named: " << log;
    }
}

// Neither the feed nor its signature is asked for compressed: Qt would
// inflate a compressed answer before any size limit sees its bytes, so a few
// kilobytes from the server could fill the memory.
TEST_F(UpdaterTest, FeedAndSignatureAreNotAskedForCompressed)
{
    publish("/feed.json", feedJson(entry("Quorvel Lustrel", 1, "2.0")));
    check(server.url("/feed.json"));
    EXPECT_TRUE(updater.getUpdateAvailable());
    for (const char* path : { "/feed.json", "/feed.json.sig" }) {
        const QByteArray head = server.requestHead(QString::fromLatin1(path)).toLower();
        EXPECT_FALSE(head.isEmpty()) << path;
        EXPECT_FALSE(head.contains("gzip") || head.contains("deflate")) << path << "\n" << head.toStdString();
    }
}

// A signed download link carries its secret in the query (or a fragment):
// the installer is named by the address's path alone, so the secret reaches
// neither the file name, nor the state file's records, nor the log.
TEST_F(UpdaterTest, InstallerNameLeavesOutTheDownloadAddressQuery)
{
    const char* const tails[] = { "?token=t0k3n", "?sig=a/t0k3n", "#t0k3n", "?x=1#a/t0k3n" };
    for (const char* tail : tails) {
        SCOPED_TRACE(tail);
        QTemporaryDir own;
        Updater u;
        configure(u);
        u.setStatePath(own.filePath(QStringLiteral("state.ini")));
        u.setDownloadDir(own.path());
        u.setModuleVersion(QStringLiteral("1.3.0.66"));
        offerInstaller(QStringLiteral("setup-2.0.run"), QString::fromLatin1(tail));
        BoxAnswerer boxes([](QMessageBox* box) {
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            return yes ? yes : box->button(QMessageBox::Cancel);
        });
        QSignalSpy finished(&u, &Updater::downloadFinished);
        u.setNotifyOnUpdate(true);
        check(u, server.url("/feed.json"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
        EXPECT_EQ(finished.first().at(1).toString(), own.filePath(QStringLiteral("updates/setup-2.0.run")));
        const QStringList files = QDir(own.filePath(QStringLiteral("updates"))).entryList(QDir::Files);
        EXPECT_EQ(files, QStringList{ QStringLiteral("setup-2.0.run") });
        QFile state(own.filePath(QStringLiteral("state.ini")));
        ASSERT_TRUE(state.open(QIODevice::ReadOnly));
        EXPECT_FALSE(state.readAll().contains("t0k3n"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.texts.size() == 2; }, 5000));
    }
}

// Text from the server or the feed reaches the terminal log with its control
// characters escaped: none of it can drive the terminal (clear it, retitle
// the window, fake or hide lines).
TEST_F(UpdaterTest, LogsEscapeControlCharactersFromServerAndFeed)
{
    const QByteArray control = "\x1b]0;owned\x07\x1b[2J\rfake line";
    // The server answers `path` with `status` and the control characters as
    // its reason phrase.
    const auto failWithControlReason = [&](const char* path, int status) {
        TestRoute r;
        r.status = status;
        r.reason = control;
        server.route(QString::fromLatin1(path), r);
    };
    struct Case {
        const char* what;
        std::function<void()> serve;
    };
    const Case cases[] = {
        { "reason phrase of a failed feed", [&] { failWithControlReason("/feed.json", 404); } },
        { "reason phrase of a failed signature",
          [&] {
              server.serve("/feed.json", feedJson(entry("Quorvel Lustrel", 1, "2.0")));
              failWithControlReason("/feed.json.sig", 500);
          } },
        { "invalid version in a signed feed",
          [&] {
              publish("/feed.json", feedJson(entry("Quorvel Lustrel", 1,
                                                   QStringLiteral("2.0\\u001b]0;owned\\u0007\\u009b2J\\rfake"))));
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.reset();
        c.serve();
        WarningLog warnings;
        check(server.url("/feed.json"));
        ASSERT_FALSE(warnings.lines().isEmpty());
        for (const QString& line : warnings.lines()) {
            for (const QChar ch : line)
                EXPECT_FALSE(ch.unicode() < 0x20 || (ch.unicode() >= 0x7f && ch.unicode() <= 0x9f))
                    << "control character " << ch.unicode() << " in: " << line.toStdString();
        }
    }
}

// The download folder planted as a link to another folder: downloads refuse
// it, and the clean-up at the check does not reach through it either.
TEST_F(UpdaterTest, CleanUpDoesNotFollowALinkedDownloadFolder)
{
    const QDir elsewhere(dir.filePath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QDir().mkpath(elsewhere.path()));
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.filePath(QStringLiteral("updates"))));
    QSettings state(dir.filePath(QStringLiteral("state.ini")), QSettings::IniFormat);
    state.setValue(QStringLiteral("installers/setup-1.2.run"), QStringLiteral("1.2"));
    state.sync();
    const char* const names[] = { "setup-1.2.run", "movie.part" };
    for (const char* name : names) {
        QFile f(elsewhere.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    publish("/feed.json", feedJson(entry("Quorvel Lustrel", 1, "1.0")));
    check(server.url("/feed.json"));
    for (const char* name : names)
        EXPECT_TRUE(QFile::exists(elsewhere.filePath(QString::fromLatin1(name)))) << name;
}

// A copy of the program elsewhere may run at the same time and be in the
// middle of a download: the partial file it holds (locked) survives this
// copy's check; once released it is a left-over and goes.
TEST_F(UpdaterTest, CheckLeavesThePartialFileOfARunningDownloadAlone)
{
    const QDir updates(dir.filePath(QStringLiteral("updates")));
    ASSERT_TRUE(updatesecurity::makePrivateFolder(updates.path()));
    const QString part = updates.filePath(QStringLiteral("setup-2.0.run.part"));
    const int held = updatesecurity::createPartialFile(part);  // as the other copy's download
    ASSERT_GE(held, 0);
    publish("/feed.json", feedJson(entry("Quorvel Lustrel", 1, "2.0")));
    struct Step {
        bool held;
        bool kept;
    };
    const Step steps[] = { { true, true }, { false, false } };
    for (const Step& s : steps) {
        if (!s.held)
            ::close(held);
        check(server.url("/feed.json"));
        EXPECT_EQ(QFile::exists(part), s.kept) << "held: " << s.held;
    }
}

// A lock file of the state file that can be neither taken nor cleared (here a
// folder of that name) must not freeze the check or the download: the feed's
// time and the installer's version are kept for the run and written by the
// first check once the lock has gone. A write that waits for the lock never
// returns, so the test runs its check in a process of its own: it starts this
// program again on this test alone, which then does the check.
TEST_F(UpdaterTest, StuckStateLockDoesNotFreezeTheCheck)
{
    if (!qEnvironmentVariableIsEmpty("LUSTREL_STUCK_LOCK_PART")) {
        const QString file = dir.filePath(QStringLiteral("state.ini"));
        const QString lock = file + QStringLiteral(".lock");
        ASSERT_TRUE(QDir().mkpath(lock));
        const QString saved = downloadAndDecline(QStringLiteral("setup-2.0.run"));
        ASSERT_FALSE(saved.isEmpty());
        EXPECT_FALSE(QSettings(file, QSettings::IniFormat).contains(QStringLiteral("feed/issued")));

        ASSERT_TRUE(QDir().rmdir(lock));
        check(server.url("/feed.json"));
        const QSettings state(file, QSettings::IniFormat);
        EXPECT_TRUE(state.contains(QStringLiteral("feed/issued")));
        EXPECT_EQ(state.value(QStringLiteral("installers/setup-2.0.run")).toString(), QStringLiteral("2.0"));
        EXPECT_TRUE(QFile::exists(saved));
        return;
    }
    QProcess part;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUSTREL_STUCK_LOCK_PART"), QStringLiteral("1"));
    part.setProcessEnvironment(env);
    part.setProcessChannelMode(QProcess::MergedChannels);
    part.start(QCoreApplication::applicationFilePath(),
               { QStringLiteral("--gtest_filter=UpdaterTest.StuckStateLockDoesNotFreezeTheCheck") });
    const bool ended = part.waitForFinished(60000);
    if (!ended) {
        part.kill();
        part.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(part.readAll());
    ASSERT_TRUE(ended) << "a state write waits for the lock without end";
    EXPECT_EQ(part.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(part.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}
