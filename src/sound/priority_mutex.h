#pragma once

#include <pthread.h>

namespace corsalba::sound {

// A mutex the output's real-time thread may wait for: whoever holds it runs at the waiter's
// priority until it lets go, so an ordinary thread that the busy cores keep waiting never
// keeps the sound waiting with it (priority inheritance). Locked only for a few steps in
// memory, never around a file read.
class PriorityMutex {
public:
    PriorityMutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&mutex_, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~PriorityMutex() { pthread_mutex_destroy(&mutex_); }
    PriorityMutex(const PriorityMutex&) = delete;
    PriorityMutex& operator=(const PriorityMutex&) = delete;

    void lock() { pthread_mutex_lock(&mutex_); }
    bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }
    void unlock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_;
};

} // namespace corsalba::sound
