// The sound libraries print nothing on standard error, whatever they meet: the game runs on
// the rig's private server with a setting that makes libpulse report an error (a cookie file
// that opens but cannot be read), plays its music through the server all the same, and
// quits without a word.
#include "game_under_test.h"
#include "sink_recorder.h"
#include "sound_server.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kPlayMilliseconds = 1500;
constexpr int kQuitMilliseconds = 5000;
constexpr float kAudible = 0.01f;

// Opens, but any read at its start fails.
const QString kUnreadableCookie = u"/proc/self/mem"_qs;
const QStringList kSteps {u"click Form2 Label1"_qs, u"navi"_qs, u"click Form1 Picture37"_qs, u"click Form1 Picture38"_qs};

} // namespace

class RigLibraryMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void nothingOnStandardError()
    {
        SoundServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        SinkRecorder recorder(server);
        QVERIFY(recorder.isRecording());
        QProcessEnvironment settings;
        settings.insert(u"PULSE_COOKIE"_qs, kUnreadableCookie);
        GameUnderTest game(server, settings);
        QVERIFY(game.startedNanoseconds() != 0);
        QTest::qWait(kPlayMilliseconds);
        for (const QString& step : kSteps)
            QVERIFY2(game.step(step) != 0, qPrintable(step));
        QTest::qWait(kPlayMilliseconds);
        QVERIFY(game.step(u"click Form1 Command2"_qs) != 0);
        QVERIFY(game.waitForEnd(kQuitMilliseconds));
        const Recording recording = recorder.finish();

        QCOMPARE(game.errors(), QByteArray());
        float peak = 0.0f;
        for (qsizetype frame = 0; frame < recording.frames(); ++frame)
            peak = std::max({peak, std::abs(recording.left[frame]), std::abs(recording.right[frame])});
        QVERIFY2(peak > kAudible, "the game was not heard through the server");
    }
};

QTEST_MAIN(RigLibraryMessagesTest)
#include "tst_rig_library_messages.moc"
