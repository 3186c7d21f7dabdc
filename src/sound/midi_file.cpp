/*
 * Accepts or refuses a whole MIDI file held in memory and sums up what it plays. inspectMidiFile
 * cuts the bytes into header and track chunks with one Reader, and checkTrack walks each track
 * with a Reader bounded to that chunk, so a wrong size inside a track cannot run into the next.
 * The tracks add to one shared tempo list and one Instruments; secondsAt needs the tempos of all
 * tracks, so it runs last. The first failed check ends the inspection with nullopt.
 */
#include "sound/midi_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace corsalba::sound {

namespace {

constexpr QByteArrayView kHeaderId = "MThd";
constexpr QByteArrayView kTrackId = "MTrk";
constexpr int kHeaderBodySize = 6;
constexpr int kMaxFormat = 1;
// The synth's player plays no more: given 128 it takes none of them, and stays silent.
constexpr quint32 kMaxTracks = 127;
constexpr quint16 kSmpteDivisionBit = 0x8000;
constexpr int kMaxVariableLengthBytes = 4;
constexpr quint8 kStatusBit = 0x80;
constexpr quint8 kMetaEvent = 0xFF;
constexpr quint8 kSysEx = 0xF0;
constexpr quint8 kMetaEndOfTrack = 0x2F;
constexpr quint8 kMetaTempo = 0x51;
constexpr double kDefaultMicrosecondsPerQuarter = 500000.0;
constexpr double kMicrosecondsPerSecond = 1e6;

// Reads big-endian numbers and variable-length quantities, failing at the end of its bytes.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    bool atEnd() const { return offset_ == bytes_.size(); }
    qsizetype remaining() const { return bytes_.size() - offset_; }

    std::optional<quint8> byte()
    {
        if (atEnd())
            return std::nullopt;
        return static_cast<quint8>(bytes_[offset_++]);
    }

    // size is at most 4, or the first bytes would be shifted out of the 32 bits. The length is
    // checked before anything is read, so a failure leaves the offset where it was. The bytes 01
    // E0 give 1 * 256 + 224 = 480.
    std::optional<quint32> bigEndian(int size)
    {
        if (remaining() < size)
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | static_cast<quint8>(bytes_[offset_++]);
        return value;
    }

    // Each byte gives its low seven bits, highest group first, and a set top bit says that another
    // follows: 81 48 gives 1 * 128 + 72 = 200. Four bytes give at most 28 bits, so value cannot
    // overflow; a fourth byte with its top bit set is a failure.
    std::optional<quint32> variableLength()
    {
        quint32 value = 0;
        for (int i = 0; i < kMaxVariableLengthBytes; ++i) {
            const std::optional<quint8> next = byte();
            if (!next)
                return std::nullopt;
            value = (value << 7) | (*next & 0x7F);
            if (!(*next & kStatusBit))
                return value;
        }
        return std::nullopt;
    }

    // The result is a view into the Reader's bytes, not a copy, and is valid only as long as they
    // are.
    std::optional<QByteArrayView> take(qsizetype size)
    {
        if (size < 0 || remaining() < size)
            return std::nullopt;
        const QByteArrayView taken = bytes_.sliced(offset_, size);
        offset_ += size;
        return taken;
    }

private:
    QByteArrayView bytes_;
    qsizetype offset_ = 0;
};

constexpr quint8 kKindBits = 0xF0;
constexpr quint8 kChannelBits = 0x0F;
constexpr quint8 kProgramChange = 0xC0;
constexpr quint8 kControlChange = 0xB0;
constexpr quint8 kBankSelect = 0;
constexpr quint8 kBankSelectFine = 32;
constexpr quint8 kPercussionChannel = 9; // MIDI channel 10

constexpr int kLongestChannelData = 2;

// Expects a channel status, 80 to EF. The channel in the low four bits makes no difference: C0 and
// C5 both give 1.
int channelMessageDataSize(quint8 status)
{
    constexpr quint8 kChannelPressure = 0xD0;
    const quint8 kind = status & kKindBits;
    return (kind == kProgramChange || kind == kChannelPressure) ? 1 : kLongestChannelData;
}

