// Every cut of the game's cues as a desktop hears it: the game runs beside the test on the
// rig's private sound server (PulseAudio, and PipeWire with its PulseAudio service), with two
// busy processes on every core loading the machine, and is played
// through answers, turn changes and changes of screen while the sink is recorded. At each
// step a plain client (paplay) starts a reference sound at the same moment on the same
// server, on a sink of its own. After each step:
//   - the right tune is heard, exactly as the synthesiser renders it, and as soon after the
//     click as the plain client's sound after its start: within two requests of the stream
//     (93 ms), after a silence or while something sounded, however much the
//     stream has queued;
//   - the sound it cuts fades out, with no step steeper than the music's own, and nothing of
//     it is heard once the fade is over;
//   - the effects are no more than about 3 dB louder than the music.
#include "busy_processes.h"
#include "game_under_test.h"
#include "offline_channels.h"
#include "recording_analysis.h"
#include "sink_recorder.h"
#include "sound_server.h"

#include "sound/channel_mixer.h"
#include "sound/media_control.h"
#include "sound/pulse_output.h"

#include <QTest>

#include <algorithm>

#include <map>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

const int kBusyProcesses = BusyProcesses::onEveryCore(CORSALBA_RIG_BUSY_PER_CORE);
constexpr int kStepMilliseconds = 1300;   // long enough for every sound to be well under way
constexpr int kQuietStepMilliseconds = 300;
constexpr double kSearchBeforeSeconds = 0.3;
constexpr double kSettleSeconds = 1.0; // the longest a sound may take to be heard
constexpr double kClockSlackSeconds = 0.05; // how far off the recording's clock may place a frame
constexpr double kCheckSeconds = 0.6;       // after a cue, well before the next step
constexpr qsizetype kStrayFrames = 441;     // 10 ms in 0.6 s
constexpr double kOwnStepSeconds = 1.0;     // of the cut sound, before the cue, for its own steepness
constexpr double kRenderedSeconds = 4.0;    // of each expected sound: more than a step lasts
// The game's stream holds a deep queue in the server; a plain client starts a new stream, which
// the server plays at once. A change of sound does not wait behind the queue: it is written over
// it from just ahead of the speakers on PulseAudio's null sink, which rewinds, and from one
// request ahead of where the server reads on PipeWire, so that it comes within two requests of
// the plain client's sound (the server's next read, and the threads the game's path crosses,
// each of which may wait for a core behind the busy processes), whether it breaks a silence or
// cuts a sound. Without writing over the queue the new sound came behind it, a queue later.
const double kSlackMs = 2 * millisecondsIn(sound::PulseOutput::kRequestFrames);
// A fade is no steeper than the music; a cut in one sample measured 7 to 12 times steeper.
constexpr double kSteepestCut = 1.5;
constexpr double kMusicLufs = -18.0;
constexpr double kEffectsAboveMusic = 3.5; // "about 3 dB"
constexpr int kQuitMilliseconds = 5000;
constexpr qsizetype kShortestGapFrames = 8;

struct Step {
    QString line;
    QString heard;  // the tune that starts, or empty
    bool cutsSound; // something was sounding and the step silences it
};

const QList<Step> kSteps {
    {u"click Form2 Label1"_qs, {}, true},                   // title to board: the title music stops
    {u"navi"_qs, {}, false},
    {u"click Form1 Picture37"_qs, u"FUTURE.MID"_qs, false}, // player 1's turn
    {u"click Form1 Picture38"_qs, u"FUTURE.MID"_qs, true},  // player 2's turn cuts player 1's
    {u"click Form1 Image5"_qs, {}, false},
    {u"type Form1 Text5 7"_qs, u"TAPS.MID"_qs, true},       // right answer cuts the turn music
    {u"click Form1 Picture37"_qs, u"FUTURE.MID"_qs, true},  // a turn cuts the right-answer tune
    {u"click Form1 Image18"_qs, {}, false},
    {u"type Form1 Text18 12"_qs, u"SILLY.MID"_qs, true},    // wrong answer cuts the turn music
    {u"click Form1 Picture38"_qs, u"FUTURE.MID"_qs, true},  // a turn cuts the wrong-answer tune
    {u"click Form1 Image46"_qs, u"ADVENTUR.mid"_qs, true},  // board to title: the board unloads
    {u"click Form2 Command1"_qs, {}, true},                 // the credits close the title music
    {u"click Form4 Label1"_qs, u"ADVENTUR.mid"_qs, false},  // OK plays it again
    {u"click Form2 Image7"_qs, {}, true},                   // the instructions close it
};

