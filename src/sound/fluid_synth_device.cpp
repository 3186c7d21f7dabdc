#include "sound/fluid_synth_device.h"

#include "sound/engine_worker.h"
#include "sound/media_file.h"
#include "sound/media_folder.h"
#include "sound/midi_file.h"
#include "sound/speaker_output.h"

#include <algorithm>
#include <functional>
#include <mutex>

namespace corsalba::sound {

// What a channel wants built, shared with the worker: the channel may close, reopen or go
// away while its engine is being built. The latest request replaces any that no job has taken
// yet, so a channel has at most one job waiting, however often it is opened.
struct FluidSynthDevice::Handoff {
    struct Request {
        int build = 0;
        QString path;
        std::shared_ptr<LoadedSoundFont> font;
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
    if (summary) {
        // The notice is only kept here; it is used once the channel has adopted the engine.
        delivery.engine = ChannelEngine::create(std::move(taken.font), *bytes, summary->lengthTicks, *doneNotice);
        delivery.length = summary->lengthTicks;
    }
    const std::scoped_lock lock(mutex);
    if (!channel || awaitedBuild != taken.build)
        return; // not wanted any more: released right here, once the lock is let go
    delivered = std::move(delivery);
    announce();
}

FluidSynthDevice::FluidSynthDevice(Output output, SoundFontLoader& soundFont)
    : output_(output), soundFont_(soundFont),
      ownMixer_(output == Output::Offline ? std::make_unique<ChannelMixer>() : nullptr),
      mixer_(ownMixer_ ? *ownMixer_ : speakerOutput().mixer()), doneNotice_([this] { deliverDone(); }),
      handoff_(std::make_shared<Handoff>())
{
    handoff_->channel = &context_;
    handoff_->doneNotice = &doneNotice_;
    soundFont_.start();
}

FluidSynthDevice::~FluidSynthDevice()
{
    close();
    const std::scoped_lock lock(handoff_->mutex);
    handoff_->channel = nullptr;
}

void FluidSynthDevice::open(const QString& fileName)
{
    close(); // an open channel is opened afresh, at position 0
    path_ = localMediaPath(fileName);
    if (path_.isEmpty())
        return;
    open_ = true;
    if (output_ == Output::Speakers) {
        QObject::connect(&speakerOutput(), &SpeakerOutput::unavailable, &context_, [this] { close(); });
        speakerOutput().want();
    }
    if (soundFont_.isFinished())
        requestEngine();
    else
        QObject::connect(&soundFont_, &SoundFontLoader::finished, &context_, [this] { requestEngine(); },
                         Qt::SingleShotConnection);
}

void FluidSynthDevice::requestEngine()
{
    std::shared_ptr<LoadedSoundFont> font = soundFont_.font();
    if (!font) {
        close();
        return;
    }
    const int build = ++builds_;
    const std::scoped_lock lock(handoff_->mutex);
    handoff_->awaitedBuild = build;
    handoff_->request = Handoff::Request {build, path_, std::move(font)};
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
        close();
        return;
    }
    engine_ = std::move(delivered->engine);
    length_ = delivered->length;
    if (playing_) {
        startPlayer(startOf(startPoint_.value_or(heldPosition_)));
        startPoint_.reset();
    }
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

void FluidSynthDevice::play()
{
    if (!open_ || (playing_ && !startPoint_ && position() < length_))
        return; // already playing on from where it is
    playing_ = true;
    if (!engine_) {
        doneNotice_.renew(); // the play starts, from the start point if set, once the engine arrives
        return;
    }
    const qint32 from = startOf(startPoint_.value_or(position()));
    startPoint_.reset();
    startPlayer(from);
}

qint32 FluidSynthDevice::startOf(qint32 wanted) const
{
    const qint32 from = std::clamp(wanted, 0, length_);
    return from < length_ ? from : 0; // a play at the end starts the file again
}

void FluidSynthDevice::startPlayer(qint32 from)
{
    // Breaking off a play mid-file is a cut; at the end of the file the last notes ring on.
    const bool cut = playerRunning_ && position() < length_;
    mixer_.play(engine_, from, doneNotice_.renew(), cut);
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
    holdPosition();
    if (engine_)
        mixer_.stop(engine_);
}

void FluidSynthDevice::close()
{
    doneNotice_.renew();
    QObject::disconnect(&soundFont_, nullptr, &context_, nullptr);
    if (output_ == Output::Speakers)
        QObject::disconnect(&speakerOutput(), nullptr, &context_, nullptr);
    releaseEngine();
    path_.clear();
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
    if (output_ != Output::Offline) {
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
