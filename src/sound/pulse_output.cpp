#include "sound/pulse_output.h"

#include "sound/channel_mixer.h"

#include <algorithm>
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
        output->openStream();
    else if (isOver(state))
        output->fail();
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
    // The server queues kBufferFrames, plays kRequestFrames ahead of the speakers, and asks for
    // more whenever kRequestFrames have played. Its timing tells where it reads.
    const pa_buffer_attr buffer {.maxlength = kServerDefault,
                                 .tlength = kBufferFrames * kBytesPerFrame,
                                 .prebuf = kServerDefault,
                                 .minreq = kRequestFrames * kBytesPerFrame,
                                 .fragsize = kServerDefault};
    const auto flags = pa_stream_flags_t(PA_STREAM_EARLY_REQUESTS | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pulse_.pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) < 0)
        fail();
}

void PulseOutput::onStreamState(pa_stream* stream, void* data)
{
    auto* output = static_cast<PulseOutput*>(data);
    const pa_stream_state_t state = output->pulse_.pa_stream_get_state(stream);
    output->streamReady_ = state == PA_STREAM_READY;
    if (output->streamReady_)
        output->report_(Event::Ready);
    else if (isOver(state))
        output->fail();
}

void PulseOutput::fail()
{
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

// What the commands start or cut is written over the queue from just ahead of where the server
// reads; what the queue held before that plays as it was.
void PulseOutput::takeCommands()
{
    if (!streamReady_ || !mixer_.takeCommands())
        return;
    const std::optional<std::int64_t> reading = serverReadFrame();
    if (!reading)
        return; // they are heard after what is queued
    const std::int64_t queuedTo = mixer_.nextFrame();
    if (mixer_.replayFrom(*reading + kChangeAheadFrames) < queuedTo)
        write(kChangeFrames, true);
}

// Where the server reads the stream now, as the mixer's frame; none before it has told.
std::optional<std::int64_t> PulseOutput::serverReadFrame() const
{
    const pa_timing_info* timing = pulse_.pa_stream_get_timing_info(stream_);
    if (!timing || timing->read_index_corrupt || streamStart_ < 0)
        return std::nullopt;
    std::int64_t frames = timing->read_index / std::int64_t(kBytesPerFrame);
    if (timing->playing)
        frames += std::max<std::int64_t>(0, microsecondsSince(timing->timestamp)) * kSampleRate / kMicrosecondsPerSecond;
    return streamStart_ + frames;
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
