#include "sound/pulse_output.h"

#include "sound/channel_mixer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

namespace corsalba::sound {

namespace {

constexpr const char* kClientName = "Corsalba";
constexpr const char* kStreamName = "Musica e suoni";
// libpulse's thread, which mixes and feeds the stream.
constexpr const char* kThreadName = "sound output";
// In the name PipeWire's PulseAudio service gives as its server's.
constexpr const char* kPipeWire = "PipeWire";
constexpr int kStereo = 2;
constexpr std::uint32_t kBytesPerFrame = kStereo * sizeof(float);
constexpr std::uint32_t kServerDefault = std::uint32_t(-1);
constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
// Written at once when the sound changes; the server asks for the rest of the queue.
constexpr std::size_t kChangeFrames = 2 * PulseOutput::kRequestFrames;

std::int64_t microsecondsSince(const timeval& then)
{
    timeval now {};
    gettimeofday(&now, nullptr);
    return std::int64_t(now.tv_sec - then.tv_sec) * kMicrosecondsPerSecond + (now.tv_usec - then.tv_usec);
}

std::int64_t framesIn(std::int64_t microseconds)
{
    return microseconds * kSampleRate / kMicrosecondsPerSecond;
}

bool isOver(pa_context_state_t state)
{
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

bool isOver(pa_stream_state_t state)
{
    return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

} // namespace

std::unique_ptr<PulseOutput> PulseOutput::connect(ChannelMixer& mixer, Report report)
{
    const PulseLibrary* pulse = loadPulse();
    if (!pulse)
        return nullptr;
    std::unique_ptr<PulseOutput> output(new PulseOutput(*pulse, mixer, std::move(report)));
    // When start fails, output is destroyed on return, and the destructor releases whatever start
    // had already made.
    return output->start() ? std::move(output) : nullptr;
}

PulseOutput::PulseOutput(const PulseLibrary& pulse, ChannelMixer& mixer, Report report)
    : pulse_(pulse), mixer_(mixer), report_(std::move(report))
{
}

bool PulseOutput::start()
{
    mainloop_ = pulse_.pa_threaded_mainloop_new();
    if (!mainloop_)
        return false;
    context_ = pulse_.pa_context_new(pulse_.pa_threaded_mainloop_get_api(mainloop_), kClientName);
    if (!context_)
        return false;
    pulse_.pa_threaded_mainloop_set_name(mainloop_, kThreadName);
    pulse_.pa_context_set_state_callback(context_, &PulseOutput::onContextState, this);
    commandsPosted_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (commandsPosted_ < 0)
        return false;
    pa_mainloop_api* api = pulse_.pa_threaded_mainloop_get_api(mainloop_);
    commandsEvent_ = api->io_new(api, commandsPosted_, PA_IO_EVENT_INPUT, &PulseOutput::onCommands, this);
    mixer_.wakeOnCommands([posted = commandsPosted_] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(posted, &one, sizeof one); // full only while already signalled
    });
    // Never starts a server: with none running the game simply has no sound server.
    return pulse_.pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0
           && pulse_.pa_threaded_mainloop_start(mainloop_) >= 0;
}

PulseOutput::~PulseOutput()
{
    mixer_.wakeOnCommands({});
    if (!mainloop_)
        return;
    pulse_.pa_threaded_mainloop_lock(mainloop_);
    if (commandsEvent_) {
        pa_mainloop_api* api = pulse_.pa_threaded_mainloop_get_api(mainloop_);
        api->io_free(commandsEvent_);
    }
    if (stream_) {
        pulse_.pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pulse_.pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pulse_.pa_stream_disconnect(stream_);
        pulse_.pa_stream_unref(stream_);
    }
    if (context_) {
        pulse_.pa_context_set_state_callback(context_, nullptr, nullptr);
        pulse_.pa_context_disconnect(context_);
        pulse_.pa_context_unref(context_);
    }
    pulse_.pa_threaded_mainloop_unlock(mainloop_);
    pulse_.pa_threaded_mainloop_stop(mainloop_);
    pulse_.pa_threaded_mainloop_free(mainloop_);
    if (commandsPosted_ >= 0)
        close(commandsPosted_);
}

// libpulse's thread, as are all the callbacks below.
void PulseOutput::onContextState(pa_context* context, void* data)
{
    auto* output = static_cast<PulseOutput*>(data);
    const pa_context_state_t state = output->pulse_.pa_context_get_state(context);
    if (state == PA_CONTEXT_READY)
        output->ask(output->pulse_.pa_context_get_server_info(context, &PulseOutput::onServerInfo, output));
    else if (isOver(state))
        output->fail();
}

void PulseOutput::onServerInfo(pa_context*, const pa_server_info* info, void* data)
{
    auto* output = static_cast<PulseOutput*>(data);
    output->onPipeWire_ = info && info->server_name && std::strstr(info->server_name, kPipeWire);
    output->openStream();
}

// An asked question whose answer comes to a callback; none means the connection is gone.
void PulseOutput::ask(pa_operation* question)
{
    if (question)
        pulse_.pa_operation_unref(question);
    else
        fail();
}

void PulseOutput::openStream()
{
    const pa_sample_spec format {PA_SAMPLE_FLOAT32NE, kSampleRate, kStereo};
    stream_ = pulse_.pa_stream_new(context_, kStreamName, &format, nullptr);
    if (!stream_) {
        fail();
        return;
    }
    pulse_.pa_stream_set_state_callback(stream_, &PulseOutput::onStreamState, this);
    pulse_.pa_stream_set_write_callback(stream_, &PulseOutput::onWritable, this);
    pulse_.pa_stream_set_moved_callback(stream_, &PulseOutput::onStreamMoved, this);
    // The server queues kBufferFrames and asks for more whenever kRequestFrames have played. Its
    // timing tells where it reads. PipeWire never rewinds: there the stream asks it to read no
    // further ahead of the speakers than one request, so that the rest of the queue may be
    // written over. PulseAudio's sink may read half the queue ahead, and so wake less often:
    // it rewinds, or it keeps a fixed latency of its own.
    const pa_buffer_attr buffer {.maxlength = kServerDefault,
                                 .tlength = kBufferFrames * kBytesPerFrame,
                                 .prebuf = kServerDefault,
                                 .minreq = kRequestFrames * kBytesPerFrame,
                                 .fragsize = kServerDefault};
    const auto flags = pa_stream_flags_t((onPipeWire_ ? PA_STREAM_EARLY_REQUESTS : PA_STREAM_NOFLAGS)
                                         | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pulse_.pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) < 0)
        fail();
}

void PulseOutput::onStreamState(pa_stream* stream, void* data)
{
    auto* output = static_cast<PulseOutput*>(data);
    const pa_stream_state_t state = output->pulse_.pa_stream_get_state(stream);
    output->streamReady_ = state == PA_STREAM_READY;
    if (output->streamReady_) {
        output->learnSink();
        output->report_(Event::Ready);
    } else if (isOver(state)) {
        output->fail();
    }
}

void PulseOutput::onStreamMoved(pa_stream*, void* data)
{
    static_cast<PulseOutput*>(data)->learnSink();
}

// Whether the stream's sink rewinds: until the server answers, the change is written as if not.
void PulseOutput::learnSink()
{
    sinkRewinds_ = false;
    if (!onPipeWire_) {
        const std::uint32_t sink = pulse_.pa_stream_get_device_index(stream_);
        ask(pulse_.pa_context_get_sink_info_by_index(context_, sink, &PulseOutput::onSinkInfo, this));
    }
}

// PulseAudio rewinds the sinks whose latency it sets as its streams ask (a sound card's, timed
// by the system clock); one of fixed latency (Bluetooth, a network sink) never takes back what
// it has read.
void PulseOutput::onSinkInfo(pa_context*, const pa_sink_info* info, int, void* data)
{
    auto* output = static_cast<PulseOutput*>(data);
    if (info && info->index == output->pulse_.pa_stream_get_device_index(output->stream_))
        output->sinkRewinds_ = (info->flags & PA_SINK_DYNAMIC_LATENCY) != 0;
}

void PulseOutput::fail()
{
    // The stream and the context can both fail when a connection is lost; only the first failure
    // is reported.
    if (!std::exchange(failed_, true))
        report_(Event::Failed);
}

void PulseOutput::onWritable(pa_stream*, size_t bytes, void* data)
{
    auto* output = static_cast<PulseOutput*>(data);
    output->takeCommands();
    output->write(bytes / kBytesPerFrame);
}

void PulseOutput::onCommands(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* data)
{
    std::uint64_t posted = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd, &posted, sizeof posted);
    static_cast<PulseOutput*>(data)->takeCommands();
}

