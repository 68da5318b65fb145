/*
 * Makes the first process of an application the primary and lets later ones find it through a
 * shared memory block and a local socket, both named by the same key. The constructor decides the
 * role while holding the block's lock: it waits for a consistent block, discards a dead primary's
 * record, then becomes primary, registers as secondary, or notifies the primary and exits.
 * Messages travel as a header frame and a body frame, and the sender waits for a one-byte answer
 * after each. On the primary's side, connectionMap holds each socket's stage, which picks the
 * handler for the bytes that arrive.
 */
#include "SingleApplication.h"

#include "Platform.h"
#include "SingleApplication_p.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSharedMemory>
#include <QThread>

#include <cstdlib>

// ---------------------------------------------------------------------------
// SingleApplicationPrivate

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication* q)
    : q(q)
{
}

// Only the primary has a server, so a secondary that ends leaves the primary's record alone.
// Closing the server and clearing the record happen under one lock, so a process starting
// meanwhile finds either the old primary or none.
SingleApplicationPrivate::~SingleApplicationPrivate()
{
    if (socket) {
        socket->close();
        delete socket;
        socket = nullptr;
    }
    if (memory) {
        memory->lock();
        if (server) {
            server->close();
            delete server;
            server = nullptr;
            blockClearPrimary(*block());
        }
        memory->unlock();
        delete memory;
        memory = nullptr;
    }
}

// Takes no lock itself. The pointer leads straight into shared memory, so it holds only while the
// block is attached, and callers that change the block must own the lock.
InstanceBlock* SingleApplicationPrivate::block() const
{
    return static_cast<InstanceBlock*>(memory->data());
}

// Needs the options and user data set beforehand, and must run before the memory block or the
// server is created, since both take their name from the result.
void SingleApplicationPrivate::genBlockServerName()
{
    KeyInputs in;
    in.applicationName = QCoreApplication::applicationName();
    in.organizationName = QCoreApplication::organizationName();
    in.organizationDomain = QCoreApplication::organizationDomain();
    in.userData = userDataList;
    // With KeyWithoutVersion the field stays empty, so versions 1.0 and 2.0 supply the same inputs
    // here and can meet as one application.
    if (!(options & SingleApplication::KeyWithoutVersion))
        in.version = QCoreApplication::applicationVersion();
    if (!(options & SingleApplication::KeyWithoutPath))
        in.executablePath = QCoreApplication::applicationFilePath();
    if (options & SingleApplication::UserScope)
        in.userName = getUsername();
    blockServerName = makeBlockKey(in);
}

void SingleApplicationPrivate::initializeMemoryBlock()
{
    blockInitialize(*block());
}

// Called with the memory lock held, so other starts can't read the record until the server has
// been set up too. A failed listen is only logged; server stays set, and isPrimary() goes by that.
void SingleApplicationPrivate::startPrimary()
{
    blockSetPrimary(*block(), QCoreApplication::applicationPid(), getUsername());
    instanceNumber = 0;

    // On Unix a primary that crashed leaves its socket file behind, and listen() would then fail
    // because the name is taken.
    QLocalServer::removeServer(blockServerName);
    server = new QLocalServer();
    // Must precede listen(), which applies the access rights when it creates the socket.
    server->setSocketOptions((options & SingleApplication::UserScope) ? QLocalServer::UserAccessOption
                                                                      : QLocalServer::WorldAccessOption);
    if (!server->listen(blockServerName))
        qWarning() << "SingleApplication: Unable to listen:" << server->errorString();
    connect(server, &QLocalServer::newConnection, this, &SingleApplicationPrivate::slotConnectionEstablished);
}

// Called with the lock held, so two secondaries can't draw the same number: the first gets 1, the
// next 2, while the primary has 0. The count isn't lowered when a secondary ends.
void SingleApplicationPrivate::startSecondary()
{
    InstanceBlock* b = block();
    b->secondaryCount += 1;
    instanceNumber = static_cast<quint32>(b->secondaryCount);
    // Renewed before the lock is released, because a starting process waits until the block is
    // consistent. The leading :: picks the free function over the member of the same name.
    b->checksum = ::blockChecksum(*b);
}

