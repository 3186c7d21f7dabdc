#pragma once

#include "sound/after_first_frame.h"
#include "sound/engine_worker.h"
#include "sound/sound_system.h"

#include <QString>

#include <chrono>
#include <memory>

namespace corsalba::sound {

class SoundFonts;
class SpeakerOutput;

// The program's sound: FluidSynth with the General MIDI soundfont, heard through the
// desktop's sound server or the sound card, playing the files of one media folder.
// User-interface thread; outlives every channel it has made a device for. It owns the sound's
// threads (docs/sound.md): the engine worker, and through the speakers the output's thread.
//
// Nothing of it starts before the program's first frame is on screen: loading FluidSynth
// and the soundfont, connecting to the sound server and building the channels' engines
// would take the cores and the dynamic linker from that frame. A channel opened meanwhile
// waits for its engine, as it may always have to. With no window painting, the sound
// starts after kLongestWaitForFrame.
class FluidSynthSound final : public SoundSystem {
public:
    static constexpr std::chrono::milliseconds kLongestWaitForFrame {500};

    // Made once the application object is there.
    explicit FluidSynthSound(QString mediaFolder);
    ~FluidSynthSound() override;

    std::unique_ptr<SequencerDevice> makeDevice(const MediaControl& channel,
                                                SequencerDevice::Reports reports) override;

private:
    void start();

    QString mediaFolder_;
    std::shared_ptr<SoundFonts> soundFonts_;
    EngineWorker worker_; // runs nothing before the start; joined after everything below has gone
    std::unique_ptr<SpeakerOutput> speakers_; // made with the first device
    AfterFirstFrame afterFirstFrame_;     // last: may start the sound at once
};

} // namespace corsalba::sound
