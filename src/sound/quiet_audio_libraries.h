#pragma once

namespace corsalba::sound {

// Routes FluidSynth's and ALSA's own messages away from the terminal: a machine without a
// sound card or soundfont would otherwise print a wall of errors. Sound failures are silent
// by design. Safe to call from any thread, any number of times.
void quietAudioLibraries();

} // namespace corsalba::sound
