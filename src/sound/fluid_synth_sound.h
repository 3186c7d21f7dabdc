#pragma once

#include "sound/sound_system.h"

#include <QString>

#include <memory>

namespace corsalba::sound {

class SoundFonts;
class SpeakerOutput;

// The program's sound: FluidSynth with the General MIDI soundfont, heard through the
// desktop's sound server or the sound card, playing the files of one media folder.
// User-interface thread; outlives every channel it has made a device for.
class FluidSynthSound final : public SoundSystem {
public:
    // Starts loading the tunes' soundfont at once, on a thread of its own.
    explicit FluidSynthSound(QString mediaFolder);
    ~FluidSynthSound() override;

    std::unique_ptr<SequencerDevice> makeDevice(const MediaControl& channel,
                                                SequencerDevice::Reports reports) override;

private:
    QString mediaFolder_;
    std::shared_ptr<SoundFonts> soundFonts_;
    std::unique_ptr<SpeakerOutput> speakers_; // made with the first device; gone before the soundfont
};

} // namespace corsalba::sound