struct TempoChange {
    qint64 tick;
    double microsecondsPerQuarter;
};
// In the order the tracks give them; a few bytes each, however many a file holds.
using TempoChanges = std::vector<TempoChange>;
// What the file's channels may sound: at most 256 programs, however many program changes a
// file holds.
struct Instruments {
    std::set<MidiProgram> programs;
    bool mayLeaveGeneralMidiBanks = false;
};

// Meta events of a fixed size; the synth's parser refuses any other size.
bool hasRequiredSize(quint8 type, qsizetype size)
{
    static const std::map<quint8, qsizetype> kSizes {
        {kMetaEndOfTrack, 0}, {kMetaTempo, 3}, {0x54 /* SMPTE offset */, 5},
        {0x58 /* time signature */, 4}, {0x59 /* key signature */, 2},
    };
    // A type outside the table passes with any size.
    const auto required = kSizes.find(type);
    return required == kSizes.end() || required->second == size;
}

// Walks one track's events; returns the track's length in ticks when every event is
// complete and the track ends with End of Track exactly at the chunk's end.
std::optional<qint64> checkTrack(QByteArrayView body, TempoChanges& tempos, Instruments& instruments)
{
    Reader reader(body);
    qint64 tick = 0;
    quint8 runningStatus = 0;
    while (!reader.atEnd()) {
        const std::optional<quint32> delta = reader.variableLength();
        const std::optional<quint8> first = delta ? reader.byte() : std::nullopt;
        if (!first)
            return std::nullopt;
        // A delta is below 2^28, so the 64-bit sum cannot overflow before the check. The check is
        // what lets inspectMidiFile narrow the length to qint32 without loss.
        tick += *delta;
        if (tick > std::numeric_limits<qint32>::max())
            return std::nullopt;

        if (*first == kMetaEvent) {
            const std::optional<quint8> type = reader.byte();
            const std::optional<quint32> size = type ? reader.variableLength() : std::nullopt;
            const std::optional<QByteArrayView> data = size ? reader.take(*size) : std::nullopt;
            if (!data || !hasRequiredSize(*type, data->size()))
                return std::nullopt;
            // Running status ends here: a data byte straight after this event, with no new status,
            // is refused below.
            runningStatus = 0;
            if (*type == kMetaTempo) {
                // The size check above has made sure of three bytes. 07 A1 20 gives 500000, the
                // same as the default tempo.
                const quint32 microseconds = (quint32(quint8((*data)[0])) << 16) | (quint32(quint8((*data)[1])) << 8)
                                             | quint8((*data)[2]);
                if (microseconds == 0)
                    return std::nullopt;
                tempos.push_back({tick, double(microseconds)});
            }
            // The one way out of the loop with a length; bytes left after End of Track refuse the
            // file.
            if (*type == kMetaEndOfTrack)
                return reader.atEnd() && data->isEmpty() ? std::optional<qint64>(tick) : std::nullopt;
            continue;
        }
        if (*first == kSysEx) {
            const std::optional<quint32> size = reader.variableLength();
            if (!size || !reader.take(*size))
                return std::nullopt;
            runningStatus = 0;
            instruments.mayLeaveGeneralMidiBanks = true;
            continue;
        }

        quint8 status = *first;
        std::array<quint8, kLongestChannelData> data {};
        int dataRead = 0;
        if (status & kStatusBit) {
            if (status >= kSysEx) // other system messages, and the F7 escape, which the synth does not read
                return std::nullopt;
            runningStatus = status;
        } else {
            // A data byte where a status could stand repeats the last channel status and is itself
            // the first data byte. After 90 3C 40, an event of 3E 40 is read as 90 3E 40: 3E is
            // stored here and the loop below reads only the 40.
            if (!runningStatus)
                return std::nullopt;
            status = runningStatus;
            data[dataRead++] = *first;
        }
        while (dataRead < channelMessageDataSize(status)) {
            const std::optional<quint8> next = reader.byte();
            if (!next || (*next & kStatusBit))
                return std::nullopt;
            data[dataRead++] = *next;
        }
        // The bytes read have their top bit clear, so the number is within 0-127. C9 08 adds drum
        // kit 8, C0 08 melodic program 8.
        if ((status & kKindBits) == kProgramChange)
            instruments.programs.insert({(status & kChannelBits) == kPercussionChannel, data[0]});
        if ((status & kKindBits) == kControlChange && (data[0] == kBankSelect || data[0] == kBankSelectFine))
            instruments.mayLeaveGeneralMidiBanks = true;
    }
    return std::nullopt; // no End of Track
}

