// Quitting while the sound server has stopped answering (frozen with SIGSTOP): the game, which
// runs beside the test as a client of the rig's server (PulseAudio, and PipeWire with its
// PulseAudio service), ends within a second of the click,
// prints nothing, and leaves nothing connected once the server goes on. However many
// channels open meanwhile, the game makes one connection attempt, not one per channel.
#include "game_under_test.h"
#include "monotonic_clock.h"
#include "sound_server.h"

#include <QTest>

#include <array>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kMusicUnderWayMilliseconds = 1500;
constexpr qint64 kQuitWithinNanoseconds = 1'000'000'000;
constexpr int kGiveUpMilliseconds = 30000;
constexpr int kServerCatchesUpMilliseconds = 1000;

const QStringList kToTheBoard {u"click Form2 Label1"_qs, u"navi"_qs};
// Each claim closes three channels and opens one.
const QStringList kTurnClaims {u"click Form1 Picture37"_qs, u"click Form1 Picture38"_qs, u"click Form1 Picture37"_qs,
                               u"click Form1 Picture38"_qs};

constexpr std::array kServers {SoundServer::Kind::PulseAudio, SoundServer::Kind::PipeWire};
bool play(GameUnderTest& game, const QStringList& steps)
{
    for (const QString& step : steps) {
        if (game.step(step) == 0)
            return false;
    }
    return true;
}

} // namespace

class RigQuitTest : public QObject {
    Q_OBJECT

private slots:
    void quitsAtOnce_data()
    {
        QTest::addColumn<SoundServer::Kind>("kind");
        QTest::addColumn<bool>("frozenFromTheStart"); // before the game first connects
        QTest::addColumn<QStringList>("beforeFreezing");
        QTest::addColumn<QStringList>("whileFrozen");
        QTest::addColumn<QString>("quit");
        for (SoundServer::Kind kind : kServers) {
            const QByteArray server = SoundServer::nameOf(kind).toLatin1();
            QTest::addRow("title music playing on %s", server.constData())
                << kind << false << QStringList() << QStringList() << u"click Form2 Image46"_qs;
            QTest::addRow("channels opened while %s is frozen", server.constData())
                << kind << false << kToTheBoard << kTurnClaims << u"click Form1 Command2"_qs;
            QTest::addRow("%s frozen before the first connection", server.constData())
                << kind << true << QStringList() << kToTheBoard + kTurnClaims << u"click Form1 Command2"_qs;
        }
    }

    void quitsAtOnce()
    {
        QFETCH(SoundServer::Kind, kind);
        QFETCH(bool, frozenFromTheStart);
        QFETCH(QStringList, beforeFreezing);
        QFETCH(QStringList, whileFrozen);
        QFETCH(QString, quit);
        SoundServer server(kind);
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        if (frozenFromTheStart)
            server.freeze();
        GameUnderTest game(server);
        QVERIFY(game.startedNanoseconds() != 0);
        QVERIFY(play(game, beforeFreezing));
        QTest::qWait(kMusicUnderWayMilliseconds);
        server.freeze();
        QVERIFY(play(game, whileFrozen));

        const qint64 clicked = game.step(quit);
        QVERIFY(clicked != 0);
        const bool ended = game.waitForEnd(kGiveUpMilliseconds);
        const qint64 took = monotonicNanoseconds() - clicked;
        const qint64 processId = game.processId();
        server.thaw();
        QVERIFY2(ended, "the game never ended");
        qInfo("ended %.0f ms after the click", double(took) / 1e6);
        QVERIFY2(took < kQuitWithinNanoseconds, qPrintable(u"%1 ms"_qs.arg(took / 1'000'000)));
        QCOMPARE(game.errors(), QByteArray());

        // Once the server has caught up: on a loaded machine it may take seconds to answer again.
        QTRY_COMPARE_WITH_TIMEOUT(server.clientsOfProcess(processId), 0, kGiveUpMilliseconds);
    }

    // Channels keep opening while the server does not answer: once it goes on, the game turns
    // out to have made exactly one connection.
    void oneConnectionAttempt_data()
    {
        QTest::addColumn<SoundServer::Kind>("kind");
        for (SoundServer::Kind kind : kServers)
            QTest::newRow(qPrintable(SoundServer::nameOf(kind))) << kind;
    }

    void oneConnectionAttempt()
    {
        QFETCH(SoundServer::Kind, kind);
        SoundServer server(kind);
        QVERIFY2(server.isRunning(), qPrintable(server.failure()));
        server.freeze();
        GameUnderTest game(server);
        QVERIFY(game.startedNanoseconds() != 0);
        QVERIFY(play(game, kToTheBoard + kTurnClaims));
        server.thaw();
        QTest::qWait(kServerCatchesUpMilliseconds);
        QCOMPARE(server.clientsOfProcess(game.processId()), 1);
        QVERIFY(game.step(u"click Form1 Command2"_qs) != 0);
        QVERIFY(game.waitForEnd(kGiveUpMilliseconds));
    }
};

QTEST_MAIN(RigQuitTest)
#include "tst_rig_quit.moc"
