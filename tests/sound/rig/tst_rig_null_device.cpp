// An output that does not keep time: on a computer with no sound server whose ALSA default is
// the null device (one way a computer room is muted), which takes whatever it is given at
// once, the game plays its title music to that device at the pace of the clock and costs no
// more than it does on a sound server. The game runs with an ALSA configuration of the test's
// own and no server to reach; the reference is the same game on the rig's server, in the same
// run.
#include "game_under_test.h"
#include "monotonic_clock.h"
#include "sound_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kSettleMilliseconds = 1500; // the music under way
constexpr int kMeasureMilliseconds = 5000;
constexpr int kQuitMilliseconds = 5000;
// Both ways mix and render the same music for as long; the card's way wakes less often. Twice
// the server's way leaves room for a loaded machine's spread between two runs.
constexpr double kMostTimesOnTheServer = 2.0;
// FluidSynth's ALSA driver names its thread so.
const QString kCardThreadName = u"alsa-audio"_qs;
constexpr auto kNullDeviceConfiguration = "pcm.!default { type null }\n";

bool hasThreadNamed(qint64 processId, const QString& name)
{
    const QDir tasks(u"/proc/%1/task"_qs.arg(processId));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + u"/comm"_qs));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            return true;
    }
    return false;
}

// The game's share of one core while the title music plays; none if it did not answer or quit.
std::optional<double> titleMusicShare(GameUnderTest& game, const QString& expectedThread = {})
{
    if (game.startedNanoseconds() == 0)
        return std::nullopt;
    QTest::qWait(kSettleMilliseconds);
    const qint64 wallBefore = monotonicNanoseconds();
    const qint64 processorBefore = game.processorNanoseconds();
    QTest::qWait(kMeasureMilliseconds);
    const qint64 processorAfter = game.processorNanoseconds();
    const qint64 wallAfter = monotonicNanoseconds();
    if (!expectedThread.isEmpty() && !hasThreadNamed(game.processId(), expectedThread)) {
        qWarning("the game has no thread named %s: it did not play to the card", qPrintable(expectedThread));
        return std::nullopt;
    }
    if (processorBefore == 0 || processorAfter == 0 || game.step(u"click Form2 Image46"_qs) == 0
        || !game.waitForEnd(kQuitMilliseconds))
        return std::nullopt;
    return double(processorAfter - processorBefore) / double(wallAfter - wallBefore);
}

} // namespace

class RigNullDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void keepsTimeOnADeviceThatDoesNot()
    {
        SoundServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        std::optional<double> onServer;
        {
            GameUnderTest game(server);
            onServer = titleMusicShare(game);
        }
        QVERIFY2(onServer && *onServer > 0.0, "the game did not play its title music on the rig's server");

        QTemporaryDir folder;
        QFile configuration(QDir(folder.path()).filePath(u"asound.conf"_qs));
        QVERIFY(folder.isValid() && configuration.open(QIODevice::WriteOnly));
        QVERIFY(configuration.write(kNullDeviceConfiguration) > 0);
        configuration.close();
        QProcessEnvironment muted;
        muted.insert(u"ALSA_CONFIG_PATH"_qs, configuration.fileName());
        muted.insert(u"PULSE_SERVER"_qs, u"unix:"_qs + QDir(folder.path()).filePath(u"no-server"_qs));
        GameUnderTest game(server, muted);
        const std::optional<double> onNullDevice = titleMusicShare(game, kCardThreadName);
        QVERIFY2(onNullDevice, "the game did not play its title music to the null device, or did not quit");

        qInfo("the game's share of a core: %.2f %% on the server, %.2f %% on ALSA's null device", *onServer * 100,
              *onNullDevice * 100);
        QVERIFY2(*onNullDevice <= kMostTimesOnTheServer * *onServer,
                 qPrintable(u"%1 times its share on the server"_qs.arg(*onNullDevice / *onServer)));
    }
};

QTEST_MAIN(RigNullDeviceTest)
#include "tst_rig_null_device.moc"
