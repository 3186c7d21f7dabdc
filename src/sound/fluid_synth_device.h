#pragma once

#include "sound/latest_request.h"
#include "sound/sequencer_device.h"

#include <QObject>
#include <QString>

#include <memory>

namespace corsalba::sound {

class ChannelEngine;
class EngineWorker;
class SoundFonts;
class SpeakerOutput;

// A sequencer on FluidSynth: each loaded file has its own synth and player, made at load()
// and released at unload(), so channels never disturb each other. The file is read and
// checked, and the engine made and released, on the engine worker, so no command waits for a
// disk or a synth: ready follows once the engine is there. Only the latest load is ever
// built: however many loads and unloads come meanwhile, a device has at most one build
// waiting. The synths share the soundfonts; a build asked for before its soundfont has loaded
// waits for it on the engine worker. A mixer plays the engines, fading out every sound that a
// start or halt cuts short.
class FluidSynthDevice final : public SequencerDevice {
public:
    // Our tunes are a few kilobytes, and 256 KiB holds any ordinary song. The synth's player
    // keeps some 40 bytes for each event and reads the whole file at its first play, on the
    // output's thread: the size bounds both.
    static constexpr qint64 kMaxFileBytes = 256 << 10;

    // path: the file's local path; empty when the channel names nothing that can be loaded.
    // Sounds through the speakers' mixer; the speakers failing fails the device.
    FluidSynthDevice(QString path, Reports reports, std::shared_ptr<SoundFonts> soundFonts, EngineWorker& worker,
                     SpeakerOutput& speakers);
    ~FluidSynthDevice() override;

    void load() override;
    void unload() override;
    void start(qint32 fromTick) override;
    void halt() override;
    qint32 currentTick() const override;

private:
    struct Handoff;

    void requestEngine();
    void adoptEngine();
    void releaseEngine();
    void playReachedEnd();

    QObject context_; // ends the wait for the output when the device goes away
    const QString path_;
    const Reports reports_;
    std::shared_ptr<SoundFonts> soundFonts_;
    EngineWorker& worker_;
    SpeakerOutput& speakers_; // and its mixer, which the engine sounds in

    qint32 length_ = 0;   // once the engine has arrived
    bool running_ = false; // started, and neither halted nor at the end
    LatestRequest builds_; // renewed at every load and unload
    LatestRequest plays_;  // renewed at every start, halt and unload: the end of a play
    std::shared_ptr<Handoff> handoff_;
    std::shared_ptr<ChannelEngine> engine_;
};

} // namespace corsalba::sound
