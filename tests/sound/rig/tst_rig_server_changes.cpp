// What a desktop does to the sound server under a running game, on PulseAudio and on PipeWire
// with its PulseAudio service: the game runs beside the test as a client of the rig's server.
//   - The server is killed while the title music plays (a crash, a restart, a user logging
//     out of one audio session into another) and a new one comes up: the game runs on,
//     silent, and its music is heard again on the new server without restarting the game,
//     no later after the new server is up than a plain client's sound started then, allowing
//     for the game's interval between attempts and the sound its stream holds.
//   - The game's stream is moved to another sink (headphones plugged in): the music goes on
//     there, without a gap of its own (a plain client's steady tone on that sink shows what
//     the server loses there for every stream).
#include "game_under_test.h"
#include "monotonic_clock.h"
#include "recording_analysis.h"
#include "sink_recorder.h"
#include "sound_server.h"

#include "sound/pulse_output.h"
#include "sound/speaker_output.h"

#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kMusicUnderWayMilliseconds = 1500;
constexpr int kSilentMilliseconds = 1000; // with no server at all
constexpr int kListenMilliseconds = 3000;
constexpr int kQuitMilliseconds = 5000;
constexpr qsizetype kShortestGapFrames = 8;
// The game tries again after its interval; then its stream, like the plain client's, starts
// with a buffer to fill.
const double kBackSlackMs = double(sound::SpeakerOutput::kReconnectInterval.count())
                            + 2 * millisecondsIn(sound::PulseOutput::kBufferFrames);

void addServers()
{
    QTest::addColumn<SoundServer::Kind>("kind");
    for (SoundServer::Kind kind : {SoundServer::Kind::PulseAudio, SoundServer::Kind::PipeWire})
        QTest::newRow(qPrintable(SoundServer::nameOf(kind))) << kind;
}

} // namespace

class RigServerChangesTest : public QObject {
    Q_OBJECT

private slots:
    void musicComesBackWithANewServer_data() { addServers(); }

    void musicComesBackWithANewServer()
    {
        QFETCH(SoundServer::Kind, kind);
        SoundServer server(kind);
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        GameUnderTest game(server);
        QVERIFY(game.startedNanoseconds() != 0);
        QTest::qWait(kMusicUnderWayMilliseconds);

        server.kill();
        QTest::qWait(kSilentMilliseconds);
        QVERIFY2(game.processorNanoseconds() != 0, "the game stopped answering without a server");
        QVERIFY(!game.hasEnded());

        QVERIFY2(server.start(), qPrintable(server.failure()));
        SinkRecorder recorder(server);
        SinkRecorder plainRecorder(server, SoundServer::Sink::Reference);
        QVERIFY(recorder.isRecording() && plainRecorder.isRecording());
        const qint64 plainStarted = server.playReference();
        QTest::qWait(kListenMilliseconds);
        QVERIFY(game.step(u"click Form2 Image46"_qs) != 0);
        QVERIFY(game.waitForEnd(kQuitMilliseconds));
        const Recording recording = recorder.finish();
        const Recording plainRecording = plainRecorder.finish();

        const qsizetype plain = referenceOnset(plainRecording, 0, plainRecording.frames());
        QVERIFY2(plain >= 0, "the plain client was not heard");
        const qsizetype back = programOnset(recording, 0, recording.frames());
        QVERIFY2(back >= 0, "the music never came back");
        const double plainAfterStart = double(plainRecording.nanosecondsAt(plain) - plainStarted) / 1e6;
        const double gameAfterStart = double(recording.nanosecondsAt(back) - plainStarted) / 1e6;
        qInfo("music back %.0f ms after the new server was up; the plain client's sound %.0f ms", gameAfterStart,
              plainAfterStart);
        QVERIFY2(gameAfterStart - plainAfterStart <= kBackSlackMs, qPrintable(QString::number(gameAfterStart)));
    }

    void movedStreamKeepsPlaying_data() { addServers(); }

    void movedStreamKeepsPlaying()
    {
        QFETCH(SoundServer::Kind, kind);
        SoundServer server(kind);
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        GameUnderTest game(server);
        QVERIFY(game.startedNanoseconds() != 0);
        SinkRecorder recorder(server, SoundServer::Sink::Other);
        QVERIFY(recorder.isRecording());
        // Where PipeWire loses a graph cycle for every stream of that sink, the tone shows it.
        const SteadyTone plainClient(server, int(millisecondsIn(sound::PulseOutput::kBufferFrames)), SoundServer::Sink::Other);
        QVERIFY(plainClient.isPlaying());
        QTest::qWait(kMusicUnderWayMilliseconds);

        const qint64 moved = monotonicNanoseconds();
        QCOMPARE(server.moveStreamsOfProcess(game.processId(), SoundServer::Sink::Other), 1);
        QTest::qWait(kListenMilliseconds);
        QVERIFY(game.step(u"click Form2 Image46"_qs) != 0);
        QVERIFY(game.waitForEnd(kQuitMilliseconds));
        const Recording recording = recorder.finish();

        const qsizetype there = programOnset(recording, 0, recording.frames());
        QVERIFY2(there >= 0, "nothing was heard on the other sink");
        const double afterMove = double(recording.nanosecondsAt(there) - moved) / 1e6;
        const qsizetype listened = recording.frameAt(moved) + framesIn(kListenMilliseconds / 1000.0) - framesIn(0.5);
        const GapsByCause gaps = gapsByCause(recording, there, listened, kShortestGapFrames);
        const QString gapList = describeGaps(gaps.programsOwn, there);
        qInfo("heard on the other sink %.1f ms after the move was asked; after it %s, and the server lost for every stream %s",
              afterMove, qPrintable(gapList), qPrintable(describeGaps(gaps.lostByServer, there)));
        QVERIFY2(gaps.toneHeld(sound::PulseOutput::kBufferFrames),
                 qPrintable(u"the plain client fell silent, "_qs + describeGaps(gaps.lostByServer, there)));
        QVERIFY2(gaps.programsOwn.empty(), qPrintable(gapList));
    }
};

QTEST_MAIN(RigServerChangesTest)
#include "tst_rig_server_changes.moc"