// What the commands start or cut is written over the queue from just ahead of the speakers or
// of where the server reads; what the queue held before that plays as it was.
void PulseOutput::takeCommands()
{
    if (!streamReady_ || !mixer_.takeCommands())
        return;
    const std::optional<std::int64_t> from = changeFrame();
    if (!from)
        return; // they are heard after what is queued
    const std::int64_t queuedTo = mixer_.nextFrame();
    if (mixer_.replayFrom(*from) < queuedTo)
        write(kChangeFrames, true);
}

// The mixer's frame a change of sound is written from; none before the server has told where it
// reads.
std::optional<std::int64_t> PulseOutput::changeFrame() const
{
    const pa_timing_info* timing = pulse_.pa_stream_get_timing_info(stream_);
    if (!timing || timing->read_index_corrupt || streamStart_ < 0)
        return std::nullopt;
    std::int64_t reading = streamStart_ + timing->read_index / std::int64_t(kBytesPerFrame);
    if (timing->playing)
        reading += framesIn(std::max<std::int64_t>(0, microsecondsSince(timing->timestamp)));
    // Timing taken before the stream began to play cannot tell how far the sink has read since.
    if (!sinkRewinds_ || !timing->playing)
        return reading + kChangeAheadOfReadingFrames;
    const std::int64_t playing = reading - framesIn(std::int64_t(timing->sink_usec));
    return playing + kChangeAheadOfSpeakersFrames;
}

