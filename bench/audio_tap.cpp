#include "audio_tap.h"

#include "probes.h"

#include <fluidsynth.h>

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

// The game loads FluidSynth at run time; the tap finds its functions there, behind its own
// two, once the first channel is being built.
template <typename Function>
Function libraryFunction(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct FluidSynth {
#define TAP_FLUIDSYNTH_FUNCTION(name) decltype(&::name) name = libraryFunction<decltype(&::name)>(#name);
    TAP_FLUIDSYNTH_FUNCTION(new_fluid_audio_driver2)
    TAP_FLUIDSYNTH_FUNCTION(delete_fluid_audio_driver)
    TAP_FLUIDSYNTH_FUNCTION(fluid_synth_process)
    TAP_FLUIDSYNTH_FUNCTION(fluid_synth_write_float)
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
    if (firstAudible.load(std::memory_order_relaxed) != 0)
        return;
    for (const float* channel : channels) {
        for (int frame = 0; frame < frames; ++frame) {
            if (std::abs(channel[frame]) > kAudible) {
                qint64 none = 0;
                firstAudible.compare_exchange_strong(none, monotonicNanoseconds());
                return;
            }
        }
    }
}

// The device's callback: render as the built-in driver would, effects mixed into the output.
int renderAndListen(void* synth, int frames, int effectCount, float* effects[], int outputCount, float* outputs[])
{
    std::array<float*, 2 * kStereo> mixedEffects {outputs[0], outputs[1], outputs[0], outputs[1]};
    const int status = effectCount == 0
                           ? fluidSynth().fluid_synth_process(static_cast<fluid_synth_t*>(synth), frames, int(mixedEffects.size()),
                                                 mixedEffects.data(), outputCount, outputs)
                           : fluidSynth().fluid_synth_process(static_cast<fluid_synth_t*>(synth), frames, effectCount, effects,
                                                 outputCount, outputs);
    listen(std::span(outputs, outputCount), frames);
    return status;
}

// Pulls the synth one audio period at a time, in real time, like a device would.
class PacedSink {
public:
    PacedSink(fluid_synth_t* synth, int periodFrames, double sampleRate)
        : thread_([this, synth, periodFrames, sampleRate] { run(synth, periodFrames, sampleRate); })
    {
    }
    ~PacedSink()
    {
        stopping_.store(true);
        thread_.join();
    }

private:
    void run(fluid_synth_t* synth, int periodFrames, double sampleRate)
    {
        std::vector<float> left(periodFrames);
        std::vector<float> right(periodFrames);
        const std::array<float*, kStereo> channels {left.data(), right.data()};
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(periodFrames / sampleRate));
        auto due = std::chrono::steady_clock::now();
        while (!stopping_.load()) {
            fluidSynth().fluid_synth_write_float(synth, periodFrames, left.data(), 0, 1, right.data(), 0, 1);
            listen(channels, periodFrames);
            due += period;
            std::this_thread::sleep_until(due);
        }
    }

    std::atomic<bool> stopping_ {false};
    std::thread thread_; // last: starts once the rest is ready
};

std::mutex sinksMutex;
std::map<const void*, std::unique_ptr<PacedSink>> sinks;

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

extern "C" fluid_audio_driver_t* new_fluid_audio_driver(fluid_settings_t* settings, fluid_synth_t* synth)
{
    const FluidSynth& fluid = fluidSynth();
    if (fluid_audio_driver_t* device = fluid.new_fluid_audio_driver2(settings, renderAndListen, synth)) {
        char* driver = nullptr;
        fluid.fluid_settings_dupstr(settings, "audio.driver", &driver);
        setOutputName(QString::fromUtf8(driver));
        fluid.fluid_free(driver);
        return device;
    }
    int periodFrames = 0;
    double sampleRate = 0;
    fluid.fluid_settings_getint(settings, "audio.period-size", &periodFrames);
    fluid.fluid_settings_getnum(settings, "synth.sample-rate", &sampleRate);
    auto sink = std::make_unique<PacedSink>(synth, periodFrames, sampleRate);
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
            sink = std::move(found->second);
            sinks.erase(found);
        }
    }
    if (!sink)
        fluidSynth().delete_fluid_audio_driver(driver);
}
