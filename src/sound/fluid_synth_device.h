#pragma once

#include "sound/done_notice.h"
#include "sound/sequencer_device.h"
#include "sound/sound_font.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>
#include <span>

namespace corsalba::sound {

// A sequencer on FluidSynth: each open channel has its own synth, player and audio output,
// made at "Open" and released at "Close", so channels never disturb each other. The synths
// share one soundfont; a channel opened before it has loaded starts sounding once it has.
class FluidSynthDevice final : public SequencerDevice {
public:
    enum class Output {
        Speakers, // the system's audio output; none available leaves the channel closed
        Offline,  // no audio output: the owner pulls the sound with render()
    };
    static constexpr int kSampleRate = 44100;

    explicit FluidSynthDevice(Output output, SoundFontLoader& soundFont = sharedSoundFont());
    ~FluidSynthDevice() override;

    void open(const QString& fileName) override;
    void play() override;
    void stop() override;
    void close() override;

    qint32 position() const override;
    qint32 length() const override { return length_; }
    void setFrom(qint32 startPoint) override;

    bool isOpen() const override { return open_; }
    bool isPlaying() const override { return playing_; }

    void setDoneHandler(DoneHandler handler) override { doneHandler_ = std::move(handler); }

    // Offline output: synthesises the next left.size() stereo frames, advancing the player.
    // Silence while no synth is running.
    void render(std::span<float> left, std::span<float> right);

private:
    class Engine;

    void startEngine();
    void startPlayer(qint32 from);
    void holdPosition(); // keeps the position where the player is now, whatever it does next
    void deliverDone();

    QObject context_; // ends the wait for the soundfont when the channel goes away
    Output output_;
    SoundFontLoader& soundFont_;
    DoneNotice doneNotice_;
    DoneHandler doneHandler_;

    QByteArray file_;
    qint32 length_ = 0;
    qint32 heldPosition_ = 0; // the position while the player is not running
    std::optional<qint32> startPoint_;
    bool open_ = false;
    bool playing_ = false;
    bool playerRunning_ = false;
    std::unique_ptr<Engine> engine_;
};

} // namespace corsalba::sound
