// A storm of turn claims: 10,000 clicks on the board's player boxes, each as soon as the last
// one's handler and the events it queued are done, in the game with its real FluidSynth
// channels and its real sound output on the rig's private server. Only the last claim's music
// is built and heard: right after the storm the game holds within a few megabytes of the
// memory it held before, the music plays soon after, and the game quits at once, during the
// storm's aftermath or once the music plays.
#include "game_under_test.h"
#include "monotonic_clock.h"
#include "sink_recorder.h"
#include "sound_server.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kClaims = 10000;
constexpr int kWarmUpClaims = 20; // every board channel has sounded once
constexpr int kStormAnswerMilliseconds = 300000;
constexpr int kSettleMilliseconds = 1500; // the last claim's music is built and under way
constexpr double kHeardSeconds = 0.5;     // at the end of the settling time
constexpr float kAudible = 0.01f;
constexpr qint64 kFewBytes = 4 << 20;
constexpr qint64 kQuitWithinNanoseconds = 1'000'000'000;
constexpr int kGiveUpMilliseconds = 120000;

double mebibytes(qint64 bytes)
{
    return double(bytes) / (1 << 20);
}

float peakOfLast(const Recording& recording, double seconds)
{
    const qsizetype from = std::max<qsizetype>(0, recording.frames() - qsizetype(seconds * SoundServer::kSampleRate));
    float peak = 0.0f;
    for (qsizetype frame = from; frame < recording.frames(); ++frame)
        peak = std::max({peak, std::abs(recording.left[frame]), std::abs(recording.right[frame])});
    return peak;
}

} // namespace

class RigClickStormTest : public QObject {
    Q_OBJECT

private slots:
    void costsWhatTheLastClickCosts_data()
    {
        QTest::addColumn<bool>("waitForTheMusic"); // or quit right after the storm
        QTest::newRow("quit once the music plays") << true;
        QTest::newRow("quit right after the storm") << false;
    }

    void costsWhatTheLastClickCosts()
    {
        QFETCH(bool, waitForTheMusic);
        SoundServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        GameUnderTest game(server);
        QVERIFY(game.startedNanoseconds() != 0);
        for (const QString& step : {u"click Form2 Label1"_qs, u"navi"_qs, u"claims %1"_qs.arg(kWarmUpClaims)})
            QVERIFY2(game.step(step) != 0, qPrintable(step));
        QTest::qWait(kSettleMilliseconds);
        const qint64 before = game.residentBytes();
        QVERIFY(before != 0);

        const qint64 stormStarted = monotonicNanoseconds();
        QVERIFY(game.step(u"claims %1"_qs.arg(kClaims), kStormAnswerMilliseconds) != 0);
        const qint64 stormSeconds = monotonicNanoseconds() - stormStarted;
        const qint64 afterStorm = game.residentBytes();
        QVERIFY(afterStorm != 0);
        qInfo("%d claims in %.1f s; own memory %.1f MiB before, %+.1f MiB right after", kClaims,
              double(stormSeconds) / 1e9, mebibytes(before), mebibytes(afterStorm - before));
        if (waitForTheMusic) {
            SinkRecorder recorder(server);
            QVERIFY(recorder.isRecording());
            QTest::qWait(kSettleMilliseconds);
            const qint64 settled = game.residentBytes();
            const float heard = peakOfLast(recorder.finish(), kHeardSeconds);
            qInfo("%.1f s later: music peak %.3f, own memory %+.1f MiB", kSettleMilliseconds / 1000.0, double(heard),
                  mebibytes(settled - before));
            QVERIFY2(heard > kAudible, "the last claim's music is not heard after the storm");
#if !defined(__SANITIZE_ADDRESS__)
            QVERIFY2(settled - before <= kFewBytes, qPrintable(u"%1 MiB more"_qs.arg(mebibytes(settled - before))));
#endif
        }

        const qint64 clicked = game.step(u"click Form1 Command2"_qs);
        QVERIFY(clicked != 0);
        const bool ended = game.waitForEnd(kGiveUpMilliseconds);
        const qint64 took = monotonicNanoseconds() - clicked;
        qInfo("quit in %.0f ms", double(took) / 1e6);
        QVERIFY2(ended, "the game never ended");
        QVERIFY2(took < kQuitWithinNanoseconds, qPrintable(u"%1 ms"_qs.arg(took / 1'000'000)));
        QCOMPARE(game.errors(), QByteArray());
        // Freed memory waits in AddressSanitizer's quarantine: resident memory does not
        // measure the program there.
#if !defined(__SANITIZE_ADDRESS__)
        QVERIFY2(afterStorm - before <= kFewBytes, qPrintable(u"%1 MiB more"_qs.arg(mebibytes(afterStorm - before))));
#endif
    }
};

QTEST_MAIN(RigClickStormTest)
#include "tst_rig_click_storm.moc"
