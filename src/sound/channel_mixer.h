#pragma once

#include "sound/channel_engine.h"

#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace corsalba::sound {

// Mixes the channels' engines into one stereo stream for an audio output, which pulls it
// block by block on a thread of its own. The channels' commands reach it from the
// user-interface thread and take effect at the start of the next block.
//
// A sound is never cut in one sample, which clicks: Stop, a release and a play that breaks
// off a sound fade the engine out over kFadeFrames first, then silence it, so nothing of
// that sound is heard after the fade.
class ChannelMixer {
public:
    static constexpr int kFadeFrames = ChannelEngine::kSampleRate / 200; // 5 ms

    ChannelMixer() = default;
    ~ChannelMixer() = default;
    ChannelMixer(const ChannelMixer&) = delete;
    ChannelMixer& operator=(const ChannelMixer&) = delete;

    // User-interface thread. cut: the engine is sounding mid-file and the play breaks it off.
    void play(std::shared_ptr<ChannelEngine> engine, qint32 from, int generation, bool cut);
    void stop(std::shared_ptr<ChannelEngine> engine);
    // The engine is let go once faded out, on the engine worker.
    void release(std::shared_ptr<ChannelEngine> engine);

    // The output's thread: the next left.size() frames of the mix, written over both spans.
    void mix(std::span<float> left, std::span<float> right);

private:
    enum class Action { Play, Stop, Release };
    struct Command {
        Action action;
        std::shared_ptr<ChannelEngine> engine;
        qint32 from = 0;
        int generation = 0;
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
        int generation = 0;
    };

    void post(Command command);
    void apply(Command& command);
    Voice& voiceOf(const std::shared_ptr<ChannelEngine>& engine);
    void fadeOut(Voice& voice, AfterFade then);
    void endFade(Voice& voice);
    void renderInto(Voice& voice, std::span<float> left, std::span<float> right);

    std::mutex mutex_;
    std::vector<Command> posted_;
    // The output's thread only.
    std::vector<Command> taken_;
    std::vector<Voice> voices_;
    std::vector<float> voiceLeft_;
    std::vector<float> voiceRight_;
};

} // namespace corsalba::sound
