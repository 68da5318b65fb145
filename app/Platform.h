#pragma once
// The few things the shell needs of the operating system beyond Qt.
#include <QString>
#include <QtGlobal>

// Name of the effective user: the user database first, then $USER, $LOGNAME and
// finally $USERNAME. Empty only when none of them knows it.
QString platformUserName();

// Whether a process with this id still runs the executable at exePath. A process
// that cannot be inspected counts as running.
bool platformProcessRuns(qint64 pid, const QString& exePath);

// Whether the process with this id runs as another user than this process.
// False when there is no such process, and for a process run by root, which
// may signal everybody's processes and so cannot tell this way.
bool platformProcessOfAnotherUser(qint64 pid);

// Whether the peer at the other end of a local socket runs as the same user.
// Returns true when the platform cannot tell.
bool platformPeerIsSameUser(qintptr socketDescriptor);

// Has the C library's heap serve all threads from two shared pools (arenas)
// instead of up to one per thread. Each pool keeps what its threads freed
// for their next blocks (up to tens of MB at its end, which malloc_trim
// does not hand back); with each photo's own threads and workers coming and
// going, more and more pools hold such memory, and the process's lowest
// resident size rises over a long session of photo switches although the
// program holds no more. Called first thing, before any thread starts. A
// limit the user set (MALLOC_ARENA_MAX, or the glibc.malloc.arena_max
// tunable) is left as it is; elsewhere than glibc it does nothing.
void platformLimitHeapArenas();
