#include "hostile_midi.h"

namespace corsalba::testing {

namespace {

constexpr int kFormatOneTrack = 0;
constexpr int kFormatTracks = 1;
constexpr int kDivision = 480; // ticks per quarter note
constexpr int kChannels = 16;
constexpr int kKeys = 128;
constexpr char kLoudest = 127;
constexpr quint8 kNoteOn = 0x90;
constexpr quint8 kNoteOff = 0x80;
constexpr quint8 kController = 0xB0;
constexpr quint8 kProgramChange = 0xC0;
constexpr char kVolume = 7;
constexpr char kExpression = 11;
constexpr quint32 kFastestTempo = 1;          // microseconds per quarter note: the smallest there is
constexpr quint32 kSlowestTempo = 0xFFFFFF;   // the largest
constexpr int kFloodBytes = 240 * 1024;       // the most a flood fills, under what a channel reads
constexpr int kOversizedTempoChanges = 140000; // about 980 KB
constexpr int kTempoChangeBytes = 7;
constexpr int kNoteBytes = 3; // a delta, then a key and a velocity under running status
constexpr int kSysExResetBytes = 8;
constexpr int kChordKeys = 8;
constexpr int kChordBars = 4;

QByteArray bigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int byte = bytes - 1; byte >= 0; --byte)
        out.append(char(value >> (8 * byte)));
    return out;
}

QByteArray variableLength(quint32 value)
{
    QByteArray out(1, char(value & 0x7F));
    for (value >>= 7; value != 0; value >>= 7)
        out.prepend(char(0x80 | (value & 0x7F)));
    return out;
}

QByteArray chunk(const char* id, const QByteArray& body)
{
    return QByteArray(id) + bigEndian(quint32(body.size()), 4) + body;
}

QByteArray midiFile(int format, const QList<QByteArray>& tracks, int division = kDivision)
{
    QByteArray file = chunk("MThd", bigEndian(format, 2) + bigEndian(quint32(tracks.size()), 2) + bigEndian(division, 2));
    for (const QByteArray& track : tracks)
        file += chunk("MTrk", track);
    return file;
}

QByteArray event(quint32 delta, std::initializer_list<quint8> bytes)
{
    QByteArray out = variableLength(delta);
    for (quint8 byte : bytes)
        out.append(char(byte));
    return out;
}

QByteArray endOfTrack(quint32 delta)
{
    return event(delta, {0xFF, 0x2F, 0x00});
}

QByteArray tempo(quint32 delta, quint32 microsecondsPerQuarter)
{
    return event(delta, {0xFF, 0x51, 0x03}) + bigEndian(microsecondsPerQuarter, 3);
}

// Every channel at full volume and expression, with a loud instrument.
QByteArray fullVolume()
{
    QByteArray out;
    for (quint8 channel = 0; channel < kChannels; ++channel) {
        out += event(0, {quint8(kController | channel), kVolume, kLoudest});
        out += event(0, {quint8(kController | channel), kExpression, kLoudest});
        out += event(0, {quint8(kProgramChange | channel), quint8(channel * 8)});
    }
    return out;
}

// Note-ons without a note-off, `delta` ticks apart, over every key, until the track holds
// kFloodBytes.
QByteArray noteFlood(quint32 delta)
{
    QByteArray track = fullVolume() + event(0, {kNoteOn, 0, kLoudest});
    for (int note = 1; track.size() + kNoteBytes < kFloodBytes; ++note)
        track += event(delta, {quint8(note % kKeys), kLoudest});
    return track;
}

// Tempo changes one tick apart, fastest and slowest in turn: the player runs through the
// fast ones within microseconds.
QByteArray tempoStorm(int changes)
{
    QByteArray track = event(0, {kNoteOn, 60, 100});
    for (int change = 0; change < changes; ++change)
        track += tempo(1, change % 2 ? kSlowestTempo : kFastestTempo);
    return track + endOfTrack(0);
}

QByteArray fullScaleChords()
{
    QByteArray track = fullVolume();
    for (int bar = 0; bar < kChordBars; ++bar) {
        for (quint8 channel = 0; channel < kChannels; ++channel) {
            for (int key = 0; key < kChordKeys; ++key)
                track += event(0, {quint8(kNoteOn | channel), quint8(36 + 7 * key), kLoudest});
        }
        for (quint8 channel = 0; channel < kChannels; ++channel) {
            for (int key = 0; key < kChordKeys; ++key)
                track += event(channel == 0 && key == 0 ? 4 * kDivision : 0, {quint8(kNoteOff | channel), quint8(36 + 7 * key), 0});
        }
    }
    return track + endOfTrack(0);
}

// General MIDI "system on" messages, each of which resets the whole synthesiser, then a
// note a beat later.
QByteArray systemResets()
{
    QByteArray track;
    while (track.size() + kSysExResetBytes < kFloodBytes)
        track += event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    return track + event(kDivision, {kNoteOn, 60, 100}) + endOfTrack(kDivision);
}

} // namespace

QByteArray midiFileWithTracks(int tracks)
{
    const QByteArray track = event(0, {kNoteOn, 60, 100}) + event(kDivision, {kNoteOff, 60, 0}) + endOfTrack(0);
    return midiFile(kFormatTracks, QList<QByteArray>(tracks, track));
}

QList<HostileMidiFile> hostileMidiFiles()
{
    // One tick of a microsecond: the whole file lasts 1 us.
    const QByteArray microsecond = tempo(0, kFastestTempo) + event(0, {kNoteOn, 72, 100}) + event(1, {kNoteOff, 72, 0})
                                   + endOfTrack(0);
    constexpr int kTempoChangesThatFit = (kFloodBytes - 64) / kTempoChangeBytes;
    return {
        {u"ends within a microsecond"_qs, midiFile(kFormatOneTrack, {microsecond}, 1), true},
        {u"%1 tempo changes"_qs.arg(kTempoChangesThatFit), midiFile(kFormatOneTrack, {tempoStorm(kTempoChangesThatFit)}), true},
        {u"%1 tempo changes"_qs.arg(kOversizedTempoChanges), midiFile(kFormatOneTrack, {tempoStorm(kOversizedTempoChanges)}), false},
        {u"notes without note-offs, all at once"_qs, midiFile(kFormatOneTrack, {noteFlood(0) + endOfTrack(4 * kDivision)}), true},
        {u"notes without note-offs, one a tick"_qs, midiFile(kFormatOneTrack, {noteFlood(1) + endOfTrack(0)}, 0x7FFF), true},
        {u"system resets"_qs, midiFile(kFormatOneTrack, {systemResets()}), true},
        {u"full-scale chords"_qs, midiFile(kFormatOneTrack, {fullScaleChords()}), true},
        {u"127 tracks"_qs, midiFileWithTracks(127), true},
        {u"128 tracks"_qs, midiFileWithTracks(128), false},
        {u"129 tracks"_qs, midiFileWithTracks(129), false},
    };
}

} // namespace corsalba::testing
