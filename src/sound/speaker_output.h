#pragma once

#include "sound/channel_mixer.h"
#include "sound/pulse_output.h"

#include <QObject>

#include <memory>

namespace corsalba::sound {

class SoundCard;

// Where the channels are heard: one output for the whole program, through the desktop's
// sound server if there is one, else straight to the sound card through FluidSynth's ALSA
// driver. Made with the first channel; every channel's engine plays through its mixer.
// Lives on the user-interface thread.
class SpeakerOutput : public QObject {
    Q_OBJECT
public:
    SpeakerOutput();
    ~SpeakerOutput() override; // never waits for the sound server

    ChannelMixer& mixer() { return mixer_; }

    // Connects nothing before this: a want() that came sooner is answered now.
    void start();
    // A channel wants to sound: connects unless connected or connecting already, so that
    // at most one attempt is ever under way, however many channels open meanwhile.
    void want();

signals:
    // No output could be had, or the one there was has gone; the next want() tries again.
    void unavailable();

private:
    enum class State { Idle, Connecting, Playing };

    void onServer(int attempt, PulseOutput::Event event);
    void tryCard(int attempt);
    void onCard(int attempt, std::shared_ptr<SoundCard> card);
    void giveUp();

    ChannelMixer mixer_; // first: the outputs below pull it until they are gone
    bool started_ = false;
    bool wanted_ = false; // before start()
    State state_ = State::Idle;
    int attempt_ = 0;
    std::unique_ptr<PulseOutput> server_;
    std::shared_ptr<SoundCard> card_;
};

} // namespace corsalba::sound
