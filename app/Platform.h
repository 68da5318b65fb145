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
