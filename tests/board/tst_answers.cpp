// Typing and judging answers in the boxes of found ships.
#include "board_fixture.h"
#include "controls/form_window.h"
#include "controls/picture_box.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "pictures/catalogue.h"
#include "screen_driver.h"
#include "screens/form1_board_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// None means the answer is still open: nothing has been judged and the box goes on taking digits.
enum class Verdict { None, Right, Wrong };

} // namespace

// Lets a Verdict travel through the QVariant behind addColumn and QFETCH.
Q_DECLARE_METATYPE(Verdict)

class AnswersTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so every row starts on a new
    // board with the known round already drawn and no player's claim made.
    void init()
    {
        fixture_ = std::make_unique<BoardFixture>();
        fixture_->startRound(knownColumns, knownRows, knownShips);
    }
    void cleanup() { fixture_.reset(); }

    // An answer is judged once it has as many digits as the sum. Cell 5 expects 7, so one digit
    // decides it; cell 18 expects 13, so a 1 waits and the second digit settles it, 13 right and
    // 14 wrong.
    void typedAnswersAreJudged_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<QString>("boxAfter");
        QTest::addColumn<Verdict>("verdict");
        using K = QList<Qt::Key>;
        QTest::newRow("sum 7: 7 is right at once") << 5 << K{Qt::Key_7} << "7" << Verdict::Right;
        QTest::newRow("sum 7: 3 is wrong at once") << 5 << K{Qt::Key_3} << "3" << Verdict::Wrong;
        QTest::newRow("sum 0: 0 is right") << 1 << K{Qt::Key_0} << "0" << Verdict::Right;
        QTest::newRow("sum 13: 1 waits") << 18 << K{Qt::Key_1} << "1" << Verdict::None;
        QTest::newRow("sum 13: 1 3 is right") << 18 << K{Qt::Key_1, Qt::Key_3} << "13" << Verdict::Right;
        QTest::newRow("sum 13: 1 4 is wrong") << 18 << K{Qt::Key_1, Qt::Key_4} << "14" << Verdict::Wrong;
        QTest::newRow("sum 13: backspace empties, nothing judged")
            << 18 << K{Qt::Key_1, Qt::Key_Backspace} << "" << Verdict::None;
        // Slash and colon are the characters directly before 0 and after 9, so they catch a digit
        // range that is off by one at either end. The 1 typed first must survive all the other
        // keys.
        QTest::newRow("sum 13: keys that are no digits type nothing")
            << 18
            << K{Qt::Key_1, Qt::Key_Slash, Qt::Key_Colon, Qt::Key_A, Qt::Key_Space, Qt::Key_Minus, Qt::Key_Return,
                 Qt::Key_Left, Qt::Key_Shift}
            << "1" << Verdict::None;
        QTest::newRow("sum 13: after stray keys 3 is still right")
            << 18 << K{Qt::Key_1, Qt::Key_A, Qt::Key_Space, Qt::Key_3} << "13" << Verdict::Right;
    }
    void typedAnswersAreJudged()
    {
        QFETCH(int, cell);
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(QString, boxAfter);
        QFETCH(Verdict, verdict);
        fixture_->claim(1);
        fixture_->fire(cell);
        // Drops what the round start, the claim and the shot recorded, because checkVerdict
        // compares the whole list of commands.
        fixture_->recorder().clear();
        // The keys go straight to the box rather than through the focus, so these rows test
        // judging alone.
        for (Qt::Key key : keys)
            QTest::keyClick(&fixture_->window()[form1::risposta(cell)], key);
        checkVerdict(cell, boxAfter, verdict);
    }

    void theMarkerTakesTheColourOfThePlayer_data()
    {
        QTest::addColumn<int>("player");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("player 1: red") << 1 << QColor(255, 0, 0);
        QTest::newRow("player 2: blue") << 2 << QColor(0, 0, 255);
    }
    void theMarkerTakesTheColourOfThePlayer()
    {
        QFETCH(int, player);
        QFETCH(QColor, colour);
        fixture_->claim(1);
        // Player 2 takes the turn after player 1 has claimed, so the marker must follow the latest
        // claim.
        if (player == 2)
            fixture_->claim(2);
        fixture_->fire(5);
        fixture_->answer("7");
        FormWindow& window = fixture_->window();
        // Cell 5 is third in knownShips, hence the wreck picture numbered 3.
        QCOMPARE(window[form1::casella(5)].picture(), catalogue::picture(u"relitto3"));
        QCOMPARE(window[form1::segno(5)].fillColor(), colour);
        // The fill colour is only a property; the pixel at the marker's centre shows that it is
        // really painted and that nothing covers it.
        const QImage seen = snapshot(window);
        QCOMPARE(seen.pixelColor(window[form1::segno(5)].geometry().center()), colour);
    }

    void aKeyPressedWhileAnotherIsHeldStartsAgain()
    {
        // Sum 7: 2 pressed while 1 is still down finds the box full and empties it first.
        fixture_->claim(1);
        fixture_->fire(5);
        TextBox& box = fixture_->window()[form1::risposta(5)];
        QTest::keyPress(&box, Qt::Key_1);
        QTest::keyPress(&box, Qt::Key_2);
        // Cleared after both presses, so the wrong-answer cue must come from the release that
        // follows. The box then holds only 2, which is already one digit long and is not 7.
        fixture_->recorder().clear();
        QTest::keyRelease(&box, Qt::Key_1);
        checkVerdict(5, "2", Verdict::Wrong);
    }

    // Typing is the only way in: whatever arrives otherwise types nothing and is not judged,
    // and the box still takes the answer typed after it.
    void textThatIsNotTypedNeverReachesABox_data()
    {
        // The first column picks the way the text arrives, the second is the text. Several rows
        // bring 13, the right sum for cell 18, so a box that let it in would show it or even sink
        // the ship.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::newRow("Ctrl+V: the sum") << "Ctrl+V" << "13";
        QTest::newRow("Ctrl+V: a long text") << "Ctrl+V" << QString(5000, QLatin1Char('7'));
        QTest::newRow("Shift+Insert: the sum") << "Shift+Insert" << "13";
        // One character to the reader, but two UTF-16 units in a QString.
        QTest::newRow("a key typing a character outside the basic plane") << "key" << QString::fromUtf8("\U0001F600");
        QTest::newRow("a key typing two characters") << "key" << "13";
        QTest::newRow("an input method's text") << "input method" << "13";
        QTest::newRow("a drop") << "drop" << "13";
    }
    void textThatIsNotTypedNeverReachesABox()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        fixture_->claim(1);
        fixture_->fire(18);
        fixture_->recorder().clear();
        TextBox& box = fixture_->window()[form1::risposta(18)];
        QApplication::clipboard()->setText(text);
        if (how == "Ctrl+V") {
            QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        } else if (how == "Shift+Insert") {
            QTest::keyClick(&box, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (how == "key") {
            // The key code says nothing, so the box can judge this event only by the text it
            // carries.
            QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, text, Qt::NoModifier);
        } else if (how == "input method") {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(&box, &commit);
        } else if (how == "drop") {
            // The drag events keep only a pointer to this data, so it has to outlive both
            // sendEvent calls. The enter event goes first, as in a real drag.
            QMimeData dropped;
            dropped.setText(text);
            const QPointF middle = QRectF(box.rect()).center();
            QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&box, &enter);
            QDropEvent drop(middle, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&box, &drop);
        }
        // Besides the empty box this demands an empty recorder, which is why the typed answer
        // below needs no clearing before its own check.
        checkVerdict(18, "", Verdict::None);
        fixture_->answer("13");
        checkVerdict(18, "13", Verdict::Right);
    }

    // An answer belongs to the turn whose shot found its ship: once the turn changes, the last
    // digit of a half-typed answer sinks nothing, for either player.
    void aBoxLeftHalfTypedTakesNoMoreDigits_data()
    {
        QTest::addColumn<QString>("turnChange");
        QTest::newRow("the other player claims") << "claim";
        QTest::newRow("the claim that ends the round") << "round over";
        QTest::newRow("navi after the round") << "navi";
    }
    void aBoxLeftHalfTypedTakesNoMoreDigits()
    {
        QFETCH(QString, turnChange);
        FormWindow& window = fixture_->window();
        // Cell 18 (sum 13) is the sixth ship found when the round is to end.
        int player = 1;
        // Finds the other five ships with the players taking turns: player 1 fires at 1, 10 and
        // 24, player 2 at 5 and 20. That leaves player 2 to find cell 18, and player 1's claim
        // after it ends the round.
        if (turnChange != "claim") {
            for (int cell : {1, 5, 10, 20, 24}) {
                fixture_->claim(player);
                fixture_->fire(cell);
                player = 3 - player;
            }
        }
        fixture_->claim(player);
        fixture_->fire(18);
        fixture_->answer("1");
        fixture_->claim(3 - player);
        if (turnChange == "navi")
            fixture_->startRound(knownColumns, knownRows, knownShips);
        fixture_->recorder().clear();

        // The digit is tried by two routes: through a click and whatever then holds the focus, and
        // as a key sent to the box itself. Neither may complete 13.
        click(window, form1::risposta(18));
        fixture_->answer("3");
        QTest::keyClick(&window[form1::risposta(18)], Qt::Key_3);

        QVERIFY(fixture_->recorder().commands().isEmpty());
        QVERIFY(!window[form1::segno(18)].isVisible());
        TextBox& box = window[form1::risposta(18)];
        // A new round wipes the half answer: the box is hidden and empty, and the cell looks like
        // an unshot one again.
        if (turnChange == "navi") {
            QVERIFY(!box.isVisible());
            QCOMPARE(box.text(), QString());
            QCOMPARE(window[form1::casella(18)].picture(), window[form1::emptyCell].picture());
            return;
        }
        // The ship stays found and unsunk, its half answer shown, for the rest of the round.
        QCOMPARE(box.text(), QString("1"));
        QVERIFY(box.isVisible());
        QVERIFY(!box.isEnabled());
        // Cell 18 is second in knownShips, so its unsunk picture is that of ship 2.
        QCOMPARE(window[form1::casella(18)].picture(), window[form1::shipTemplate(2)].picture());
        QVERIFY(!window[form1::casella(18)].isEnabled());
        // Even the player who found the ship cannot fire at it again, unlike a ship whose box was
        // left empty.
        fixture_->claim(player);
        QVERIFY(!window[form1::casella(18)].isEnabled());
        QCOMPARE(box.text(), QString("1"));
    }

    // A ship found but left without a digit can be fired at again; only the turn that finds it
    // again answers it.
    void anEmptyBoxAnswersOnlyForTheTurnThatFindsItsShipAgain()
    {
        FormWindow& window = fixture_->window();
        fixture_->claim(1);
        fixture_->fire(18);
        fixture_->claim(2);
        // The click does give the box the focus, so the digits below are refused because of the
        // turn and not because they went elsewhere.
        click(window, form1::risposta(18));
        QCOMPARE(QApplication::focusWidget(), &window[form1::risposta(18)]);
        fixture_->recorder().clear();
        fixture_->answer("13");
        QCOMPARE(window[form1::risposta(18)].text(), QString());
        QVERIFY(fixture_->recorder().commands().isEmpty());
        // The recorder is not cleared after this shot, so finding the same ship again must record
        // no command; otherwise the check of the right-answer cue would fail.
        fixture_->fire(18);
        QCOMPARE(QApplication::focusWidget(), &window[form1::risposta(18)]);
        fixture_->answer("13");
        checkVerdict(18, "13", Verdict::Right);
        // Blue is player 2, who answered, although player 1 found the ship first.
        QCOMPARE(window[form1::segno(18)].fillColor(), QColor(0, 0, 255));
    }

    // The keyboard never lands in another answer box after a judged answer: keys typed on
    // reach no cell, and the next move is at hand.
    void afterAJudgedAnswerTheKeyboardGoesToTheNextMove_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("wrong, then more digits") << "52" << Verdict::Wrong;
        QTest::newRow("right, then more digits") << "72" << Verdict::Right;
    }
    void afterAJudgedAnswerTheKeyboardGoesToTheNextMove()
    {
        QFETCH(QString, typed);
        QFETCH(Verdict, verdict);
        FormWindow& window = fixture_->window();
        // Two ships found: cell 18 (sum 13) left empty, then cell 5 (sum 7).
        fixture_->claim(1);
        fixture_->fire(18);
        fixture_->claim(2);
        fixture_->fire(5);
        // The box of the ship just found takes the focus, not the empty one at cell 18.
        QCOMPARE(QApplication::focusWidget(), &window[form1::risposta(5)]);
        fixture_->recorder().clear();
        fixture_->answer(typed.left(1));
        checkVerdict(5, typed.left(1), verdict);
        // Player 2 has just been judged, so the focus moves to player 1's box, ready for the next
        // claim.
        QCOMPARE(QApplication::focusWidget(), &window[form1::playerBox(1)]);
        fixture_->recorder().clear();
        // For 52 the 5 was judged above and only the 2 is typed here. It must leave the empty box
        // of cell 18 untouched and still open.
        fixture_->answer(typed.mid(1));
        QCOMPARE(window[form1::risposta(18)].text(), QString());
        QVERIFY(window[form1::risposta(18)].isEnabled());
        QVERIFY(!window[form1::segno(18)].isVisible());
        QVERIFY(fixture_->recorder().commands().isEmpty());
    }

