#pragma once

#include <QString>
#include <QtGlobal>

// Linked into a benchmark program, this stands in front of the functions the game's sound
// leaves by, so that it passes by the benchmark on its way out: libpulse's pa_stream_write
// (the sound server), and FluidSynth's new_fluid_audio_driver2 and delete_fluid_audio_driver
// (the sound card). With neither a server nor a card, a silent sink on its own thread pulls
// the game's mixer at a card's pace and drops the sound.
namespace corsalba::bench {

// When the first block with an audible sample was rendered (monotonic clock); 0 until then.
qint64 firstAudibleNanoseconds();
// Where the sound went: the sound server, the audio driver's name, or the silent sink; empty
// before any output.
QString audioOutputName();

} // namespace corsalba::bench