quint16 SingleApplicationPrivate::blockChecksum() const
{
    return ::blockChecksum(*block());
}

// Not for use by code that already holds the lock, since the unlock here would release it; the
// constructor therefore reads the block directly.
qint64 SingleApplicationPrivate::primaryPid() const
{
    memory->lock();
    const qint64 pid = block()->primaryPid;
    memory->unlock();
    return pid;
}

QString SingleApplicationPrivate::primaryUser() const
{
    memory->lock();
    const QString user = blockPrimaryUser(*block());
    memory->unlock();
    return user;
}

QString SingleApplicationPrivate::getUsername() const
{
    return platformUserName();
}

// The data becomes part of the key, so it has no effect on the name once genBlockServerName() has
// run.
void SingleApplicationPrivate::appendUserData(const QString& data)
{
    userDataList.append(data);
}

// The cheap comparisons come before the questions to the system. A block without a primary gives
// false: nobody is gone, and the constructor handles that case itself.
bool recordedPrimaryIsGone(const InstanceBlock& block, qint64 ownPid, const QString& exePath)
{
    if (block.primary == 0)
        return false;
    // The id of a primary that died may be handed out again, also to the very
    // process now starting (in a sandbox or container every start gets the same
    // small id); a block naming this process names no running primary.
    if (block.primaryPid == ownPid)
        return true;
    // A primary recorded under this user's name ran as this user; the id now
    // held by another user's process (a system service, say, whose program
    // this user may not even look at) is no primary of ours.
    if (blockPrimaryUser(block) == platformUserName() && platformProcessOfAnotherUser(block.primaryPid))
        return true;
    return !platformProcessRuns(block.primaryPid, exePath);
}

bool SingleApplicationPrivate::primaryRecordedButGone() const
{
    // Called with the lock held. A primary that was killed never ran its release,
    // so the block still names it; without this check every later start would
    // give up and end without a window.
    return recordedPrimaryIsGone(*block(), QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath());
}

// Scales a 32-bit random number to 0 to 9 and adds 8, giving 8 to 17 ms: 2^31 times 10, shifted
// right by 32, is 5, so 13 ms. The 64-bit product can't overflow. The spread keeps processes
// started together from retrying in step.
void SingleApplicationPrivate::randomSleep()
{
    const quint32 r = QRandomGenerator::global()->generate();
    QThread::msleep(8 + static_cast<unsigned long>((quint64(r) * 10) >> 32));
}

// One time budget covers connecting and the init message. A socket already connected returns true
// at once, so the init message isn't sent twice on one connection.
bool SingleApplicationPrivate::connectToPrimary(int msecs, ConnectionKind kind)
{
    QElapsedTimer timer;
    timer.start();
    if (!socket)
        socket = new QLocalSocket();
    if (socket->state() == QLocalSocket::ConnectedState)
        return true;

    // The deadline is tested after the attempt, so even a zero timeout tries once. A failed
    // attempt leaves the socket unconnected, and the next pass starts a new one after the pause.
    for (;;) {
        randomSleep();
        if (socket->state() != QLocalSocket::ConnectingState)
            socket->connectToServer(blockServerName, QIODevice::ReadWrite);
        if (socket->state() == QLocalSocket::ConnectingState) {
            // A negative time would make waitForConnected() wait without bound, hence the test for
            // a positive rest.
            const qint64 left = msecs - timer.elapsed();
            if (left > 0)
                socket->waitForConnected(static_cast<int>(left));
        }
        if (socket->state() == QLocalSocket::ConnectedState)
            break;
        if (timer.elapsed() >= msecs)
            return false;
    }

    // The handshake gets what is left: with 1000 ms given and 300 spent on connecting, 700 remain
    // for both of its frames.
    const QByteArray init = buildInitMessage(blockServerName, kind, instanceNumber);
    return writeConfirmedMessage(static_cast<int>(msecs - timer.elapsed()), init);
}

