/*
 * Keeps the state behind the application object, with the primary's and the secondary's work in
 * one class. A shared-memory block records who is primary, while a local server and local sockets
 * carry data between the processes. Each tracked connection has a ConnectionInfo, which starts out
 * waiting for the init header.
 */
#pragma once
#include "SingleInstanceProtocol.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// Whether the block names a primary that cannot be serving any more: its
// process has ended or runs another program, or the id is this process's own.
bool recordedPrimaryIsGone(const InstanceBlock& block, qint64 ownPid, const QString& exePath);

class QLocalServer;
class QLocalSocket;
class QSharedMemory;
class SingleApplication;

struct ConnectionInfo
{
    qint64 msgLen = 0;
    quint32 instanceId = 0;
    quint8 stage = InitHeader;
};

class SingleApplicationPrivate : public QObject
{
    Q_OBJECT
public:
    explicit SingleApplicationPrivate(SingleApplication* q);
    ~SingleApplicationPrivate() override;

    void genBlockServerName();
    void initializeMemoryBlock();
    void startPrimary();
    void startSecondary();
    // Hides the free blockChecksum(const InstanceBlock&) inside this class, so members must call
    // that one as ::blockChecksum.
    quint16 blockChecksum() const;
    qint64 primaryPid() const;
    QString primaryUser() const;
    QString getUsername() const;
    void appendUserData(const QString& data);
    bool connectToPrimary(int msecs, ConnectionKind kind);
    bool writeConfirmedFrame(int msecs, const QByteArray& data);
    bool writeConfirmedMessage(int msecs, const QByteArray& message);
    bool isFrameComplete(QLocalSocket* socket);
    void readMessageHeader(QLocalSocket* socket, ConnectionStage nextStage);
    void readInitMessageBody(QLocalSocket* socket);
    void writeAck(QLocalSocket* socket);
    static void randomSleep();

    // The block lives in shared memory, so hold its lock for as long as the returned pointer is
    // used.
    InstanceBlock* block() const;
    bool primaryRecordedButGone() const;

public slots:
    void slotConnectionEstablished();
    void slotDataAvailable(QLocalSocket* socket, quint32 instanceId);
    void slotClientConnectionClosed(QLocalSocket* socket, quint32 instanceId);

public:
    SingleApplication* q;
    QSharedMemory* memory = nullptr;
    QLocalSocket* socket = nullptr;
    QLocalServer* server = nullptr;
    quint32 instanceNumber = 0;
    QString blockServerName;
    int options = 0;
    // Keyed by socket address: an entry must go when its socket does, or a new socket at the same
    // address would inherit its stage.
    QMap<QLocalSocket*, ConnectionInfo> connectionMap;
    QStringList userDataList;
};
