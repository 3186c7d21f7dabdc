/*
 * Hears blocks of sound as they leave the game and keeps the time of the first audible one. They
 * reach listen() through renderAndListen, called by a FluidSynth driver or by PacedSink's thread,
 * or through pa_stream_write. The time is atomic and set once; the output's name has a mutex of
 * its own. The maps under sinksMutex, keyed by driver pointer, let delete_fluid_audio_driver tell
 * a sink from a real driver, so a pointer from new_fluid_audio_driver2 has to come back there.
 */
#include "audio_tap.h"

#include "probes.h"

#include <fluidsynth.h>
#include <pulse/stream.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace corsalba::bench {

namespace {

constexpr float kAudible = 1e-3f; // -60 dB below full scale
constexpr int kStereo = 2;
constexpr std::string_view kSinkName = "silent sink";
constexpr std::string_view kServerName = "the sound server";

// The game loads FluidSynth and libpulse at run time; the tap finds their functions there,
// behind its own, once the sound first goes out.
template <typename Function>
Function libraryFunction(const char* name)
{
    // RTLD_NEXT skips this program's own definitions; a plain lookup by name would find the
    // functions below, which would then call themselves without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct FluidSynth {
#define TAP_FLUIDSYNTH_FUNCTION(name) decltype(&::name) name = libraryFunction<decltype(&::name)>(#name);
    TAP_FLUIDSYNTH_FUNCTION(new_fluid_audio_driver2)
    TAP_FLUIDSYNTH_FUNCTION(delete_fluid_audio_driver)
    TAP_FLUIDSYNTH_FUNCTION(fluid_settings_dupstr)
    TAP_FLUIDSYNTH_FUNCTION(fluid_settings_getint)
    TAP_FLUIDSYNTH_FUNCTION(fluid_settings_getnum)
    TAP_FLUIDSYNTH_FUNCTION(fluid_free)
#undef TAP_FLUIDSYNTH_FUNCTION
};

const FluidSynth& fluidSynth()
{
    static const FluidSynth library;
    return library;
}

std::atomic<qint64> firstAudible {0};
std::mutex outputMutex;
QString outputName;

void setOutputName(const QString& name)
{
    const std::scoped_lock lock(outputMutex);
    outputName = name;
}

// Audio thread.
void listen(std::span<float* const> channels, int frames)
{
    // After the first hit a block costs just this load; relaxed order is enough, as no other data
    // depends on the value.
    if (firstAudible.load(std::memory_order_relaxed) != 0)
        return;
    for (const float* channel : channels) {
        for (int frame = 0; frame < frames; ++frame) {
            if (std::abs(channel[frame]) > kAudible) {
                qint64 none = 0;
                // Stores only while the value is still 0, so a second thread that hears something
                // at the same moment can't overwrite the first time.
                firstAudible.compare_exchange_strong(none, monotonicNanoseconds());
                return;
            }
        }
    }
}

// The game's callback, as the card's driver calls it, and what it puts out heard by the tap.
struct Callback {
    fluid_audio_func_t function;
    void* data;
};

int renderAndListen(void* callback, int frames, int effectCount, float* effects[], int outputCount, float* outputs[])
{
    const auto* game = static_cast<const Callback*>(callback);
    // The game fills the buffers here, so listening has to come after.
    const int status = game->function(game->data, frames, effectCount, effects, outputCount, outputs);
    listen(std::span(outputs, outputCount), frames);
    return status;
}

// Pulls the game's callback one audio period at a time, in real time, like a device would.
class PacedSink {
public:
    // The thread gets its own copy of the callback, so the caller's may go once this returns.
    PacedSink(Callback callback, int periodFrames, double sampleRate)
        : thread_([this, callback, periodFrames, sampleRate] { run(callback, periodFrames, sampleRate); })
    {
    }
    ~PacedSink()
    {
        stopping_.store(true);
        // The loop looks at the flag once a period, so this can wait about that long; afterwards
        // the sink no longer calls the game's function.
        thread_.join();
    }

private:
    void run(Callback callback, int periodFrames, double sampleRate)
    {
        std::vector<float> left(periodFrames);
        std::vector<float> right(periodFrames);
        std::array<float*, kStereo> channels {left.data(), right.data()};
        // 512 frames at 48000 Hz, for example, make a period of about 10.67 ms.
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(periodFrames / sampleRate));
        auto due = std::chrono::steady_clock::now();
        while (!stopping_.load()) {
            renderAndListen(&callback, periodFrames, 0, nullptr, kStereo, channels.data());
            // Counted from the last due time, not from now, so that rendering time and late
            // wake-ups don't add up to drift.
            due += period;
            std::this_thread::sleep_until(due);
        }
    }

