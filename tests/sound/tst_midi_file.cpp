// Files are checked event by event before the synthesiser sees them.
#include "hostile_midi.h"
#include "offline_channels.h"

#include "sound/midi_file.h"

#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// One track, 480 ticks per quarter note, tempo 120: a note lasting a quarter note (0.5 s).
const QByteArray kHeader = QByteArray::fromHex("4d546864 00000006 0000 0001 01e0");
// The variable-length delta 83 60 is 3 * 128 + 96 = 480 ticks. The body holds its own end of
// track, so bytes appended to it come after the end.
const QByteArray kTrackBody = QByteArray::fromHex("00 ff5103 07a120"   // tempo 500000 us per quarter
                                                  "00 903c64"          // note on
                                                  "8360 803c00"        // 480 ticks later, note off
                                                  "00 ff2f00");        // end of track

// Wraps a body in a four-character id and its size, high byte first: the 20 bytes of kTrackBody
// give 00 00 00 14. The size always matches the body, so a test that needs a wrong size writes the
// chunk by hand.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray bytes(id);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(body.size() >> shift));
    return bytes + body;
}

// Either part can be swapped alone. The header is not adjusted to the body: it must declare one
// track to be consistent.
QByteArray smallFile(const QByteArray& header = kHeader, const QByteArray& body = kTrackBody)
{
    return header + chunk("MTrk", body);
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name.
class MidiFileTest : public QObject {
    Q_OBJECT

private slots:
    void wellFormedFile()
    {
        const std::optional<sound::MidiFileSummary> summary = sound::inspectMidiFile(smallFile());
        QVERIFY(summary);
        QCOMPARE(summary->lengthTicks, 480);
        QCOMPARE(summary->seconds, 0.5);
    }

    void otherEventsAreAccepted()
    {
        // running status, a system-exclusive message, a text event, a tempo change midway
        const QByteArray body = QByteArray::fromHex("00 903c64 00 3e64 00 f003 7e7ff7 00 ff0102 6869 00 ff5103 0f4240 8360 803c00 00 3e00 00 ff2f00");
        const std::optional<sound::MidiFileSummary> summary = sound::inspectMidiFile(smallFile(kHeader, body));
        QVERIFY(summary);
        QCOMPARE(summary->lengthTicks, 480);
        // Tempo 0f4240 is 1000000 us per quarter, set at tick 0 because all deltas before it are
        // zero, so the 480 ticks last 1.0 s.
        QCOMPARE(summary->seconds, 1.0);
    }

    // What a file's program changes select, with running status and on MIDI channel 10 too,
    // each once; a file without any selects nothing of its own.
    void programsTheFileSelects()
    {
        const QByteArray body = QByteArray::fromHex("00 c12f 00 38 00 c921 00 c12f 00 c000 8360 ff2f00");
        const std::optional<sound::MidiFileSummary> summary = sound::inspectMidiFile(smallFile(kHeader, body));
        QVERIFY(summary);
        // The comparison depends on order: melodic entries come before the drum one, then by
        // program number, not in file order. The repeated 2f appears once, and 38 comes from
        // running status.
        const std::vector<sound::MidiProgram> expected {{false, 0x00}, {false, 0x2f}, {false, 0x38}, {true, 0x21}};
        QCOMPARE(summary->programs, expected);
        QVERIFY(sound::inspectMidiFile(smallFile())->programs.empty());
    }

    void mayLeaveGeneralMidiBanks_data()
    {
        QTest::addColumn<QByteArray>("events");
        QTest::addColumn<bool>("mayLeave");
        QTest::newRow("program changes and other controllers") << QByteArray::fromHex("00 c12f 00 b10764 00 b95b28") << false;
        QTest::newRow("a bank select") << QByteArray::fromHex("00 b00001") << true;
        // The status b3 carries over to the second event, so its bytes 20 01 are controller 32,
        // the fine half of a bank select.
        QTest::newRow("a fine bank select under running status") << QByteArray::fromHex("00 b30764 00 2001") << true;
        QTest::newRow("a system-exclusive message") << QByteArray::fromHex("00 f005 7e7f0901f7") << true;
    }

    // Whether a channel may be taken to a bank other than General MIDI's melodic instruments
    // and drum kits.
    void mayLeaveGeneralMidiBanks()
    {
        QFETCH(QByteArray, events);
        QFETCH(bool, mayLeave);
        // Rows hold only events with their deltas. The ending added here puts the end of track at
        // tick 480, since a file of zero length is rejected.
        const std::optional<sound::MidiFileSummary> summary =
            sound::inspectMidiFile(smallFile(kHeader, events + QByteArray::fromHex("8360 ff2f00")));
        QVERIFY(summary);
        QCOMPARE(summary->mayLeaveGeneralMidiBanks, mayLeave);
    }

    // The most tracks the synth's player plays.
    void tracksThePlayerPlays()
    {
        // Together with the 128-track row in malformed_data this pins the limit from both sides.
        const std::optional<sound::MidiFileSummary> summary = sound::inspectMidiFile(midiFileWithTracks(127));
        QVERIFY(summary);
        QCOMPARE(summary->lengthTicks, 480);
    }

    // Rows keep the rest of the file plausible, so that a rejection points to the fault the row is
    // named after.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("just some words, long enough to look like a header");
        QTest::newRow("RIFF wrapper") << QByteArray("RIFF") + smallFile();
        QTest::newRow("format 2") << smallFile(QByteArray::fromHex("4d546864 00000006 0002 0001 01e0"));
        QTest::newRow("no tracks") << QByteArray::fromHex("4d546864 00000006 0000 0000 01e0");
        QTest::newRow("format 0 with two tracks")
            << QByteArray::fromHex("4d546864 00000006 0000 0002 01e0") + chunk("MTrk", kTrackBody) + chunk("MTrk", kTrackBody);
        // The top bit of e7 marks a division in frames per second instead of ticks per quarter
        // note.
        QTest::newRow("SMPTE division") << smallFile(QByteArray::fromHex("4d546864 00000006 0000 0001 e728"));
        QTest::newRow("zero division") << smallFile(QByteArray::fromHex("4d546864 00000006 0000 0001 0000"));
        // The two extra bytes agree with the declared size of 8, so it is the size itself that is
        // refused.
        QTest::newRow("long header") << QByteArray::fromHex("4d546864 00000008 0000 0001 01e0 0000") + chunk("MTrk", kTrackBody);
        QTest::newRow("128 tracks, which the synth's player does not play") << midiFileWithTracks(128);
        QTest::newRow("129 tracks") << midiFileWithTracks(129);
        QTest::newRow("short header") << QByteArray::fromHex("4d546864 00000004 0000 0001") + chunk("MTrk", kTrackBody);
        QTest::newRow("fewer tracks than declared")
            << QByteArray::fromHex("4d546864 00000006 0001 0002 01e0") + chunk("MTrk", kTrackBody);
        QTest::newRow("wrong track id") << kHeader + chunk("XTrk", kTrackBody);
        // The declared size is the largest signed 32-bit value, so adding it to an offset in 32
        // bits would overflow.
        QTest::newRow("track size beyond the file") << kHeader + QByteArray::fromHex("4d54726b 7fffffff") + kTrackBody;
        QTest::newRow("no end of track") << smallFile(kHeader, QByteArray::fromHex("00 903c64 8360 803c00"));
        // The extra event is counted in the chunk size and so lies inside the track, unlike the
        // trailing bytes in the last row.
        QTest::newRow("events after end of track") << smallFile(kHeader, kTrackBody + QByteArray::fromHex("00 903c64"));
        QTest::newRow("running status at the start") << smallFile(kHeader, QByteArray::fromHex("00 3c64 00 ff2f00"));
        QTest::newRow("status byte as data") << smallFile(kHeader, QByteArray::fromHex("00 90 3c 90 00 ff2f00"));
        // The meta event ends running status, so 3c 00 after it has no status to belong to.
        QTest::newRow("running status after a meta event")
            << smallFile(kHeader, QByteArray::fromHex("00 903c64 00 ff0100 8360 3c00 00 ff2f00"));
        QTest::newRow("escaped bytes") << smallFile(kHeader, QByteArray::fromHex("00 f70190 00 ff2f00"));
        QTest::newRow("bad time signature") << smallFile(kHeader, QByteArray::fromHex("00 ff5803 040218 00 ff2f00"));
        QTest::newRow("system message") << smallFile(kHeader, QByteArray::fromHex("00 f8 00 ff2f00"));
        // The delta takes five bytes, one more than a variable-length number may have.
        QTest::newRow("endless delta") << smallFile(kHeader, QByteArray::fromHex("ffffffff7f 903c64 00 ff2f00"));
        // The text claims 0x20 = 32 bytes, but only five are left in the track.
        QTest::newRow("meta longer than its track") << smallFile(kHeader, QByteArray::fromHex("00 ff0120 41 00 ff2f00"));
        QTest::newRow("bad tempo") << smallFile(kHeader, QByteArray::fromHex("00 ff5102 0001 00 ff2f00"));
        // Well formed in structure, but its only event is at tick 0.
        QTest::newRow("zero length") << smallFile(kHeader, QByteArray::fromHex("00 ff2f00"));
        QTest::newRow("trailing bytes") << smallFile() + QByteArray("xx");
    }

    void malformed()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!sound::inspectMidiFile(bytes));
    }

    void everyTruncationOfABuiltTuneIsRejected_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"ADVENTUR.mid", "FUTURE.MID", "TAPS.MID", "SILLY.MID"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void everyTruncationOfABuiltTuneIsRejected()
    {
        QFETCH(QString, name);
        const QByteArray tune = builtTune(name);
        // The whole tune must pass first, otherwise rejecting its prefixes would prove nothing.
        QVERIFY(sound::inspectMidiFile(tune));
        // Runs from the empty file to the one lacking only its last byte; a failure prints the
        // size that was accepted.
        for (qsizetype size = 0; size < tune.size(); ++size)
            QVERIFY2(!sound::inspectMidiFile(tune.first(size)), qPrintable(QString::number(size)));
    }
};

QTEST_MAIN(MidiFileTest)
#include "tst_midi_file.moc"
