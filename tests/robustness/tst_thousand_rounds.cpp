// A thousand rounds played through the board screen, with now and then a trip off the board
// and back: once the first rounds have warmed everything up, the memory the program holds stays
// put.
#include "board_fixture.h"
#include "board_reading.h"
#include "controls/button.h"
#include "controls/form_window.h"
#include "controls/windowless.h"
#include "resident_memory.h"
#include "screen_driver.h"
#include "screens/form1_board_layout.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>


using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int rounds = 1000;
constexpr int warmUpRounds = 10;
constexpr int roundsPerVisit = 10; // every tenth round the board is left and shown again,
constexpr int visitAfterRound = 5;  // away from the rounds memory is measured after
constexpr qint64 allowedGrowth = 1024 * 1024;
constexpr int wrongAnswerShip = 3; // the fourth ship of every round is answered wrong
constexpr int shipSpacing = Round::cells / Round::ships;

template <typename T>
QList<T> rotated(QList<T> values, int by)
{
    std::rotate(values.begin(), values.begin() + by % values.size(), values.end());
    return values;
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Numbers and ships differ from round to round; the players fire once beside a ship, then
// at every ship, typing the sums they read off the screen, and the next claim ends the round.
void playRound(BoardFixture& fixture, int round)
{
    QList<int> ships;
    for (int ship = 0; ship < Round::ships; ++ship)
        ships << (round + ship * shipSpacing) % Round::cells + 1;
    fixture.startRound(rotated(knownColumns, round), rotated(knownRows, round), ships);
    int player = 1;
    const auto claim = [&] {
        fixture.claim(player);
        player = 3 - player;
    };
    claim();
    fixture.fire(ships.first() % Round::cells + 1); // never a ship: they lie shipSpacing apart
    for (int ship = 0; ship < Round::ships; ++ship) {
        claim();
        fixture.fire(ships[ship]);
        const int sum = *shownSum(fixture.window(), ships[ship]);
        fixture.answer(QString::number(ship == wrongAnswerShip ? (sum + 1) % 10 + (sum >= 10) * 10 : sum));
    }
    claim();
    settle();
}

int visibleMarkers(const FormWindow& window)
{
    int markers = 0;
    for (int cell = 1; cell <= Round::cells; ++cell)
        markers += window[form1::segno(cell)].isVisible();
    return markers;
}

void leaveTheBoardAndComeBack(BoardFixture& fixture)
{
    click(fixture.window(), form1::backWheel);
    settle();
    fixture.board().show();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window()));
}

} // namespace

class ThousandRoundsTest : public QObject {
    Q_OBJECT

private slots:
    void memoryStaysPutOverAThousandRounds()
    {
        BoardFixture fixture;
        qint64 baseline = 0;
        for (int round = 1; round <= rounds; ++round) {
            playRound(fixture, round);
            QVERIFY2(fixture.window()[form1::navi].isEnabled(),
                     qPrintable(QStringLiteral("round %1 did not end").arg(round)));
            QCOMPARE(visibleMarkers(fixture.window()), Round::ships - 1);
            fixture.recorder().clear();
            if (round % roundsPerVisit == visitAfterRound)
                leaveTheBoardAndComeBack(fixture);
            if (round == warmUpRounds)
                baseline = ownResidentBytes();
        }
#if defined(__SANITIZE_ADDRESS__)
        // Freed memory waits in AddressSanitizer's quarantine, so resident memory does not
        // measure the program here; LeakSanitizer checks for leaks at exit instead.
        Q_UNUSED(baseline);
        return;
#endif
        const qint64 growth = ownResidentBytes() - baseline;
        qInfo("own resident memory after %d rounds: %lld KiB, %lld KiB more than after round %d",
              rounds, ownResidentBytes() / 1024, growth / 1024, warmUpRounds);
        QVERIFY2(growth <= allowedGrowth, qPrintable(QStringLiteral("grew by %1 KiB").arg(growth / 1024)));
    }
};

QTEST_MAIN(ThousandRoundsTest)
#include "tst_thousand_rounds.moc"
