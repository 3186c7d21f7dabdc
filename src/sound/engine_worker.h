#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace corsalba::sound {

// One background thread that runs jobs in the order they were posted. Channels build and
// release their synths and audio outputs here: making an audio output, or joining its
// thread at release, takes milliseconds the user-interface thread cannot spare.
class EngineWorker {
public:
    using Job = std::packaged_task<void()>; // move-only, so a job can own what it releases

    EngineWorker();
    ~EngineWorker(); // runs every job still queued, then ends the thread
    EngineWorker(const EngineWorker&) = delete;
    EngineWorker& operator=(const EngineWorker&) = delete;

    void post(Job job);
    // Blocks until every job posted so far has run. For offline rendering and tests.
    void waitUntilIdle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_; // last: starts once the rest is ready
};

// The process-wide worker every channel uses.
EngineWorker& engineWorker();

} // namespace corsalba::sound
