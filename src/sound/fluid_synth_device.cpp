#include "sound/fluid_synth_device.h"

#include "sound/media_folder.h"
#include "sound/midi_file.h"
#include "sound/quiet_audio_libraries.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace corsalba::sound {

namespace {

// Our tunes are a few kilobytes; anything this big is not one of them.
constexpr qint64 kMaxMidiFileSize = 1 << 20;
// Tried in order: the desktop's sound server first, then the card itself.
constexpr std::array kAudioDrivers {"pulseaudio", "alsa"};
// FluidSynth's default of 0.2 leaves our tunes about 20 dB below full scale.
constexpr double kSynthGain = 0.6;
// FluidSynth's default period of 64 frames wakes the audio thread 690 times a second, which
// costs more than the synthesis itself. 4 periods of 256 keep its default 1024-frame buffer
// (23 ms); longer periods would also make "Close" wait longer for the audio thread to end.
constexpr int kAudioPeriodFrames = 256;
constexpr int kAudioPeriods = 4;

} // namespace

// One open channel's synth, player and audio output.
class FluidSynthDevice::Engine {
public:
    static std::unique_ptr<Engine> create(Output output, std::shared_ptr<LoadedSoundFont> font,
                                          const QByteArray& file, qint32 length, DoneNotice& doneNotice)
    {
        std::unique_ptr<Engine> engine(new Engine(std::move(font), length, doneNotice));
        return engine->build(output, file) ? std::move(engine) : nullptr;
    }

    ~Engine()
    {
        // This order leaves no note hanging and no audio thread running over freed memory.
        if (player_)
            fluid_player_stop(player_);
        if (driver_)
            delete_fluid_audio_driver(driver_);
        if (player_)
            delete_fluid_player(player_);
        if (synth_) {
            fluid_synth_all_sounds_off(synth_, -1);
            if (fontAdded_)
                fluid_synth_remove_sfont(synth_, font_->sfont());
            delete_fluid_synth(synth_);
        }
        if (settings_)
            delete_fluid_settings(settings_);
    }

    void play(qint32 from, int generation)
    {
        armedGeneration_.store(generation);
        fluid_player_stop(player_);
        fluid_player_seek(player_, from);
        fluid_player_play(player_);
    }

    void stop() { fluid_player_stop(player_); }

    qint32 currentTick() const { return std::clamp(fluid_player_get_current_tick(player_), 0, length_); }

    void render(std::span<float> left, std::span<float> right)
    {
        fluid_synth_write_float(synth_, int(left.size()), left.data(), 0, 1, right.data(), 0, 1);
    }

private:
    Engine(std::shared_ptr<LoadedSoundFont> font, qint32 length, DoneNotice& doneNotice)
        : font_(std::move(font)), length_(length), doneNotice_(doneNotice)
    {
    }

    bool build(Output output, const QByteArray& file)
    {
        settings_ = new_fluid_settings();
        if (!settings_)
            return false;
        // Each channel has a synth of its own: the player must not reset it on every start.
        fluid_settings_setint(settings_, "player.reset-synth", 0);
        fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
        fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
        fluid_settings_setint(settings_, "audio.period-size", kAudioPeriodFrames);
        fluid_settings_setint(settings_, "audio.periods", kAudioPeriods);
        synth_ = new_fluid_synth(settings_);
        if (!synth_)
            return false;
        fontAdded_ = fluid_synth_add_sfont(synth_, font_->sfont()) != FLUID_FAILED;
        player_ = new_fluid_player(synth_);
        if (!fontAdded_ || !player_ || fluid_player_add_mem(player_, file.constData(), size_t(file.size())) != FLUID_OK)
            return false;
        fluid_player_set_tick_callback(player_, &Engine::onTick, this);
        return output == Output::Offline || openAudioOutput();
    }

    bool openAudioOutput()
    {
        for (const char* driver : kAudioDrivers) {
            fluid_settings_setstr(settings_, "audio.driver", driver);
            driver_ = new_fluid_audio_driver(settings_, synth_);
            if (driver_)
                return true;
        }
        return false;
    }

