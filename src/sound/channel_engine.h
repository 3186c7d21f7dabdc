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

// One open channel's synth and player. Built and destroyed on the engine worker, sounded
// by a ChannelMixer on its output's thread, read on the user-interface thread.
class ChannelEngine {
public:
    static constexpr int kSampleRate = 44100;
    // Voices a channel's synth can sound at once. Each costs memory whether used or not, and
    // FluidSynth's default of 256 is far above what our tunes need.
    static constexpr int kPolyphony = 128;

    // Null when FluidSynth cannot be set up or does not take the file.
    static std::unique_ptr<ChannelEngine> create(std::shared_ptr<LoadedSoundFont> font, const QByteArray& file,
                                                 qint32 length, DoneNotice& doneNotice);
    ~ChannelEngine();
    ChannelEngine(const ChannelEngine&) = delete;
    ChannelEngine& operator=(const ChannelEngine&) = delete;

    // The mixer's thread.
    void play(qint32 from, int generation);
    void silence(); // stops the player and every sound at once
    void render(std::span<float> left, std::span<float> right);

    // Any thread.
    qint32 currentTick() const;
    // Stops the engine reporting to its channel, which may be gone by the time the mixer
    // lets the engine go.
    void detach();

private:
    ChannelEngine(std::shared_ptr<LoadedSoundFont> font, qint32 length, DoneNotice& doneNotice);
    bool build(const QByteArray& file);
    static int onTick(void* data, int tick);

    static constexpr int kSynthBlockFrames = 64; // FluidSynth's own block

    const FluidSynthLibrary& fluid_ = fluidSynth(); // loaded with the soundfont
    std::shared_ptr<LoadedSoundFont> font_;
    const qint32 length_;
    DoneNotice& doneNotice_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    bool fontAdded_ = false;
    int framesIntoBlock_ = 0; // the mixer's thread
    std::atomic<int> armedGeneration_ {-1};
    std::atomic<int> startSeenGeneration_ {-1};
    std::atomic<int> postedGeneration_ {-1};
    std::mutex reportMutex_; // a notice is either posted before detach() returns, or never
    bool detached_ = false;
};

} // namespace corsalba::sound
