#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

namespace corsalba::sound {

struct MidiFileSummary {
    qint32 lengthTicks = 0; // the last track's end, in MIDI ticks
    double seconds = 0.0;   // the same, in seconds under the file's tempo map
};

// Checks a Standard MIDI File (format 0 or 1, ticks per quarter note) event by event and
// returns its length; nullopt for anything truncated, malformed or not MIDI at all. The synth's
// own parser then only ever sees a well-formed file.
std::optional<MidiFileSummary> inspectMidiFile(QByteArrayView bytes);

} // namespace corsalba::sound
