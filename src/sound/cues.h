#pragma once

#include "sound/media_control.h"

#include <initializer_list>

// The fixed command sequences that the screens send to their sound channels. Every command is
// sent whatever state its channel is in; a channel that cannot carry one out ignores it.
namespace corsalba::cues {

inline constexpr QStringView kOpen = u"Open";
inline constexpr QStringView kPlay = u"Play";
inline constexpr QStringView kStop = u"Stop";
inline constexpr QStringView kClose = u"Close";

// Sends the words to the channel, in order.
void send(MediaControl& channel, std::initializer_list<QStringView> words);

// The board's four channels, MMControl1..MMControl4 of Form1.
struct BoardChannels {
    MediaControl& wrongAnswer;
    MediaControl& rightAnswer;
    MediaControl& player1Turn;
    MediaControl& player2Turn;
};

// player is 1 or 2: silences the effects and the other player's music, then starts this
// player's music from its beginning.
void playerTurn(const BoardChannels& channels, int player);
// Silence the turn music and the other effect, then play this effect once.
void rightAnswer(const BoardChannels& channels);
void wrongAnswer(const BoardChannels& channels);
void leavingBoard(const BoardChannels& channels); // the wrong-answer channel's Stop

// A music channel's done notification: a play that reached the end of its file starts again
// from the beginning; one cut short is left alone.
void applyLoopingRule(MediaControl& music);
void loopOnDone(MediaControl& music);

} // namespace corsalba::cues
