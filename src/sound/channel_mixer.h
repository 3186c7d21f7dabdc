#pragma once

#include "sound/channel_engine.h"
#include "sound/sample_rate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace corsalba::sound {

class EngineWorker;

// Mixes the channels' engines into one stereo stream for an audio output, which pulls it
// block by block on a thread of its own. The channels' commands reach it from the
// user-interface thread and take effect at the start of the next block.
//
// A sound is never cut in one sample, which clicks: Stop, a release and a play that breaks
// off a sound fade the engine out over kFadeFrames first, then silence it, so nothing of
// that sound is heard after the fade.
//
// The mix never goes above kCeiling: where the channels together would (a file of chords at
// full scale), a limiter takes the level down just enough, starting up to kLimiterAttackFrames
// ahead within the block, and brings it back over kLimiterReleaseFrames. Below the ceiling,
// as our tunes always are, it leaves every sample exactly as mixed.
//
// An output that keeps a deep queue in the sound server may have the mix replayed from an
// earlier frame (replayFrom): each engine's last kReplayFrames are kept, so that what goes on
// sounding is mixed again exactly as before, while what the new commands start or cut does so
// from that frame.
class ChannelMixer {
public:
    static constexpr int kFadeFrames = kSampleRate / 200;           // 5 ms
    static constexpr float kCeiling = 0.9f;                         // about -1 dB of full scale
    static constexpr int kLimiterAttackFrames = kSampleRate / 1000; // 1 ms
    static constexpr int kLimiterReleaseFrames = kSampleRate / 4;   // 250 ms
    // How far back the mix can be replayed (186 ms): as much as an output may queue.
    static constexpr int kReplayFrames = 8192;

    // Engines it lets go are released on worker.
    explicit ChannelMixer(EngineWorker& worker) : worker_(worker) {}
    ~ChannelMixer() = default;
    ChannelMixer(const ChannelMixer&) = delete;
    ChannelMixer& operator=(const ChannelMixer&) = delete;

    // User-interface thread. cut: the engine is sounding mid-file and the play breaks it off.
    void play(std::shared_ptr<ChannelEngine> engine, qint32 from, Ticket ticket, bool cut);
    void stop(std::shared_ptr<ChannelEngine> engine);
    // The engine is let go once faded out, on the engine worker; one the output has never
    // taken up is let go at once with the commands still waiting for it, so that commands
    // do not pile up while the output is held up.
    void release(std::shared_ptr<ChannelEngine> engine);

    // The output's thread: the next left.size() frames of the mix, written over both spans,
    // with the commands posted since.
    void mix(std::span<float> left, std::span<float> right);

    // For an output that replays (the output's thread). Takes the commands posted since, to take
    // effect with the next mix; true when one of them starts or cuts a sound.
    bool takeCommands();
    // wake is called, under the mixer's lock, whenever a command is posted: the output then
    // takes it without waiting for its next block. Any thread; an empty one stops the calls.
    void wakeOnCommands(std::function<void()> wake);
    // The frame the next mix starts at, counted from the first.
    std::int64_t nextFrame() const { return next_; }
    // The next mix starts at frame instead, or as near it as the mix can go back: never before
    // the last change of sound (a start, or the end of a fade) or kReplayFrames before the
    // furthest frame mixed. Returns the frame it starts at.
    std::int64_t replayFrom(std::int64_t frame);

private:
    enum class Action { Play, Stop, Release };
    struct Command {
        Action action;
        std::shared_ptr<ChannelEngine> engine;
        qint32 from = 0;
        Ticket ticket {};
        bool cut = false;
    };
    // What a fade leads to.
    enum class AfterFade { Quiet, Play, Release };
    struct Voice {
        std::shared_ptr<ChannelEngine> engine;
        bool sounding = false;
        int fadedFrames = -1; // frames of the fade done so far; -1 while not fading
        AfterFade afterFade = AfterFade::Quiet;
        qint32 from = 0;
        Ticket ticket {};
        // What the engine rendered, for the frames before renderedTo (a ring of kReplayFrames);
        // a replayed frame comes from here.
        std::int64_t renderedTo = 0;
        std::vector<float> renderedLeft = std::vector<float>(kReplayFrames);
        std::vector<float> renderedRight = std::vector<float>(kReplayFrames);
    };

    void post(Command command);
    bool changesSound(const Command& command) const;
    void apply(Command& command);
    Voice& voiceOf(const std::shared_ptr<ChannelEngine>& engine);
    void startPlay(Voice& voice, std::int64_t at);
    void fadeOut(Voice& voice, AfterFade then);
    void endFade(Voice& voice, std::int64_t at);
    void renderInto(Voice& voice, std::span<float> left, std::span<float> right);
    void engineOutput(Voice& voice, std::int64_t at, std::span<float> left, std::span<float> right);
    void limit(std::span<float> left, std::span<float> right);

    EngineWorker& worker_;
    std::mutex mutex_;
    std::vector<Command> posted_;
    std::function<void()> wake_;
    std::vector<const ChannelEngine*> takenUp_; // the engines the output's thread holds
    // The output's thread only.
    std::vector<Command> taken_;
    std::vector<Voice> voices_;
    std::vector<float> voiceLeft_;
    std::vector<float> voiceRight_;
    std::vector<float> limiterGains_;
    float limiterGain_ = 1.0f; // where the last frame left it
    std::vector<float> limiterGainAt_ = std::vector<float>(kReplayFrames, 1.0f); // a ring, by frame
    std::int64_t next_ = 0;       // the frame the next mix starts at
    std::int64_t mixedTo_ = 0;    // the furthest frame mixed, exclusive
    std::int64_t lastChange_ = 0; // the frame of the latest start, or fade end, of a sound
};

} // namespace corsalba::sound
