// Pressing "navi": the draw, the labels, the hidden ships, a clean board.
#include "board_fixture.h"
#include "controls/button.h"
#include "controls/form_window.h"
#include "controls/picture_box.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "screen_driver.h"
#include "screens/form1_board_layout.h"

#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// The captions of the column numbers, or of the row numbers.
QStringList captions(FormWindow& window, layout::Named<Label> (*number)(int), int count)
{
    QStringList texts;
    // The layout functions number their labels from 1, so the caption of number 1 ends up at index
    // 0 of the list.
    for (int index = 1; index <= count; ++index)
        texts << window[number(index)].caption();
    return texts;
}

} // namespace

// Each test builds its own BoardFixture and reads the result from the controls of the window, so
// the path from the draw to the screen is covered as well as the rules.
class RoundSetupTest : public QObject {
    Q_OBJECT

private slots:
    void labelsShowTheDrawnNumbers()
    {
        BoardFixture fixture;
        fixture.startRound(knownColumns, knownRows, knownShips);
        QCOMPARE(captions(fixture.window(), form1::columnNumber, Round::columns),
                 QStringList({"0", "2", "5", "10", "7", "9"}));
        QCOMPARE(captions(fixture.window(), form1::rowNumber, Round::rows), QStringList({"0", "6", "4", "1"}));
        // No scripted value may be left over: the labels then come from the whole script and not
        // from a part of it.
        QVERIFY(fixture.random().exhausted());
    }

    void rejectedAttemptsAreDrawnAgainWhole()
    {
        BoardFixture fixture;
        // The values are queued by hand because startRound is given one accepted set, and this
        // test needs refused ones in between. They must all be queued before the click, which does
        // the whole draw.
        auto& random = fixture.random();
        random.scriptValues({3, 11, 4, 5, 6, 7}, 12); // 11 is out of range
        random.scriptValues({1, 2, 3, 4, 5, 1}, 12);  // 1 repeats
        random.scriptValues({6, 5, 4, 3, 2, 1}, 12);  // accepted columns
        random.scriptValues({2, 2, 3, 4}, 12);        // 2 repeats: only the rows are drawn again
        random.scriptValues({8, 1, 0, 10}, 12);
        random.scriptValues({1, 2, 3, 4, 5, 5}, 24);  // two ships in one cell
        random.scriptValues({0, 5, 6, 11, 12, 23}, 24);
        click(fixture.window(), form1::navi);
        QVERIFY(random.exhausted());
        // Three attempts for the columns, two for the rows and two for the ships. A refusal of the
        // rows does not send the columns back, or the count would be higher.
        QCOMPARE(random.reseeds(), 7);
        QCOMPARE(captions(fixture.window(), form1::columnNumber, Round::columns),
                 QStringList({"6", "5", "4", "3", "2", "1"}));
        QCOMPARE(captions(fixture.window(), form1::rowNumber, Round::rows), QStringList({"8", "1", "0", "10"}));
    }

    // Cells run along the rows, six to a row: cell 10 is row 2, column 4, so 6 + 10 = 16. The
    // wrong answers have the length of the right one, since a shorter text would not be judged at
    // all.
    void expectedSumsFollowTheirRowAndColumn_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("wrongOfSameLength");
        QTest::newRow("cell 1: 0 + 0") << 1 << "0" << "1";
        QTest::newRow("cell 5: 0 + 7") << 5 << "7" << "8";
        QTest::newRow("cell 10: 6 + 10") << 10 << "16" << "61";
        QTest::newRow("cell 18: 4 + 9") << 18 << "13" << "31";
        QTest::newRow("cell 20: 1 + 2") << 20 << "3" << "0";
        QTest::newRow("cell 24: 1 + 9") << 24 << "10" << "01";
    }
    void expectedSumsFollowTheirRowAndColumn()
    {
        QFETCH(int, cell);
        QFETCH(QString, right);
        QFETCH(QString, wrongOfSameLength);
        for (const QString& typed : {wrongOfSameLength, right}) {
            // A judged box is closed for the rest of the round, so each answer needs a board of
            // its own.
            BoardFixture fixture;
            fixture.startRound(knownColumns, knownRows, knownShips);
            fixture.claim(1);
            fixture.fire(cell);
            fixture.answer(typed);
            Shape& marker = fixture.window()[form1::segno(cell)];
            QCOMPARE(marker.isVisible(), typed == right);
            // Judged at exactly the sum's number of digits: the box is closed either way.
            QVERIFY(!fixture.window()[form1::risposta(cell)].isEnabled());
        }
    }

    void everyRoundStartsOnACleanBoard()
    {
        BoardFixture fixture;
        fixture.startRound(knownColumns, knownRows, knownShips);
        // Play the round out: six ships found, one answered right, one wrong.
        const int answeredRight = 5, answeredWrong = 18;
        // Players alternate from player 1. Six ships make an even number of turns, so the closing
        // claim after the loop is player 1's again.
        for (int index = 0; index < knownShips.size(); ++index) {
            fixture.claim(index % 2 + 1);
            const int cell = knownShips[index];
            fixture.fire(cell);
            if (cell == answeredRight)
                fixture.answer("7");
            if (cell == answeredWrong)
                fixture.answer("12");
        }
        fixture.claim(1);
        QCOMPARE(fixture.boxText(form1::messageStrip), Form1::roundOverMessage);
        QVERIFY(fixture.window()[form1::navi].isEnabled());

        // The new ships share no cell with the old ones, and the cells checked below include those
        // that were found, sunk and answered wrong.
        fixture.startRound({1, 2, 3, 4, 5, 6}, {7, 8, 9, 10}, {2, 3, 4, 6, 7, 8});
        FormWindow& window = fixture.window();
        for (int cell = 1; cell <= 24; ++cell) {
            QVERIFY(window[form1::casella(cell)].picture().isEmpty());
            // The closing claim had opened cells, so the new round has to shut them until player 1
            // claims.
            QVERIFY(!window[form1::casella(cell)].isEnabled());
            QVERIFY(!window[form1::segno(cell)].isVisible());
            TextBox& box = window[form1::risposta(cell)];
            QVERIFY(box.text().isEmpty());
            QVERIFY(box.isHidden());
            // The boxes of cells 5 and 18 were closed when they were judged. They must be enabled
            // again, or a ship drawn there later could not be answered.
            QVERIFY(box.isEnabled());
        }
        QCOMPARE(fixture.boxText(form1::messageStrip), QString());
        QCOMPARE(fixture.boxText(form1::playerBox(1)), QString());
        QCOMPARE(fixture.boxText(form1::playerBox(2)), QString());
        // With one player box enabled, the first claim of a round can come from player 1 alone.
        QVERIFY(window[form1::playerBox(1)].isEnabled());
        QVERIFY(!window[form1::playerBox(2)].isEnabled());
        QVERIFY(!window[form1::navi].isEnabled());
        QCOMPARE(fixture.board().round().conteggio, 0);
        QCOMPARE(captions(window, form1::columnNumber, Round::columns), QStringList({"1", "2", "3", "4", "5", "6"}));
    }
};

// These tests use real widgets, so they need the application object that this main creates.
QTEST_MAIN(RoundSetupTest)
#include "tst_round_setup.moc"
