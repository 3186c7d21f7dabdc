/*
 * Stands in for the synthesiser: its devices keep a position and a running flag instead of
 * playing. Each device enters itself in a log it shares with the recorder, and the channel's
 * commands are appended to the same log through a signal connection. The log is held by
 * shared_ptr, so devices and connections can outlive the recorder.
 */
#include "recording_sequencer.h"

#include "sound/latest_request.h"
#include "sound/media_control.h"

#include <QWidget>

#include <vector>

namespace corsalba::testing {

class RecordingDevice;

struct ChannelRecorder::Log {
    QStringList commands;
    std::vector<RecordingDevice*> devices;
};

namespace {

// The search starts at the channel's parent and stops at the nearest widget, whose window gives
// the form name. Without a widget above it the bare channel name is returned.
QString channelLabel(const MediaControl& channel)
{
    for (QObject* ancestor = channel.parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(ancestor))
            return widget->window()->objectName() + u'.' + channel.name();
    }
    return channel.name();
}

} // namespace

class RecordingDevice final : public SequencerDevice {
public:
    RecordingDevice(std::shared_ptr<ChannelRecorder::Log> log, const MediaControl& channel, Reports reports)
        : log_(std::move(log)), channel_(channel), reports_(std::move(reports))
    {
        log_->devices.push_back(this);
    }

    // The log holds plain pointers, so a device has to take itself out before it goes.
    ~RecordingDevice() override { std::erase(log_->devices, this); }

    // Reports ready from inside the call, before load() returns.
    void load() override { reports_.ready(ChannelRecorder::kLength); }
    void unload() override { halt(); }
    void start(qint32 fromTick) override
    {
        play_ = plays_.renew();
        tick_ = fromTick;
        running_ = true;
    }
    void halt() override
    {
        plays_.renew();
        running_ = false;
    }
    qint32 currentTick() const override { return tick_; }

    const MediaControl& channel() const { return channel_; }

    // Does nothing unless a play is running, so a halted play, or one already finished, reports no
    // end. The position and flag are set first, so whoever receives the report finds the device
    // stopped at its end.
    void finish()
    {
        if (!running_)
            return;
        tick_ = ChannelRecorder::kLength;
        running_ = false;
        play_.deliver([this] { reports_.reachedEnd(); });
    }

private:
    std::shared_ptr<ChannelRecorder::Log> log_;
    const MediaControl& channel_;
    Reports reports_;
    sound::LatestRequest plays_;
    sound::Ticket play_; // of the latest start
    qint32 tick_ = 0;
    bool running_ = false;
};

ChannelRecorder::ChannelRecorder() : log_(std::make_shared<Log>()) {}

ChannelRecorder::~ChannelRecorder() = default;

std::unique_ptr<SequencerDevice> ChannelRecorder::makeDevice(const MediaControl& channel,
                                                             SequencerDevice::Reports reports)
{
    // The label is worked out at each command, so it follows a form renamed or a channel moved
    // after the device was made.
    QObject::connect(&channel, &MediaControl::commanded, [log = log_, &channel](const QString& word) {
        log->commands.append(channelLabel(channel) + u' ' + word);
    });
    return std::make_unique<RecordingDevice>(log_, channel, std::move(reports));
}

QStringList ChannelRecorder::commands() const
{
    return log_->commands;
}

void ChannelRecorder::clear()
{
    log_->commands.clear();
}

QStringList ChannelRecorder::playingChannels() const
{
    QStringList playing;
    for (const RecordingDevice* device : log_->devices) {
        if (device->channel().isPlaying())
            playing.append(channelLabel(device->channel()));
    }
    return playing;
}

void ChannelRecorder::finishPlaying(const MediaControl& channel)
{
    for (RecordingDevice* device : log_->devices) {
        if (&device->channel() == &channel)
            device->finish();
    }
}

} // namespace corsalba::testing
