// The rules of the round, without a window: the quirks the game keeps, each in plain words.
#include "board/round.h"
#include "scripted_random.h"

#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// Drives a Round directly, with scripted draws and a clock that stands still, and compares its
// state after each step. RoundFixture queues one known set of columns, rows and ships and runs
// setUp. The turn tests then call claim, fire and release in the order a turn makes them, and type
// stands in for the text box between keyPressed and keyReleased. A claim opens the cells whose
// answer is empty, and release closes them again, so the text left in a box decides whether a
// later turn can fire there.
constexpr int numberChoices = 12;
constexpr int cellChoices = 24;
constexpr float unchangedClock = 1000.0f;
constexpr quint16 backspace = 8;

// A round with known numbers (cell 1 expects 0, cell 5 expects 7, cell 18 expects 13) and ships
// in cells 1, 18, 5, 10, 20 and 24.
class RoundFixture {
public:
    RoundFixture() : round(random, [] { return unchangedClock; })
    {
        // setUp takes the columns first, then the rows, then the ships, so the scripts must be
        // queued in that order and before it runs. Ship values count from 0 and cells from 1: the
        // value 17 puts the second ship in cell 18.
        random.scriptValues({0, 2, 5, 10, 7, 9}, numberChoices);
        random.scriptValues({0, 6, 4, 1}, numberChoices);
        random.scriptValues({0, 17, 4, 9, 19, 23}, cellChoices);
        round.setUp();
    }

    // Keys typed into a box as a text box applies them: at the end of its text.
    Round::Cue type(int box, const QString& keys)
    {
        Round::Cue cue = Round::Cue::None;
        for (QChar key : keys) {
            // The answer is read after keyPressed, not before: a key in a full box makes the round
            // empty its own answer, and the new digit must then land in empty text.
            const Round::KeyVerdict verdict = round.keyPressed(box, key.unicode());
            QString text = round.cell(box).answer;
            if (verdict.code == backspace)
                text.chop(1);
            else if (verdict.code != 0)
                text += QChar(verdict.code);
            round.answerEdited(box, text);
            // The cue of the last key is the one returned, so typing "14" reports the judgement
            // made when the 4 is let go.
            cue = round.keyReleased(box);
        }
        return cue;
    }

    int openCells() const
    {
        int open = 0;
        for (int cell = 1; cell <= Round::cells; ++cell)
            open += round.cell(cell).open;
        return open;
    }

    // The round goes on drawing from this source after its construction, so the source is declared
    // first: members are built in this order and destroyed in reverse.
    ScriptedRandom random;
    Round round;
};

} // namespace

class RoundTest : public QObject {
    Q_OBJECT

private slots:
    // Six scripts make six attempts: two refused and one kept for the columns, one for the rows,
    // one refused and one kept for the ships. Each attempt re-seeds once, hence the 6 below.
    void aDrawOfElevenOrARepeatedNumberIsDrawnAgainWhole()
    {
        ScriptedRandom random;
        Round round(random, [] { return unchangedClock; });
        random.scriptValues({3, 11, 4, 5, 6, 7}, numberChoices); // 11 is out of range
        random.scriptValues({1, 2, 3, 4, 5, 1}, numberChoices);  // 1 repeats
        random.scriptValues({6, 5, 4, 3, 2, 1}, numberChoices);
        random.scriptValues({8, 1, 0, 10}, numberChoices);
        random.scriptValues({1, 2, 3, 4, 5, 5}, cellChoices);    // two ships in one cell
        random.scriptValues({0, 5, 6, 11, 12, 23}, cellChoices);
        round.setUp();
        QVERIFY(random.exhausted());
        QCOMPARE(random.reseeds(), 6);
        QCOMPARE(round.colonne(1), 6);
        QCOMPARE(round.righe(4), 10);
        QCOMPARE(round.posizioni(4), 12);
        // Cell 24 lies in row 4, column 6: 10 + 1 = 11, which has two digits.
        QCOMPARE(round.somme(24), 10 + 1);
        QCOMPARE(round.cifre(24), 2);
        QCOMPARE(round.cifre(1), 2); // 8 + 6
    }

