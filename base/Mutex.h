#pragma once

// A mutex the thread-safety analysis can follow (see ThreadAnnotations.h), and the scoped
// locks that hold it. Same behaviour as std::mutex, std::lock_guard and std::unique_lock.

#include "base/ThreadAnnotations.h"

#include <mutex>

namespace dorvane::base
{

class CAPABILITY("mutex") Mutex
{
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() ACQUIRE() { mutex_.lock(); }
    void Unlock() RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds the mutex from construction to the end of its scope (as std::lock_guard).
class SCOPED_CAPABILITY MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexLock() RELEASE() { mutex_.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex_;
};

// Lets go of a held mutex from construction to the end of its scope, then takes it again
// (the opposite of MutexLock): for a stretch that must not keep others waiting.
class SCOPED_CAPABILITY MutexUnlock
{
public:
    explicit MutexUnlock(Mutex& mutex) RELEASE(mutex) : mutex_(mutex) { mutex_.Unlock(); }
    // Takes the mutex again. RELEASE on a scoped capability's destructor ends its scope, which
    // the analysis reads as undoing the constructor: the mutex counts as held again.
    ~MutexUnlock() RELEASE() { mutex_.Lock(); }
    MutexUnlock(const MutexUnlock&) = delete;
    MutexUnlock& operator=(const MutexUnlock&) = delete;

private:
    Mutex& mutex_;
};

// Holds the mutex from construction to the end of its scope, but can let it go and take it
// again in between (as std::unique_lock). std::condition_variable_any waits on it: lock()
// and unlock() are the names it calls.
class SCOPED_CAPABILITY UniqueMutexLock
{
public:
    explicit UniqueMutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    // Lets the mutex go if it is still held.
    ~UniqueMutexLock() RELEASE()
    {
        if (owned_)
            mutex_.Unlock();
    }
    UniqueMutexLock(const UniqueMutexLock&) = delete;
    UniqueMutexLock& operator=(const UniqueMutexLock&) = delete;

    void lock() ACQUIRE()
    {
        mutex_.Lock();
        owned_ = true;
    }
    void unlock() RELEASE()
    {
        owned_ = false;
        mutex_.Unlock();
    }

private:
    Mutex& mutex_;
    bool owned_ = true;
};

} // namespace dorvane::base
