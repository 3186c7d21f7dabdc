#include "recording_sequencer.h"

#include "sound/done_notice.h"
#include "sound/media_control.h"

#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

namespace corsalba::testing {

class RecordingDevice;

struct ChannelRecorder::Log {
    QStringList commands;
    std::vector<RecordingDevice*> devices;
};

namespace {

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
    RecordingDevice(std::shared_ptr<ChannelRecorder::Log> log, const MediaControl& channel)
        : log_(std::move(log)), channel_(channel), doneNotice_([this] { deliverDone(); })
    {
        log_->devices.push_back(this);
    }

    ~RecordingDevice() override { std::erase(log_->devices, this); }

    void open(const QString&) override
    {
        record(u"Open");
        open_ = true;
        playing_ = false;
        position_ = 0;
        startPoint_.reset();
        doneNotice_.renew();
    }

    void play() override
    {
        record(u"Play");
        if (!open_)
            return;
        doneNotice_.renew();
        position_ = startPoint_.value_or(position_);
        if (position_ >= ChannelRecorder::kLength)
            position_ = 0;
        startPoint_.reset();
        playing_ = true;
    }

    void stop() override
    {
        record(u"Stop");
        if (!open_)
            return;
        doneNotice_.renew();
        playing_ = false;
    }

    void close() override
    {
        record(u"Close");
        doneNotice_.renew();
        open_ = false;
        playing_ = false;
        position_ = 0;
    }

    qint32 position() const override { return position_; }
    qint32 length() const override { return open_ ? ChannelRecorder::kLength : 0; }
    void setFrom(qint32 startPoint) override
    {
        if (open_)
            startPoint_ = std::clamp(startPoint, 0, ChannelRecorder::kLength);
    }
    bool isOpen() const override { return open_; }
    bool isPlaying() const override { return playing_; }
    void setDoneHandler(DoneHandler handler) override { doneHandler_ = std::move(handler); }

    const MediaControl& channel() const { return channel_; }
    QString label() const { return channelLabel(channel_); }

    void finish()
    {
        if (!playing_)
            return;
        position_ = ChannelRecorder::kLength;
        playing_ = false;
        doneNotice_.post(doneNotice_.generation());
    }

private:
    void record(QStringView word) { log_->commands.append(label() + u' ' + word.toString()); }

    void deliverDone()
    {
        if (doneHandler_)
            doneHandler_(sound::kNotifySuccessful);
    }

    std::shared_ptr<ChannelRecorder::Log> log_;
    const MediaControl& channel_;
    sound::DoneNotice doneNotice_;
    DoneHandler doneHandler_;
    bool open_ = false;
    bool playing_ = false;
    qint32 position_ = 0;
    std::optional<qint32> startPoint_;
};

ChannelRecorder::ChannelRecorder() : log_(std::make_shared<Log>())
{
    previous_ = sound::setSequencerFactory([log = log_](const MediaControl& channel) {
        return std::make_unique<RecordingDevice>(log, channel);
    });
}

ChannelRecorder::~ChannelRecorder()
{
    sound::setSequencerFactory(std::move(previous_));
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
        if (device->isPlaying())
            playing.append(device->label());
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