    void noCellCanBeFiredAtBeforePlayerOneClaims()
    {
        RoundFixture fixture;
        QCOMPARE(fixture.openCells(), 0);
        QVERIFY(fixture.round.playerBox(1).enabled);
        QVERIFY(!fixture.round.naviEnabled());
    }

    void aClaimOpensEveryCellWithAnEmptyAnswerAndHandsTheOtherBoxOver()
    {
        RoundFixture fixture;
        Round& round = fixture.round;
        QCOMPARE(round.claim(1), Round::Cue::Player1Turn);
        QCOMPARE(round.giocatore, 1);
        QCOMPARE(fixture.openCells(), Round::cells);
        QCOMPARE(round.playerBox(1).lines, QStringList{"GIOCATORE 1"});
        QVERIFY(!round.playerBox(1).enabled);
        QVERIFY(round.playerBox(2).enabled);
    }

    void oneShotATurn()
    {
        RoundFixture fixture;
        Round& round = fixture.round;
        round.claim(1);
        QVERIFY(round.fire(18));
        round.release();
        QCOMPARE(fixture.openCells(), 0);
        QCOMPARE(round.casella, 18);
        QCOMPARE(round.conteggio, 1);
        QVERIFY(round.cell(18).answerShown);
    }

    void aMiddleClickLosesTheShot()
    {
        // Only the left and right buttons click; the middle one is only let go over the cell.
        RoundFixture fixture;
        Round& round = fixture.round;
        round.claim(1);
        // A release with no fire before it closes the cells all the same, while casella stays 0
        // because no cell was shot at.
        round.release();
        QCOMPARE(fixture.openCells(), 0);
        QCOMPARE(round.casella, 0);
        QCOMPARE(round.conteggio, 0);
    }

    void aShipFoundAgainBeforeItsAnswerIsCountedOnce()
    {
        RoundFixture fixture;
        Round& round = fixture.round;
        round.claim(1);
        round.fire(18);
        round.release();
        round.claim(2);
        QVERIFY(round.cell(18).open); // its answer box is still empty
        round.fire(18);
        QCOMPARE(round.conteggio, 1);
    }

    // Player 2 made the latest claim before the shot, so the mark is his. Cell 18 expects 13: the
    // 1 alone is too short to be judged, and the 3 completes the sum.
    void aRightAnswerSinksTheShipInThePlayersColour()
    {
        RoundFixture fixture;
        Round& round = fixture.round;
        round.claim(1);
        round.claim(2);
        round.fire(18);
        round.release();
        QCOMPARE(fixture.type(18, "1"), Round::Cue::None);
        QCOMPARE(fixture.type(18, "3"), Round::Cue::RightAnswer);
        QCOMPARE(round.cell(18).sight, Round::Sight::SunkShip);
        QCOMPARE(round.cell(18).markedFor, 2);
        QVERIFY(round.cell(18).answerClosed);
    }

    void aWrongAnswerKeepsTheShipShownForTheRestOfTheRound()
    {
        RoundFixture fixture;
        Round& round = fixture.round;
        round.claim(1);
        round.fire(18);
        round.release();
        // 14 has as many digits as the expected 13, so it is judged at once. The box keeps the
        // wrong text, and that text is what shuts the cell in later turns.
        QCOMPARE(fixture.type(18, "14"), Round::Cue::WrongAnswer);
        QCOMPARE(round.cell(18).sight, Round::Sight::Ship);
        QCOMPARE(round.cell(18).markedFor, 0);
        QCOMPARE(round.cell(18).answer, QStringLiteral("14"));
        round.claim(2);
        QVERIFY(!round.cell(18).open); // the kept answer keeps the cell closed
    }

    void aKeyInAFullBoxEmptiesItFirst()
    {
        RoundFixture fixture;
        Round& round = fixture.round;
        round.claim(1);
        round.fire(5); // sum 7: one digit
        // Setting the text without a keyReleased leaves the box full but not yet judged, which is
        // the state the next key has to meet.
        round.answerEdited(5, QStringLiteral("2"));
        const Round::KeyVerdict verdict = round.keyPressed(5, '3');
        QVERIFY(verdict.emptyFirst);
        QCOMPARE(verdict.code, quint16('3'));
        QCOMPARE(round.cell(5).answer, QString());
    }

