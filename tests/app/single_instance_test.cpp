// Starts real processes around SingleApplication and talks to the primary's
// local server directly, to check roles, framing and recovery.
#include "Platform.h"
#include "SingleApplication_p.h"
#include "SingleInstanceProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test uses its own key, so tests and parallel runs never meet.
QString uniqueData(const char* test)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(test)).arg(QCoreApplication::applicationPid());
}

class Probe
{
public:
    explicit Probe(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(PROBE_PATH));
        process.setArguments(args);
        process.start();
    }
    ~Probe()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Waits for a stdout line starting with prefix; returns it, or an empty string.
    QString waitForLine(const QString& prefix, int msecs = 8000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (process.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
                lines << line;
                if (line.startsWith(prefix))
                    return line;
            }
            if (timer.elapsed() > msecs)
                return QString();
            if (!process.waitForReadyRead(50) && process.state() == QProcess::NotRunning && !process.canReadLine())
                return QString();
        }
    }

    // Collects output for a while and counts lines starting with prefix.
    int countLines(const QString& prefix, int msecs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < msecs) {
            process.waitForReadyRead(20);
            while (process.canReadLine())
                lines << QString::fromLocal8Bit(process.readLine()).trimmed();
        }
        int n = 0;
        for (const QString& l : lines)
            n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }

    bool running() const { return process.state() == QProcess::Running; }

    QProcess process;
    QStringList lines;
};

// Time-outs are generous: the probes may run slowly on a loaded machine or
// under the sanitizers, and a start that gives up early would not be seen.
QStringList probeArgs(const QString& data, const QStringList& extra = {})
{
    return QStringList{QStringLiteral("--data"), data, QStringLiteral("--timeout"), QStringLiteral("8000")} + extra;
}

QString keyOf(const QString& roleLine)
{
    return roleLine.section(QLatin1Char(' '), -1);
}

// A raw client that speaks the framing by hand.
class RawClient
{
public:
    explicit RawClient(const QString& key)
    {
        socket.connectToServer(key);
        connected = socket.waitForConnected(3000);
    }
    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // True when one acknowledgement byte arrives within msecs.
    bool ack(int msecs = 2000)
    {
        if (socket.bytesAvailable() < 1 && !socket.waitForReadyRead(msecs))
            return false;
        return socket.read(1) == QByteArray("\n");
    }
    bool droppedByServer(int msecs = 3000)
    {
        if (socket.state() == QLocalSocket::UnconnectedState)
            return true;
        return socket.waitForDisconnected(msecs);
    }

    QLocalSocket socket;
    bool connected = false;
};

} // namespace

