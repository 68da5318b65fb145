// A small HTTP(S) server on 127.0.0.1 for the update checker's tests. Its
// certificate comes from a certificate authority made up when the server
// starts; trustTestAuthority() adds that authority to this process's default
// SSL configuration only, never to the system.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTcpServer>

struct TestRoute {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, the response claims this Content-Length and the connection
    // closes after the body: a truncated transfer.
    qint64 claimedLength = -1;
    // When 0 or more, the body is that many bytes made up as the client reads
    // them (no Content-Length): a flood that never sits in the server whole.
    qint64 streamBytes = -1;
    // When above 0, the body goes out one byte per this many milliseconds: a
    // stalling server.
    int dripMs = 0;
    // Whether the head names the body's length.
    bool sendLength = true;
    // The status line's reason phrase.
    QByteArray reason = "Test";
};

class TestHttpServer : public QTcpServer {
    Q_OBJECT
public:
    // secure: HTTPS with the made-up authority's certificate; else plain HTTP.
    explicit TestHttpServer(bool secure);

    QString url(const QString& path) const;
    void route(const QString& path, const TestRoute& r) { routes[path] = r; }
    void serve(const QString& path, const QByteArray& body) { routes[path] = TestRoute{ 200, {}, body, -1 }; }
    void redirect(const QString& path, const QString& target, int status = 302)
    {
        routes[path] = TestRoute{ status, { { "Location", target.toUtf8() } }, QByteArray(), -1 };
    }
    QStringList requestedPaths() const { return requested; }
    // The header lines of the last request for a path.
    QByteArray requestHead(const QString& path) const { return heads.value(path); }
    // Forgets every route and what was asked and sent so far.
    void reset()
    {
        routes.clear();
        requested.clear();
        heads.clear();
        sent.clear();
    }
    // Body bytes handed to the connection for a path, summed over requests.
    qint64 sentBytes(const QString& path) const { return sent.value(path); }
    // Adds the authority that signed every secure test server's certificate.
    static void trustTestAuthority();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void answer(QTcpSocket* socket);

    bool secure;
    QMap<QString, TestRoute> routes;
    QStringList requested;
    QMap<QString, qint64> sent;
    QMap<QString, QByteArray> heads;
};
