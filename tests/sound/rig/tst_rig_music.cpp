// The title music and the turn music as a desktop plays them: the game runs beside the test on
// the rig's private sound server (PulseAudio, and PipeWire with its PulseAudio service), with
// two busy processes on every core loading the machine, and the sink's monitor is recorded for
// 20 s. The recording must be the tune exactly as the synthesiser
// renders it, without a gap, restarting at its loop point within one buffer, at the level of
// desktop sound and never clipped.
//
// A plain client plays a steady tone beside the game, with the game's buffer, on the same sink:
// on a machine that is busier still, PipeWire now and then loses a cycle of its graph for every
// stream, a plain client's as well, and only a silence that the plain client does not share is
// the game's. The recording is compared sample for sample up to the first such loss.
//
// The title music is also heard while the game is held up once (stopped for a moment, as a
// loaded machine may hold up a program): the queue in the server carries the music over.
//
// ctest runs each row as a test of its own, so that the two recordings run side by side.
#include "busy_processes.h"
#include "game_under_test.h"
#include "monotonic_clock.h"
#include "offline_channels.h"
#include "recording_analysis.h"
#include "sink_recorder.h"
#include "sound_server.h"

#include "sound/channel_mixer.h"
#include "sound/cues.h"
#include "sound/media_control.h"
#include "sound/midi_file.h"
#include "sound/pulse_output.h"

#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>

#include <signal.h>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

const int kBusyProcesses = BusyProcesses::onEveryCore(CORSALBA_RIG_BUSY_PER_CORE);
constexpr double kListenSeconds = 20.0;
constexpr double kSettleSeconds = 1.5;  // the longest a tune may take to be heard after its cue
constexpr double kLeadSeconds = 0.2;    // how early before its cue a sound may seem to start
constexpr int kQuitMilliseconds = 5000;
constexpr qsizetype kShortestGapFrames = 8; // even a fraction of a millisecond of silence is heard as a click
constexpr double kTargetLufs = -18.0;
constexpr double kLufsTolerance = 1.0;
// Beyond what a queue of 93 ms would carry over, well within the game's.
constexpr int kHeldUpMilliseconds = 80;
constexpr double kOpeningSeconds = 0.5; // of a tune, to find where it starts again at its loop point
// A looping tune starts again this soon after its end, however deep the stream's queue (measured:
// under 10 ms).
constexpr qsizetype kLoopRestartFrames = 4096;

double lengthInSeconds(const QString& name)
{
    return sound::inspectMidiFile(builtTune(name))->seconds;
}

// The tune as the synthesiser renders it on its own, looping as the game loops it.
Rendering rendered(const QString& name, double seconds)
{
    OfflineChannels channels;
    MediaControl channel(u"MMControl1"_qs, layoutFileName(name), channels);
    cues::loopOnDone(channel);
    channel.setCommand(u"Open");
    channel.setCommand(u"Play");
    return channels.render(channel, seconds);
}

} // namespace

class RigMusicTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(sharedSoundFonts()->tunes().get());
    }

    void heardWithoutGap_data()
    {
        QTest::addColumn<SoundServer::Kind>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("steps"); // from the start of the game to the music
        QTest::addColumn<QString>("quit");
        QTest::addColumn<int>("heldUpMilliseconds"); // halfway through, 0 for never
        for (SoundServer::Kind kind : {SoundServer::Kind::PulseAudio, SoundServer::Kind::PipeWire}) {
            const QByteArray server = SoundServer::nameOf(kind).toLatin1();
            QTest::addRow("title music on %s", server.constData())
                << kind << u"ADVENTUR.mid"_qs << QStringList() << u"click Form2 Image46"_qs << 0;
            QTest::addRow("turn music on %s", server.constData())
                << kind << u"FUTURE.MID"_qs
                << QStringList {u"click Form2 Label1"_qs, u"navi"_qs, u"click Form1 Picture37"_qs}
                << u"click Form1 Command2"_qs << 0;
            QTest::addRow("title music held up on %s", server.constData())
                << kind << u"ADVENTUR.mid"_qs << QStringList() << u"click Form2 Image46"_qs << kHeldUpMilliseconds;
        }
    }

    void heardWithoutGap()
    {
        QFETCH(SoundServer::Kind, kind);
        QFETCH(QString, file);
        QFETCH(QStringList, steps);
        QFETCH(QString, quit);
        QFETCH(int, heldUpMilliseconds);
        // Compared sample for sample from the tune's first frame: the sink must never take
        // back what its monitor may have recorded.
        SoundServer server(kind, SoundServer::Rewinds::Never);
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        BusyProcesses load(kBusyProcesses);
        QCOMPARE(load.running(), kBusyProcesses);
        SinkRecorder recorder(server);
        QVERIFY(recorder.isRecording());
        const SteadyTone plainClient(server, int(millisecondsIn(sound::PulseOutput::kBufferFrames)));
        QVERIFY(plainClient.isPlaying());
        GameUnderTest game(server);
        qint64 cue = game.startedNanoseconds();
        QVERIFY(cue != 0);
        for (const QString& step : steps)
            QVERIFY2((cue = game.step(step)) != 0, qPrintable(step));
        const int listenMilliseconds = int((kSettleSeconds + kListenSeconds) * 1000);
        if (heldUpMilliseconds > 0) {
            QTest::qWait(listenMilliseconds / 2);
            const qint64 stopped = monotonicNanoseconds();
            QCOMPARE(::kill(pid_t(game.processId()), SIGSTOP), 0);
            QThread::msleep(heldUpMilliseconds);
            QCOMPARE(::kill(pid_t(game.processId()), SIGCONT), 0);
            qInfo("held up for %.1f ms", double(monotonicNanoseconds() - stopped) / 1e6);
            QTest::qWait(listenMilliseconds / 2);
        } else {
            QTest::qWait(listenMilliseconds);
        }
        QVERIFY(game.step(quit) != 0);
        QVERIFY(game.waitForEnd(kQuitMilliseconds));
        const Recording recording = recorder.finish();

        const double tuneSeconds = lengthInSeconds(file);
        const Rendering expected = rendered(file, std::min(tuneSeconds, kListenSeconds) + kOpeningSeconds);
        const qsizetype cueFrame = recording.frameAt(cue);
        const qsizetype start = exactStart(recording, expected, cueFrame - framesIn(kLeadSeconds),
                                           cueFrame + framesIn(kSettleSeconds), sound::ChannelMixer::kFadeFrames);
        QVERIFY2(start >= 0, "the tune is not heard as the synthesiser renders it");
        const qsizetype end = start + framesIn(kListenSeconds);
        QVERIFY2(end <= recording.frames(), qPrintable(u"only %1 s recorded"_qs.arg(millisecondsIn(recording.frames()) / 1000)));

        // A lost cycle is shorter than a buffer.
        const GapsByCause gaps = gapsByCause(recording, start, end, kShortestGapFrames);
        QVERIFY2(gaps.toneHeld(sound::PulseOutput::kBufferFrames),
                 qPrintable(u"the plain client fell silent, "_qs + describeGaps(gaps.lostByServer, start)));
        QVERIFY2(gaps.programsOwn.empty(), qPrintable(describeGaps(gaps.programsOwn, start) + u" (the plain client sounded)"_qs));
        if (!gaps.lostByServer.empty())
            qInfo("lost by the server for every stream, %s", qPrintable(describeGaps(gaps.lostByServer, start)));

        // Up to the loop point the recording is the rendering itself, sample for sample.
        const qsizetype firstPass = std::min(end, start + framesIn(tuneSeconds));
        const qsizetype compared = std::min(firstPass, gaps.firstLost);
        const qsizetype departure = departureFrom(residual(recording, expected, start, start, compared), start);
        QVERIFY2(departure == compared, qPrintable(u"the recording departs from the rendering %1 s into the music"_qs
                                                       .arg(millisecondsIn(departure - start) / 1000, 0, 'f', 4)));

        if (firstPass < end) {
            const qsizetype restart = bestMatch(recording, expected, firstPass - kLoopRestartFrames,
                                                firstPass + 2 * kLoopRestartFrames, framesIn(kOpeningSeconds));
            const qsizetype late = restart - firstPass;
            qInfo("restarted %.1f ms after the end of the tune", millisecondsIn(late));
            QVERIFY2(late >= 0 && late <= kLoopRestartFrames, qPrintable(QString::number(millisecondsIn(late))));
        }

        const Loudness loudness = loudnessOf(recording, start, end);
        qInfo("%s: %.2f LUFS integrated, sample peak %.3f, no gap over %.0f s", qPrintable(file), loudness.integratedLufs,
              double(loudness.samplePeak), kListenSeconds);
        QVERIFY2(std::abs(loudness.integratedLufs - kTargetLufs) <= kLufsTolerance, qPrintable(QString::number(loudness.integratedLufs)));
        QVERIFY2(loudness.samplePeak < 1.0f, qPrintable(QString::number(loudness.samplePeak)));
    }
};

QTEST_MAIN(RigMusicTest)
#include "tst_rig_music.moc"