TEST(SingleInstance, SecondStartExitsWithZeroAndThePrimaryIsTold)
{
    const QString data = uniqueData("second");
    Probe first(probeArgs(data));
    ASSERT_FALSE(first.waitForLine(QStringLiteral("primary")).isEmpty());

    Probe second(probeArgs(data));
    ASSERT_TRUE(second.process.waitForFinished(15000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(second.process.readAllStandardOutput().isEmpty()) << "the second start built nothing";

    EXPECT_FALSE(first.waitForLine(QStringLiteral("started")).isEmpty());
    EXPECT_TRUE(first.running());
}

// The primary's socket is for its own user only: nobody else may hand it
// messages.
TEST(SingleInstance, PrimarySocketIsOpenToItsUserOnly)
{
    Probe primary(probeArgs(uniqueData("socketmode")));
    const QString role = primary.waitForLine(QStringLiteral("primary"));
    ASSERT_FALSE(role.isEmpty());
    const QFileInfo socketFile(QDir::temp().filePath(keyOf(role)));
    ASSERT_TRUE(socketFile.exists()) << socketFile.filePath().toStdString();
    EXPECT_EQ(socketFile.ownerId(), uint(geteuid()));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(socketFile.permissions() & others, QFileDevice::Permissions());
}

TEST(SingleInstance, ConcurrentStartsElectExactlyOnePrimary)
{
    const QString data = uniqueData("concurrent");
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 4; ++i)
        probes.push_back(std::make_unique<Probe>(probeArgs(data)));
    // Wait until all but one have ended.
    QElapsedTimer timer;
    timer.start();
    auto finished = [&] {
        int n = 0;
        for (auto& p : probes)
            n += p->process.state() == QProcess::NotRunning;
        return n;
    };
    while (finished() < 3 && timer.elapsed() < 30000) {
        for (auto& p : probes)
            p->process.waitForFinished(50);
    }
    int exitedWithZero = 0;
    Probe* primary = nullptr;
    for (auto& p : probes) {
        if (p->process.state() == QProcess::NotRunning)
            exitedWithZero += (p->process.exitStatus() == QProcess::NormalExit && p->process.exitCode() == 0);
        else
            primary = p.get();
    }
    EXPECT_EQ(exitedWithZero, 3);
    ASSERT_NE(primary, nullptr);
    EXPECT_FALSE(primary->waitForLine(QStringLiteral("primary"), 2000).isEmpty());
    // On a busy machine the primary may announce the starts a while after
    // they ended: each is waited for, then a while for any extra one.
    for (int i = 0; i < 3; ++i)
        primary->waitForLine(QStringLiteral("started"));
    EXPECT_EQ(primary->countLines(QStringLiteral("started"), 300), 3) << "every other start was announced";
}

TEST(SingleInstance, StartAfterThePrimaryWasKilledBecomesPrimary)
{
    const QString data = uniqueData("killed");
    auto first = std::make_unique<Probe>(probeArgs(data));
    ASSERT_FALSE(first->waitForLine(QStringLiteral("primary")).isEmpty());
    first->process.kill(); // SIGKILL: no release of the shared block
    ASSERT_TRUE(first->process.waitForFinished(5000));
    first.reset();

    Probe next(probeArgs(data));
    EXPECT_FALSE(next.waitForLine(QStringLiteral("primary"), 10000).isEmpty());
    EXPECT_TRUE(next.running());

    // And it serves later starts as usual.
    Probe third(probeArgs(data));
    ASSERT_TRUE(third.process.waitForFinished(15000));
    EXPECT_EQ(third.process.exitCode(), 0);
    EXPECT_FALSE(next.waitForLine(QStringLiteral("started")).isEmpty());
}

// A block left by a killed primary names a process that is gone, one that
// now runs another program, one of another user (ids are handed out again to
// anybody's processes), or the process that is starting; only a live process
// of the same program keeps the role.
TEST(SingleInstance, RecordedPrimaryCountsAsGoneUnlessItStillRuns)
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted(5000));
    // Another user's live process: for an ordinary user the system's first
    // process, whose program it may not look at; for root, a sleeper started
    // as "nobody".
    QProcess stranger;
    qint64 strangerPid = 1;
    if (geteuid() == 0) {
        stranger.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                   QStringLiteral("--clear-groups"), QStringLiteral("sleep"),
                                                   QStringLiteral("30")});
        ASSERT_TRUE(stranger.waitForStarted(5000));
        strangerPid = stranger.processId();
    }
    const QString sleepExe = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    const qint64 self = QCoreApplication::applicationPid();
    const QString selfExe = QCoreApplication::applicationFilePath();

    const struct {
        const char* what;
        quint8 primary;
        qint64 pid;
        QString exe;
        bool gone;
    } cases[] = {
        {"no primary recorded", 0, self, selfExe, false},
        {"live process of the same program", 1, sleeper.processId(), sleepExe, false},
        {"live process of another program", 1, sleeper.processId(), selfExe, true},
        {"no process", 1, -1, selfExe, true},
        {"the starting process itself", 1, self, selfExe, true},
        {"live process of another user", 1, strangerPid, selfExe, true},
    };
    for (const auto& c : cases) {
        InstanceBlock block{};
        blockInitialize(block);
        if (c.primary)
            blockSetPrimary(block, c.pid, platformUserName());
        EXPECT_EQ(recordedPrimaryIsGone(block, self, c.exe), c.gone) << c.what;
    }
    sleeper.kill();
    sleeper.waitForFinished(5000);
    if (stranger.state() != QProcess::NotRunning) {
        stranger.kill();
        stranger.waitForFinished(5000);
    }
}

TEST(SingleInstance, BlockLeftInconsistentIsReclaimedAfterFiveSeconds)
{
    const QString data = uniqueData("inconsistent");
    auto first = std::make_unique<Probe>(probeArgs(data));
    const QString role = first->waitForLine(QStringLiteral("primary"));
    ASSERT_FALSE(role.isEmpty());
    const QString key = keyOf(role);

    // Stay attached so the block outlives the primary, then spoil its checksum.
    QSharedMemory memory(key);
    ASSERT_TRUE(memory.attach());
    first->process.kill();
    ASSERT_TRUE(first->process.waitForFinished(5000));
    first.reset();
    ASSERT_TRUE(memory.lock());
    static_cast<InstanceBlock*>(memory.data())->checksum ^= 0x5555;
    memory.unlock();

    QElapsedTimer timer;
    timer.start();
    Probe next(probeArgs(data));
    EXPECT_FALSE(next.waitForLine(QStringLiteral("primary"), 12000).isEmpty());
    EXPECT_GE(timer.elapsed(), 5000);
    EXPECT_TRUE(next.process.readAllStandardError().contains("inconsistent state"));
}

