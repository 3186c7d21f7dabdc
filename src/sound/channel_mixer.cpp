/*
 * Turns posted commands into starts, fades and releases, and sums the sounding engines into one
 * limited stereo block. Commands wait in posted_ under the mutex, move to taken_ in takeCommands
 * and are applied at the start of mix, before any voice renders. Positions are frames counted from
 * the first: next_ may step back for a replay, while mixedTo_ and lastChange_ only grow and bound
 * how far. Each voice keeps what it rendered in rings indexed by frame, since an engine itself can
 * only render onwards.
 */
#include "sound/channel_mixer.h"

#include "sound/engine_worker.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace corsalba::sound {

namespace {

// A raised-cosine fade: it leaves the sound without a corner at either end.
float fadeGain(int fadedFrames)
{
    return 0.5f * (1.0f + std::cos(std::numbers::pi_v<float> * float(fadedFrames) / ChannelMixer::kFadeFrames));
}

constexpr float kLimiterAttackStep = 1.0f / ChannelMixer::kLimiterAttackFrames;
constexpr float kLimiterReleaseStep = 1.0f / ChannelMixer::kLimiterReleaseFrames;
// The limiter aims this little under the ceiling, so that rounding never lands a sample above it.
constexpr float kLimiterAim = ChannelMixer::kCeiling * 0.99999f;

std::size_t ringIndex(std::int64_t frame)
{
    // Frame 8192 shares slot 0 with frame 0, so a newer frame overwrites the one kReplayFrames
    // before it.
    return std::size_t(frame % ChannelMixer::kReplayFrames);
}

float loudness(float left, float right)
{
    // The louder side decides, and limit gives both sides the same gain, which keeps the stereo
    // balance.
    return std::max(std::abs(left), std::abs(right));
}

} // namespace

void ChannelMixer::play(std::shared_ptr<ChannelEngine> engine, qint32 from, Ticket ticket, bool cut)
{
    post({Action::Play, std::move(engine), from, std::move(ticket), cut});
}

void ChannelMixer::stop(std::shared_ptr<ChannelEngine> engine)
{
    post({Action::Stop, std::move(engine)});
}

void ChannelMixer::release(std::shared_ptr<ChannelEngine> engine)
{
    {
        const std::scoped_lock lock(mutex_);
        if (std::ranges::find(takenUp_, engine.get()) != takenUp_.end()) {
            posted_.push_back({Action::Release, std::move(engine)});
            if (wake_)
                wake_();
            return;
        }
        // Waiting commands hold the engine too: left in the queue, a play would make a voice of it
        // after its release.
        std::erase_if(posted_, [&engine](const Command& command) { return command.engine == engine; });
    }
    worker_.letGo(std::move(engine));
}

void ChannelMixer::post(Command command)
{
    const std::scoped_lock lock(mutex_);
    posted_.push_back(std::move(command));
    // The mutex is not recursive, so wake_ must not call back into a method that locks it.
    if (wake_)
        wake_();
}

void ChannelMixer::wakeOnCommands(std::function<void()> wake)
{
    const std::scoped_lock lock(mutex_);
    wake_ = std::move(wake);
}

bool ChannelMixer::takeCommands()
{
    {
        const std::scoped_lock lock(mutex_);
        // Commands taken earlier but not mixed yet stay in front, which keeps the order of
        // posting.
        if (taken_.empty())
            std::swap(posted_, taken_);
        else
            std::ranges::move(posted_, std::back_inserter(taken_));
        posted_.clear();
        // Rebuilt under the same lock as the take, so release finds an engine either still posted
        // or already held, never in between.
        takenUp_.clear();
        for (const Voice& voice : voices_)
            takenUp_.push_back(voice.engine.get());
        for (const Command& command : taken_)
            takenUp_.push_back(command.engine.get());
    }
    return std::ranges::any_of(taken_, [this](const Command& command) { return changesSound(command); });
}

bool ChannelMixer::changesSound(const Command& command) const
{
    const auto voice = std::ranges::find(voices_, command.engine, &Voice::engine);
    const bool sounding = voice != voices_.end() && voice->sounding;
    // A play without cut on a voice at full level rings on and needs no replay; during a fade it
    // counts, as it can add a new start after it.
    if (command.action == Action::Play)
        return !sounding || command.cut || voice->fadedFrames >= 0;
    return sounding;
}

std::int64_t ChannelMixer::replayFrom(std::int64_t frame)
{
    // With mixedTo_ at 20000 and lastChange_ at 5000, asking for frame 10000 gives 11808, the
    // oldest frame the rings still hold. During a fade lastChange_ lies ahead of next_, and the
    // bound by next_ then means no step back at all.
    const std::int64_t earliest = std::max(lastChange_, mixedTo_ - kReplayFrames);
    const std::int64_t from = std::min(std::max(frame, earliest), next_);
    if (from < next_)
        limiterGain_ = from > 0 ? limiterGainAt_[ringIndex(from - 1)] : 1.0f;
    next_ = from;
    return from;
}

