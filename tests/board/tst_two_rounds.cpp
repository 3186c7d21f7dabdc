// Two children play two whole rounds through the screen alone, reading the numbers beside the
// grid as players do, with the program's own random source.
#include "board/random_source.h"
#include "controls/button.h"
#include "controls/form_window.h"
#include "controls/picture_box.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "recording_sequencer.h"
#include "screen_driver.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"

#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

struct RoundResult {
    int sunk = 0;
    int wrong = 0;
    int turns = 0;
};

// Plays one round: each player in turn fires at the next cell nobody has tried; on a hit he
// types the sum he reads from the labels (every third found ship he gets wrong on purpose).
RoundResult playRound(FormWindow& window)
{
    RoundResult result;
    int nextCell = 1;
    int found = 0;
    for (int player = 1;; player = 3 - player) {
        click(window, form1::playerBox(player));
        ++result.turns;
        if (window[form1::navi].isEnabled())
            return result; // that claim ended the round
        if (nextCell > 24)
            qFatal("every cell tried but the round did not end");
        const int cell = nextCell++;
        click(window, form1::casella(cell));
        TextBox& box = window[form1::risposta(cell)];
        if (!box.isVisible())
            continue;
        const int row = (cell - 1) / 6 + 1, column = (cell - 1) % 6 + 1;
        const int sum = window[form1::rowNumber(row)].caption().toInt() +
                        window[form1::columnNumber(column)].caption().toInt();
        const bool getItWrong = ++found % 3 == 0;
        typeText(QString::number(getItWrong ? (sum + 1) % 10 + 10 * (sum >= 10) : sum));
        result.sunk += window[form1::segno(cell)].isVisible();
        result.wrong += !box.isEnabled() && !window[form1::segno(cell)].isVisible();
    }
}

} // namespace

class TwoRoundsTest : public QObject {
    Q_OBJECT

private slots:
    void twoPlayersPlayTwoRounds()
    {
        ChannelRecorder recorder;
        SystemRandomSource random;
        Form1 board(random, recorder);
        board.show();
        QVERIFY(QTest::qWaitForWindowActive(&board.window()));
        FormWindow& window = board.window();
        for (int round = 1; round <= 2; ++round) {
            click(window, form1::navi);
            QCOMPARE(window[form1::messageStrip].printedLines(), QStringList());
            const RoundResult result = playRound(window);
            QCOMPARE(result.sunk + result.wrong, 6);
            QCOMPARE(result.wrong, 2);
            QCOMPARE(window[form1::messageStrip].printedLines(), QStringList{" PREMI NAVI PER CONTINUARE"});
            QVERIFY(!window[form1::playerBox(1)].isEnabled());
            QVERIFY(!window[form1::playerBox(2)].isEnabled());
            int markers = 0;
            for (int cell = 1; cell <= 24; ++cell)
                markers += window[form1::segno(cell)].isVisible();
            QCOMPARE(markers, 4);
            QVERIFY(save(snapshot(window), QStringLiteral("board-round-%1-over.png").arg(round)));
        }
    }
};

QTEST_MAIN(TwoRoundsTest)
#include "tst_two_rounds.moc"