TEST(SingleInstance, GarbageOnTheSocketIsDroppedAndThePrimaryKeepsServing)
{
    const QString data = uniqueData("garbage");
    Probe primary(probeArgs(data));
    const QString role = primary.waitForLine(QStringLiteral("primary"));
    ASSERT_FALSE(role.isEmpty());
    const QString key = keyOf(role);

    { // negative length
        RawClient c(key);
        ASSERT_TRUE(c.connected);
        c.send(headerFrame(-5));
        EXPECT_TRUE(c.droppedByServer());
    }
    { // oversized init message
        RawClient c(key);
        ASSERT_TRUE(c.connected);
        c.send(headerFrame(qint64(1) << 40));
        EXPECT_TRUE(c.droppedByServer());
    }
    { // a complete but invalid init body: header acknowledged, body not
        RawClient c(key);
        ASSERT_TRUE(c.connected);
        c.send(headerFrame(55));
        EXPECT_TRUE(c.ack());
        c.send(QByteArray(55, '\x7f'));
        EXPECT_TRUE(c.droppedByServer());
        EXPECT_FALSE(c.ack(200));
    }
    { // a header in pieces is only read once all 8 bytes are there
        RawClient c(key);
        ASSERT_TRUE(c.connected);
        const QByteArray header = headerFrame(55);
        c.send(header.left(3));
        EXPECT_FALSE(c.ack(300));
        c.send(header.mid(3));
        EXPECT_TRUE(c.ack());
        // then a truncated body and the peer goes away
        c.send(QByteArray(10, 'x'));
        c.socket.disconnectFromServer();
    }
    { // raw bytes that never form a frame, then the peer goes away
        RawClient c(key);
        ASSERT_TRUE(c.connected);
        c.send("abc");
        c.socket.abort();
    }

    Probe second(probeArgs(data));
    ASSERT_TRUE(second.process.waitForFinished(15000));
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_EQ(primary.countLines(QStringLiteral("started"), 500), 1);
    EXPECT_EQ(primary.countLines(QStringLiteral("message"), 0), 0) << "no garbage was delivered as a message";
    EXPECT_TRUE(primary.running());
}

TEST(SingleInstance, MessagesAfterAReconnectInitArriveWhole)
{
    const QString data = uniqueData("message");
    Probe primary(probeArgs(data));
    const QString role = primary.waitForLine(QStringLiteral("primary"));
    ASSERT_FALSE(role.isEmpty());
    const QString key = keyOf(role);

    RawClient c(key);
    ASSERT_TRUE(c.connected);
    const QByteArray init = buildInitMessage(key, Reconnect, 9);
    c.send(headerFrame(init.size()));
    ASSERT_TRUE(c.ack());
    c.send(init);
    ASSERT_TRUE(c.ack()) << "a valid init message is acknowledged";

    c.send(headerFrame(6));
    ASSERT_TRUE(c.ack());
    c.send("hel");
    EXPECT_FALSE(c.ack(300)) << "half a message is not delivered";
    c.send("lo!");
    EXPECT_TRUE(c.ack());
    EXPECT_EQ(primary.waitForLine(QStringLiteral("message")), QStringLiteral("message 9 68656c6c6f21"));
    EXPECT_EQ(primary.countLines(QStringLiteral("started"), 300), 0) << "a reconnect is no new start";
}

TEST(SingleInstance, AnnouncingSecondaryGetsANumberAndSendsWithoutSecondInit)
{
    const QString data = uniqueData("secondary");
    const QStringList extra{QStringLiteral("--secondary"), QStringLiteral("--notify")};
    Probe primary(probeArgs(data, extra));
    ASSERT_FALSE(primary.waitForLine(QStringLiteral("primary")).isEmpty());

    Probe secondary(probeArgs(data, extra + QStringList{QStringLiteral("--send"), QStringLiteral("hi")}));
    EXPECT_TRUE(secondary.waitForLine(QStringLiteral("secondary")).startsWith(QStringLiteral("secondary 1 ")));
    EXPECT_EQ(secondary.waitForLine(QStringLiteral("sent")), QStringLiteral("sent 1"));
    EXPECT_FALSE(primary.waitForLine(QStringLiteral("started")).isEmpty());
    EXPECT_EQ(primary.waitForLine(QStringLiteral("message")), QStringLiteral("message 1 6869"));
    EXPECT_EQ(primary.countLines(QStringLiteral("started"), 300), 1);
}

TEST(SingleInstance, FrozenPrimaryDoesNotHoldUpASecondStart)
{
    const QString data = uniqueData("frozen");
    Probe primary(probeArgs(data));
    ASSERT_FALSE(primary.waitForLine(QStringLiteral("primary")).isEmpty());
    const qint64 pid = primary.process.processId();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);

    // The connection is accepted by the system but never answered: the start
    // gives up after its time-out and still ends quietly. With 5 ms the time is
    // already used up by the pause before connecting, so the wait for the
    // answer starts with no time left, which must not mean "wait for ever".
    for (const char* timeout : {"1000", "5"}) {
        QElapsedTimer timer;
        timer.start();
        Probe second(QStringList{QStringLiteral("--data"), data, QStringLiteral("--timeout"),
                                 QString::fromLatin1(timeout)});
        const bool ended = second.process.waitForFinished(20000);
        if (!ended)
            second.process.kill();
        EXPECT_TRUE(ended) << timeout;
        EXPECT_EQ(second.process.exitCode(), 0) << timeout;
        EXPECT_LT(timer.elapsed(), 15000) << timeout;
    }
    ::kill(static_cast<pid_t>(pid), SIGCONT);
    EXPECT_TRUE(primary.running());
}

TEST(SingleInstance, PrimaryDoesNotSendMessages)
{
    const QString data = uniqueData("primarysend");
    Probe primary(probeArgs(data, {QStringLiteral("--send"), QStringLiteral("x")}));
    EXPECT_EQ(primary.waitForLine(QStringLiteral("sent")), QStringLiteral("sent 0"));
}
