#pragma once
// Qt writes a settings file only after taking the lock file beside it
// ("NAME.lock"), and waits for that lock without end. A lock that is never
// released and cannot be cleared (a stale one in a folder that has become
// read-only, or a folder of that name) would freeze the program at the write.
#include <QString>

// True when the lock of the settings file `file` could not be had within a
// short wait (a write holds it for a moment only): a write now would wait
// without end. False when it can be taken, and when no lock can be made there
// at all (a write then fails at once instead of waiting).
bool settingsLockIsStuck(const QString& file);
