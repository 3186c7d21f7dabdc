#include "sound/fluid_synth_sound.h"

#include "sound/fluid_synth_device.h"
#include "sound/media_control.h"
#include "sound/media_folder.h"
#include "sound/sound_font.h"
#include "sound/speaker_output.h"

namespace corsalba::sound {

FluidSynthSound::FluidSynthSound(QString mediaFolder)
    : mediaFolder_(std::move(mediaFolder)),
      soundFont_(std::make_unique<SoundFontLoader>(QString::fromUtf8(kSoundFontPath)))
{
    soundFont_->start();
}

FluidSynthSound::~FluidSynthSound() = default;

std::unique_ptr<SequencerDevice> FluidSynthSound::makeDevice(const MediaControl& channel,
                                                             SequencerDevice::Reports reports)
{
    if (!speakers_)
        speakers_ = std::make_unique<SpeakerOutput>();
    return std::make_unique<FluidSynthDevice>(localMediaPath(mediaFolder_, channel.fileName()), std::move(reports),
                                              *soundFont_, *speakers_);
}

} // namespace corsalba::sound
