#pragma once

#include "sound/fluid_library.h"
#include "sound/latest_request.h"
#include "sound/midi_file.h"
#include "sound/sample_rate.h"
#include "sound/sound_font.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <span>

namespace corsalba::sound {

// One open channel's synth and player. Built and destroyed on the engine worker, sounded
// by a ChannelMixer on its output's thread, read on the user-interface thread.
//
// Whatever its file holds, an engine's work is bounded: the synth sounds at most kPolyphony
// voices, the player hands the synth at most kEventsPerSecond events (with bursts of up to
// kEventBurst; the rest are dropped), and a play reports its end no sooner than
// kShortestPlayFrames after it started, so that a file lasting microseconds restarts a few
// times a second rather than hundreds.
class ChannelEngine {
public:
    // The title and turn music at -18 LUFS, the level of desktop sound (FluidSynth's default of
    // 0.2 leaves them near -28 LUFS); the scores balance the tunes against each other.
    static constexpr double kGain = 1.1;
    // Voices a channel's synth can sound at once. Each costs memory whether used or not and,
    // while it sounds, about 0.036 % of a core here: our busiest tune sounds 78 at once.
    static constexpr int kPolyphony = 96;
    // Our busiest tune hands the synth 65 events in its busiest second, 32 at once.
    static constexpr int kEventsPerSecond = 1000;
    static constexpr int kEventBurst = 1000;
    static constexpr int kShortestPlayFrames = kSampleRate / 4;

    // Null when FluidSynth cannot be set up or does not take the file.
    // file: checked already, summed up in summary. reachedEnd: delivered on the user-interface
    // thread when a play reaches the end of the file, if that play's ticket is still current.
    static std::unique_ptr<ChannelEngine> create(std::shared_ptr<LoadedSoundFont> font, const QByteArray& file,
                                                 const MidiFileSummary& summary, std::function<void()> reachedEnd);
    ~ChannelEngine();
    ChannelEngine(const ChannelEngine&) = delete;
    ChannelEngine& operator=(const ChannelEngine&) = delete;

    // The mixer's thread.
    void play(qint32 from, Ticket ticket); // reports the end of this play under its ticket
    void silence(); // stops the player and every sound at once
    void render(std::span<float> left, std::span<float> right);
    // The latest play's ticket once, the first time that play is due to report its end
    // (it has reached the end of the file and lasted kShortestPlayFrames); else null.
    const Ticket* takeEnd();
    // What the channel is told on the user-interface thread, while that ticket is current.
    const std::function<void()>& reachedEnd() const { return reachedEnd_; }

    // Any thread.
    qint32 currentTick() const;

private:
    ChannelEngine(std::shared_ptr<LoadedSoundFont> font, qint32 length, std::function<void()> reachedEnd);
    bool build(const QByteArray& file);
    static int onTick(void* data, int tick);
    static int onEvent(void* data, fluid_midi_event_t* event);

    static constexpr int kSynthBlockFrames = 64; // FluidSynth's own block

    const FluidSynthLibrary& fluid_ = fluidSynth(); // loaded with the soundfont
    std::shared_ptr<LoadedSoundFont> font_;
    const qint32 length_;
    const std::function<void()> reachedEnd_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    bool fontAdded_ = false;

    // The mixer's thread, where the player's callbacks run too.
    int framesIntoBlock_ = 0;
    qint64 eventAllowance_ = qint64(kEventBurst) * kSampleRate; // events times kSampleRate
    Ticket play_;                 // of the latest play
    qint64 framesPlayed_ = 0;     // since the latest play started
    bool startSeen_ = false;      // a tick before the end, so the latest play's own
    bool endReached_ = false;
    bool endReported_ = false;
};

} // namespace corsalba::sound
