#include "sound/speaker_output.h"

#include "sound/clock_pace.h"
#include "sound/engine_worker.h"
#include "sound/fluid_library.h"

#include <QCoreApplication>

#include <utility>

namespace corsalba::sound {

namespace {

// 93 ms in all: the card plays what is mixed in order, with no queue to write again.
constexpr int kCardPeriods = 4;
constexpr int kCardPeriodFrames = 1024;

} // namespace

// The mixer played on the sound card by FluidSynth's ALSA driver, on the driver's thread, at
// the clock's pace whether or not the device keeps time.
class SoundCard {
public:
    static std::shared_ptr<SoundCard> open(ChannelMixer& mixer)
    {
        const FluidSynthLibrary* fluid = loadFluidSynth();
        if (!fluid)
            return nullptr;
        auto card = std::shared_ptr<SoundCard>(new SoundCard(*fluid, mixer));
        return card->start() ? card : nullptr;
    }

    ~SoundCard()
    {
        if (driver_)
            fluid_.delete_fluid_audio_driver(driver_);
        if (settings_)
            fluid_.delete_fluid_settings(settings_);
    }

private:
    SoundCard(const FluidSynthLibrary& fluid, ChannelMixer& mixer) : fluid_(fluid), mixer_(mixer) {}

    static int mixInto(void* data, int frames, int, float*[], int outputs, float* out[])
    {
        if (outputs < 2)
            return FLUID_FAILED;
        auto* card = static_cast<SoundCard*>(data);
        card->pace_.advance(frames);
        card->mixer_.mix(std::span(out[0], std::size_t(frames)), std::span(out[1], std::size_t(frames)));
        return FLUID_OK;
    }

    bool start()
    {
        settings_ = fluid_.new_fluid_settings();
        if (!settings_)
            return false;
        fluid_.fluid_settings_setstr(settings_, "audio.driver", "alsa");
        fluid_.fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
        fluid_.fluid_settings_setint(settings_, "audio.period-size", kCardPeriodFrames);
        fluid_.fluid_settings_setint(settings_, "audio.periods", kCardPeriods);
        driver_ = fluid_.new_fluid_audio_driver2(settings_, &SoundCard::mixInto, this);
        return driver_ != nullptr;
    }

    const FluidSynthLibrary& fluid_;
    ChannelMixer& mixer_;
    ClockPace pace_ {2 * kCardPeriods * kCardPeriodFrames};
    fluid_settings_t* settings_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
};

SpeakerOutput::SpeakerOutput(EngineWorker& worker) : worker_(worker), mixer_(worker)
{
    reconnect_.setSingleShot(true);
    reconnect_.setInterval(kReconnectInterval);
    connect(&reconnect_, &QTimer::timeout, this, &SpeakerOutput::connectServer);
}

SpeakerOutput::~SpeakerOutput()
{
    attempts_.renew();
    server_.reset(); // libpulse's thread ends here, whatever the server does
    // A card being opened is open, or failed, once the worker is idle; the hand-over on its
    // way goes before the mixer the card would play.
    worker_.waitUntilIdle();
    QCoreApplication::removePostedEvents(this);
    card_.reset();
}

void SpeakerOutput::start()
{
    started_ = true;
    if (std::exchange(wanted_, false))
        want();
}

void SpeakerOutput::want()
{
    if (!started_) {
        wanted_ = true;
        return;
    }
    if (state_ != State::Idle)
        return;
    state_ = State::Connecting;
    connectServer();
}

void SpeakerOutput::connectServer()
{
    const Ticket attempt = attempts_.renew();
    server_.reset(); // one output at a time wakes for the mixer's commands
    server_ = PulseOutput::connect(mixer_, [this, attempt](PulseOutput::Event event) {
        attempt.deliver([this, event] { onServer(event); }, this);
    });
    if (server_)
        return;
    // Refused at once: a failure it may have reported is late already.
    attempts_.renew();
    if (state_ == State::Reconnecting)
        reconnect_.start();
    else
        tryCard();
}

void SpeakerOutput::onServer(PulseOutput::Event event)
{
    if (event == PulseOutput::Event::Ready) {
        state_ = State::Playing;
        return;
    }
    attempts_.renew();
    server_.reset();
    if (state_ == State::Connecting) {
        tryCard();
        return;
    }
    // The server the sound went to has gone: the card is left to the next server, which
    // will want it, and the channels wait for that server.
    state_ = State::Reconnecting;
    reconnect_.start();
}

void SpeakerOutput::tryCard()
{
    // Opening a card can take a while; the user-interface thread does not wait for it.
    const Ticket attempt = attempts_.renew();
    worker_.post(EngineWorker::Job([this, attempt] {
        std::shared_ptr<SoundCard> card = SoundCard::open(mixer_);
        attempt.deliver([this, card] { onCard(card); }, this);
    }));
}

void SpeakerOutput::onCard(std::shared_ptr<SoundCard> card)
{
    card_ = std::move(card);
    if (card_) {
        state_ = State::Playing;
        return;
    }
    state_ = State::Idle;
    attempts_.renew();
    emit unavailable();
}

} // namespace corsalba::sound