void ChannelMixer::mix(std::span<float> left, std::span<float> right)
{
    takeCommands();
    for (Command& command : taken_)
        apply(command);
    taken_.clear();

    std::ranges::fill(left, 0.0f);
    std::ranges::fill(right, 0.0f);
    voiceLeft_.resize(left.size());
    voiceRight_.resize(left.size());
    for (Voice& voice : voices_) {
        if (voice.sounding)
            renderInto(voice, left, right);
    }
    // Runs after rendering, so a fade that ended in this block frees its voice now. The pointer
    // goes to the worker because tearing down a synth would hold up the output's thread.
    std::erase_if(voices_, [this](Voice& voice) {
        if (voice.sounding || voice.afterFade != AfterFade::Release)
            return false;
        worker_.letGo(std::move(voice.engine));
        return true;
    });
    // Must come before next_ moves on, as the gains are filed by frame from next_.
    limit(left, right);
    next_ += std::int64_t(left.size());
    mixedTo_ = std::max(mixedTo_, next_);
}

void ChannelMixer::limit(std::span<float> left, std::span<float> right)
{
    float loudest = 0.0f;
    for (std::size_t frame = 0; frame < left.size(); ++frame)
        loudest = std::max(loudest, loudness(left[frame], right[frame]));
    // The gain gets back to exactly 1 because the release is capped by a per-frame limit of at
    // most 1. The gains are recorded even here, for a later replay.
    if (limiterGain_ == 1.0f && loudest <= kCeiling) {
        for (std::size_t frame = 0; frame < left.size(); ++frame)
            limiterGainAt_[ringIndex(next_ + std::int64_t(frame))] = 1.0f;
        return;
    }
    // The most gain each frame allows, then a way down to it that starts ahead of it, then a
    // slow way back up.
    limiterGains_.resize(left.size());
    for (std::size_t frame = 0; frame < left.size(); ++frame) {
        const float level = loudness(left[frame], right[frame]);
        limiterGains_[frame] = level > kLimiterAim ? kLimiterAim / level : 1.0f;
    }
    // Runs backwards so that each frame lies at most one attack step above its successor: a peak
    // that needs gain 0.5 starts the descent half of kLimiterAttackFrames ahead. A peak at the
    // block's first frame gets no ramp. Blocks of no or one frame skip the loop.
    for (std::size_t frame = left.size(); frame > 1; --frame)
        limiterGains_[frame - 2] = std::min(limiterGains_[frame - 2], limiterGains_[frame - 1] + kLimiterAttackStep);
    for (std::size_t frame = 0; frame < left.size(); ++frame) {
        // Falls at once to what the frame allows but rises one release step a frame, carrying on
        // across blocks.
        limiterGain_ = std::min(limiterGains_[frame], limiterGain_ + kLimiterReleaseStep);
        limiterGainAt_[ringIndex(next_ + std::int64_t(frame))] = limiterGain_;
        left[frame] *= limiterGain_;
        right[frame] *= limiterGain_;
    }
}

void ChannelMixer::renderInto(Voice& voice, std::span<float> left, std::span<float> right)
{
    std::size_t done = 0;
    while (done < left.size() && voice.sounding) {
        std::size_t frames = left.size() - done;
        // Cuts the piece at the fade's last frame, so the fade can end mid-block. With 100 fade
        // frames left in a block of 512, a waiting play starts at frame 100 and fills the other
        // 412; otherwise the loop stops and the voice adds nothing more.
        if (voice.fadedFrames >= 0)
            frames = std::min(frames, std::size_t(kFadeFrames - voice.fadedFrames));
        const std::span<float> voiceLeft(voiceLeft_.data(), frames);
        const std::span<float> voiceRight(voiceRight_.data(), frames);
        engineOutput(voice, next_ + std::int64_t(done), voiceLeft, voiceRight);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            const float gain = voice.fadedFrames >= 0 ? fadeGain(voice.fadedFrames++) : 1.0f;
            left[done + frame] += gain * voiceLeft[frame];
            right[done + frame] += gain * voiceRight[frame];
        }
        done += frames;
        if (voice.fadedFrames == kFadeFrames)
            endFade(voice, next_ + std::int64_t(done));
    }
}

