#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace corsalba::sound {

// The sound's one background thread: it runs jobs in the order they were posted. It loads the
// soundfonts, reads the channels' files and builds and releases their synths, all of which take
// milliseconds the user-interface thread cannot spare and the output's thread must never wait
// for. The sound system owns it: it is made with the sound system, started when the sound
// starts, and joined when the sound system goes, after every job has run.
class EngineWorker {
public:
    using Job = std::packaged_task<void()>; // move-only, so a job can own what it releases

    EngineWorker() = default; // posted jobs wait until start()
    ~EngineWorker(); // runs every job still queued (starting if need be), then ends the thread
    EngineWorker(const EngineWorker&) = delete;
    EngineWorker& operator=(const EngineWorker&) = delete;

    // Starts running the jobs, unless already started.
    void start();
    // Any thread, the output's included: it never waits for the worker.
    void post(Job job);
    // Deletes what it is given on the worker: deleting a synth takes longer than an audio
    // block, or a click, can spare. Any thread.
    template <typename Owner> // a unique or shared pointer
    void letGo(Owner owner)
    {
        post(Job([released = std::move(owner)] {}));
    }
    // Blocks until every job posted so far has run; starts the worker if need be. For
    // offline rendering, tests and the end of the output.
    void waitUntilIdle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable posted_; // a job, or the end
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace corsalba::sound
