#pragma once

#include "sound/channel_engine.h"
#include "sound/channel_mixer.h"
#include "sound/done_notice.h"
#include "sound/sequencer_device.h"
#include "sound/sound_font.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>
#include <span>

namespace corsalba::sound {

// A sequencer on FluidSynth: each open channel has its own synth and player, made after
// "Open" and released at "Close", so channels never disturb each other. They are made and
// released on the engine worker, so no command waits for them: a channel sounds as soon as
// its engine is ready. The synths share one soundfont; a channel opened before it has
// loaded starts sounding once it has. A mixer plays the engines, fading out every sound
// that a command cuts short.
class FluidSynthDevice final : public SequencerDevice {
public:
    enum class Output {
        Speakers, // the program's speaker output; none available closes the channel
        Offline,  // a mixer of the channel's own, pulled by render()
    };
    static constexpr int kSampleRate = ChannelEngine::kSampleRate;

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

    // Offline output: mixes the next left.size() stereo frames, advancing the player, once
    // any engine on its way has arrived. Silence while no engine sounds.
    void render(std::span<float> left, std::span<float> right);

private:
    struct Handoff;

    void requestEngine();
    void adoptEngine();
    void releaseEngine();
    void startPlayer(qint32 from);
    void holdPosition(); // keeps the position where the player is now, whatever it does next
    void deliverDone();

    QObject context_; // ends the waits for the soundfont and the output when the channel goes away
    Output output_;
    SoundFontLoader& soundFont_;
    std::unique_ptr<ChannelMixer> ownMixer_; // offline only
    ChannelMixer& mixer_;
    DoneNotice doneNotice_;
    DoneHandler doneHandler_;

    QByteArray file_;
    qint32 length_ = 0;
    qint32 heldPosition_ = 0; // the position while the player is not running
    std::optional<qint32> startPoint_;
    bool open_ = false;
    bool playing_ = false;
    bool playerRunning_ = false;
    int builds_ = 0;
    std::shared_ptr<Handoff> handoff_;
    std::shared_ptr<ChannelEngine> engine_;
};

} // namespace corsalba::sound
