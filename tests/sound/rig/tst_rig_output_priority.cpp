// The thread that feeds the sound server runs at real-time priority wherever it can, and the
// sound never depends on it. The game runs beside the test on the rig's PulseAudio server:
//   - as a process that may set real-time scheduling itself (root here): it does so directly;
//   - as one that may not (no CAP_SYS_NICE, no real-time limit), on a system bus where a
//     stand-in for RealtimeKit (the desktop's D-Bus service) answers: it asks RealtimeKit for
//     its output thread, which the stand-in then raises as the real service would;
//   - as one that may not, with no RealtimeKit: it plays at ordinary priority.
// In every case the music is heard, and no other thread of the game is real-time.
#include "game_under_test.h"
#include "recording_analysis.h"
#include "sink_recorder.h"
#include "sound_server.h"

#include "sound/pulse_output.h"
#include "sound/realtime_priority.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kMusicUnderWayMilliseconds = 2000;
constexpr int kQuitMilliseconds = 5000;
constexpr int kBusMilliseconds = 10000;
constexpr auto kRealtimeKitService = "org.freedesktop.RealtimeKit1";
constexpr auto kRealtimeKitPath = "/org/freedesktop/RealtimeKit1";
// Without CAP_SYS_NICE (and with no real-time limit, as a desktop user has) a process may not
// raise any thread of its own to real-time scheduling.
const QStringList kWithoutRealtimeRights {u"setpriv"_qs, u"--inh-caps=-sys_nice"_qs, u"--bounding-set=-sys_nice"_qs,
                                          u"--"_qs};

enum class Route { Directly, RealtimeKit, Neither };

struct Thread {
    pid_t id = 0;
    QString name;
    int policy = SCHED_OTHER;
};

std::vector<Thread> threadsOf(qint64 processId)
{
    std::vector<Thread> threads;
    const QDir tasks(u"/proc/%1/task"_qs.arg(processId));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + u"/comm"_qs));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const pid_t id = pid_t(task.toInt());
        threads.push_back({id, QString::fromUtf8(comm.readAll()).trimmed(), sched_getscheduler(id) & ~SCHED_RESET_ON_FORK});
    }
    return threads;
}

} // namespace

// What RealtimeKit does for a client, as far as a client can tell: it makes a thread of the
// calling process real-time at the priority asked for.
class RealtimeKitStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
public:
    QList<QPair<quint64, quint32>> requests;

public slots:
    void MakeThreadRealtime(qulonglong thread, uint priority)
    {
        requests.append({thread, priority});
        const sched_param parameter {.sched_priority = int(priority)};
        sched_setscheduler(pid_t(thread), SCHED_RR | SCHED_RESET_ON_FORK, &parameter);
    }
};

// A private bus standing in for the system bus.
class PrivateBus {
public:
    PrivateBus()
    {
        address_ = u"unix:path="_qs + folder_.filePath(u"bus"_qs);
        daemon_.start(u"dbus-daemon"_qs, {u"--session"_qs, u"--nofork"_qs, u"--nopidfile"_qs, u"--address="_qs + address_});
        running_ = daemon_.waitForStarted(kBusMilliseconds)
                   && QTest::qWaitFor([this] { return QFile::exists(folder_.filePath(u"bus"_qs)); }, kBusMilliseconds);
    }
    ~PrivateBus()
    {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    bool isRunning() const { return running_; }
    const QString& address() const { return address_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    bool running_ = false;
};

class RigOutputPriorityTest : public QObject {
    Q_OBJECT

private slots:
    void outputThreadPriority_data()
    {
        QTest::addColumn<Route>("route");
        QTest::newRow("directly") << Route::Directly;
        QTest::newRow("through RealtimeKit") << Route::RealtimeKit;
        QTest::newRow("ordinary priority") << Route::Neither;
    }

    void outputThreadPriority()
    {
        QFETCH(Route, route);
        SoundServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        PrivateBus systemBus;
        QVERIFY(systemBus.isRunning());
        RealtimeKitStandIn realtimeKit;
        const QString connection = u"rig system bus"_qs;
        if (route == Route::RealtimeKit) {
            QDBusConnection bus = QDBusConnection::connectToBus(systemBus.address(), connection);
            QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
            QVERIFY(bus.registerService(QString::fromLatin1(kRealtimeKitService)));
            QVERIFY(bus.registerObject(QString::fromLatin1(kRealtimeKitPath), &realtimeKit, QDBusConnection::ExportAllSlots));
        }
        QProcessEnvironment settings;
        settings.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_qs, systemBus.address());
        SinkRecorder recorder(server);
        QVERIFY(recorder.isRecording());
        {
            GameUnderTest game(server, settings, route == Route::Directly ? QStringList() : kWithoutRealtimeRights);
            QVERIFY(game.startedNanoseconds() != 0);
            QTest::qWait(kMusicUnderWayMilliseconds);

            const std::vector<Thread> threads = threadsOf(game.processId());
            const auto output = std::ranges::find(threads, QString::fromLatin1(sound::PulseOutput::kThreadName), &Thread::name);
            QVERIFY2(output != threads.end(), "no thread feeds the sound server");
            for (const Thread& thread : threads) {
                const bool realtime = thread.policy == SCHED_RR;
                qInfo("%s: %s", qPrintable(thread.name), realtime ? "real-time" : "ordinary");
                if (thread.id == output->id)
                    QCOMPARE(realtime, route != Route::Neither);
                else
                    QVERIFY2(!realtime, qPrintable(thread.name));
            }
            if (route == Route::RealtimeKit) {
                QCOMPARE(realtimeKit.requests.size(), 1);
                QCOMPARE(realtimeKit.requests.front().first, quint64(output->id));
                QCOMPARE(realtimeKit.requests.front().second, quint32(sound::kOutputPriority));
            }
            QVERIFY(game.step(u"click Form2 Image46"_qs) != 0);
            QVERIFY(game.waitForEnd(kQuitMilliseconds));
        }
        QDBusConnection::disconnectFromBus(connection);
        const Recording recording = recorder.finish();
        QVERIFY2(programOnset(recording, 0, recording.frames()) >= 0, "the music was not heard");
    }
};

QTEST_MAIN(RigOutputPriorityTest)
#include "tst_rig_output_priority.moc"
