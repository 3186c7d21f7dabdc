#pragma once

#include "sound/sound_system.h"

#include <QStringList>

#include <memory>

namespace corsalba {
class MediaControl;
}

namespace corsalba::testing {

// A sound system whose channels only record: every file loads at once with kLength ticks, a
// play stays where it started until finishPlaying(), and nothing sounds. What the channels
// do with their commands is the channels' own.
class ChannelRecorder final : public SoundSystem {
public:
    // The length every recorded channel's file seems to have, in ticks.
    static constexpr qint32 kLength = 1920;

    ChannelRecorder();
    ~ChannelRecorder() override;
    ChannelRecorder(const ChannelRecorder&) = delete;
    ChannelRecorder& operator=(const ChannelRecorder&) = delete;

    std::unique_ptr<SequencerDevice> makeDevice(const MediaControl& channel,
                                                SequencerDevice::Reports reports) override;

    // Every command word its channels received so far, in order, as "Form1.MMControl3 Stop"
    // (the form is the objectName() of the channel's window; just "MMControl3 Stop" without one).
    QStringList commands() const;
    void clear();
    // The channels alive and playing, as "Form1.MMControl2".
    QStringList playingChannels() const;
    // The channel's play reaches the end of its file, and the end is reported as the
    // synthesiser reports it: queued for the event loop.
    void finishPlaying(const MediaControl& channel);

    struct Log;

private:
    std::shared_ptr<Log> log_;
};

} // namespace corsalba::testing
