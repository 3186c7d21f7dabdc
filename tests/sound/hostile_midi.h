#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Standard MIDI Files that are well formed but ask a player for absurd work: files that end
// within microseconds, tempo storms, floods of notes that never end, as many tracks as the
// header can declare, chords at full scale. Built in memory.
namespace corsalba::testing {

struct HostileMidiFile {
    QString name;
    QByteArray bytes;
    bool sounds; // false: the channel refuses it and stays silent
};

// The whole table, each file as a channel would be given it.
QList<HostileMidiFile> hostileMidiFiles();

// A format 1 file of `tracks` tracks, each sounding one short note at the same time.
QByteArray midiFileWithTracks(int tracks);

} // namespace corsalba::testing
