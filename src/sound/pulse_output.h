#pragma once

#include "sound/pulse_library.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <sys/types.h>

namespace corsalba::sound {

class ChannelMixer;

// The mixer played through the desktop's sound server (PulseAudio, or PipeWire's PulseAudio
// service) on one stream, for as long as this object lives. Everything runs on libpulse's
// own thread and nothing here waits for the server: a server that stops answering holds up
// neither the program nor its end.
class PulseOutput {
public:
    // From the mixer to the speakers the stream holds this much sound (93 ms): a new sound
    // is heard at most this long after its command, and the program may be kept from
    // running for nearly as long without a gap. Chosen from measurement (docs/sound.md): 2048
    // frames left gaps on a loaded 2-core machine. A sound that breaks a silence at least
    // this long is heard at once: the silence queued before it is dropped.
    static constexpr int kBufferFrames = 4096;
    // The stream is topped up whenever this much has played: small, so that little of the
    // buffer is ever missing when the program is held up.
    static constexpr int kRequestFrames = 512;

    enum class Event {
        Ready,  // the stream plays
        Failed, // no server, or the connection or stream is gone
    };
    // Called on libpulse's thread, at most once for each kind of event.
    using Report = std::function<void(Event)>;
    // The name of libpulse's thread, the one that feeds the stream.
    static constexpr const char* kThreadName = "sound output";

    // Starts connecting; null when libpulse is missing or refuses at once (a refusal may have
    // reported Failed already, on the caller's thread).
    static std::unique_ptr<PulseOutput> connect(ChannelMixer& mixer, Report report);
    ~PulseOutput(); // closes the connection without waiting for the server
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // The id of the thread that mixes and feeds the stream, once it has run (by Ready); 0 before.
    pid_t thread() const { return thread_.load(); }

private:
    PulseOutput(const PulseLibrary& pulse, ChannelMixer& mixer, Report report);
    bool start();
    void openStream();
    void fail();
    static void onContextState(pa_context* context, void* data);
    static void onStreamState(pa_stream* stream, void* data);
    static void onWritable(pa_stream* stream, size_t bytes, void* data);
    void write(size_t bytes);
    void dropQueuedSilence();

    const PulseLibrary& pulse_;
    ChannelMixer& mixer_;
    Report report_;
    bool failed_ = false;
    std::atomic<pid_t> thread_ {0};
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::vector<float> left_;
    std::vector<float> right_;
    // Since the last sound; a new stream holds nothing but silence, however little.
    std::int64_t silentFramesWritten_ = kBufferFrames;
};

} // namespace corsalba::sound
