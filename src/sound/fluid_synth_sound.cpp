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
                                               QString::fromUtf8(kSoundFontPath))),
      afterFirstFrame_(kLongestWaitForFrame, [this] { start(); })
{
}

FluidSynthSound::~FluidSynthSound()
{
    // The output waits for the worker as it goes.
    worker_.start();
}

void FluidSynthSound::start()
{
    // The tunes' soundfont first: every engine is built from it.
    worker_.post(EngineWorker::Job([fonts = soundFonts_] { fonts->tunes().get(); }));
    worker_.start();
    if (speakers_)
        speakers_->start();
}

std::unique_ptr<SequencerDevice> FluidSynthSound::makeDevice(const MediaControl& channel,
                                                             SequencerDevice::Reports reports)
{
    if (!speakers_) {
        speakers_ = std::make_unique<SpeakerOutput>(worker_);
        if (afterFirstFrame_.isDone())
            speakers_->start();
    }
    // Engines asked for before the start are built after it, in the order asked.
    return std::make_unique<FluidSynthDevice>(localMediaPath(mediaFolder_, channel.fileName()), std::move(reports),
                                              soundFonts_, worker_, *speakers_);
}

} // namespace corsalba::sound
