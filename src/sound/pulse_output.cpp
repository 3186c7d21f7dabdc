/*
 * Plays the mixer on a libpulse stream, driven by callbacks. connect starts the connection and
 * returns; when the context is ready its callback opens the stream, and from then on the server's
 * requests for data pull sound out of the mixer through write. Success and failure reach the owner
 * only through report_, apart from a refusal at once, which connect also shows by returning null.
 * The destructor silences the callbacks before it takes the connection apart.
 */
#include "sound/pulse_output.h"

#include "sound/channel_mixer.h"
#include "sound/realtime_priority.h"

#include <algorithm>
#include <utility>

namespace corsalba::sound {

namespace {

constexpr const char* kClientName = "Corsalba";
constexpr const char* kStreamName = "Musica e suoni";
constexpr int kStereo = 2;
constexpr std::uint32_t kBytesPerFrame = kStereo * sizeof(float);
constexpr std::uint32_t kServerDefault = std::uint32_t(-1);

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

// The loop's thread starts last, when the context and its callback are in place, so no state
// change goes unseen.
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
    // Never starts a server: with none running the game simply has no sound server.
    return pulse_.pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0
           && pulse_.pa_threaded_mainloop_start(mainloop_) >= 0;
}

// Also cleans up after a start that stopped halfway, so each handle may still be null.
PulseOutput::~PulseOutput()
{
    if (!mainloop_)
        return;
    // Callbacks run with this lock held, so none is in progress while the stream and the context
    // are taken down.
    pulse_.pa_threaded_mainloop_lock(mainloop_);
    if (stream_) {
        // Cleared before the disconnect, which would otherwise change the state and report Failed
        // for an ordinary close.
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
    // Called with the lock released: it waits for the loop's thread to finish, and that thread may
    // need the lock to do so.
    pulse_.pa_threaded_mainloop_stop(mainloop_);
    pulse_.pa_threaded_mainloop_free(mainloop_);
}

// libpulse's thread, as are all the callbacks below.
void PulseOutput::onContextState(pa_context* context, void* data)
{
    auto* output = static_cast<PulseOutput*>(data);
    // Stored at each state change, so it is set before the stream can be opened and report Ready.
    output->thread_ = currentThreadId();
    const pa_context_state_t state = output->pulse_.pa_context_get_state(context);
    if (state == PA_CONTEXT_READY)
        output->openStream();
    else if (isOver(state))
        output->fail();
}

void PulseOutput::openStream()
{
    const pa_sample_spec format {PA_SAMPLE_FLOAT32NE, ChannelEngine::kSampleRate, kStereo};
    stream_ = pulse_.pa_stream_new(context_, kStreamName, &format, nullptr);
    if (!stream_) {
        fail();
        return;
    }
    // Both callbacks are set before connecting, so neither the first state change nor the first
    // request for data is missed.
    pulse_.pa_stream_set_state_callback(stream_, &PulseOutput::onStreamState, this);
    pulse_.pa_stream_set_write_callback(stream_, &PulseOutput::onWritable, this);
    // The whole way to the speakers holds kBufferFrames: the server sizes its own part to fit,
    // and asks for more whenever kRequestFrames have played.
    const pa_buffer_attr buffer {.maxlength = kServerDefault,
                                 .tlength = kBufferFrames * kBytesPerFrame,
                                 .prebuf = kServerDefault,
                                 .minreq = kRequestFrames * kBytesPerFrame,
                                 .fragsize = kServerDefault};
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY);
    if (pulse_.pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) < 0)
        fail();
}

void PulseOutput::onStreamState(pa_stream* stream, void* data)
{
    auto* output = static_cast<PulseOutput*>(data);
    const pa_stream_state_t state = output->pulse_.pa_stream_get_state(stream);
    if (state == PA_STREAM_READY)
        output->report_(Event::Ready);
    else if (isOver(state))
        output->fail();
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
    static_cast<PulseOutput*>(data)->write(bytes);
}

// Everything the stream holds is silence: the server drops it, also from what its sink has
// mixed ahead, and the sound written next plays as soon as the buffer has filled again.
void PulseOutput::dropQueuedSilence()
{
    if (pa_operation* flush = pulse_.pa_stream_flush(stream_, nullptr, nullptr))
        pulse_.pa_operation_unref(flush);
}

// Fills the server's request in as many blocks as libpulse grants. Each block is mixed into
// separate left and right buffers, checked for silence, then interleaved straight into libpulse's
// memory.
void PulseOutput::write(size_t bytes)
{
    // Less than a whole frame, 8 bytes, is left unwritten.
    while (bytes >= kBytesPerFrame) {
        void* buffer = nullptr;
        size_t granted = bytes;
        if (pulse_.pa_stream_begin_write(stream_, &buffer, &granted) < 0 || !buffer)
            return;
        // Rounded down to whole frames, and never more than was asked for: a grant of 20 bytes
        // makes 2 frames, and 16 bytes are written.
        const std::size_t frames = std::min(bytes, granted) / kBytesPerFrame;
        if (frames == 0) {
            // Gives back the block that begin_write lent, since nothing will be written into it.
            pulse_.pa_stream_cancel_write(stream_);
            return;
        }
        // The buffers only grow, so this thread stops allocating once the largest block has been
        // seen. They may be longer than this block, hence the spans.
        left_.resize(std::max(left_.size(), frames));
        right_.resize(std::max(right_.size(), frames));
        const std::span left(left_.data(), frames);
        const std::span right(right_.data(), frames);
        mixer_.mix(left, right);
        const auto isSilent = [](std::span<const float> samples) {
            return std::ranges::all_of(samples, [](float sample) { return sample == 0.0f; });
        };
        const bool silent = isSilent(left) && isSilent(right);
        // Eight silent blocks of 512 frames reach 4096, so a sound after them drops the queue;
        // after seven, 3584 frames, earlier sound may still be queued and nothing is dropped. The
        // flush comes before pa_stream_write, or it would drop the new sound too.
        if (!silent && silentFramesWritten_ >= kBufferFrames) {
            dropQueuedSilence();
            // The stream starts again from empty: it is filled whole at once, so the new sound
            // has the same margin against a held-up program as any other.
            bytes = std::max(bytes, std::size_t(kBufferFrames) * kBytesPerFrame);
        }
        // One sample other than zero in either channel makes the whole block count as sound and
        // starts the count again.
        silentFramesWritten_ = silent ? silentFramesWritten_ + std::int64_t(frames) : 0;
        auto* interleaved = static_cast<float*>(buffer);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            interleaved[kStereo * frame] = left_[frame];
            interleaved[kStereo * frame + 1] = right_[frame];
        }
        if (pulse_.pa_stream_write(stream_, buffer, frames * kBytesPerFrame, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        // After a flush bytes may exceed the server's request, so the loop goes on until a full
        // buffer, 4096 * 8 = 32768 bytes, has been written.
        bytes -= frames * kBytesPerFrame;
    }
}

} // namespace corsalba::sound