// What the engine sounds from frame at: replayed where it rendered that far already, else
// rendered now and kept.
void ChannelMixer::engineOutput(Voice& voice, std::int64_t at, std::span<float> left, std::span<float> right)
{
    // With renderedTo at 1200, a block of 512 from frame 1000 takes 200 frames from the ring and
    // renders 312.
    const auto replayed = std::size_t(std::clamp<std::int64_t>(voice.renderedTo - at, 0, std::int64_t(left.size())));
    for (std::size_t frame = 0; frame < replayed; ++frame) {
        left[frame] = voice.renderedLeft[ringIndex(at + std::int64_t(frame))];
        right[frame] = voice.renderedRight[ringIndex(at + std::int64_t(frame))];
    }
    if (replayed == left.size())
        return;
    const std::span<float> freshLeft = left.subspan(replayed);
    const std::span<float> freshRight = right.subspan(replayed);
    voice.engine->render(freshLeft, freshRight);
    // Asked just after fresh rendering; replayed frames report no end again.
    if (const Ticket* ended = voice.engine->takeEnd())
        ended->deliver(voice.engine->reachedEnd());
    const std::int64_t freshFrom = at + std::int64_t(replayed);
    for (std::size_t frame = 0; frame < freshLeft.size(); ++frame) {
        voice.renderedLeft[ringIndex(freshFrom + std::int64_t(frame))] = freshLeft[frame];
        voice.renderedRight[ringIndex(freshFrom + std::int64_t(frame))] = freshRight[frame];
    }
    voice.renderedTo = at + std::int64_t(left.size());
}

void ChannelMixer::apply(Command& command)
{
    // Checked first because voiceOf would create a voice, with two full rings, merely to drop it.
    if (command.action == Action::Release && !std::ranges::any_of(voices_, [&command](const Voice& voice) {
            return voice.engine == command.engine;
        })) {
        worker_.letGo(std::move(command.engine)); // never sounded
        return;
    }
    Voice& voice = voiceOf(command.engine);
    switch (command.action) {
    case Action::Play:
        // Kept even while a fade runs: endFade starts from these, so the latest of several plays
        // wins.
        voice.from = command.from;
        voice.ticket = command.ticket;
        // The running fade is left to finish, and a play cannot undo a release that is waiting for
        // it.
        if (voice.fadedFrames >= 0) {
            voice.afterFade = voice.afterFade == AfterFade::Release ? AfterFade::Release : AfterFade::Play;
        } else if (voice.sounding && command.cut) {
            fadeOut(voice, AfterFade::Play);
        } else if (voice.sounding) {
            // A play at the end of the file lets the last notes ring on into the new start.
            voice.engine->play(command.from, command.ticket);
        } else {
            startPlay(voice, next_);
        }
        break;
    case Action::Stop:
        // Cancels a play waiting for the fade; a waiting release stays.
        if (voice.fadedFrames >= 0 && voice.afterFade == AfterFade::Play)
            voice.afterFade = AfterFade::Quiet;
        else if (voice.sounding && voice.fadedFrames < 0)
            fadeOut(voice, AfterFade::Quiet);
        break;
    case Action::Release:
        if (voice.sounding)
            fadeOut(voice, AfterFade::Release);
        else
            voice.afterFade = AfterFade::Release; // quiet already: goes at the end of this block
        break;
    }
}

ChannelMixer::Voice& ChannelMixer::voiceOf(const std::shared_ptr<ChannelEngine>& engine)
{
    // The reference is good until another voice is added, which may move them all.
    const auto found = std::ranges::find(voices_, engine, &Voice::engine);
    if (found != voices_.end())
        return *found;
    return voices_.emplace_back(Voice {.engine = engine});
}

void ChannelMixer::startPlay(Voice& voice, std::int64_t at)
{
    voice.engine->play(voice.from, voice.ticket);
    voice.sounding = true;
    voice.renderedTo = at; // what it rendered before is not what it sounds now
    lastChange_ = std::max(lastChange_, at);
}

void ChannelMixer::fadeOut(Voice& voice, AfterFade then)
{
    // A running fade goes on from where it is, and just its outcome changes. Marking the change at
    // the fade's end keeps replayFrom from stepping back into it, since fadedFrames is not
    // rewound.
    if (voice.fadedFrames < 0) {
        voice.fadedFrames = 0;
        lastChange_ = std::max(lastChange_, next_ + kFadeFrames);
    }
    voice.afterFade = then;
}

void ChannelMixer::endFade(Voice& voice, std::int64_t at)
{
    voice.engine->silence();
    voice.fadedFrames = -1;
    voice.sounding = false;
    lastChange_ = std::max(lastChange_, at);
    // A release stays set here, and mix then drops the voice at the end of the block.
    if (voice.afterFade == AfterFade::Play) {
        startPlay(voice, at);
        voice.afterFade = AfterFade::Quiet;
    }
}

} // namespace corsalba::sound
