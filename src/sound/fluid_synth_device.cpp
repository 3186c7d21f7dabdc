#include "sound/fluid_synth_device.h"

#include "sound/engine_worker.h"
#include "sound/media_folder.h"
#include "sound/midi_file.h"
#include "sound/speaker_output.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace corsalba::sound {

namespace {

// Our tunes are a few kilobytes; anything this big is not one of them.
constexpr qint64 kMaxMidiFileSize = 1 << 20;

} // namespace

// Carries an engine from the worker to its channel, which may have closed, reopened or gone
// away while the engine was being built.
struct FluidSynthDevice::Handoff {
    std::mutex mutex;
    QObject* channel = nullptr; // where the delivery is announced; null once the channel is gone
    int awaitedBuild = 0;       // the build the channel waits for; 0 for none
    std::optional<std::unique_ptr<ChannelEngine>> delivered; // null inside: the build failed
};

FluidSynthDevice::FluidSynthDevice(Output output, SoundFontLoader& soundFont)
    : output_(output), soundFont_(soundFont),
      ownMixer_(output == Output::Offline ? std::make_unique<ChannelMixer>() : nullptr),
      mixer_(ownMixer_ ? *ownMixer_ : speakerOutput().mixer()), doneNotice_([this] { deliverDone(); }),
      handoff_(std::make_shared<Handoff>())
{
    handoff_->channel = &context_;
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
    {
        const std::scoped_lock lock(handoff_->mutex);
        handoff_->awaitedBuild = build;
    }
    engineWorker().post(EngineWorker::Job(
        [this, build, handoff = handoff_, font = std::move(font), file = file_, length = length_,
         notice = &doneNotice_] {
            // The notice is only kept here; it is used once the channel has adopted the engine.
            std::unique_ptr<ChannelEngine> engine = ChannelEngine::create(font, file, length, *notice);
            const std::scoped_lock lock(handoff->mutex);
            if (!handoff->channel || handoff->awaitedBuild != build)
                return; // not wanted any more: released right here
            handoff->delivered = std::move(engine);
            QMetaObject::invokeMethod(handoff->channel, [this] { adoptEngine(); }, Qt::QueuedConnection);
        }));
}

void FluidSynthDevice::adoptEngine()
{
    std::optional<std::unique_ptr<ChannelEngine>> delivered;
    {
        const std::scoped_lock lock(handoff_->mutex);
        delivered = std::exchange(handoff_->delivered, std::nullopt);
        if (delivered)
            handoff_->awaitedBuild = 0;
    }
    if (!delivered)
        return; // already taken
    engine_ = std::move(*delivered);
    if (!engine_) {
        close();
        return;
    }
    if (playing_)
        startPlayer(heldPosition_);
}

void FluidSynthDevice::releaseEngine()
{
    std::optional<std::unique_ptr<ChannelEngine>> undelivered;
    {
        const std::scoped_lock lock(handoff_->mutex);
        handoff_->awaitedBuild = 0;
        undelivered = std::exchange(handoff_->delivered, std::nullopt);
    }
    if (engine_) {
        engine_->detach();
        mixer_.release(std::move(engine_));
    }
    if (undelivered && *undelivered) {
        (*undelivered)->detach();
        engineWorker().post(EngineWorker::Job([never = std::move(*undelivered)] {}));
    }
}

void FluidSynthDevice::play()
{
    if (!open_ || (playing_ && !startPoint_ && position() < length_))
        return; // already playing on from where it is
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
