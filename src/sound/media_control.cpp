#include "sound/media_control.h"

#include "sound/sequencer_device.h"

#include <array>
#include <utility>

namespace corsalba {

namespace {

using Command = void (*)(SequencerDevice&, const QString& fileName);

constexpr std::array<std::pair<QStringView, Command>, 4> kCommands {{
    {u"Open", [](SequencerDevice& device, const QString& fileName) { device.open(fileName); }},
    {u"Play", [](SequencerDevice& device, const QString&) { device.play(); }},
    {u"Stop", [](SequencerDevice& device, const QString&) { device.stop(); }},
    {u"Close", [](SequencerDevice& device, const QString&) { device.close(); }},
}};

} // namespace

MediaControl::MediaControl(QString name, QString fileName, QObject* parent)
    : QObject(parent), name_(std::move(name)), fileName_(std::move(fileName))
{
    setObjectName(name_);
    device_ = sound::makeSequencerDevice(*this);
    device_->setDoneHandler([this](int notifyCode) { emit done(notifyCode); });
}

MediaControl::~MediaControl() = default; // the device closes itself

void MediaControl::setCommand(QStringView word)
{
    for (const auto& [commandWord, command] : kCommands) {
        if (word == commandWord) {
            command(*device_, fileName_);
            return;
        }
    }
}

qint32 MediaControl::position() const
{
    return device_->position();
}

qint32 MediaControl::length() const
{
    return device_->length();
}

void MediaControl::setFrom(qint32 startPoint)
{
    device_->setFrom(startPoint);
}

bool MediaControl::isOpen() const
{
    return device_->isOpen();
}

bool MediaControl::isPlaying() const
{
    return device_->isPlaying();
}

} // namespace corsalba