// replacing: the first frame goes where the mixer stands, not after the last one written.
void PulseOutput::write(std::size_t frames, bool replacing)
{
    if (streamStart_ < 0) {
        streamStart_ = mixer_.nextFrame();
        writtenTo_ = streamStart_;
    }
    while (frames > 0) {
        void* buffer = nullptr;
        size_t granted = frames * kBytesPerFrame;
        if (pulse_.pa_stream_begin_write(stream_, &buffer, &granted) < 0 || !buffer)
            return;
        const std::size_t chunk = std::min(frames, granted / kBytesPerFrame);
        if (chunk == 0) {
            pulse_.pa_stream_cancel_write(stream_);
            return;
        }
        const std::int64_t at = (mixer_.nextFrame() - streamStart_) * std::int64_t(kBytesPerFrame);
        const std::int64_t writtenTo = mixer_.nextFrame() + std::int64_t(chunk);
        pace_.advance(std::max<std::int64_t>(0, writtenTo - writtenTo_));
        writtenTo_ = std::max(writtenTo_, writtenTo);
        left_.resize(std::max(left_.size(), chunk));
        right_.resize(std::max(right_.size(), chunk));
        mixer_.mix(std::span(left_.data(), chunk), std::span(right_.data(), chunk));
        auto* interleaved = static_cast<float*>(buffer);
        for (std::size_t frame = 0; frame < chunk; ++frame) {
            interleaved[kStereo * frame] = left_[frame];
            interleaved[kStereo * frame + 1] = right_[frame];
        }
        const pa_seek_mode_t seek = std::exchange(replacing, false) ? PA_SEEK_ABSOLUTE : PA_SEEK_RELATIVE;
        if (pulse_.pa_stream_write(stream_, buffer, chunk * kBytesPerFrame, nullptr, seek == PA_SEEK_ABSOLUTE ? at : 0, seek) < 0)
            return;
        frames -= chunk;
    }
}

} // namespace corsalba::sound