// Holding back the next frame until this one is answered lets the receiver take everything in its
// buffer as a single frame. False means unconfirmed, not necessarily undelivered.
bool SingleApplicationPrivate::writeConfirmedFrame(int msecs, const QByteArray& data)
{
    socket->write(data);
    socket->flush();
    // A time that has run out ends the wait at once; Qt would wait without bound
    // for a negative one.
    if (socket->bytesAvailable() < 1) {
        if (msecs <= 0 || !socket->waitForReadyRead(msecs))
            return false;
    }
    // The answer must be consumed, or it would pass for the confirmation of the next frame. Its
    // value isn't checked.
    socket->read(1);
    return true;
}

// The header announces the body's size, and the body isn't sent unless the header was confirmed.
// Both share the budget: if the header takes 200 of 1000 ms, the body has 800.
bool SingleApplicationPrivate::writeConfirmedMessage(int msecs, const QByteArray& message)
{
    QElapsedTimer timer;
    timer.start();
    if (!writeConfirmedFrame(static_cast<int>(msecs - timer.elapsed()), headerFrame(message.size())))
        return false;
    return writeConfirmedFrame(static_cast<int>(msecs - timer.elapsed()), message);
}

void SingleApplicationPrivate::slotConnectionEstablished()
{
    QLocalSocket* next = server->nextPendingConnection();
    if (!next)
        return;
    if ((options & SingleApplication::UserScope) && !platformPeerIsSameUser(next->socketDescriptor())) {
        qWarning() << "SingleApplication: refused a connection from another user.";
        next->abort();
        next->deleteLater();
        return;
    }
    // Entered before the handlers are connected, because they look the socket up here.
    connectionMap.insert(next, ConnectionInfo());

    // The instance number is looked up at closing time, since it isn't known until the init
    // message has been read.
    connect(next, &QLocalSocket::aboutToClose, this,
            [this, next]() { slotClientConnectionClosed(next, connectionMap[next].instanceId); });
    // Disconnection schedules the deletion, and destruction removes the map entry, so the map
    // keeps no pointer to a deleted socket.
    connect(next, &QLocalSocket::disconnected, next, &QLocalSocket::deleteLater);
    connect(next, &QLocalSocket::destroyed, this, [this, next]() { connectionMap.remove(next); });
    connect(next, &QLocalSocket::readyRead, this, [this, next]() {
        // A connection goes through InitHeader and InitBody once, then alternates between
        // MessageHeader and MessageBody. A handler that finds too few bytes returns without
        // changing the stage, and the next readyRead tries again.
        switch (connectionMap[next].stage) {
        case InitHeader:
            readMessageHeader(next, InitBody);
            break;
        case InitBody:
            readInitMessageBody(next);
            break;
        case MessageHeader:
            readMessageHeader(next, MessageBody);
            break;
        case MessageBody:
            slotDataAvailable(next, connectionMap[next].instanceId);
            break;
        default:
            break;
        }
    });
}

// With msgLen 20 and 12 bytes arrived this is false, and the 12 stay buffered in the socket until
// the rest comes.
bool SingleApplicationPrivate::isFrameComplete(QLocalSocket* sock)
{
    if (!connectionMap.contains(sock))
        return false;
    return sock->bytesAvailable() >= connectionMap[sock].msgLen;
}

void SingleApplicationPrivate::readMessageHeader(QLocalSocket* sock, ConnectionStage nextStage)
{
    if (!connectionMap.contains(sock) || sock->bytesAvailable() < 8)
        return;
    const qint64 length = readHeaderFrame(sock->read(8));
    // A negative length, or an init body far larger than any key, is no frame of
    // ours: drop the connection instead of waiting for bytes that never make sense.
    if (length < 0 || (nextStage == InitBody && length > kMaxInitBodySize)) {
        qWarning() << "SingleApplication: dropped a connection that announced a frame of" << length << "bytes.";
        sock->abort();
        sock->deleteLater();
        return;
    }
    // Stage and length are stored before the answer goes out, since the answer is what makes the
    // sender transmit the body.
    ConnectionInfo& info = connectionMap[sock];
    info.stage = nextStage;
    info.msgLen = length;
    writeAck(sock);
    // Bytes of the body that came with the header do not raise a new readyRead.
    if (sock->bytesAvailable() > 0)
        QMetaObject::invokeMethod(sock, "readyRead", Qt::QueuedConnection);
}

