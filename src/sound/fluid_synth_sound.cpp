#include "sound/fluid_synth_sound.h"

#include "sound/engine_worker.h"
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
    // The worker must go on: the output waits for it as it goes.
    if (speakers_ && !afterFirstFrame_.isDone())
        engineWorkerHeld_.set_value();
}

void FluidSynthSound::start()
{
    soundFonts_->start();
    if (speakers_) {
        speakers_->start();
        engineWorkerHeld_.set_value();
    }
}

std::unique_ptr<SequencerDevice> FluidSynthSound::makeDevice(const MediaControl& channel,
                                                             SequencerDevice::Reports reports)
{
    if (!speakers_) {
        speakers_ = std::make_unique<SpeakerOutput>();
        if (afterFirstFrame_.isDone()) {
            speakers_->start();
        } else {
            // Engines asked for before the start are built after it, in the order asked.
            engineWorker().post(EngineWorker::Job([held = engineWorkerHeld_.get_future()] { held.wait(); }));
        }
    }
    return std::make_unique<FluidSynthDevice>(localMediaPath(mediaFolder_, channel.fileName()), std::move(reports),
                                              soundFonts_, *speakers_);
}

} // namespace corsalba::sound
