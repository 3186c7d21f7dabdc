#pragma once

#include "sound/done_notice.h"
#include "sound/fluid_library.h"
#include "sound/sound_font.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <span>

namespace corsalba::sound {

enum class AudioOutput {
    Speakers, // the system's audio output; none available fails the build
    Offline,  // no audio output: the owner pulls the sound with render()
};

// One open channel's synth, player and audio output. Built and destroyed on the engine
// worker; played, stopped and read on the user-interface thread.
class ChannelEngine {
public:
    static constexpr int kSampleRate = 44100;
    // Voices a channel's synth can sound at once. Each costs memory whether used or not, and
    // FluidSynth's default of 256 is far above what our tunes need.
    static constexpr int kPolyphony = 128;

    // Null when FluidSynth or the audio output cannot be set up.
    static std::unique_ptr<ChannelEngine> create(AudioOutput output, std::shared_ptr<LoadedSoundFont> font,
                                                 const QByteArray& file, qint32 length, DoneNotice& doneNotice);
    ~ChannelEngine();
    ChannelEngine(const ChannelEngine&) = delete;
    ChannelEngine& operator=(const ChannelEngine&) = delete;

    void play(qint32 from, int generation);
    void stop();
    qint32 currentTick() const;
    // Offline output: synthesises the next left.size() stereo frames.
    void render(std::span<float> left, std::span<float> right);
    // Silences the engine at once and stops it reporting to its channel, which may be gone
    // by the time the worker releases the engine.
    void detach();

private:
    ChannelEngine(std::shared_ptr<LoadedSoundFont> font, qint32 length, DoneNotice& doneNotice);
    bool build(AudioOutput output, const QByteArray& file);
    bool openAudioOutput();
    static int onTick(void* data, int tick);

    const FluidSynthLibrary& fluid_ = fluidSynth(); // loaded with the soundfont
    std::shared_ptr<LoadedSoundFont> font_;
    const qint32 length_;
    DoneNotice& doneNotice_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    bool fontAdded_ = false;
    std::atomic<int> armedGeneration_ {-1};
    std::atomic<int> startSeenGeneration_ {-1};
    std::atomic<int> postedGeneration_ {-1};
    std::mutex reportMutex_; // a notice is either posted before detach() returns, or never
    bool detached_ = false;
};

} // namespace corsalba::sound
