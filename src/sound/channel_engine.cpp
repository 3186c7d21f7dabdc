#include "sound/channel_engine.h"

#include <algorithm>

namespace corsalba::sound {

namespace {

// The title and turn music at -18 LUFS, the level of desktop sound (FluidSynth's default of
// 0.2 leaves them near -28 LUFS); the scores balance the tunes against each other.
constexpr double kSynthGain = 1.1;

} // namespace

std::unique_ptr<ChannelEngine> ChannelEngine::create(std::shared_ptr<LoadedSoundFont> font, const QByteArray& file,
                                                     qint32 length, DoneNotice& doneNotice)
{
    std::unique_ptr<ChannelEngine> engine(new ChannelEngine(std::move(font), length, doneNotice));
    return engine->build(file) ? std::move(engine) : nullptr;
}

ChannelEngine::ChannelEngine(std::shared_ptr<LoadedSoundFont> font, qint32 length, DoneNotice& doneNotice)
    : font_(std::move(font)), length_(length), doneNotice_(doneNotice)
{
}

ChannelEngine::~ChannelEngine()
{
    // The mixer has let go: nothing renders the synth any more.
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
    fluid_.fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
    fluid_.fluid_settings_setint(settings_, "synth.polyphony", kPolyphony);
    synth_ = fluid_.new_fluid_synth(settings_);
    if (!synth_)
        return false;
    fontAdded_ = fluid_.fluid_synth_add_sfont(synth_, font_->sfont()) != FLUID_FAILED;
    player_ = fluid_.new_fluid_player(synth_);
    if (!fontAdded_ || !player_ || fluid_.fluid_player_add_mem(player_, file.constData(), size_t(file.size())) != FLUID_OK)
        return false;
    fluid_.fluid_player_set_tick_callback(player_, &ChannelEngine::onTick, this);
    return true;
}

void ChannelEngine::play(qint32 from, int generation)
{
    armedGeneration_.store(generation);
    fluid_.fluid_player_stop(player_);
    fluid_.fluid_player_seek(player_, from);
    fluid_.fluid_player_play(player_);
}

void ChannelEngine::silence()
{
    fluid_.fluid_player_stop(player_);
    fluid_.fluid_synth_all_sounds_off(synth_, -1);
}

// FluidSynth plays the MIDI events due within one call at the start of that call, so a call
// of many blocks moves notes by up to its length. One block at a time keeps every note where
// the file puts it, whatever lengths the output asks for.
void ChannelEngine::render(std::span<float> left, std::span<float> right)
{
    for (std::size_t done = 0; done < left.size();) {
        const std::size_t piece = std::min(left.size() - done, std::size_t(kSynthBlockFrames - framesIntoBlock_));
        fluid_.fluid_synth_write_float(synth_, int(piece), left.data() + done, 0, 1, right.data() + done, 0, 1);
        framesIntoBlock_ = (framesIntoBlock_ + int(piece)) % kSynthBlockFrames;
        done += piece;
    }
}

qint32 ChannelEngine::currentTick() const
{
    return std::clamp(fluid_.fluid_player_get_current_tick(player_), 0, length_);
}

void ChannelEngine::detach()
{
    const std::scoped_lock lock(reportMutex_);
    detached_ = true;
}

// Mixer's thread. The player runs on past the end of the file (it waits for the notes to die
// away), so the end is caught here, at the first tick that reaches the length, once per
// play. A tick from before the latest play's start is not taken for its end.
int ChannelEngine::onTick(void* data, int tick)
{
    auto* engine = static_cast<ChannelEngine*>(data);
    const int generation = engine->armedGeneration_.load();
    if (tick < engine->length_) {
        engine->startSeenGeneration_.store(generation);
    } else if (engine->startSeenGeneration_.load() == generation
               && engine->postedGeneration_.exchange(generation) != generation) {
        const std::scoped_lock lock(engine->reportMutex_);
        if (!engine->detached_)
            engine->doneNotice_.post(generation);
    }
    return FLUID_OK;
}

} // namespace corsalba::sound