// Adds up the stretches between tempo changes, each at the tempo in force before the change. With
// 480 ticks per quarter, a change to 250000 at tick 960 and the end at 1920, that is 960 * 500000
// / 480 / 1e6 = 1 s, then 0.5 s: 1.5 s in all. ticksPerQuarter must not be 0, and tempos is left
// sorted.
double secondsAt(qint64 endTick, int ticksPerQuarter, TempoChanges& tempos)
{
    // Of the changes at one tick, the last one given holds.
    std::ranges::stable_sort(tempos, {}, &TempoChange::tick);
    double seconds = 0.0;
    qint64 tick = 0;
    double microsecondsPerQuarter = kDefaultMicrosecondsPerQuarter;
    for (const auto& [changeTick, tempo] : tempos) {
        if (changeTick >= endTick)
            break;
        seconds += double(changeTick - tick) * microsecondsPerQuarter / ticksPerQuarter / kMicrosecondsPerSecond;
        tick = changeTick;
        microsecondsPerQuarter = tempo;
    }
    return seconds + double(endTick - tick) * microsecondsPerQuarter / ticksPerQuarter / kMicrosecondsPerSecond;
}

} // namespace

std::optional<MidiFileSummary> inspectMidiFile(QByteArrayView bytes)
{
    Reader reader(bytes);
    const std::optional<QByteArrayView> headerId = reader.take(kHeaderId.size());
    const std::optional<quint32> headerSize = reader.bigEndian(4);
    if (!headerId || *headerId != kHeaderId || !headerSize || *headerSize != kHeaderBodySize)
        return std::nullopt;
    const std::optional<QByteArrayView> headerBody = reader.take(*headerSize);
    if (!headerBody)
        return std::nullopt;
    // The body is exactly six bytes by now, enough for three two-byte numbers, so the results are
    // used without a check.
    Reader header(*headerBody);
    const quint32 format = *header.bigEndian(2);
    const quint32 trackCount = *header.bigEndian(2);
    const quint32 division = *header.bigEndian(2);
    // What passes leaves division within 1-32767, so secondsAt never divides by zero.
    if (format > kMaxFormat || trackCount == 0 || trackCount > kMaxTracks || division == 0
        || (division & kSmpteDivisionBit))
        return std::nullopt;
    if (format == 0 && trackCount != 1)
        return std::nullopt;

    TempoChanges tempos;
    Instruments instruments;
    qint64 lengthTicks = 0;
    for (quint32 track = 0; track < trackCount; ++track) {
        const std::optional<QByteArrayView> id = reader.take(kTrackId.size());
        const std::optional<quint32> size = reader.bigEndian(4);
        if (!id || *id != kTrackId || !size)
            return std::nullopt;
        const std::optional<QByteArrayView> body = reader.take(*size);
        const std::optional<qint64> trackTicks = body ? checkTrack(*body, tempos, instruments) : std::nullopt;
        if (!trackTicks)
            return std::nullopt;
        // The tracks of format 1 run side by side from tick 0, so their lengths do not add up:
        // tracks of 960 and 1920 ticks make a file of 1920.
        lengthTicks = std::max(lengthTicks, *trackTicks);
    }
    // A file with no duration is refused, and so is one with bytes after its last track.
    if (lengthTicks == 0 || !reader.atEnd())
        return std::nullopt;
    return MidiFileSummary {qint32(lengthTicks), secondsAt(lengthTicks, int(division), tempos),
                            {instruments.programs.begin(), instruments.programs.end()},
                            instruments.mayLeaveGeneralMidiBanks};
}

} // namespace corsalba::sound
