#pragma once

#include "sound/sequencer_device.h"

#include <QStringList>

#include <memory>

namespace corsalba {
class MediaControl;
}

namespace corsalba::testing {

// While alive, every new channel gets a recording device instead of a synthesiser. The device
// keeps a plausible state (Open: open at 0; Play: playing; Stop: stopped, position kept;
// Close: closed; a command to a closed channel does nothing but is still recorded).
class ChannelRecorder {
public:
    // The length every recorded channel's file seems to have, in ticks.
    static constexpr qint32 kLength = 1920;

    ChannelRecorder();  // installs the recording factory
    ~ChannelRecorder(); // restores the previous one
    ChannelRecorder(const ChannelRecorder&) = delete;
    ChannelRecorder& operator=(const ChannelRecorder&) = delete;

    // Every command word received so far, in order, as "Form1.MMControl3 Stop" (the form is
    // the objectName() of the channel's window; just "MMControl3 Stop" without one).
    QStringList commands() const;
    void clear();
    // The channels alive and playing, as "Form1.MMControl2".
    QStringList playingChannels() const;
    // The channel's play reaches the end of its file: position = length, no longer playing,
    // and the done notification queued as the synthesiser would raise it.
    void finishPlaying(const MediaControl& channel);

    struct Log;

private:
    std::shared_ptr<Log> log_;
    sound::SequencerFactory previous_;
};

} // namespace corsalba::testing
