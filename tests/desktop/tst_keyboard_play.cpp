// A whole round played from the keyboard alone, with real X keys and no mouse event at all:
// player boxes, the cursor over the cells, answers, the end of the round and "navi".
#include "board_fixture.h"
#include "controls/button.h"
#include "controls/form_window.h"
#include "controls/picture_box.h"
#include "controls/surface.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "screen_driver.h"
#include "screens/form1_board_layout.h"
#include "x_desktop.h"

#include <QApplication>
#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// Long enough for the program to handle a key.
constexpr int kHandledMilliseconds = 150;

enum class Outcome { Miss, Right, Wrong };

struct Turn {
    int player;
    int cell;
    QString typed;
    Outcome outcome;
    const char* fireKey; // Space or Enter
};

// The cursor as a player sees it: the yellow frame inside a cell.
bool showsCursor(const QImage& seen, const QRect& cell)
{
    constexpr int frameMiddle = 4; // the middle of the frame's line, inside the cell's edge
    const QPoint edges[] = {{cell.center().x(), cell.top() + frameMiddle},
                            {cell.center().x(), cell.bottom() - frameMiddle},
                            {cell.left() + frameMiddle, cell.center().y()},
                            {cell.right() - frameMiddle, cell.center().y()}};
    return std::all_of(std::begin(edges), std::end(edges), [&](QPoint at) {
        const QColor colour = seen.pixelColor(at);
        return colour.red() > 200 && colour.green() > 170 && colour.blue() < 90;
    });
}

// Every mouse press and release the program receives.
class MouseCounter : public QObject {
public:
    MouseCounter() { qApp->installEventFilter(this); }
    int events = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick)
            ++events;
        return false;
    }
};

} // namespace

class KeyboardPlayTest : public QObject {
    Q_OBJECT

private:
    XDesktop desktop_;

    void press(const char* key)
    {
        desktop_.pressKey(key);
        settle(kHandledMilliseconds);
    }

    // The cell the cursor is on, as seen on the screen; 0 when none shows it.
    int cursorCell(BoardFixture& fixture)
    {
        FormWindow& window = fixture.window();
        const QImage seen = snapshot(window).scaled(window.size());
        int found = 0;
        for (int cell = 1; cell <= Round::cells; ++cell) {
            if (showsCursor(seen, window[form1::casella(cell)].geometry()))
                found = found == 0 ? cell : -1;
        }
        return found;
    }

    void moveCursorTo(BoardFixture& fixture, int cell)
    {
        const int from = cursorCell(fixture);
        QVERIFY2(from > 0, "no cursor on the cells");
        const int columns = Round::columns;
        const int across = (cell - 1) % columns - (from - 1) % columns;
        const int down = (cell - 1) / columns - (from - 1) / columns;
        for (int step = 0; step < qAbs(across); ++step)
            press(across > 0 ? "Right" : "Left");
        for (int step = 0; step < qAbs(down); ++step)
            press(down > 0 ? "Down" : "Up");
        QCOMPARE(cursorCell(fixture), cell);
    }

private slots:
    void initTestCase() { QVERIFY2(desktop_.isOpen(), "no X display: run under tests/desktop/on-desktop"); }

    void aWholeRoundFromTheKeyboard()
    {
        BoardFixture fixture;
        FormWindow& window = fixture.window();
        MouseCounter mouse;
        const auto focused = [] { return QApplication::focusWidget(); };
        PictureBox* playerBoxes[] = {nullptr, &window[form1::playerBox(1)], &window[form1::playerBox(2)]};

        // Cell 1 expects 0, 5 expects 7, 10 expects 16, 18 expects 13, 20 expects 3, 24 expects 10.
        QCOMPARE(focused(), &window[form1::navi]);
        fixture.scriptRound(knownColumns, knownRows, knownShips);
        press("space");
        QCOMPARE(window[form1::columnNumber(4)].caption(), QStringLiteral("10"));

        const Turn turns[] = {
            {1, 1, "0", Outcome::Right, "space"},   {2, 5, "8", Outcome::Wrong, "Return"},
            {1, 2, "", Outcome::Miss, "space"},     {2, 18, "13", Outcome::Right, "Return"},
            {1, 10, "16", Outcome::Right, "space"}, {2, 20, "3", Outcome::Right, "space"},
            {1, 24, "10", Outcome::Right, "space"},
        };
        for (const Turn& turn : turns) {
            const QString place = QStringLiteral("player %1, cell %2").arg(turn.player).arg(turn.cell);
            QVERIFY2(focused() == playerBoxes[turn.player], qPrintable(place));
            press("space");
            QCOMPARE(fixture.board().round().giocatore, turn.player);
            QVERIFY2(focused() == &window.surface(), qPrintable(place));
            moveCursorTo(fixture, turn.cell);
            press(turn.fireKey);
            QVERIFY(!window[form1::casella(turn.cell)].isEnabled());
            if (turn.outcome != Outcome::Miss) {
                TextBox& box = window[form1::risposta(turn.cell)];
                QVERIFY2(focused() == &box, qPrintable(place));
                desktop_.typeText(turn.typed);
                settle(kHandledMilliseconds);
                QCOMPARE(box.text(), turn.typed);
                QVERIFY(!box.isEnabled());
            }
            const Shape& marker = window[form1::segno(turn.cell)];
            QCOMPARE(marker.isVisible(), turn.outcome == Outcome::Right);
            if (turn.outcome == Outcome::Right)
                QCOMPARE(marker.fillColor(), turn.player == 1 ? QColor(Qt::red) : QColor(Qt::blue));
            QVERIFY2(focused() == playerBoxes[3 - turn.player], qPrintable(place + ": the keyboard went elsewhere"));
        }

        // Six ships hit: the next claim ends the round and hands the keyboard to "navi".
        QCOMPARE(fixture.board().round().conteggio, 6);
        press("space");
        QCOMPARE(fixture.boxText(form1::messageStrip), Form1::roundOverMessage);
        QCOMPARE(focused(), &window[form1::navi]);
        fixture.scriptRound({1, 3, 4, 6, 8, 2}, {5, 7, 9, 3}, {2, 3, 4, 6, 7, 8});
        press("Return");
        QCOMPARE(window[form1::columnNumber(4)].caption(), QStringLiteral("6"));
        QCOMPARE(fixture.boxText(form1::messageStrip), QString());
        QCOMPARE(focused(), playerBoxes[1]);
        QCOMPARE(mouse.events, 0);
    }

    void theCursorShowsOnlyWhileTheKeyboardIsInUse()
    {
        BoardFixture fixture;
        FormWindow& window = fixture.window();
        fixture.scriptRound(knownColumns, knownRows, knownShips);
        press("space");
        press("space");
        QVERIFY(cursorCell(fixture) > 0);
        // A click elsewhere: the mouse is in use, and no cell is singled out.
        desktop_.click(desktop_.onScreen(window, centreOf(window, form1::messageStrip)));
        settle(kHandledMilliseconds);
        QCOMPARE(cursorCell(fixture), 0);
    }
};

QTEST_MAIN(KeyboardPlayTest)
#include "tst_keyboard_play.moc"
