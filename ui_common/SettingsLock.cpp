/*
 * Probes a settings file's lock by briefly trying to take it.
 */
#include "SettingsLock.h"

#include <QLockFile>

bool settingsLockIsStuck(const QString& file)
{
    QLockFile lock(file + QStringLiteral(".lock"));
    // Waits at most 300 milliseconds.
    if (lock.tryLock(300)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}
