#include "Platform.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pwd.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

QString platformUserName()
{
    const uid_t uid = geteuid();
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name
        && found->pw_name[0])
        return QString::fromLocal8Bit(found->pw_name);
    for (const char* var : {"USER", "LOGNAME", "USERNAME"}) {
        const QString value = qEnvironmentVariable(var);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

bool platformProcessRuns(qint64 pid, const QString& exePath)
{
    if (pid <= 0 || pid != static_cast<qint64>(static_cast<pid_t>(pid)))
        return false;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A killed process stays a zombie until its parent collects it.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.read(4096);
        const int close = line.lastIndexOf(')');
        if (close >= 0 && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X'))
            return false;
    }
    // The id may have been reused by an unrelated program after a crash.
    const QString link = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (link.isEmpty() || exePath.isEmpty())
        return true;
    QString target = link;
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return QFileInfo(target).canonicalFilePath().compare(QFileInfo(exePath).canonicalFilePath()) == 0
        || target == exePath;
}

bool platformProcessOfAnotherUser(qint64 pid)
{
    if (pid <= 0 || pid != static_cast<qint64>(static_cast<pid_t>(pid)))
        return false;
    // Any process of one's own user may be signalled; only another user's is
    // refused. (Its /proc entry's owner would not do: a process that changed
    // its user shows as root's there.)
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == EPERM;
}

bool platformPeerIsSameUser(qintptr socketDescriptor)
{
#ifdef SO_PEERCRED
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return true;
    return cred.uid == geteuid();
#else
    Q_UNUSED(socketDescriptor);
    return true;
#endif
}

void platformLimitHeapArenas()
{
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    // Two pools: over a long session of photo switches the lowest resident
    // size then stays where it was after the first photos (with four it
    // still rose), and the edits and loads measured no slower.
    const int kArenas = 2;
    if (std::getenv("MALLOC_ARENA_MAX"))
        return;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc.arena_max"))
        return;
    mallopt(M_ARENA_MAX, kArenas);
#endif
}
