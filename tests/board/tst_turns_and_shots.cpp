// Claiming turns with the player boxes, firing at cells, and the end of a round.
#include "board_fixture.h"
#include "controls/button.h"
#include "controls/form_window.h"
#include "controls/picture_box.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "pictures/catalogue.h"
#include "screen_driver.h"
#include "screens/form1_board_layout.h"

#include <QApplication>
#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// Plays turns on the real board through a BoardFixture and checks what the players would see and
// hear: pictures, enabled controls, focus, box texts and the recorded sound commands. Before each
// test a new fixture starts a round with the known numbers and ships and empties the recorder. A
// test then claims for a player, fires, and answers if it needs to. The order matters, because a
// claim works just for the player whose box is enabled and a shot needs cells that a claim has
// opened.
int enabledCells(FormWindow& window)
{
    int count = 0;
    for (int cell = 1; cell <= 24; ++cell)
        count += window[form1::casella(cell)].isEnabled();
    return count;
}

// Finds every ship, each by a turn of its own, and leaves the answers unanswered
// except where given.
void findAllShips(BoardFixture& fixture, const QMap<int, QString>& answers = {})
{
    // The turns start with player 1, so his box must be enabled on entry. After six ships the last
    // turn was player 2's, and the next claim by player 1 closes the round.
    for (int index = 0; index < knownShips.size(); ++index) {
        fixture.claim(index % 2 + 1);
        fixture.fire(knownShips[index]);
        if (answers.contains(knownShips[index]))
            fixture.answer(answers[knownShips[index]]);
    }
}

} // namespace

class TurnsAndShotsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so no test sees the turns of
    // another.
    void init()
    {
        fixture_ = std::make_unique<BoardFixture>();
        fixture_->startRound(knownColumns, knownRows, knownShips);
        // Commands recorded while the board was shown and the round set up are dropped, so the
        // tests can compare the whole record with a single cue.
        fixture_->recorder().clear();
    }
    void cleanup() { fixture_.reset(); }

    void playerOneClaimsTheFirstTurn()
    {
        FormWindow& window = fixture_->window();
        fixture_->claim(2); // not his turn yet: the blue box is disabled
        // A refused claim must be silent too: an empty record shows that the click did not reach
        // the round.
        QVERIFY(fixture_->recorder().commands().isEmpty());
        fixture_->claim(1);
        QCOMPARE(fixture_->recorder().commands(), player1TurnCue);
        QCOMPARE(fixture_->board().round().giocatore, 1);
        QCOMPARE(fixture_->boxText(form1::playerBox(1)), QStringLiteral("GIOCATORE 1"));
        QCOMPARE(enabledCells(window), 24);
        QVERIFY(window[form1::playerBox(2)].isEnabled());
        QVERIFY(!window[form1::playerBox(1)].isEnabled());
        QVERIFY(!window[form1::navi].isEnabled());
    }

    void turnsAlternateBetweenTheBoxes()
    {
        fixture_->claim(1);
        fixture_->recorder().clear();
        fixture_->claim(2);
        QCOMPARE(fixture_->recorder().commands(), player2TurnCue);
        QCOMPARE(fixture_->boxText(form1::playerBox(1)), QString());
        QCOMPARE(fixture_->boxText(form1::playerBox(2)), QStringLiteral("GIOCATORE 2"));
        fixture_->claim(2); // cannot claim twice in a row
        // The record still holds one cue, so the second click on the disabled box played nothing.
        QCOMPARE(fixture_->recorder().commands(), player2TurnCue);
        fixture_->claim(1);
        QCOMPARE(fixture_->boxText(form1::playerBox(1)), QStringLiteral("GIOCATORE 1"));
        QCOMPARE(fixture_->boxText(form1::playerBox(2)), QString());
        QCOMPARE(fixture_->board().round().giocatore, 1);
    }

    void aMissChangesNothingButClosesTheCells()
    {
        FormWindow& window = fixture_->window();
        fixture_->claim(1);
        fixture_->recorder().clear();
        // Taken after the claim, so a difference could come from the shot alone. The equal
        // pictures at the end also show that closed cells look the same as open ones.
        const QImage before = snapshot(window);
        fixture_->fire(2);
        QCOMPARE(enabledCells(window), 0);
        QCOMPARE(fixture_->board().round().conteggio, 0);
        QVERIFY(window[form1::casella(2)].picture().isEmpty());
        QVERIFY(fixture_->recorder().commands().isEmpty());
        QCOMPARE(snapshot(window), before);
    }

    void aHitShowsTheShipAndOpensItsAnswerBox_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left button") << Qt::LeftButton;
        QTest::newRow("right button") << Qt::RightButton;
    }
    void aHitShowsTheShipAndOpensItsAnswerBox()
    {
        QFETCH(Qt::MouseButton, button);
        FormWindow& window = fixture_->window();
        fixture_->claim(1);
        fixture_->fire(10, button); // ship 4
        QCOMPARE(window[form1::casella(10)].picture(), catalogue::picture(u"nave4"));
        QCOMPARE(fixture_->board().round().conteggio, 1);
        TextBox& box = window[form1::risposta(10)];
        QVERIFY(box.isVisible());
        QVERIFY(box.text().isEmpty());
        // The focus moves to the answer box by itself, so the player can type the sum without
        // clicking first.
        QCOMPARE(QApplication::focusWidget(), &box);
        QCOMPARE(enabledCells(window), 0);
    }

    void theMiddleButtonLosesTheShot()
    {
        FormWindow& window = fixture_->window();
        fixture_->claim(1);
        fixture_->fire(10, Qt::MiddleButton);
        QVERIFY(window[form1::casella(10)].picture().isEmpty());
        QCOMPARE(fixture_->board().round().conteggio, 0);
        QVERIFY(window[form1::risposta(10)].isHidden());
        QCOMPARE(enabledCells(window), 0);
        // Cell 18 holds a ship, so an empty picture there proves that the cells were shut and not
        // that the shot missed.
        fixture_->fire(18); // the turn's shot is gone
        QVERIFY(window[form1::casella(18)].picture().isEmpty());
    }

    void aFoundShipLeftUnansweredIsCountedOnce()
    {
        FormWindow& window = fixture_->window();
        fixture_->claim(1);
        fixture_->fire(18);
        // The second player can still win a ship the first one found, and the second shot must
        // bring the picture and the focus back without raising the count.
        fixture_->claim(2); // the cell's box is still empty: it can be fired at again
        QVERIFY(window[form1::casella(18)].isEnabled());
        fixture_->fire(18);
        QCOMPARE(window[form1::casella(18)].picture(), catalogue::picture(u"nave2"));
        QCOMPARE(fixture_->board().round().conteggio, 1);
        QCOMPARE(QApplication::focusWidget(), &window[form1::risposta(18)]);
    }

    void answeredCellsStayClosed()
    {
        FormWindow& window = fixture_->window();
        fixture_->claim(1);
        fixture_->fire(5);
        fixture_->answer("7");
        fixture_->claim(2);
        fixture_->fire(18);
        // Cell 18 expects 13, so a lone 1 is not judged. Its text is still enough to keep the cell
        // shut: with the answered cell 5 that leaves 24 - 2 = 22 open.
        fixture_->answer("1"); // incomplete: the box keeps its text
        fixture_->claim(1);
        QVERIFY(!window[form1::casella(5)].isEnabled());
        QVERIFY(!window[form1::casella(18)].isEnabled());
        QCOMPARE(enabledCells(window), 22);
    }

    void theClaimAfterTheSixthShipEndsTheRound_data()
    {
        QTest::addColumn<int>("lastFinder");
        QTest::addColumn<int>("closer");
        QTest::addColumn<QString>("closersBox");
        QTest::newRow("player 1 closes") << 2 << 1 << QStringLiteral("");
        // The bar parts the lines of a box: an empty line comes first, then the label. Player 1's
        // box stays empty when he is the one to close.
        QTest::newRow("player 2 closes") << 1 << 2 << QStringLiteral("|GIOCATORE 2");
    }
    void theClaimAfterTheSixthShipEndsTheRound()
    {
        QFETCH(int, lastFinder);
        QFETCH(int, closer);
        QFETCH(QString, closersBox);
        FormWindow& window = fixture_->window();
        // Player 1 always claims first; a turn without a shot hands the last ship to player 1.
        const int firstFinder = lastFinder == 2 ? 1 : 2;
        // This claim is spent without a shot, so the ships are found by 2, 1, 2, 1, 2, 1 and
        // player 2 closes. Without it the finders are 1, 2, 1, 2, 1, 2 and player 1 closes.
        if (firstFinder == 2)
            fixture_->claim(1);
        for (int index = 0; index < knownShips.size(); ++index) {
            // With firstFinder 2, index 0 gives (1 + 0) % 2 + 1 = 2 and index 1 gives (1 + 1) % 2
            // + 1 = 1.
            fixture_->claim((firstFinder - 1 + index) % 2 + 1);
            fixture_->fire(knownShips[index]);
            // One right answer gives the closing claim a cell it must leave shut, which is the 1
            // taken off at the end.
            if (knownShips[index] == 5)
                fixture_->answer("7");
        }
        QCOMPARE(fixture_->board().round().conteggio, 6);
        fixture_->recorder().clear();
        fixture_->claim(closer);
        // The claim that ends the round still plays the turn cue of the player who made it.
        QCOMPARE(fixture_->recorder().commands(), closer == 1 ? player1TurnCue : player2TurnCue);
        QCOMPARE(fixture_->boxText(form1::messageStrip), QStringLiteral(" PREMI NAVI PER CONTINUARE"));
        QCOMPARE(fixture_->boxText(form1::playerBox(closer)), closersBox);
        QCOMPARE(fixture_->boxText(form1::playerBox(3 - closer)), QString());
        QVERIFY(!window[form1::playerBox(1)].isEnabled());
        QVERIFY(!window[form1::playerBox(2)].isEnabled());
        QVERIFY(window[form1::navi].isEnabled());
        // Every cell whose box is empty opens: the 18 without ships and the unanswered ships.
        QCOMPARE(enabledCells(window), 24 - 1);
    }

    void aNewRoundClosesTheCellsTheLastClaimOpened()
    {
        findAllShips(*fixture_);
        // With no answers typed, this closing claim opens all the cells, the ships' included. The
        // new round hides its ships in the same places, so a cell left open would show up as a
        // hit.
        fixture_->claim(1);
        fixture_->startRound(knownColumns, knownRows, knownShips);
        for (int cell : knownShips)
            fixture_->fire(cell);
        QCOMPARE(fixture_->board().round().conteggio, 0);
        QCOMPARE(enabledCells(fixture_->window()), 0);
    }

private:
    // Held by pointer so that init can build a new board for each test and cleanup can destroy it.
    std::unique_ptr<BoardFixture> fixture_;
};

QTEST_MAIN(TurnsAndShotsTest)
#include "tst_turns_and_shots.moc"
