#pragma once

#include "sound/channel_mixer.h"
#include "sound/latest_request.h"
#include "sound/pulse_output.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace corsalba::sound {

class EngineWorker;
class SoundCard;

// Where the channels are heard: one output for the whole program, through the desktop's
// sound server if there is one, else straight to the sound card through FluidSynth's ALSA
// driver. Made with the first channel; every channel's engine plays through its mixer.
// Lives on the user-interface thread.
//
// A server that goes away (it crashed or was restarted, the user logged out of one audio
// session into another) leaves the channels as they are, silent: the output connects again
// every kReconnectInterval until a server answers, and the sound goes on from where it was.
class SpeakerOutput : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReconnectInterval {500};

    // Opens the card, and lets go of faded-out engines, on worker.
    explicit SpeakerOutput(EngineWorker& worker);
    ~SpeakerOutput() override; // never waits for the sound server

    ChannelMixer& mixer() { return mixer_; }

    // Connects nothing before this: a want() that came sooner is answered now.
    void start();
    // A channel wants to sound: connects unless connected or connecting already, so that
    // at most one attempt is ever under way, however many channels open meanwhile.
    void want();

signals:
    // No output could be had; the next want() tries again.
    void unavailable();

private:
    enum class State { Idle, Connecting, Playing, Reconnecting };

    void connectServer();
    void onServer(PulseOutput::Event event);
    void tryCard();
    void onCard(std::shared_ptr<SoundCard> card);

    EngineWorker& worker_;
    ChannelMixer mixer_; // before the outputs, which pull it until they are gone
    bool started_ = false;
    bool wanted_ = false; // before start()
    State state_ = State::Idle;
    LatestRequest attempts_; // of a server or a card
    std::unique_ptr<PulseOutput> server_;
    std::shared_ptr<SoundCard> card_;
    QTimer reconnect_;
};

} // namespace corsalba::sound
