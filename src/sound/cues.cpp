/*
 * A turn or an answer stops and closes three channels before it opens and plays the fourth;
 * finished music restarts from its own done signal.
 */
#include "sound/cues.h"

namespace corsalba::cues {

namespace {

// Stops and closes the three others in the order given, then starts the one.
void silenceAndStart(std::initializer_list<MediaControl*> silenced, MediaControl& started)
{
    for (MediaControl* channel : silenced)
        send(*channel, {kStop, kClose});
    // Open resets even an open channel to position 0, and Play is remembered while the file loads.
    send(started, {kOpen, kPlay});
}

} // namespace

void send(MediaControl& channel, std::initializer_list<QStringView> words)
{
    for (QStringView word : words)
        channel.setCommand(word);
}

void playerTurn(const BoardChannels& channels, int player)
{
    if (player == 1)
        silenceAndStart({&channels.wrongAnswer, &channels.rightAnswer, &channels.player2Turn}, channels.player1Turn);
    else if (player == 2)
        silenceAndStart({&channels.wrongAnswer, &channels.rightAnswer, &channels.player1Turn}, channels.player2Turn);
}

void rightAnswer(const BoardChannels& channels)
{
    silenceAndStart({&channels.player1Turn, &channels.player2Turn, &channels.wrongAnswer}, channels.rightAnswer);
}

void wrongAnswer(const BoardChannels& channels)
{
    silenceAndStart({&channels.player1Turn, &channels.player2Turn, &channels.rightAnswer}, channels.wrongAnswer);
}

void leavingBoard(const BoardChannels& channels)
{
    send(channels.wrongAnswer, {kStop});
}

void applyLoopingRule(MediaControl& music)
{
    // A play that ended at 480 of 480 restarts; one stopped at 200 does not. A closed channel also
    // passes, with 0 == 0, but nothing starts.
    if (music.position() == music.length()) {
        music.setFrom(0);
        music.setCommand(kPlay);
    }
}

void loopOnDone(MediaControl& music)
{
    // The channel is its own context, so the connection ends with it.
    QObject::connect(&music, &MediaControl::done, &music, [&music](int) { applyLoopingRule(music); });
}

} // namespace corsalba::cues
