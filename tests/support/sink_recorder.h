#pragma once

#include "sound_server.h"

#include <QByteArray>
#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace corsalba::testing {


// What the sink played, channel by channel, placed on the monotonic clock.
struct Recording {
    std::vector<float> left;      // the program's stereo output
    std::vector<float> right;
    std::vector<float> reference; // the plain clients' reference sounds
    qint64 startNanoseconds = 0;  // when frame 0 was played

    qsizetype frames() const { return qsizetype(left.size()); }
    qint64 nanosecondsAt(qsizetype frame) const;
    qsizetype frameAt(qint64 nanoseconds) const; // may lie outside the recording
};

// Records a sink's monitor with parec from construction to finish(). Each piece of sound
// is timed as it arrives; since none can arrive before it was played, the earliest arrival
// relative to its place in the recording tells when the recording started.
class SinkRecorder {
public:
    // Returns once the sound flows (isRecording()), or parec has failed.
    explicit SinkRecorder(const SoundServer& server, SoundServer::Sink sink = SoundServer::Sink::Program);
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    bool isRecording() const { return recorder_ > 0; }
    // Stops parec and hands over everything recorded.
    Recording finish();

private:
    void read(int pipe);
    void stop();

    int recorder_ = -1; // parec's process id
    std::mutex mutex_;
    std::condition_variable arrived_;
    QByteArray bytes_;
    qint64 earliestStart_ = 0;
    std::thread reader_;
};

} // namespace corsalba::testing
