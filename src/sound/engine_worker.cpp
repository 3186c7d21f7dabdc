/*
 * Runs posted jobs in order on one thread: each is queued under the mutex, announced through the
 * semaphore, then taken out and run unlocked.
 */
#include "sound/engine_worker.h"

#include <mutex>

namespace corsalba::sound {

EngineWorker::EngineWorker()
{
    sem_init(&posted_, 0, 0);
}

EngineWorker::~EngineWorker()
{
    start();
    {
        const std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    sem_post(&posted_);
    thread_.join();
    sem_destroy(&posted_);
}

void EngineWorker::start()
{
    const std::scoped_lock lock(mutex_);
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
}

void EngineWorker::post(Job job)
{
    {
        const std::scoped_lock lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    sem_post(&posted_);
}

void EngineWorker::waitUntilIdle()
{
    start();
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void EngineWorker::run()
{
    for (;;) {
        while (sem_wait(&posted_) != 0) {
        } // interrupted: wait on
        std::unique_lock lock(mutex_);
        // Stopping ends the loop only once the queue is empty: with two jobs left, two wakes run
        // them and the third returns.
        if (jobs_.empty()) {
            if (stopping_)
                return; // nothing left to do
            continue;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock as the removal, so waitUntilIdle() cannot mistake an emptied
        // queue for a finished job.
        busy_ = true;
        lock.unlock();
        job();
        job = Job(); // whatever the job owned goes now, still on this thread
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

} // namespace corsalba::sound
