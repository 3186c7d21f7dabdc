/*
 * Runs parec as a child process and collects the raw float sound it writes to a pipe. The
 * constructor spawns the child, starts a reader thread on the pipe and waits for the first bytes;
 * the thread appends to a buffer and refines the estimated start time, both guarded by one mutex.
 * Ending the child closes the pipe, which ends the thread, and only then is the buffer split into
 * channels.
 */
#include "sink_recorder.h"

#include "monotonic_clock.h"

#include <QStringList>

#include <chrono>
#include <cstring>
#include <limits>

#include <cerrno>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corsalba::testing {

namespace {

constexpr int kBytesPerFrame = SoundServer::kChannels * int(sizeof(float));
constexpr qint64 kNanosecondsPerSecond = 1'000'000'000;
// parec hands the sound on in pieces of this length, so each is timed closely.
constexpr auto kPieceMilliseconds = "5";
constexpr int kReadBytes = 4096 * kBytesPerFrame;
constexpr int kStartMilliseconds = 10000;
constexpr int kStopPolls = 300;
constexpr int kStopPollMicroseconds = 10000;
// Below the sound servers' own real-time threads.
constexpr int kRecorderPriority = 4;

} // namespace

// Multiplying before dividing keeps the fraction: at 44100 frames a second, frame 441 lies
// 10,000,000 ns after the start.
qint64 Recording::nanosecondsAt(qsizetype frame) const
{
    return startNanoseconds + qint64(frame) * kNanosecondsPerSecond / SoundServer::kSampleRate;
}

// Rounds toward zero, as nanosecondsAt does, so a round trip can land one frame lower: frame 1
// becomes 22675 ns, which gives 0 here.
qsizetype Recording::frameAt(qint64 nanoseconds) const
{
    return qsizetype((nanoseconds - startNanoseconds) * SoundServer::kSampleRate / kNanosecondsPerSecond);
}

SinkRecorder::SinkRecorder(const SoundServer& server, SoundServer::Sink sink)
{
    const QStringList arguments {QStringLiteral("parec"),
                                 QStringLiteral("--device=%1.monitor").arg(server.sinkName(sink)),
                                 QStringLiteral("--raw"),
                                 QStringLiteral("--format=float32le"),
                                 QStringLiteral("--rate=%1").arg(SoundServer::kSampleRate),
                                 QStringLiteral("--channels=%1").arg(SoundServer::kChannels),
                                 QStringLiteral("--channel-map=front-left,front-right,rear-center"),
                                 QStringLiteral("--latency-msec=") + QString::fromLatin1(kPieceMilliseconds)};
    const QStringList environment = server.clientEnvironment().toStringList();
    // Owns the text that argv and envp point into, so it must live until the last spawn call
    // returns.
    std::vector<QByteArray> storage;
    for (const QStringList* list : {&arguments, &environment}) {
        for (const QString& entry : *list)
            storage.push_back(entry.toLocal8Bit());
    }
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (std::size_t at = 0; at < storage.size(); ++at)
        (at < std::size_t(arguments.size()) ? argv : envp).push_back(storage[at].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    int pipeEnds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child, whose duplicated stdout
    // stays open.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // parec records at real-time priority where it may: on a loaded machine a recorder at
    // ordinary priority falls behind the sink and loses what it was handed, and the recording
    // would no longer be what the sink played.
    posix_spawnattr_t realtime;
    posix_spawnattr_init(&realtime);
    const sched_param priority {.sched_priority = kRecorderPriority};
    posix_spawnattr_setschedpolicy(&realtime, SCHED_RR);
    posix_spawnattr_setschedparam(&realtime, &priority);
    posix_spawnattr_setflags(&realtime, POSIX_SPAWN_SETSCHEDULER);
    pid_t child = -1;
    int spawned = posix_spawnp(&child, "parec", &actions, &realtime, argv.data(), envp.data());
    // Without the right to real-time scheduling the spawn reports EPERM; the second try runs at
    // ordinary priority.
    if (spawned == EPERM)
        spawned = posix_spawnp(&child, "parec", &actions, nullptr, argv.data(), envp.data());
    posix_spawnattr_destroy(&realtime);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return;
    }
    recorder_ = child;
    // Set before the thread starts, and at the maximum so that the first arrival replaces it.
    earliestStart_ = std::numeric_limits<qint64>::max();
    reader_ = std::thread([this, readEnd = pipeEnds[0]] { read(readEnd); });
    // parec takes a while to start on a loaded machine; what happens before is not recorded.
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(kStartMilliseconds), [this] { return !bytes_.isEmpty(); })) {
        // stop() joins the reader, which may be waiting for this mutex to append.
        lock.unlock();
        stop();
    }
}

SinkRecorder::~SinkRecorder()
{
    stop();
}

void SinkRecorder::read(int pipe)
{
    std::vector<char> buffer(kReadBytes);
    for (;;) {
        const ssize_t got = ::read(pipe, buffer.data(), buffer.size());
        if (got <= 0)
            break;
        // Taken before the lock, so that waiting for the mutex does not count as lateness.
        const qint64 arrived = monotonicNanoseconds();
        const std::scoped_lock lock(mutex_);
        bytes_.append(buffer.data(), got);
        const qint64 framesSoFar = bytes_.size() / kBytesPerFrame;
        // At 44100 frames a second, 882 frames in by 1,000,000,000 ns put the start at
        // 980,000,000; 1323 frames in by 1,035,000,000 give 1,005,000,000, a late piece that the
        // minimum ignores.
        earliestStart_ = std::min(earliestStart_, arrived - framesSoFar * kNanosecondsPerSecond / SoundServer::kSampleRate);
        arrived_.notify_all();
    }
    ::close(pipe);
}

void SinkRecorder::stop()
{
    // Lets finish() and the destructor both call this, and covers a spawn that failed, where there
    // is no thread to join.
    if (recorder_ <= 0)
        return;
    ::kill(recorder_, SIGTERM);
    int status = 0;
    bool ended = false;
    // Polls for up to 300 × 10 ms, about 3 seconds, before resorting to SIGKILL.
    for (int poll = 0; poll < kStopPolls && !ended; ++poll) {
        ended = waitpid(recorder_, &status, WNOHANG) == recorder_;
        if (!ended)
            usleep(kStopPollMicroseconds);
    }
    if (!ended) {
        ::kill(recorder_, SIGKILL);
        waitpid(recorder_, &status, 0);
    }
    recorder_ = -1;
    // Returns after the reader has drained the pipe to its end, which comes once parec's write end
    // is gone.
    reader_.join();
}

Recording SinkRecorder::finish()
{
    stop();
    const std::scoped_lock lock(mutex_);
    Recording recording;
    recording.startNanoseconds = earliestStart_;
    // Drops an incomplete last frame: with 12-byte frames, 1210 bytes make 100 frames.
    const qsizetype frames = bytes_.size() / kBytesPerFrame;
    // Same order as the channel map given to parec.
    std::vector<float>* channels[SoundServer::kChannels] {&recording.left, &recording.right, &recording.reference};
    for (std::vector<float>* channel : channels)
        channel->resize(frames);
    for (qsizetype frame = 0; frame < frames; ++frame) {
        float samples[SoundServer::kChannels];
        std::memcpy(samples, bytes_.constData() + frame * kBytesPerFrame, kBytesPerFrame);
        for (int channel = 0; channel < SoundServer::kChannels; ++channel)
            (*channels[channel])[frame] = samples[channel];
    }
    return recording;
}

} // namespace corsalba::testing
