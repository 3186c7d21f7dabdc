#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <compare>
#include <optional>
#include <vector>

namespace corsalba::sound {

// An instrument a program change selects: on MIDI channel 10 a drum kit, elsewhere a melodic
// instrument.
struct MidiProgram {
    bool percussion = false;
    quint8 number = 0; // 0-127
    // Where a General MIDI soundfont keeps it: melodic instruments in bank 0, drum kits in 128.
    constexpr int bank() const { return percussion ? 128 : 0; }
    auto operator<=>(const MidiProgram&) const = default;
};

// A synth starts every channel on the piano, and channel 10 on the standard drum kit.
inline constexpr MidiProgram kStartingPrograms[] {{false, 0}, {true, 0}};

struct MidiFileSummary {
    qint32 lengthTicks = 0; // the last track's end, in MIDI ticks
    double seconds = 0.0;   // the same, in seconds under the file's tempo map
    std::vector<MidiProgram> programs; // each one the file selects, once, in ascending order
    // A bank select or a system-exclusive message (a drum part moved, a reset to another
    // standard) may take a channel to instruments outside banks 0 and 128.
    bool mayLeaveGeneralMidiBanks = false;
};

// Checks a Standard MIDI File (format 0 or 1, ticks per quarter note) event by event and
// returns its length; nullopt for anything truncated, malformed or not MIDI at all. The synth's
// own parser then only ever sees a well-formed file.
std::optional<MidiFileSummary> inspectMidiFile(QByteArrayView bytes);

} // namespace corsalba::sound
