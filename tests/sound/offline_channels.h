#pragma once

#include "sound/engine_worker.h"
#include "sound/fluid_synth_device.h"
#include "sound/media_control.h"
#include "sound/sound_fonts.h"
#include "sound/sound_system.h"
#include "sound/speaker_output.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace corsalba::testing {

// The real synthesiser with no audio output: the test pulls the sound block by block.
struct Rendering {
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> magnitudes; // per frame, the larger of |left| and |right|
    std::vector<qint32> positions; // the channel's position after each block

    double seconds() const { return double(magnitudes.size()) / sound::kSampleRate; }
    // The loudest sample between the two times (seconds from the start of this rendering).
    float peak(double fromSeconds, double toSeconds) const;
    float peak() const { return peak(0.0, seconds()); }
};

// Whether queued events (the done notifications) are delivered between blocks, as the event
// loop would, or held back.
enum class Events { Deliver, HoldBack };

// The folder the build writes our tunes into, and their soundfont there.
QString builtTunesFolder();
QString builtTunesSoundFont();

// The tunes' soundfont as the build wrote it, and the General MIDI soundfont, shared by the
// whole test process.
std::shared_ptr<sound::SoundFonts> sharedSoundFonts();
// The General MIDI soundfont on its own, for synths of a test's own.
std::shared_ptr<sound::LoadedSoundFont> generalMidiSoundFont();

// A sound system whose channels play on the program's FluidSynth devices, the files of
// mediaFolder, each through speakers of its own that are never started (as before the
// program's first frame): the test pulls their mixer block by block instead of a sound server.
class OfflineChannels final : public SoundSystem {
public:
    explicit OfflineChannels(std::shared_ptr<sound::SoundFonts> soundFonts = sharedSoundFonts(),
                             QString mediaFolder = builtTunesFolder());
    OfflineChannels(const OfflineChannels&) = delete;
    OfflineChannels& operator=(const OfflineChannels&) = delete;

    std::unique_ptr<SequencerDevice> makeDevice(const MediaControl& channel,
                                                SequencerDevice::Reports reports) override;

    Rendering render(const MediaControl& channel, double seconds, Events events = Events::Deliver);
    // Where the channels' engines are built and released.
    sound::EngineWorker& worker() { return worker_; }

private:
    sound::EngineWorker worker_;
    std::shared_ptr<sound::SoundFonts> soundFonts_;
    QString mediaFolder_;
    std::map<const MediaControl*, std::unique_ptr<sound::SpeakerOutput>> speakers_;
};
// The bytes of one of our tunes as the build wrote it; a missing tune ends the test at once.
QByteArray builtTune(const QString& name);
// A channel as the layouts declare it: the layout's media folder followed by the file name.
QString layoutFileName(const QString& name);

} // namespace corsalba::testing