Rendering rendered(const QString& name)
{
    OfflineChannels channels;
    MediaControl channel(u"MMControl1"_qs, layoutFileName(name), channels);
    channel.setCommand(u"Open");
    channel.setCommand(u"Play");
    return channels.render(channel, kRenderedSeconds);
}

bool isEffect(const QString& name)
{
    return name == u"TAPS.MID" || name == u"SILLY.MID";
}

} // namespace

class RigCuesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(sharedSoundFonts()->tunes().get());
    }

    void everyCueHeardRight_data()
    {
        QTest::addColumn<SoundServer::Kind>("kind");
        QTest::addColumn<SoundServer::Rewinds>("rewinds");
        for (SoundServer::Kind kind : {SoundServer::Kind::PulseAudio, SoundServer::Kind::PipeWire})
            QTest::newRow(qPrintable(SoundServer::nameOf(kind))) << kind << SoundServer::Rewinds::Allowed;
        // Written just ahead of the speakers, a change must still reach a sink that cannot take
        // back what it has mixed before it mixes there.
        QTest::newRow("PulseAudio, sinks that never rewind") << SoundServer::Kind::PulseAudio << SoundServer::Rewinds::Never;
    }

    void everyCueHeardRight()
    {
        QFETCH(SoundServer::Kind, kind);
        QFETCH(SoundServer::Rewinds, rewinds);
        SoundServer server(kind, rewinds);
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        BusyProcesses load(kBusyProcesses);
        SinkRecorder recorder(server);
        SinkRecorder plainRecorder(server, SoundServer::Sink::Reference);
        QVERIFY(recorder.isRecording() && plainRecorder.isRecording());
        GameUnderTest game(server);
        QVERIFY(game.startedNanoseconds() != 0);
        QTest::qWait(kStepMilliseconds);
        QList<qint64> stepTimes;
        QList<qint64> plainStarts; // 0 where none played
        for (const Step& step : kSteps) {
            plainStarts << (!step.heard.isEmpty() || step.cutsSound ? server.playReference() : 0);
            const qint64 at = game.step(step.line);
            QVERIFY2(at != 0, qPrintable(step.line));
            stepTimes << at;
            QTest::qWait(step.heard.isEmpty() && !step.cutsSound ? kQuietStepMilliseconds : kStepMilliseconds);
        }
        QVERIFY(game.step(u"click Form3 Image46"_qs) != 0);
        QVERIFY(game.waitForEnd(kQuitMilliseconds));
        const Recording recording = recorder.finish();
        const Recording plainRecording = plainRecorder.finish();

        std::map<QString, Rendering> expected;
        for (const Step& step : kSteps) {
            if (!step.heard.isEmpty() && !expected.contains(step.heard))
                expected.emplace(step.heard, rendered(step.heard));
        }
        const Rendering none;
        QStringList failures; // every step is measured and reported, then the test fails on any
        const auto check = [&failures](bool holds, const QString& step, const QString& what) {
            if (!holds)
                failures << step + u": "_qs + what;
        };

        for (qsizetype index = 0; index < kSteps.size(); ++index) {
            const Step& step = kSteps[index];
            if (step.heard.isEmpty() && !step.cutsSound)
                continue;
            const qsizetype cue = recording.frameAt(stepTimes[index]);
            const qsizetype windowStart = cue - framesIn(kSearchBeforeSeconds);
            const qsizetype plainStart = plainRecording.frameAt(plainStarts[index]);
            const qsizetype plain = referenceOnset(plainRecording, plainStart - framesIn(kClockSlackSeconds),
                                                   plainStart + framesIn(kStepMilliseconds / 1000.0));
            // On a loaded machine paplay may take longer than a step to start: then it was at
            // least that late.
            const double plainAfterStart = plain >= 0 ? double(plainRecording.nanosecondsAt(plain) - plainStarts[index]) / 1e6
                                                      : double(kStepMilliseconds);

            const Rendering& tune = step.heard.isEmpty() ? none : expected.at(step.heard);
            qsizetype start = -1;
            QString heard = u"nothing new"_qs;
            if (!step.heard.isEmpty()) {
                start = exactStart(recording, tune, windowStart, cue + framesIn(kSettleSeconds),
                                   sound::ChannelMixer::kFadeFrames);
                const std::vector<Gap> gaps = gapsIn(recording, cue, cue + framesIn(kSettleSeconds), kShortestGapFrames);
                QVERIFY2(start >= 0, qPrintable(step.line + u": "_qs + step.heard + u" is not heard as rendered; %1 gaps"_qs.arg(gaps.size())));
                const double afterClick = double(recording.nanosecondsAt(start + firstAudible(tune)) - stepTimes[index]) / 1e6;
                const double late = afterClick - plainAfterStart;
                heard = u"%1 %2 ms after the click, the plain client's sound %3%4 ms after its start"_qs.arg(step.heard)
                            .arg(afterClick, 0, 'f', 1)
                            .arg(plain >= 0 ? u""_qs : u"over "_qs)
                            .arg(plainAfterStart, 0, 'f', 1);
                check(late <= kSlackMs, step.line, heard);
            }

            // What else was heard, up to well before the next step: the cut sound, until its fade
            // is over, and then nothing. A loaded machine may still upset the odd block of the
            // recording, so a few stray frames after the fade are tolerated, not a lingering sound.
            const qsizetype fadeEndsBy = start >= 0 ? start + sound::ChannelMixer::kFadeFrames
                                                    : cue + framesIn(kSlackMs / 1000) + sound::ChannelMixer::kFadeFrames;
            const qsizetype windowEnd = (start >= 0 ? start : cue) + framesIn(kCheckSeconds);
            const std::vector<float> rest = residual(recording, tune, start, windowStart, windowEnd);
            const std::vector<float> untilFadeEnd(rest.begin(), rest.begin() + 2 * (fadeEndsBy - windowStart));
            const qsizetype silent = silentFrom(untilFadeEnd, windowStart);
            const qsizetype heardAfterFade = std::count_if(rest.begin() + 2 * (fadeEndsBy - windowStart), rest.end(),
                                                           [](float sample) { return sample != 0.0f; }) / 2;
            QString cut = u"nothing cut"_qs;
            if (step.cutsSound) {
                const float own = steepestOwnStep(recording, cue - framesIn(kOwnStepSeconds), cue);
                const qsizetype fadeFrom = silent - sound::ChannelMixer::kFadeFrames - windowStart;
                const float steepest = largestStep(rest, fadeFrom, silent - windowStart + 1);
                QVERIFY2(own > 0.0f, qPrintable(step.line + u": nothing was sounding before"_qs));
                cut = u"cut: steepest step %1 of the music's own, silent %2 ms after the new sound began"_qs
                          .arg(steepest / own, 0, 'f', 2)
                          .arg(millisecondsIn(silent - (start >= 0 ? start : cue)), 0, 'f', 1);
                check(steepest <= kSteepestCut * own, step.line, cut);
            }
            check(heardAfterFade <= kStrayFrames, step.line,
                  u"%1 ms of something else heard after the fade; "_qs.arg(millisecondsIn(heardAfterFade), 0, 'f', 1) + cut);

            QString level;
            if (isEffect(step.heard)) {
                // Heard exactly as rendered: the whole effect's level is its rendering's.
                const Loudness loudness = loudnessOf(tune.left, tune.right, 0, qsizetype(tune.left.size()));
                level = u", %1 LUFS"_qs.arg(loudness.integratedLufs, 0, 'f', 1);
                check(loudness.integratedLufs <= kMusicLufs + kEffectsAboveMusic, step.line, level);
                check(loudness.samplePeak < 1.0f, step.line, level);
            }
            qInfo("%s: %s; %s%s", qPrintable(step.line), qPrintable(heard), qPrintable(cut), qPrintable(level));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }
};

QTEST_MAIN(RigCuesTest)
#include "tst_rig_cues.moc"
