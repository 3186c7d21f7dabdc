#pragma once

namespace corsalba {

class MediaControl;

// What each change of screen does to the title music (MMControl1 of Form2). Every command is
// sent whatever state the channel is in.
namespace title_music {

void on(MediaControl& music);                          // the title loaded, OK on the credits: Open, Play
void offForCreditsOrInstructions(MediaControl& music); // Close
void offForBoard(MediaControl& music);                 // Stop
void offForQuitting(MediaControl& music);              // Stop, Close

} // namespace title_music
} // namespace corsalba
