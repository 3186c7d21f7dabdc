#include "sound/channel_engine.h"

#include <algorithm>

namespace corsalba::sound {

std::unique_ptr<ChannelEngine> ChannelEngine::create(std::shared_ptr<LoadedSoundFont> font, const QByteArray& file,
                                                     const MidiFileSummary& summary, std::function<void()> reachedEnd)
{
    std::unique_ptr<ChannelEngine> engine(new ChannelEngine(std::move(font), summary.lengthTicks, std::move(reachedEnd)));
    engine->font_->keepLoaded(summary.programs);
    return engine->build(file) ? std::move(engine) : nullptr;
}

ChannelEngine::ChannelEngine(std::shared_ptr<LoadedSoundFont> font, qint32 length, std::function<void()> reachedEnd)
    : font_(std::move(font)), length_(length), reachedEnd_(std::move(reachedEnd))
{
}

ChannelEngine::~ChannelEngine()
{
    // The mixer has let go: nothing renders the synth any more.
    const std::unique_lock sharing = font_->share();
    if (player_) {
        fluid_.fluid_player_stop(player_);
        fluid_.delete_fluid_player(player_);
    }
    if (synth_) {
        if (fontAdded_)
            fluid_.fluid_synth_remove_sfont(synth_, font_->sfont());
        fluid_.delete_fluid_synth(synth_);
    }
    if (settings_)
        fluid_.delete_fluid_settings(settings_);
}

bool ChannelEngine::build(const QByteArray& file)
{
    settings_ = fluid_.new_fluid_settings();
    if (!settings_)
        return false;
    // Each channel has a synth of its own: the player must not reset it on every start.
    fluid_.fluid_settings_setint(settings_, "player.reset-synth", 0);
    fluid_.fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
    fluid_.fluid_settings_setnum(settings_, "synth.gain", kGain);
    fluid_.fluid_settings_setint(settings_, "synth.polyphony", kPolyphony);
    synth_ = fluid_.new_fluid_synth(settings_);
    if (!synth_)
        return false;
    {
        const std::unique_lock sharing = font_->share();
        fontAdded_ = fluid_.fluid_synth_add_sfont(synth_, font_->sfont()) != FLUID_FAILED;
    }
    player_ = fluid_.new_fluid_player(synth_);
    if (!fontAdded_ || !player_ || fluid_.fluid_player_add_mem(player_, file.constData(), size_t(file.size())) != FLUID_OK)
        return false;
    fluid_.fluid_player_set_tick_callback(player_, &ChannelEngine::onTick, this);
    fluid_.fluid_player_set_playback_callback(player_, &ChannelEngine::onEvent, this);
    return true;
}

void ChannelEngine::play(qint32 from, Ticket ticket)
{
    const std::unique_lock sharing = font_->share();
    play_ = std::move(ticket);
    framesPlayed_ = 0;
    startSeen_ = false;
    endReached_ = false;
    endReported_ = false;
    fluid_.fluid_player_stop(player_);
    fluid_.fluid_player_seek(player_, from);
    fluid_.fluid_player_play(player_);
}

void ChannelEngine::silence()
{
    const std::unique_lock sharing = font_->share();
    fluid_.fluid_player_stop(player_);
    fluid_.fluid_synth_all_sounds_off(synth_, -1);
}

// FluidSynth plays the MIDI events due within one call at the start of that call, so a call
// of many blocks moves notes by up to its length. One block at a time keeps every note where
// the file puts it, whatever lengths the output asks for.
void ChannelEngine::render(std::span<float> left, std::span<float> right)
{
    const std::unique_lock sharing = font_->share();
    for (std::size_t done = 0; done < left.size();) {
        const std::size_t piece = std::min(left.size() - done, std::size_t(kSynthBlockFrames - framesIntoBlock_));
        eventAllowance_ = std::min(eventAllowance_ + qint64(piece) * kEventsPerSecond, qint64(kEventBurst) * kSampleRate);
        fluid_.fluid_synth_write_float(synth_, int(piece), left.data() + done, 0, 1, right.data() + done, 0, 1);
        framesIntoBlock_ = (framesIntoBlock_ + int(piece)) % kSynthBlockFrames;
        framesPlayed_ += qint64(piece);
        done += piece;
    }
}

qint32 ChannelEngine::currentTick() const
{
    return std::clamp(fluid_.fluid_player_get_current_tick(player_), 0, length_);
}

// Mixer's thread, inside the synth's rendering. The player runs on past the end of the file
// (it waits for the notes to die away), so the end is caught here, at the first tick that
// reaches the length. A tick from before the latest play's start is not taken for its end.
int ChannelEngine::onTick(void* data, int tick)
{
    auto* engine = static_cast<ChannelEngine*>(data);
    if (tick < engine->length_)
        engine->startSeen_ = true;
    else if (engine->startSeen_)
        engine->endReached_ = true;
    return FLUID_OK;
}

// Mixer's thread, inside the synth's rendering: each event the player plays, which the synth
// gets while the allowance lasts.
int ChannelEngine::onEvent(void* data, fluid_midi_event_t* event)
{
    auto* engine = static_cast<ChannelEngine*>(data);
    if (engine->eventAllowance_ < kSampleRate)
        return FLUID_OK;
    engine->eventAllowance_ -= kSampleRate;
    return engine->fluid_.fluid_synth_handle_midi_event(engine->synth_, event);
}

const Ticket* ChannelEngine::takeEnd()
{
    if (!endReached_ || endReported_ || framesPlayed_ < kShortestPlayFrames)
        return nullptr;
    endReported_ = true;
    return &play_;
}

} // namespace corsalba::sound
