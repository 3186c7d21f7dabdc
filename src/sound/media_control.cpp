#include "sound/media_control.h"

#include "sound/sound_system.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corsalba {

namespace {

using Command = void (MediaControl::*)();

} // namespace

MediaControl::MediaControl(QString name, QString fileName, SoundSystem& sound, QObject* parent)
    : QObject(parent), name_(std::move(name)), fileName_(std::move(fileName))
{
    setObjectName(name_);
    device_ = sound.makeDevice(*this, SequencerDevice::Reports {
        .ready = [this](qint32 lengthTicks) { fileReady(lengthTicks); },
        .reachedEnd = [this] { playReachedEnd(); },
        .failed = [this] { close(); },
    });
}

MediaControl::~MediaControl() = default; // the device unloads itself

void MediaControl::setCommand(QStringView word)
{
    static constexpr std::array<std::pair<QStringView, Command>, 4> kCommands {{
        {u"Open", &MediaControl::open},
        {u"Play", &MediaControl::play},
        {u"Stop", &MediaControl::stop},
        {u"Close", &MediaControl::close},
    }};
    for (const auto& [commandWord, command] : kCommands) {
        if (word == commandWord) {
            emit commanded(commandWord.toString());
            (this->*command)();
            return;
        }
    }
}

void MediaControl::open()
{
    close(); // an open channel is opened afresh, at position 0
    open_ = true;
    device_->load(); // may fail at once, closing the channel again
}

void MediaControl::fileReady(qint32 lengthTicks)
{
    ready_ = true;
    length_ = lengthTicks;
    if (playing_) { // a Play came while the file was loading
        startPlayer(startOf(startPoint_.value_or(heldPosition_)));
        startPoint_.reset();
    }
}

void MediaControl::play()
{
    if (!open_ || (playing_ && !startPoint_ && position() < length_))
        return; // already playing on from where it is
    playing_ = true;
    if (!ready_)
        return; // the play starts, from the start point if set, once the file has loaded
    const qint32 from = startOf(startPoint_.value_or(position()));
    startPoint_.reset();
    startPlayer(from);
}

qint32 MediaControl::startOf(qint32 wanted) const
{
    const qint32 from = std::clamp(wanted, 0, length_);
    return from < length_ ? from : 0;
}

void MediaControl::startPlayer(qint32 from)
{
    device_->start(from);
    playerRunning_ = true;
}

void MediaControl::holdPosition()
{
    if (playerRunning_)
        heldPosition_ = device_->currentTick();
    playerRunning_ = false;
}

void MediaControl::stop()
{
    if (!open_)
        return;
    playing_ = false;
    holdPosition();
    device_->halt();
}

void MediaControl::close()
{
    device_->unload();
    open_ = false;
    ready_ = false;
    playing_ = false;
    playerRunning_ = false;
    length_ = 0;
    heldPosition_ = 0;
    startPoint_.reset();
}

void MediaControl::playReachedEnd()
{
    // The device's last notes may still ring; the channel is at its end.
    heldPosition_ = length_;
    playerRunning_ = false;
    playing_ = false;
    emit done(kNotifySuccessful);
}

qint32 MediaControl::position() const
{
    return playerRunning_ ? device_->currentTick() : heldPosition_;
}

void MediaControl::setFrom(qint32 startPoint)
{
    if (open_)
        startPoint_ = startPoint;
}

} // namespace corsalba