    void keysThatAreNoDigitsTypeNothing()
    {
        RoundFixture fixture;
        Round& round = fixture.round;
        round.claim(1);
        round.fire(18);
        // '/' and ':' stand just before '0' and just after '9' in the character table, so they
        // catch a digit test that is one too wide at either end.
        for (quint16 code : {quint16('/'), quint16(':'), quint16('a'), quint16(' '), quint16('-'), quint16(13)})
            QCOMPARE(round.keyPressed(18, code).code, quint16(0));
        QCOMPARE(round.keyPressed(18, backspace).code, backspace);
    }

    // The answer belongs to the turn that found the ship: the next claim closes a half-typed
    // box for good, and no key edits it any more.
    void aHalfTypedAnswerClosesWhenTheTurnChanges()
    {
        RoundFixture fixture;
        Round& round = fixture.round;
        round.claim(1);
        round.fire(18);
        round.release();
        fixture.type(18, "1");
        round.claim(2);
        QVERIFY(round.cell(18).answerClosed);
        QVERIFY(!round.cell(18).open);
        round.fire(10);
        round.release();
        // The 3 would complete 13, but the claim of player 2 has closed the box, so nothing is
        // judged.
        QCOMPARE(fixture.type(18, "3"), Round::Cue::None);
        QCOMPARE(round.keyPressed(18, backspace).code, quint16(0));
        QCOMPARE(round.cell(18).answer, QStringLiteral("1"));
        QCOMPARE(round.cell(18).sight, Round::Sight::Ship);
        QCOMPARE(round.cell(18).markedFor, 0);
    }

    void theClaimAfterSixHitsEndsTheRoundAndLeavesTheCellsOpen()
    {
        RoundFixture fixture;
        Round& round = fixture.round;
        int player = 1;
        // Seven turns from player 1 on: he takes the miss and also the last ship, so the closing
        // claim falls to player 2. Without the miss it would fall to player 1, and the two lines
        // in the box of player 2 could not be checked.
        for (int cell : {2, 1, 18, 5, 10, 20, 24}) { // a miss first, then the six ships
            round.claim(player);
            round.fire(cell);
            round.release();
            player = 3 - player;
        }
        // 1 + 9 = 10 is right, so cell 24 is sunk and its kept answer holds it shut: 23 of the 24
        // cells open.
        fixture.type(24, "10");
        QCOMPARE(round.conteggio, Round::ships);
        QCOMPARE(round.claim(2), Round::Cue::Player2Turn);
        QVERIFY(round.roundOver());
        QCOMPARE(round.message(), QStringList{Round::roundOverMessage});
        QVERIFY(round.naviEnabled());
        QVERIFY(!round.playerBox(1).enabled);
        QVERIFY(!round.playerBox(2).enabled);
        // Player 2's box shows an empty line, then his label.
        QCOMPARE(round.playerBox(2).lines, QStringList({QString(), "GIOCATORE 2"}));
        // Every cell whose answer is empty opens, unanswered ships included; the sunk one not.
        QCOMPARE(fixture.openCells(), Round::cells - 1);
        QVERIFY(round.cell(18).open);
        QVERIFY(!round.cell(24).open);
    }

    void aNewScreenShowsNothingOfTheGameButKeepsTheRecord()
    {
        RoundFixture fixture;
        Round& round = fixture.round;
        round.claim(1);
        round.fire(18);
        // Loading resets what the screen shows, while the count, the player, the last cell and the
        // ship positions stay as the shot left them.
        round.screenLoaded();
        QCOMPARE(round.cell(18).sight, Round::Sight::Sea);
        QVERIFY(!round.cell(18).answerShown);
        QVERIFY(!round.playerBox(1).enabled);
        QVERIFY(!round.numbersShown());
        QVERIFY(round.naviEnabled());
        QCOMPARE(round.conteggio, 1);
        QCOMPARE(round.giocatore, 1);
        QCOMPARE(round.casella, 18);
        QCOMPARE(round.posizioni(2), 18);
    }
};

// No application object is created, which works because Round is used here without widgets or an
// event loop.
QTEST_APPLESS_MAIN(RoundTest)
#include "tst_round.moc"