    std::atomic<bool> stopping_ {false};
    std::thread thread_; // last: starts once the rest is ready
};

std::mutex sinksMutex;
std::map<const void*, std::unique_ptr<PacedSink>> sinks;
std::map<const void*, std::unique_ptr<Callback>> callbacks; // for the drivers the card opened

} // namespace

qint64 firstAudibleNanoseconds()
{
    return firstAudible.load();
}

QString audioOutputName()
{
    const std::scoped_lock lock(outputMutex);
    return outputName;
}

} // namespace corsalba::bench

using namespace corsalba::bench;

extern "C" fluid_audio_driver_t* new_fluid_audio_driver2(fluid_settings_t* settings, fluid_audio_func_t function,
                                                        void* data)
{
    const FluidSynth& fluid = fluidSynth();
    // On the heap, so that the address the driver holds stays the same when ownership moves into
    // the map.
    auto callback = std::make_unique<Callback>(Callback {function, data});
    if (fluid_audio_driver_t* device = fluid.new_fluid_audio_driver2(settings, renderAndListen, callback.get())) {
        char* driver = nullptr;
        fluid.fluid_settings_dupstr(settings, "audio.driver", &driver);
        setOutputName(QString::fromUtf8(driver));
        fluid.fluid_free(driver);
        const std::scoped_lock lock(sinksMutex);
        callbacks.emplace(device, std::move(callback));
        return device;
    }
    int periodFrames = 0;
    double sampleRate = 0;
    fluid.fluid_settings_getint(settings, "audio.period-size", &periodFrames);
    fluid.fluid_settings_getnum(settings, "synth.sample-rate", &sampleRate);
    auto sink = std::make_unique<PacedSink>(*callback, periodFrames, sampleRate);
    // The sink stands in for a driver: only this file ever looks behind the pointer.
    auto* handle = reinterpret_cast<fluid_audio_driver_t*>(sink.get());
    const std::scoped_lock lock(sinksMutex);
    sinks.emplace(handle, std::move(sink));
    setOutputName(QString::fromUtf8(kSinkName.data(), qsizetype(kSinkName.size())));
    return handle;
}

extern "C" void delete_fluid_audio_driver(fluid_audio_driver_t* driver)
{
    std::unique_ptr<PacedSink> sink;
    {
        const std::scoped_lock lock(sinksMutex);
        if (const auto found = sinks.find(driver); found != sinks.end()) {
            // Moved out under the lock but destroyed on return, after the lock below is released,
            // so that joining the thread doesn't hold up other callers.
            sink = std::move(found->second);
            sinks.erase(found);
        }
    }
    // The driver goes before its Callback, which its thread may use until then. For a sink the
    // erase below finds nothing.
    if (!sink)
        fluidSynth().delete_fluid_audio_driver(driver);
    const std::scoped_lock lock(sinksMutex);
    callbacks.erase(driver);
}

extern "C" int pa_stream_write(pa_stream* stream, const void* data, size_t bytes, pa_free_cb_t freeData, int64_t offset,
                               pa_seek_mode_t seek)
{
    static const auto write = libraryFunction<decltype(&::pa_stream_write)>("pa_stream_write");
    setOutputName(QString::fromUtf8(kServerName.data(), qsizetype(kServerName.size())));
    // Interleaved stereo floats: as one channel of twice the frames, for the first audible sample.
    float* samples = const_cast<float*>(static_cast<const float*>(data));
    // Heard before the write, as the library may release the data once it has it. 4096 bytes are
    // 1024 floats, or 512 stereo frames.
    listen(std::span(&samples, 1), int(bytes / sizeof(float)));
    return write(stream, data, bytes, freeData, offset, seek);
}