void SingleApplicationPrivate::readInitMessageBody(QLocalSocket* sock)
{
    if (!isFrameComplete(sock))
        return;
    const QByteArray body = sock->readAll();
    InitMessage message;
    if (!parseInitMessage(body, blockServerName, &message)) {
        qWarning() << "SingleApplication: dropped a connection with an invalid init message.";
        sock->abort();
        sock->deleteLater();
        return;
    }
    ConnectionInfo& info = connectionMap[sock];
    info.instanceId = message.instanceNumber;
    info.stage = MessageHeader;
    // A Reconnect connection comes from sendMessage() in a running instance, so it isn't reported
    // as a start.
    if (message.kind == NewInstance
        || (message.kind == SecondaryInstance && (options & SingleApplication::NotifySecondaryStarts)))
        emit q->instanceStarted();
    // Sent after the signal, so directly connected slots have finished before a waiting new
    // process gets its answer and exits.
    writeAck(sock);
}

// The answer follows the signal, so the sender's wait includes the time that directly connected
// slots take.
void SingleApplicationPrivate::slotDataAvailable(QLocalSocket* sock, quint32 instanceId)
{
    if (!isFrameComplete(sock))
        return;
    const QByteArray message = sock->readAll();
    emit q->receivedMessage(instanceId, message);
    writeAck(sock);
    // Going back to MessageHeader lets the same connection carry further messages. The lookup
    // comes first because operator[] would insert an entry for a socket already removed.
    if (connectionMap.contains(sock))
        connectionMap[sock].stage = MessageHeader;
}

// A body cut short is not delivered, because slotDataAvailable() still requires the full announced
// length.
void SingleApplicationPrivate::slotClientConnectionClosed(QLocalSocket* sock, quint32 instanceId)
{
    // Only a connection that passed its init message may deliver a last message;
    // bytes left by a peer that never identified itself are dropped.
    if (sock->bytesAvailable() > 0 && connectionMap.value(sock).stage == MessageBody)
        slotDataAvailable(sock, instanceId);
}

void SingleApplicationPrivate::writeAck(QLocalSocket* sock)
{
    sock->putChar('\n');
}

// ---------------------------------------------------------------------------
// SingleApplication

