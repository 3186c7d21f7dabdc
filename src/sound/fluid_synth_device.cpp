#include "sound/fluid_synth_device.h"

#include "sound/channel_engine.h"
#include "sound/channel_mixer.h"
#include "sound/engine_worker.h"
#include "sound/media_file.h"
#include "sound/midi_file.h"
#include "sound/sound_fonts.h"
#include "sound/speaker_output.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace corsalba::sound {

// What a channel wants built, shared with the worker: the channel may close, reopen or go
// away while its engine is being built. The latest request replaces any that no job has taken
// yet, so a channel has at most one job waiting, however often it is opened.
struct FluidSynthDevice::Handoff {
    struct Request {
        int build = 0;
        QString path;
        std::shared_ptr<SoundFonts> fonts;
    };
    struct Delivery {
        std::unique_ptr<ChannelEngine> engine; // null: the file or the synth failed
        qint32 length = 0;
    };

    // The worker's side: builds what the channel wants now, if it still wants anything, and
    // calls announce once the engine is there for the channel to take.
    void buildRequested(const std::function<void()>& announce);

    std::mutex mutex;
    QObject* channel = nullptr; // where the delivery is announced; null once the channel is gone
    DoneNotice* doneNotice = nullptr;
    int awaitedBuild = 0;       // the build the channel waits for; 0 for none
    std::optional<Request> request; // not taken by a job yet
    bool jobWaiting = false;
    std::optional<Delivery> delivered;
};

void FluidSynthDevice::Handoff::buildRequested(const std::function<void()>& announce)
{
    Request taken;
    {
        const std::scoped_lock lock(mutex);
        jobWaiting = false;
        if (!request)
            return;
        taken = *std::exchange(request, std::nullopt);
    }
    Delivery delivery;
    const std::optional<QByteArray> bytes = readMediaFile(taken.path, kMaxFileBytes);
    const std::optional<MidiFileSummary> summary = bytes ? inspectMidiFile(*bytes) : std::nullopt;
    // At start-up the soundfont may still be loading: the engine is built the moment it is
    // there, without a turn of the user-interface thread between.
    std::shared_ptr<LoadedSoundFont> font = summary ? taken.fonts->fontFor(*summary) : nullptr;
    if (font) {
        // The notice is only kept here; it is used once the channel has adopted the engine.
        delivery.engine = ChannelEngine::create(std::move(font), *bytes, *summary, *doneNotice);
        delivery.length = summary->lengthTicks;
    }
    const std::scoped_lock lock(mutex);
    if (!channel || awaitedBuild != taken.build)
        return; // not wanted any more: released right here, once the lock is let go
    delivered = std::move(delivery);
    announce();
}

FluidSynthDevice::FluidSynthDevice(QString path, Reports reports, std::shared_ptr<SoundFonts> soundFonts, SpeakerOutput& speakers)
    : FluidSynthDevice(std::move(path), std::move(reports), std::move(soundFonts), &speakers)
{
}

FluidSynthDevice::FluidSynthDevice(QString path, Reports reports, std::shared_ptr<SoundFonts> soundFonts)
    : FluidSynthDevice(std::move(path), std::move(reports), std::move(soundFonts), nullptr)
{
}

FluidSynthDevice::FluidSynthDevice(QString path, Reports reports, std::shared_ptr<SoundFonts> soundFonts, SpeakerOutput* speakers)
    : path_(std::move(path)), reports_(std::move(reports)), soundFonts_(std::move(soundFonts)), speakers_(speakers),
      ownMixer_(speakers ? nullptr : std::make_unique<ChannelMixer>()),
      mixer_(speakers ? speakers->mixer() : *ownMixer_), doneNotice_([this] { playReachedEnd(); }),
      handoff_(std::make_shared<Handoff>())
{
    handoff_->channel = &context_;
    handoff_->doneNotice = &doneNotice_;
}

FluidSynthDevice::~FluidSynthDevice()
{
    unload();
    const std::scoped_lock lock(handoff_->mutex);
    handoff_->channel = nullptr;
}

void FluidSynthDevice::load()
{
    unload();
    if (path_.isEmpty()) {
        reports_.failed();
        return;
    }
    if (speakers_) {
        QObject::connect(speakers_, &SpeakerOutput::unavailable, &context_, [this] { reports_.failed(); });
        speakers_->want();
    }
    requestEngine();
}

void FluidSynthDevice::requestEngine()
{
    const int build = ++builds_;
    const std::scoped_lock lock(handoff_->mutex);
    handoff_->awaitedBuild = build;
    handoff_->request = Handoff::Request {build, path_, soundFonts_};
    if (std::exchange(handoff_->jobWaiting, true))
        return; // the job waiting takes this request instead
    engineWorker().post(EngineWorker::Job([this, handoff = handoff_] {
        handoff->buildRequested([this, &handoff] {
            QMetaObject::invokeMethod(handoff->channel, [this] { adoptEngine(); }, Qt::QueuedConnection);
        });
    }));
}

void FluidSynthDevice::adoptEngine()
{
    std::optional<Handoff::Delivery> delivered;
    {
        const std::scoped_lock lock(handoff_->mutex);
        delivered = std::exchange(handoff_->delivered, std::nullopt);
        if (delivered)
            handoff_->awaitedBuild = 0;
    }
    if (!delivered)
        return; // already taken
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
        handoff_->awaitedBuild = 0;
        handoff_->request.reset();
        undelivered = std::exchange(handoff_->delivered, std::nullopt);
    }
    if (engine_) {
        engine_->detach();
        mixer_.release(std::move(engine_));
    }
    if (undelivered && undelivered->engine) {
        undelivered->engine->detach();
        engineWorker().post(EngineWorker::Job([never = std::move(undelivered->engine)] {}));
    }
}

void FluidSynthDevice::start(qint32 fromTick)
{
    if (!engine_)
        return;
    // Breaking off a play mid-file is a cut; at the end of the file the last notes ring on.
    const bool cut = running_ && engine_->currentTick() < length_;
    mixer_.play(engine_, fromTick, doneNotice_.renew(), cut);
    running_ = true;
}

void FluidSynthDevice::halt()
{
    doneNotice_.renew();
    running_ = false;
    if (engine_)
        mixer_.stop(engine_);
}

void FluidSynthDevice::unload()
{
    doneNotice_.renew();
    if (speakers_)
        QObject::disconnect(speakers_, nullptr, &context_, nullptr);
    releaseEngine();
    length_ = 0;
    running_ = false;
}

qint32 FluidSynthDevice::currentTick() const
{
    return engine_ ? engine_->currentTick() : 0;
}

void FluidSynthDevice::render(std::span<float> left, std::span<float> right)
{
    if (!ownMixer_) {
        std::ranges::fill(left, 0.0f);
        std::ranges::fill(right, 0.0f);
        return;
    }
    if (!engine_) {
        engineWorker().waitUntilIdle();
        adoptEngine();
    }
    mixer_.mix(left, right);
}

void FluidSynthDevice::playReachedEnd()
{
    // The player itself runs on while the last notes die away.
    running_ = false;
    reports_.reachedEnd();
}

} // namespace corsalba::sound
