#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace corsalba {

class MediaControl;

// The MIDI sequencer behind one sound channel. It keeps the channel's state: a command that
// cannot be carried out (a closed channel, a missing file) does nothing.
class SequencerDevice {
public:
    // Receives the done notification on the user-interface thread, after the handler that
    // sent the command has returned.
    using DoneHandler = std::function<void(int notifyCode)>;

    virtual ~SequencerDevice() = default;

    // fileName as the layout writes it; the device maps it into the media folder.
    virtual void open(const QString& fileName) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void close() = 0;

    virtual qint32 position() const = 0;
    virtual qint32 length() const = 0;
    virtual void setFrom(qint32 startPoint) = 0;

    virtual bool isOpen() const = 0;
    virtual bool isPlaying() const = 0;

    virtual void setDoneHandler(DoneHandler handler) = 0;
};

namespace sound {

// The notification code of a play that reached the end of its file.
inline constexpr int kNotifySuccessful = 1;

using SequencerFactory = std::function<std::unique_ptr<SequencerDevice>(const MediaControl& channel)>;

// The device for a new channel, made by the installed factory (FluidSynth on the speakers
// unless replaced).
std::unique_ptr<SequencerDevice> makeSequencerDevice(const MediaControl& channel);

// Replaces the process-wide factory and returns the previous one; an empty factory restores
// the production one. For tests.
SequencerFactory setSequencerFactory(SequencerFactory factory);

} // namespace sound
} // namespace corsalba
