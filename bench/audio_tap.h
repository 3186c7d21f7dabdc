#pragma once

#include <QString>
#include <QtGlobal>

// Linked into a benchmark program, this takes the place of FluidSynth's new_fluid_audio_driver
// and delete_fluid_audio_driver, so that every channel's sound passes by the benchmark on its
// way out. On a sound device the synth renders through the device's callback; with none, a
// silent sink on its own thread pulls the synth at the device's pace and drops the sound.
namespace corsalba::bench {

// When the first block with an audible sample was rendered (monotonic clock); 0 until then.
qint64 firstAudibleNanoseconds();
// Where the sound went: the audio driver's name, or the silent sink; empty before any output.
QString audioOutputName();

} // namespace corsalba::bench
