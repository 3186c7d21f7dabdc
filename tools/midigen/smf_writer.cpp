/*
 * Turns a Score into the bytes of a multi-track MIDI file, built wholly in memory. Each track
 * begins as a list of events at absolute ticks; trackBody sorts them, writes each tick as the
 * distance from the event before and closes the track, and appendChunk then puts the finished
 * body's length in front. The first track holds meter and tempo, the others one voice each, and
 * all end at score.lengthTicks(), the first voice's tick count. Numbers are narrowed to bytes as
 * they come, so the Score must already hold values that fit.
 */
#include "smf_writer.h"

#include <algorithm>
#include <string_view>

namespace midigen {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kMicrosecondsPerMinute = 60'000'000;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kNoteOffKind = 0x80;
constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaTimeSignature = 0x58;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kClocksPerClick = 24;
constexpr std::uint8_t kThirtySecondsPerQuarter = 8;
constexpr std::uint8_t kVolumeController = 7;
constexpr std::uint8_t kPanController = 10;
constexpr std::uint8_t kReverbController = 91;
constexpr std::uint8_t kChorusController = 93;

// Writes the lowest `size` bytes, highest first, and drops anything above them: 500000 in 3 bytes
// is 07 A1 20.
void appendBigEndian(Bytes& out, std::uint32_t value, int size)
{
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

// Seven bits go in each byte, gathered from the low end and then written in reverse; the top bit
// marks the bytes that have another after them. 480 gives 0x60, then 0x80 | 3, and comes out as 83
// 60. Zero still yields one byte, because the first group is stored before the loop.
void appendVariableLength(Bytes& out, std::uint32_t value)
{
    Bytes groups {std::uint8_t(value & 0x7F)};
    while (value >>= 7)
        groups.push_back(std::uint8_t(0x80 | (value & 0x7F)));
    out.insert(out.end(), groups.rbegin(), groups.rend());
}

void appendChunk(Bytes& out, std::string_view id, const Bytes& body)
{
    out.insert(out.end(), id.begin(), id.end());
    appendBigEndian(out, std::uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}

Bytes meta(std::uint8_t type, Bytes data)
{
    Bytes event {kMeta, type};
    appendVariableLength(event, std::uint32_t(data.size()));
    event.insert(event.end(), data.begin(), data.end());
    return event;
}

Bytes text(std::string_view words)
{
    return Bytes(words.begin(), words.end());
}

// Events at equal ticks keep their order, except that note-offs go first so that a note
// repeated on the same key is not cut by its predecessor's end.
Bytes trackBody(std::vector<TimedEvent> events, int endTick)
{
    // The status is read from bytes[0], so no event may be empty.
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        const bool aOff = (a.bytes[0] & 0xF0) == kNoteOffKind;
        const bool bOff = (b.bytes[0] & 0xF0) == kNoteOffKind;
        return a.tick != b.tick ? a.tick < b.tick : aOff && !bOff;
    });
    Bytes body;
    int tick = 0;
    for (const TimedEvent& event : events) {
        appendVariableLength(body, std::uint32_t(event.tick - tick));
        body.insert(body.end(), event.bytes.begin(), event.bytes.end());
        tick = event.tick;
    }
    // endTick must not lie before the last event, or the unsigned distance wraps. With a last
    // event at 1900 and an end at 1920, the end marker waits 20 ticks.
    appendVariableLength(body, std::uint32_t(endTick - tick));
    const Bytes end = meta(kMetaEndOfTrack, {});
    body.insert(body.end(), end.begin(), end.end());
    return body;
}

Bytes conductorTrack(const Score& score)
{
    // Whole division: 120 gives 500000. The result has to fit three bytes, so the tempo must be at
    // least 4.
    const auto microsecondsPerQuarter = std::uint32_t(kMicrosecondsPerMinute / score.quartersPerMinute);
    Bytes tempo;
    appendBigEndian(tempo, microsecondsPerQuarter, 3);
    // The meter's unit is stored as a power of two: 4 becomes 2 and 8 becomes 3.
    int unitPower = 0;
    while ((1 << unitPower) < score.meterUnit)
        ++unitPower;
    return trackBody({{0, meta(kMetaTimeSignature, {std::uint8_t(score.meterBeats), std::uint8_t(unitPower),
                                                     kClocksPerClick, kThirtySecondsPerQuarter})},
                      {0, meta(kMetaTempo, tempo)}},
                     score.lengthTicks());
}

Bytes voiceTrack(const Voice& voice, int endTick)
{
    const auto channel = std::uint8_t(voice.channel);
    const auto control = [channel](std::uint8_t controller, int value) {
        return Bytes {std::uint8_t(kControlChange | channel), controller, std::uint8_t(value)};
    };
    // These stand ahead of the notes in the list, and the stable sort keeps them ahead of a
    // note-on at tick 0, so the instrument and controllers are set before it sounds.
    std::vector<TimedEvent> events {
        {0, meta(kMetaTrackName, text(voice.name))},
        {0, {std::uint8_t(kProgramChange | channel), std::uint8_t(voice.program)}},
        {0, control(kVolumeController, voice.volume)},
        {0, control(kPanController, voice.pan)},
        {0, control(kReverbController, voice.reverb)},
        {0, control(kChorusController, voice.chorus)},
    };
    events.insert(events.end(), voice.events.begin(), voice.events.end());
    return trackBody(std::move(events), endTick);
}

} // namespace

std::vector<std::uint8_t> writeStandardMidiFile(const Score& score)
{
    constexpr int kFormat = 1;
    Bytes header;
    appendBigEndian(header, kFormat, 2);
    // One more than the voices, for the conductor track.
    appendBigEndian(header, std::uint32_t(score.voices.size() + 1), 2);
    appendBigEndian(header, kTicksPerQuarter, 2);

    Bytes file;
    appendChunk(file, "MThd", header);
    appendChunk(file, "MTrk", conductorTrack(score));
    for (const Voice& voice : score.voices)
        appendChunk(file, "MTrk", voiceTrack(voice, score.lengthTicks()));
    return file;
}

} // namespace midigen
