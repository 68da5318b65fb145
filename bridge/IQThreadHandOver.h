// Work handed from one thread to another through Qt's own queues (a thread
// pool's run queue, a queued call) is ordered by Qt's locks, which
// ThreadSanitizer does not see in an uninstrumented Qt. These marks tell it
// about that order: handOverRelease(key) before handing over,
// handOverAcquire(key) where the work is taken up, with the same key. They do
// nothing in other builds.
#pragma once

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
inline void handOverRelease(const void* key) { __tsan_release(const_cast<void*>(key)); }
inline void handOverAcquire(const void* key) { __tsan_acquire(const_cast<void*>(key)); }
#else
inline void handOverRelease(const void*) {}
inline void handOverAcquire(const void*) {}
#endif
