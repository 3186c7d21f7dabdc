#pragma once

#include "sound/channel_engine.h"
#include "sound/play_ends.h"
#include "sound/priority_mutex.h"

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
class ChannelMixer {
public:
    static constexpr int kFadeFrames = ChannelEngine::kSampleRate / 200; // 5 ms
    static constexpr float kCeiling = 0.9f;                                // about -1 dB of full scale
    static constexpr int kLimiterAttackFrames = ChannelEngine::kSampleRate / 1000; // 1 ms
    static constexpr int kLimiterReleaseFrames = ChannelEngine::kSampleRate / 4;   // 250 ms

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

    // The output's thread: the next left.size() frames of the mix, written over both spans.
    void mix(std::span<float> left, std::span<float> right);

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
    };

    void post(Command command);
    void apply(Command& command);
    Voice& voiceOf(const std::shared_ptr<ChannelEngine>& engine);
    void fadeOut(Voice& voice, AfterFade then);
    void endFade(Voice& voice);
    void renderInto(Voice& voice, std::span<float> left, std::span<float> right);
    void limit(std::span<float> left, std::span<float> right);

    EngineWorker& worker_;
    PlayEnds ends_;
    PriorityMutex mutex_;
    std::vector<Command> posted_;
    std::vector<const ChannelEngine*> takenUp_; // the engines the output's thread holds
    // The output's thread only.
    std::vector<Command> taken_;
    std::vector<Voice> voices_;
    std::vector<float> voiceLeft_;
    std::vector<float> voiceRight_;
    std::vector<float> limiterGains_;
    float limiterGain_ = 1.0f; // where the last block left it
};

} // namespace corsalba::sound