SingleApplication::SingleApplication(int& argc, char* argv[], bool allowSecondary, int options, int timeout,
                                     const QString& userData)
    : QApplication(argc, argv), d(new SingleApplicationPrivate(this))
{
    d->options = options;
    if (!userData.isEmpty())
        d->appendUserData(userData);
    d->genBlockServerName();
    SingleApplicationPrivate::randomSleep();

    d->memory = new QSharedMemory(d->blockServerName);
    if (d->memory->create(kInstanceBlockSize, QSharedMemory::ReadWrite)) {
        if (!d->memory->lock()) {
            qCritical() << "SingleApplication: Unable to lock memory block after create.";
            abortWithBlockError();
        }
        // Another process may attach between create() and lock() and see the block before it is
        // filled; the consistency loop below makes it wait.
        d->initializeMemoryBlock();
    } else if (d->memory->error() == QSharedMemory::AlreadyExists) {
        // An existing block doesn't prove a running primary: on Unix the segment can outlive a
        // crashed process.
        if (!d->memory->attach(QSharedMemory::ReadWrite)) {
            qCritical() << "SingleApplication: Unable to attach to shared memory block.";
            abortWithBlockError();
        }
        if (!d->memory->lock()) {
            qCritical() << "SingleApplication: Unable to lock memory block after attach.";
            abortWithBlockError();
        }
    } else {
        qCritical() << "SingleApplication: Unable to create block.";
        abortWithBlockError();
    }

    QElapsedTimer timer;
    timer.start();
    // Entered and left with the lock held. It is released during the pause so that the process
    // that created the block can fill it in.
    for (;;) {
        if (blockConsistent(*d->block()))
            break;
        if (timer.elapsed() > 5000) {
            qWarning() << "SingleApplication: Shared memory block has been in an inconsistent state from more "
                          "than 5s. Assuming primary instance failure.";
            // The loop doesn't end here; the next pass checks the fresh block again after retaking
            // the lock.
            d->initializeMemoryBlock();
        }
        if (!d->memory->unlock()) {
            qDebug() << "SingleApplication: Unable to unlock memory for random wait.";
            qDebug() << d->memory->errorString();
        }
        SingleApplicationPrivate::randomSleep();
        if (!d->memory->lock()) {
            qCritical() << "SingleApplication: Unable to lock memory after random wait.";
            abortWithBlockError();
        }
    }

    // The lock stays held from this check until the new primary is recorded, so two processes
    // starting at once can't both take over.
    if (d->primaryRecordedButGone()) {
        qWarning().nospace() << "SingleApplication: the recorded primary instance (pid " << d->block()->primaryPid
                             << ") is no longer running; taking over as primary.";
        d->initializeMemoryBlock();
    }

    if (d->block()->primary == 0) {
        d->startPrimary();
        if (!d->memory->unlock()) {
            qDebug() << "SingleApplication: Unable to unlock memory after primary start.";
            qDebug() << d->memory->errorString();
        }
        return;
    }

    if (allowSecondary) {
        d->startSecondary();
        // The result is ignored: this process carries on as a secondary even when the primary
        // doesn't answer in time.
        if (d->options & NotifySecondaryStarts)
            d->connectToPrimary(timeout, SecondaryInstance);
        if (!d->memory->unlock()) {
            qDebug() << "SingleApplication: Unable to unlock memory after secondary start.";
            qDebug() << d->memory->errorString();
        }
        return;
    }

    if (!d->memory->unlock()) {
        qDebug() << "SingleApplication: Unable to unlock memory at end of execution.";
        qDebug() << d->memory->errorString();
    }
    // The process ends inside the constructor with a success code, whether or not the primary
    // answered, so the caller's code after construction doesn't run.
    d->connectToPrimary(timeout, NewInstance);
    // exit() doesn't unwind the stack, so a local application object would never be destroyed;
    // deleting d here closes the socket and detaches from the memory.
    delete d;
    d = nullptr;
    ::exit(EXIT_SUCCESS);
}

SingleApplication::~SingleApplication()
{
    delete d;
}

// Doesn't return, and the constructor relies on that after each failure. The error is printed
// first because deleting d also deletes the memory object that holds it.
void SingleApplication::abortWithBlockError()
{
    qCritical() << "SingleApplication: " << d->memory->error() << d->memory->errorString();
    delete d;
    d = nullptr;
    ::exit(EXIT_FAILURE);
}

// The server is created in startPrimary() alone, so its presence marks the role.
bool SingleApplication::isPrimary() const { return d->server != nullptr; }
bool SingleApplication::isSecondary() const { return d->server == nullptr; }
quint32 SingleApplication::instanceId() const { return d->instanceNumber; }
qint64 SingleApplication::primaryPid() const { return d->primaryPid(); }
QString SingleApplication::primaryUser() const { return d->primaryUser(); }
QString SingleApplication::currentUser() const { return d->getUsername(); }
QStringList SingleApplication::userData() const { return d->userDataList; }
QString SingleApplication::blockServerName() const { return d->blockServerName; }

// Messages go from other instances to the primary, which therefore gets false. The first call may
// have to connect; later ones reuse the open socket. True means the primary confirmed the body
// within the timeout.
bool SingleApplication::sendMessage(const QByteArray& message, int timeout)
{
    if (isPrimary())
        return false;
    QElapsedTimer timer;
    timer.start();
    if (!d->connectToPrimary(timeout, Reconnect))
        return false;
    return d->writeConfirmedMessage(static_cast<int>(timeout - timer.elapsed()), message);
}