    // Audio thread. The player runs on past the end of the file (it waits for the notes to
    // die away), so the end is caught here, at the first tick that reaches the length, once
    // per play. A tick from before the latest play's start is not taken for its end.
    static int onTick(void* data, int tick)
    {
        auto* engine = static_cast<Engine*>(data);
        const int generation = engine->armedGeneration_.load();
        if (tick < engine->length_)
            engine->startSeenGeneration_.store(generation);
        else if (engine->startSeenGeneration_.load() == generation
                 && engine->postedGeneration_.exchange(generation) != generation)
            engine->doneNotice_.post(generation);
        return FLUID_OK;
    }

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
};

FluidSynthDevice::FluidSynthDevice(Output output, SoundFontLoader& soundFont)
    : output_(output), soundFont_(soundFont), doneNotice_([this] { deliverDone(); })
{
    quietAudioLibraries();
    soundFont_.start();
}

FluidSynthDevice::~FluidSynthDevice()
{
    close();
}

void FluidSynthDevice::open(const QString& fileName)
{
    close(); // an open channel is opened afresh, at position 0
    const QString path = localMediaPath(fileName);
    // Only a regular file: opening a pipe waits for a writer, and a device may never end.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxMidiFileSize)
        return;
    QByteArray bytes = file.read(kMaxMidiFileSize);
    const std::optional<MidiFileSummary> summary = inspectMidiFile(bytes);
    if (!summary)
        return;
    file_ = std::move(bytes);
    length_ = summary->lengthTicks;
    open_ = true;
    if (soundFont_.isFinished())
        startEngine();
    else
        QObject::connect(&soundFont_, &SoundFontLoader::finished, &context_, [this] { startEngine(); },
                         Qt::SingleShotConnection);
}

void FluidSynthDevice::startEngine()
{
    if (!open_ || engine_)
        return;
    std::shared_ptr<LoadedSoundFont> font = soundFont_.font();
    engine_ = font ? Engine::create(output_, std::move(font), file_, length_, doneNotice_) : nullptr;
    if (!engine_) {
        close();
        return;
    }
    if (playing_)
        startPlayer(heldPosition_);
}

void FluidSynthDevice::play()
{
    if (!open_)
        return;
    qint32 from = startPoint_ ? std::clamp(*startPoint_, 0, length_) : position();
    startPoint_.reset();
    if (from >= length_)
        from = 0; // a play at the end starts the file again
    playing_ = true;
    if (engine_) {
        startPlayer(from);
    } else {
        doneNotice_.renew();
        heldPosition_ = from;
    }
}

void FluidSynthDevice::startPlayer(qint32 from)
{
    engine_->play(from, doneNotice_.renew());
    playerRunning_ = true;
}

void FluidSynthDevice::holdPosition()
{
    if (playerRunning_)
        heldPosition_ = engine_->currentTick();
    playerRunning_ = false;
}

void FluidSynthDevice::stop()
{
    if (!open_)
        return;
    doneNotice_.renew();
    playing_ = false;
    if (playerRunning_)
        engine_->stop();
    holdPosition();
}

void FluidSynthDevice::close()
{
    doneNotice_.renew();
    QObject::disconnect(&soundFont_, nullptr, &context_, nullptr);
    engine_.reset();
    file_.clear();
    length_ = 0;
    heldPosition_ = 0;
    startPoint_.reset();
    open_ = false;
    playing_ = false;
    playerRunning_ = false;
}

qint32 FluidSynthDevice::position() const
{
    return playerRunning_ ? engine_->currentTick() : heldPosition_;
}

void FluidSynthDevice::setFrom(qint32 startPoint)
{
    if (open_)
        startPoint_ = startPoint;
}

void FluidSynthDevice::render(std::span<float> left, std::span<float> right)
{
    if (engine_ && output_ == Output::Offline) {
        engine_->render(left, right);
    } else {
        std::ranges::fill(left, 0.0f);
        std::ranges::fill(right, 0.0f);
    }
}

void FluidSynthDevice::deliverDone()
{
    // The player itself runs on while the last notes die away; the channel is at its end.
    heldPosition_ = length_;
    playerRunning_ = false;
    playing_ = false;
    if (doneHandler_)
        doneHandler_(kNotifySuccessful);
}

} // namespace corsalba::sound
