#pragma once

#include "sound/channel_engine.h"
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
// made after "Open" and released at "Close", so channels never disturb each other. They are
// made and released on the engine worker, so no command waits for them: a channel sounds as
// soon as its engine is ready, and no audio output available closes it. The synths share one
// soundfont; a channel opened before it has loaded starts sounding once it has.
class FluidSynthDevice final : public SequencerDevice {
public:
    using Output = AudioOutput;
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

    // Offline output: synthesises the next left.size() stereo frames, advancing the player,
    // once any engine on its way has arrived. Silence while no engine is running.
    void render(std::span<float> left, std::span<float> right);

private:
    struct Handoff;

    void requestEngine();
    void adoptEngine();
    void releaseEngine();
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
    int builds_ = 0;
    std::shared_ptr<Handoff> handoff_;
    std::unique_ptr<ChannelEngine> engine_;
};

} // namespace corsalba::sound
