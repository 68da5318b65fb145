#include "QSimpleUpdater.h"
#include "UpdateSecurity.h"
#include "Updater.h"
#include "box_answerer.h"
#include "https_test_server.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <openssl/evp.h>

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

QByteArray feedJson(const QString& entries, const QString& platform = QStringLiteral("linux"))
{
    return QStringLiteral("{\"%1\": [%2]}").arg(platform, entries).toUtf8();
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
    Updater updater;
    int quits = 0;

    void SetUp() override
    {
        setApplicationQuitHandler([this]() { ++quits; });
        updater.setModuleName(QStringLiteral("Quorvel Lustrel"));
        updater.setModuleVersion(QStringLiteral("1.3.0.66"));
        updater.setChannel(1);
        updater.setPlatformKey(QStringLiteral("linux"));
        updater.setPublicKey(signer.publicKey());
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
    QString check(const QString& address)
    {
        updater.setUrl(address);
        QSignalSpy done(&updater, &Updater::checkingFinished);
        updater.checkForUpdates();
        EXPECT_TRUE(done.wait(10000));
        return done.isEmpty() ? QString() : done.first().first().toString();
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(Updater::compare(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.newer) << c.a << " vs " << c.b;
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
    fresh.setPublicKey(signer.publicKey());
    fresh.setModuleName(QStringLiteral("Quorvel Lustrel"));
    fresh.setChannel(1);
    fresh.setPlatformKey(QStringLiteral("linux"));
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
        u.setPublicKey(signer.publicKey());
        u.setModuleName(QStringLiteral("Quorvel Lustrel"));
        u.setChannel(1);
        u.setPlatformKey(QStringLiteral("linux"));
        u.setUrl(c.setup());
        QSignalSpy done(&u, &Updater::checkingFinished);
        BoxAnswerer boxes(QMessageBox::No);
        u.checkForUpdates();
        ASSERT_TRUE(done.wait(10000)) << c.what;
        EXPECT_FALSE(u.getUpdateAvailable()) << c.what;
        EXPECT_TRUE(boxes.texts.isEmpty()) << c.what;
    }
    EXPECT_TRUE(plain.requestedPaths().isEmpty() || plain.requestedPaths() == QStringList{ "/feed.json" });

    // With a signed feed under the right key the same content is accepted.
    publish("/ok.json", feed);
    check(server.url("/ok.json"));
    EXPECT_TRUE(updater.getUpdateAvailable());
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
