/*
 * Turns play, stop and release requests into fades and starts of engines, and sums the engines
 * into one limited stereo block. Requests are queued under the mutex; mix() takes the whole queue
 * at the start of a block, applies it to the voices, renders them, lets go of the released ones
 * and limits the sum. Voices and limiter state belong to the output's thread, so only the queue
 * and the list of taken-up engines need the lock.
 */
#include "sound/channel_mixer.h"

#include "sound/engine_worker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corsalba::sound {

namespace {

// A raised-cosine fade: it leaves the sound without a corner at either end.
float fadeGain(int fadedFrames)
{
    // Falls from 1 at frame 0 through 0.5 halfway to 0 at kFadeFrames.
    return 0.5f * (1.0f + std::cos(std::numbers::pi_v<float> * float(fadedFrames) / ChannelMixer::kFadeFrames));
}

constexpr float kLimiterAttackStep = 1.0f / ChannelMixer::kLimiterAttackFrames;
constexpr float kLimiterReleaseStep = 1.0f / ChannelMixer::kLimiterReleaseFrames;
// The limiter aims this little under the ceiling, so that rounding never lands a sample above it.
constexpr float kLimiterAim = ChannelMixer::kCeiling * 0.99999f;

float loudness(float left, float right)
{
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
        // The output's thread may be rendering this engine, so only that thread can fade it and
        // let it go.
        if (std::ranges::find(takenUp_, engine.get()) != takenUp_.end()) {
            posted_.push_back({Action::Release, std::move(engine)});
            return;
        }
        // A Play left in the queue would give the engine a new voice after it had been let go.
        std::erase_if(posted_, [&engine](const Command& command) { return command.engine == engine; });
    }
    worker_.letGo(std::move(engine));
}

void ChannelMixer::post(Command command)
{
    const std::scoped_lock lock(mutex_);
    posted_.push_back(std::move(command));
}

void ChannelMixer::mix(std::span<float> left, std::span<float> right)
{
    {
        const std::scoped_lock lock(mutex_);
        // taken_ was emptied by the last block, so the swap leaves an empty queue and holds the
        // lock only briefly.
        std::swap(posted_, taken_);
        // Rebuilt under the same lock as the swap: release() must also find engines whose first
        // command has been taken but not yet applied.
        takenUp_.clear();
        for (const Voice& voice : voices_)
            takenUp_.push_back(voice.engine.get());
        for (const Command& command : taken_)
            takenUp_.push_back(command.engine.get());
    }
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
    // Comes after rendering, so a voice whose fade ended in this block goes now.
    std::erase_if(voices_, [this](Voice& voice) {
        if (voice.sounding || voice.afterFade != AfterFade::Release)
            return false;
        worker_.letGo(std::move(voice.engine));
        return true;
    });
    limit(left, right);
}

void ChannelMixer::limit(std::span<float> left, std::span<float> right)
{
    float loudest = 0.0f;
    for (std::size_t frame = 0; frame < left.size(); ++frame)
        loudest = std::max(loudest, loudness(left[frame], right[frame]));
    // While the gain is still recovering, even a quiet block has to pass through the limiter.
    if (limiterGain_ == 1.0f && loudest <= kCeiling)
        return;
    // The most gain each frame allows, then a way down to it that starts ahead of it, then a
    // slow way back up.
    limiterGains_.resize(left.size());
    for (std::size_t frame = 0; frame < left.size(); ++frame) {
        const float level = loudness(left[frame], right[frame]);
        // A level of 1.8 gives a gain of about 0.5, which brings it to just under 0.9.
        limiterGains_[frame] = level > kLimiterAim ? kLimiterAim / level : 1.0f;
    }
    // Walks backwards so that each gain exceeds the next by at most one attack step, forming the
    // ramp down to a peak. Counting down to 1 keeps the unsigned index from wrapping, also for an
    // empty block.
    for (std::size_t frame = left.size(); frame > 1; --frame)
        limiterGains_[frame - 2] = std::min(limiterGains_[frame - 2], limiterGains_[frame - 1] + kLimiterAttackStep);
    for (std::size_t frame = 0; frame < left.size(); ++frame) {
        // Drops are followed at once, since the ramp is already in the gains; rises are held to
        // the release step. The minimum stops at exactly 1, so the equality test above holds again
        // after recovery.
        limiterGain_ = std::min(limiterGains_[frame], limiterGain_ + kLimiterReleaseStep);
        left[frame] *= limiterGain_;
        right[frame] *= limiterGain_;
    }
}

void ChannelMixer::renderInto(Voice& voice, std::span<float> left, std::span<float> right)
{
    const std::span<float> voiceLeft(voiceLeft_.data(), left.size());
    const std::span<float> voiceRight(voiceRight_.data(), left.size());
    voice.engine->render(voiceLeft, voiceRight);
    if (const Ticket* ended = voice.engine->takeEnd())
        ends_.post(*ended, &voice.engine->reachedEnd());
    for (std::size_t frame = 0; frame < left.size(); ++frame) {
        float gain = 1.0f;
        // The count carries over between blocks: with a 240-frame fade and 100-frame blocks, the
        // third block would add 40 frames and break off.
        if (voice.fadedFrames >= 0) {
            if (voice.fadedFrames == kFadeFrames)
                break; // the rest of the block is silent; the fade ends below
            gain = fadeGain(voice.fadedFrames++);
        }
        left[frame] += gain * voiceLeft[frame];
        right[frame] += gain * voiceRight[frame];
    }
    if (voice.fadedFrames == kFadeFrames)
        endFade(voice);
}

void ChannelMixer::apply(Command& command)
{
    // Without a voice there is nothing to fade, and voiceOf() would create one just to drop it.
    if (command.action == Action::Release && !std::ranges::any_of(voices_, [&command](const Voice& voice) {
            return voice.engine == command.engine;
        })) {
        worker_.letGo(std::move(command.engine)); // never sounded
        return;
    }
    Voice& voice = voiceOf(command.engine);
    switch (command.action) {
    case Action::Play:
        voice.from = command.from;
        voice.ticket = command.ticket;
        // A running fade is left to finish, and the newest from and ticket are used when it ends.
        // A release already asked for is final.
        if (voice.fadedFrames >= 0) {
            voice.afterFade = voice.afterFade == AfterFade::Release ? AfterFade::Release : AfterFade::Play;
        } else if (voice.sounding && command.cut) {
            fadeOut(voice, AfterFade::Play);
        } else {
            // A play at the end of the file lets the last notes ring on into the new start.
            voice.engine->play(command.from, command.ticket);
            voice.sounding = true;
        }
        break;
    case Action::Stop:
        // Only a play waiting behind the fade is cancelled; a pending release stands.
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
    const auto found = std::ranges::find(voices_, engine, &Voice::engine);
    if (found != voices_.end())
        return *found;
    // May move the other voices, so a returned reference holds only until the next call.
    return voices_.emplace_back(Voice {.engine = engine});
}

void ChannelMixer::fadeOut(Voice& voice, AfterFade then)
{
    // A fade under way keeps its place; starting over would jump the gain back up.
    if (voice.fadedFrames < 0)
        voice.fadedFrames = 0;
    voice.afterFade = then;
}

void ChannelMixer::endFade(Voice& voice)
{
    voice.engine->silence();
    voice.fadedFrames = -1;
    voice.sounding = false;
    if (voice.afterFade == AfterFade::Play) {
        // This block has been rendered already, so the new play is first heard in the next one.
        voice.engine->play(voice.from, voice.ticket);
        voice.sounding = true;
        voice.afterFade = AfterFade::Quiet;
    }
}

} // namespace corsalba::sound
