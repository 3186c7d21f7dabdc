/*
 * One mutex guards the queue and both flags, and jobs run with it released, so posting never waits
 * for a job to finish.
 */
#include "sound/engine_worker.h"

namespace corsalba::sound {

EngineWorker::~EngineWorker()
{
    // Without a thread, the queued jobs would never run and join() would throw.
    start();
    {
        const std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    posted_.notify_one();
    thread_.join();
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
    posted_.notify_one();
}

void EngineWorker::waitUntilIdle()
{
    start();
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void EngineWorker::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        posted_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
        if (jobs_.empty())
            return; // stopping, with nothing left to do
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set before the lock is released: with the queue already empty, waitUntilIdle() would
        // otherwise return while this job still runs.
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
