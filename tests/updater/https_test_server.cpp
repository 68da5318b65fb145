/*
 * Answers HTTP or HTTPS requests on loopback from a table of canned routes and records what was
 * asked and how much body was sent. For HTTPS, a certificate authority and a server certificate
 * signed by it are built in memory on first use and shared by the whole process. Each connection
 * collects a request head, looks up its path and then answers in one of three ways: dripped,
 * streamed or written at once. The server closes the connection after each of them.
 */
#include "https_test_server.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// The authority's private key is not kept, so no further certificate can be signed once this is
// built.
struct Authority {
    QSslCertificate caCert;
    QSslCertificate serverCert;
    QSslKey serverKey;
};

// The caller owns the key and frees it with EVP_PKEY_free.
EVP_PKEY* newKey()
{
    return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
}

// X509_add_ext stores its own copy, so the extension is freed here; -1 appends it after those
// already present.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null issuer makes a self-signed authority; otherwise the result is a server certificate signed
// with issuerKey. The caller frees it.
X509* newCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
    X509* cert = X509_new();
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starting an hour in the past tolerates small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (!issuer) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // Clients connect by address, so the host check needs an IP entry here that matches the
        // one in url().
        addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers every field and extension set above.
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

QByteArray pem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The data still belongs to the BIO, so it is copied before the BIO is freed.
    QByteArray out(data, int(n));
    BIO_free(bio);
    return out;
}

QByteArray pem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QByteArray out(data, int(n));
    BIO_free(bio);
    return out;
}

const Authority& authority()
{
    // A static local runs this once, so trustTestAuthority() and every secure server see the same
    // authority.
    static const Authority made = [] {
        Authority a;
        EVP_PKEY* caKey = newKey();
        X509* ca = newCert(caKey, "Lustrel test authority", nullptr, nullptr, 1);
        EVP_PKEY* serverKey = newKey();
        X509* server = newCert(serverKey, "127.0.0.1", ca, caKey, 2);
        a.caCert = QSslCertificate(pem(ca));
        a.serverCert = QSslCertificate(pem(server));
        a.serverKey = QSslKey(pem(serverKey), QSsl::Ec);
        X509_free(server);
        X509_free(ca);
        EVP_PKEY_free(serverKey);
        EVP_PKEY_free(caKey);
        return a;
    }();
    return made;
}

} // namespace

TestHttpServer::TestHttpServer(bool secure)
    : secure(secure)
{
    // Port 0 lets the system pick a free port, which url() reads back through serverPort().
    listen(QHostAddress::LocalHost, 0);
}

void TestHttpServer::trustTestAuthority()
{
    // The default configuration is a copy, so it must be set again to take effect.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(authority().caCert);
    QSslConfiguration::setDefaultConfiguration(conf);
}

QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(secure ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(serverPort())
        .arg(path);
}

void TestHttpServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket* socket = nullptr;
    if (secure) {
        auto* ssl = new QSslSocket(this);
        ssl->setSocketDescriptor(socketDescriptor);
        // Certificate and key must be in place before the server side of the handshake starts.
        ssl->setLocalCertificate(authority().serverCert);
        ssl->setPrivateKey(authority().serverKey);
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(socketDescriptor);
    }
    // A request may arrive in pieces; the buffer lives as long as the handler that shares it.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer]() {
        buffer->append(socket->readAll());
        if (!buffer->contains("\r\n\r\n"))
            return;
        // "GET /setup.run HTTP/1.1" splits into three parts, and the second is the path.
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine[1]) : QString();
        heads[path] = buffer->left(buffer->indexOf("\r\n\r\n"));
        buffer->clear();
        requested << path;
        const auto it = routes.constFind(path);
        // The route is copied, so changing the table later does not alter an answer under way.
        TestRoute r = it != routes.constEnd() ? it.value() : TestRoute{ 404, {}, "not found", -1 };
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " " + r.reason + "\r\n";
        for (const auto& h : r.headers)
            head += h.first + ": " + h.second + "\r\n";
        // A claimed length of 100 with a 10-byte body announces 100, then closes after 10.
        const qint64 length = r.claimedLength >= 0 ? r.claimedLength : r.body.size();
        if (r.sendLength && r.streamBytes < 0)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (r.dripMs > 0) {
            socket->write(head);
            // The socket owns the timer, so dripping ends if the client goes away.
            auto* drip = new QTimer(socket);
            auto next = std::make_shared<int>(0);
            connect(drip, &QTimer::timeout, socket, [this, socket, drip, next, path, body = r.body]() {
                // The close takes a tick of its own: 3 bytes at 100 ms go out at about 100, 200
                // and 300 ms, and the close follows at 400.
                if (*next >= body.size()) {
                    drip->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.mid((*next)++, 1));
                sent[path] += 1;
            });
            drip->start(r.dripMs);
        } else if (r.streamBytes >= 0) {
            socket->write(head);
            // Keeps a bounded amount queued and tops it up as it drains.
            auto left = std::make_shared<qint64>(r.streamBytes);
            // An encrypting socket passes data on at once, so what waits for
            // the wire is counted on both levels.
            auto* ssl = qobject_cast<QSslSocket*>(socket);
            auto pending = [socket, ssl]() {
                return socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
            };
            // A 150000-byte stream goes out as chunks of 65536, 65536 and 18928. The count left is
            // shared, because each connect below stores its own copy of this lambda.
            auto pump = [this, socket, left, path, pending]() {
                while (*left > 0 && pending() < 256 * 1024) {
                    const qint64 n = std::min<qint64>(*left, 64 * 1024);
                    socket->write(QByteArray(int(n), 'x'));
                    *left -= n;
                    sent[path] += n;
                }
                if (*left == 0)
                    socket->disconnectFromHost();  // after what is queued
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            if (ssl)
                connect(ssl, &QSslSocket::encryptedBytesWritten, socket, pump);
            // The first call starts the flow, since the signals above fire only after something
            // was written.
            pump();
        } else {
            socket->write(head + r.body);
            sent[path] += r.body.size();
            // Queued data is still sent before the connection closes.
            socket->disconnectFromHost();
        }
    });
    // Deleting the socket also drops its handlers, with the buffer and counters they hold.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}
