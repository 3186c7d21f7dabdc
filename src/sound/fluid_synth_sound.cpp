#include "sound/fluid_synth_sound.h"

#include "sound/fluid_synth_device.h"
#include "sound/media_control.h"
#include "sound/media_folder.h"
#include "sound/sound_fonts.h"
#include "sound/speaker_output.h"

#include <QDir>

namespace corsalba::sound {

FluidSynthSound::FluidSynthSound(QString mediaFolder)
    : mediaFolder_(std::move(mediaFolder)),
      soundFonts_(std::make_shared<SoundFonts>(QDir(mediaFolder_).filePath(QString::fromUtf8(kTunesSoundFontName)),
                                               QString::fromUtf8(kSoundFontPath)))
{
    soundFonts_->start();
}

FluidSynthSound::~FluidSynthSound() = default;

std::unique_ptr<SequencerDevice> FluidSynthSound::makeDevice(const MediaControl& channel,
                                                             SequencerDevice::Reports reports)
{
    if (!speakers_)
        speakers_ = std::make_unique<SpeakerOutput>();
    return std::make_unique<FluidSynthDevice>(localMediaPath(mediaFolder_, channel.fileName()), std::move(reports),
                                              soundFonts_, *speakers_);
}

} // namespace corsalba::sound
