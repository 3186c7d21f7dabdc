/*
 * Turns each change of screen into a fixed run of commands for the music's channel, sent in the
 * order listed: open before play, stop before close.
 */
#include "screens/title_music.h"

#include "sound/cues.h"

namespace corsalba::title_music {

void on(MediaControl& music)
{
    cues::send(music, {cues::kOpen, cues::kPlay});
}

void offForCreditsOrInstructions(MediaControl& music)
{
    cues::send(music, {cues::kClose});
}

void offForBoard(MediaControl& music)
{
    cues::send(music, {cues::kStop});
}

void offForQuitting(MediaControl& music)
{
    cues::send(music, {cues::kStop, cues::kClose});
}

} // namespace corsalba::title_music
