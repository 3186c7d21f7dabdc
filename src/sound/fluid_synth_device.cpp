#include "sound/fluid_synth_device.h"

#include "sound/channel_engine.h"
#include "sound/channel_mixer.h"
#include "sound/engine_worker.h"
#include "sound/media_file.h"
#include "sound/midi_file.h"
#include "sound/sound_fonts.h"
#include "sound/speaker_output.h"

#include <mutex>
#include <optional>
#include <utility>

namespace corsalba::sound {

// What the channel wants built, and what the engine worker hands over to it. At most one build
// job waits for each channel, however often it is opened: the job builds for the load wanted
// when it runs, if any.
struct FluidSynthDevice::Handoff {
    struct Delivery {
        Ticket build;                          // the load it was built for
        std::unique_ptr<ChannelEngine> engine {}; // null: the file or the synth failed
        qint32 length = 0;
    };

    std::mutex mutex; // the user-interface thread and the engine worker
    std::optional<Ticket> wanted; // the latest load, until a job takes it or an unload drops it
    bool jobWaiting = false;
    std::optional<Delivery> delivered;
};

FluidSynthDevice::FluidSynthDevice(QString path, Reports reports, std::shared_ptr<SoundFonts> soundFonts,
                                   EngineWorker& worker, SpeakerOutput& speakers)
    : path_(std::move(path)), reports_(std::move(reports)), soundFonts_(std::move(soundFonts)), worker_(worker),
      speakers_(speakers), handoff_(std::make_shared<Handoff>())
{
}

FluidSynthDevice::~FluidSynthDevice()
{
    unload();
}

void FluidSynthDevice::load()
{
    unload();
    if (path_.isEmpty()) {
        reports_.failed();
        return;
    }
    QObject::connect(&speakers_, &SpeakerOutput::unavailable, &context_, [this] { reports_.failed(); });
    speakers_.want();
    requestEngine();
}

void FluidSynthDevice::requestEngine()
{
    {
        const std::scoped_lock lock(handoff_->mutex);
        handoff_->wanted = builds_.renew();
        if (std::exchange(handoff_->jobWaiting, true))
            return; // the job waiting builds for this load instead
    }
    // The engine reports the end of a play to this device, under the ticket of that play.
    std::function<void()> reachedEnd = [this] { playReachedEnd(); };
    worker_.post(EngineWorker::Job([this, handoff = handoff_, path = path_, fonts = soundFonts_,
                                    reachedEnd = std::move(reachedEnd)] {
        std::optional<Ticket> wanted;
        {
            const std::scoped_lock lock(handoff->mutex);
            handoff->jobWaiting = false;
            wanted = std::exchange(handoff->wanted, std::nullopt);
        }
        if (!wanted || !wanted->isCurrent())
            return; // closed since, or gone
        const Ticket build = *wanted;
        Handoff::Delivery delivery {.build = build};
        const std::optional<QByteArray> bytes = readMediaFile(path, kMaxFileBytes);
        const std::optional<MidiFileSummary> summary = bytes ? inspectMidiFile(*bytes) : std::nullopt;
        // At start-up the soundfont may not have loaded yet: it loads here, first.
        std::shared_ptr<LoadedSoundFont> font = summary ? fonts->fontFor(*summary) : nullptr;
        if (font) {
            delivery.engine = ChannelEngine::create(std::move(font), *bytes, *summary, reachedEnd);
            delivery.length = summary->lengthTicks;
        }
        {
            const std::scoped_lock lock(handoff->mutex);
            if (!build.isCurrent())
                return; // not wanted any more: released right here
            handoff->delivered = std::move(delivery);
        }
        build.deliver([this] { adoptEngine(); });
    }));
}

void FluidSynthDevice::adoptEngine()
{
    std::optional<Handoff::Delivery> delivered;
    {
        const std::scoped_lock lock(handoff_->mutex);
        delivered = std::exchange(handoff_->delivered, std::nullopt);
    }
    if (!delivered)
        return; // already taken
    if (!delivered->build.isCurrent()) {
        if (delivered->engine)
            worker_.letGo(std::move(delivered->engine));
        return;
    }
    if (!delivered->engine) {
        reports_.failed();
        return;
    }
    engine_ = std::move(delivered->engine);
    length_ = delivered->length;
    reports_.ready(length_);
}

void FluidSynthDevice::releaseEngine()
{
    std::optional<Handoff::Delivery> undelivered;
    {
        const std::scoped_lock lock(handoff_->mutex);
        builds_.renew();
        handoff_->wanted.reset();
        undelivered = std::exchange(handoff_->delivered, std::nullopt);
    }
    if (engine_)
        speakers_.mixer().release(std::move(engine_));
    if (undelivered && undelivered->engine)
        worker_.letGo(std::move(undelivered->engine));
}

void FluidSynthDevice::start(qint32 fromTick)
{
    if (!engine_)
        return;
    // Breaking off a play mid-file is a cut; at the end of the file the last notes ring on.
    const bool cut = running_ && engine_->currentTick() < length_;
    speakers_.mixer().play(engine_, fromTick, plays_.renew(), cut);
    running_ = true;
}

void FluidSynthDevice::halt()
{
    plays_.renew();
    running_ = false;
    if (engine_)
        speakers_.mixer().stop(engine_);
}

void FluidSynthDevice::unload()
{
    plays_.renew();
    QObject::disconnect(&speakers_, nullptr, &context_, nullptr);
    releaseEngine();
    length_ = 0;
    running_ = false;
}

qint32 FluidSynthDevice::currentTick() const
{
    return engine_ ? engine_->currentTick() : 0;
}

void FluidSynthDevice::playReachedEnd()
{
    // The player itself runs on while the last notes die away.
    running_ = false;
    reports_.reachedEnd();
}

} // namespace corsalba::sound