private:
    // Checks everything a verdict shows. An open answer keeps the box enabled, a judged one locks
    // it with its digits still visible, and only a right one shows the marker and the sunk
    // picture. The cell itself is disabled in all three cases. Callers clear the recorder
    // beforehand, since its commands must match the expected cue exactly.
    void checkVerdict(int cell, const QString& boxAfter, Verdict verdict)
    {
        FormWindow& window = fixture_->window();
        TextBox& box = window[form1::risposta(cell)];
        QCOMPARE(box.text(), boxAfter);
        QCOMPARE(window[form1::segno(cell)].isVisible(), verdict == Verdict::Right);
        QCOMPARE(box.isEnabled(), verdict == Verdict::None);
        QVERIFY(box.isVisible());
        QCOMPARE(window[form1::casella(cell)].isEnabled(), false);
        // Ships are numbered from 1 in the order of knownShips, so cell 18 at index 1 is ship 2.
        // The cell must be in that list, as a miss would give ship 0.
        const int ship = int(knownShips.indexOf(cell)) + 1;
        const Picture shown = window[form1::casella(cell)].picture();
        const auto shipShown = verdict == Verdict::Right ? form1::sunkTemplate(ship) : form1::shipTemplate(ship);
        QCOMPARE(shown, window[shipShown].picture());
        const QStringList expected = verdict == Verdict::Right   ? rightAnswerCue
                                     : verdict == Verdict::Wrong ? wrongAnswerCue
                                                                 : QStringList();
        QCOMPARE(fixture_->recorder().commands(), expected);
    }

    std::unique_ptr<BoardFixture> fixture_;
};

// Creates the QApplication before any test runs; the widgets, the clipboard and the focus checks
// depend on it.
QTEST_MAIN(AnswersTest)
#include "tst_answers.moc"
