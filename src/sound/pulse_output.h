#pragma once

#include "sound/channel_mixer.h"
#include "sound/clock_pace.h"
#include "sound/pulse_library.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corsalba::sound {

// The mixer played through the desktop's sound server (PulseAudio, or PipeWire's PulseAudio
// service) on one stream, for as long as this object lives. Everything runs on libpulse's
// own thread and nothing here waits for the server: a server that stops answering holds up
// neither the program nor its end.
//
// The server holds a deep queue of the mix, so that neither a program held up nor a server
// slow to take the stream off its socket leaves a gap. A command that starts or cuts a sound
// does not wait behind that queue: the output wakes at once, and the mix is written again from
// just ahead of the speakers where the sink mixes again what it has mixed ahead (PulseAudio's
// rewind), else from just ahead of where the server reads; what goes on sounding is written
// exactly as it was queued.
class PulseOutput {
public:
    // The queue in the server (186 ms), chosen from measurement (docs/performance.md): with
    // 93 ms, PipeWire's service lost some of the stream on a loaded machine.
    static constexpr int kBufferFrames = ChannelMixer::kReplayFrames;
    // The server asks for more whenever this much has played (46 ms). Each request wakes the
    // server and the game: at 512 frames the two together cost twice what a plain player's
    // music does (docs/performance.md).
    static constexpr int kRequestFrames = 2048;
    // Where the sink does not rewind, a change of sound is written from this far ahead of the
    // server's read position: enough for it to reach the server before it reads there.
    static constexpr int kChangeAheadOfReadingFrames = kRequestFrames;
    // Where it rewinds, from this far ahead of the speakers (23 ms): enough for the write to
    // reach the server, and for the sink to mix it, before they play there, on a loaded machine
    // too (with 12 ms a cut's fade once began after the speakers had passed it).
    static constexpr int kChangeAheadOfSpeakersFrames = 1024;

    enum class Event {
        Ready,  // the stream plays
        Failed, // no server, or the connection or stream is gone
    };
    // Called on libpulse's thread, at most once for each kind of event.
    using Report = std::function<void(Event)>;

    // Starts connecting; null when libpulse is missing or refuses at once (a refusal may have
    // reported Failed already, on the caller's thread).
    static std::unique_ptr<PulseOutput> connect(ChannelMixer& mixer, Report report);
    ~PulseOutput(); // closes the connection without waiting for the server
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

private:
    PulseOutput(const PulseLibrary& pulse, ChannelMixer& mixer, Report report);
    bool start();
    void openStream();
    void ask(pa_operation* question);
    void fail();
    static void onContextState(pa_context* context, void* data);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* data);
    static void onStreamState(pa_stream* stream, void* data);
    static void onStreamMoved(pa_stream* stream, void* data);
    static void onSinkInfo(pa_context* context, const pa_sink_info* info, int last, void* data);
    void learnSink();
    static void onWritable(pa_stream* stream, size_t bytes, void* data);
    static void onCommands(pa_mainloop_api* api, pa_io_event* event, int fd, pa_io_event_flags_t flags, void* data);
    void takeCommands();
    std::optional<std::int64_t> changeFrame() const;
    void write(std::size_t frames, bool replacing = false);

    const PulseLibrary& pulse_;
    ChannelMixer& mixer_;
    Report report_;
    bool failed_ = false;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool streamReady_ = false;
    bool onPipeWire_ = false;
    bool sinkRewinds_ = false; // until the server has told
    int commandsPosted_ = -1; // an eventfd the mixer signals
    pa_io_event* commandsEvent_ = nullptr;
    std::int64_t streamStart_ = -1; // the mixer's frame at the stream's first
    std::int64_t writtenTo_ = -1;   // the mixer's frame after the furthest written
    ClockPace pace_ {2 * kBufferFrames}; // for a server that asks faster than it plays
    std::vector<float> left_;
    std::vector<float> right_;
};

} // namespace corsalba::sound
