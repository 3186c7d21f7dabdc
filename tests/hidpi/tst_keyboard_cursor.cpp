// The keyboard's cell cursor at this run's device pixel ratio (QT_SCALE_FACTOR): a thick
// yellow line edged in dark on both sides, drawn inside its cell only, never over a number or
// an answer box. Writes keyboard-cursor@<ratio>x.png.
#include "board/round.h"
#include "board_fixture.h"
#include "controls/form_window.h"
#include "controls/keyboard_grid.h"
#include "controls/picture_box.h"
#include "controls/surface.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "screen_driver.h"

#include <QTest>
#include <QtMath>

#include <cmath>
#include <vector>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kShipCell = 5; // knownShips: a ship, whose sum is 7
constexpr int kColourTolerance = 60;
const QColor cursorYellow(0xFF, 0xD7, 0x00);
constexpr int cursorWidth = 3; // device-independent pixels of yellow
constexpr int darkestEdge = 80; // each channel at most this on the dark edges

// Moves the cursor to the top left cell, then to this one (cells row by row from 1).
void moveCursorTo(int cell)
{
    for (int step = 0; step < Round::rows + Round::columns; ++step)
        typeKey(step < Round::rows ? Qt::Key_Up : Qt::Key_Left);
    for (int step = 1; step < Round::columnOf(cell); ++step)
        typeKey(Qt::Key_Right);
    for (int step = 1; step < Round::rowOf(cell); ++step)
        typeKey(Qt::Key_Down);
}

qreal ratio()
{
    return qApp->devicePixelRatio();
}

QRect toDevice(const QRect& logical)
{
    return {QPoint(qRound(logical.left() * ratio()), qRound(logical.top() * ratio())),
            QSize(qRound(logical.width() * ratio()), qRound(logical.height() * ratio()))};
}

bool isYellow(QColor colour)
{
    return std::abs(colour.red() - cursorYellow.red()) + std::abs(colour.green() - cursorYellow.green()) +
               std::abs(colour.blue() - cursorYellow.blue()) <=
           kColourTolerance;
}

bool isDark(QColor colour)
{
    return colour.red() <= darkestEdge && colour.green() <= darkestEdge && colour.blue() <= darkestEdge;
}

// From outside a cell's side inwards, at the side's middle: whether a dark edge, a yellow line
// at least this thick and a dark edge again follow one another.
bool crossesCursorLine(const QImage& seen, QPoint from, QPoint inward, int steps, int thickness)
{
    enum class Part { Outside, OuterEdge, Yellow, InnerEdge } part = Part::Outside;
    int yellow = 0;
    for (int step = 0; step < steps; ++step) {
        const QColor colour = seen.pixelColor(from + inward * step);
        if (part == Part::Outside && isDark(colour))
            part = Part::OuterEdge;
        else if ((part == Part::OuterEdge || part == Part::Yellow) && isYellow(colour)) {
            part = Part::Yellow;
            ++yellow;
        } else if (part == Part::Yellow && isDark(colour))
            return yellow >= thickness;
    }
    return false;
}

// An answer box's face, within its frame: the rounded, antialiased frame lets a little of what
// lies beneath show through.
QRect faceOf(const QRect& box)
{
    const int frame = qCeil(2 * ratio());
    return box.adjusted(frame, frame, -frame, -frame);
}

// The bounding box of the pixels where two pictures of the same window differ, but for one area.
QRect differences(const QImage& one, const QImage& other, const QRect& ignored)
{
    QRect found;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            if (!ignored.contains(x, y) && one.pixel(x, y) != other.pixel(x, y))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

} // namespace

class KeyboardCursorTest : public QObject {
    Q_OBJECT

private slots:
    void drawnInsideItsCellOnly()
    {
        BoardFixture fixture;
        FormWindow& window = fixture.window();
        // From the keyboard: the round, player 1's claim, a ship found and answered wrong (its
        // box stays shown), then player 2's claim: the cursor goes back to the grid.
        fixture.scriptRound(knownColumns, knownRows, knownShips);
        typeKey(Qt::Key_Space);
        typeKey(Qt::Key_Space);
        moveCursorTo(kShipCell);
        typeKey(Qt::Key_Space);
        typeText(QStringLiteral("8"));
        QCOMPARE(window[form1::risposta(kShipCell)].text(), QStringLiteral("8"));
        typeKey(Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), &window.surface());
        // Onto the answered ship's cell: closed, but the cursor may rest there.
        moveCursorTo(kShipCell);
        const KeyboardGrid& grid = *window.surface().keyboardGrid();
        QVERIFY(grid.cursorShown());
        const Image& cell = window[form1::casella(kShipCell)];
        QCOMPARE(grid.cursorArea(), cell.geometry());
        const QImage withCursor = snapshot(window);
        save(withCursor, QStringLiteral("keyboard-cursor@%1x.png").arg(ratio()));

        // A click on the message strip puts the mouse in use: the cursor goes (and the strip,
        // which takes the focus, shows it).
        click(window, form1::messageStrip);
        QVERIFY(!grid.cursorShown());
        const QImage without = snapshot(window);
        const QRect strip = toDevice(window[form1::messageStrip].geometry());

        const QRect cellOnScreen = toDevice(cell.geometry());
        const QRect changed = differences(withCursor, without, strip);
        QVERIFY2(cellOnScreen.contains(changed), qPrintable(QStringLiteral("changed %1,%2 %3x%4 outside the cell")
                                                                 .arg(changed.x()).arg(changed.y())
                                                                 .arg(changed.width()).arg(changed.height())));
        const TextBox& box = window[form1::risposta(kShipCell)];
        QVERIFY(box.isVisible());
        const QRect face = faceOf(toDevice(box.geometry()));
        QCOMPARE(withCursor.copy(face), without.copy(face));
        std::vector<layout::Named<Label>> numbers;
        for (int column = 1; column <= Round::columns; ++column)
            numbers.push_back(form1::columnNumber(column));
        for (int row = 1; row <= Round::rows; ++row)
            numbers.push_back(form1::rowNumber(row));
        for (const auto& number : numbers) {
            const QRect label = toDevice(window[number].geometry());
            QVERIFY2(withCursor.copy(label) == without.copy(label), qPrintable(number.name));
        }

        // Every side: dark, a whole yellow line, dark, at the side's middle.
        const int thickness = int(std::floor(cursorWidth * ratio())) - 1;
        const int depth = cellOnScreen.width() / 4;
        const QPoint middle = cellOnScreen.center();
        QVERIFY(crossesCursorLine(withCursor, {cellOnScreen.left(), middle.y()}, {1, 0}, depth, thickness));
        QVERIFY(crossesCursorLine(withCursor, {cellOnScreen.right(), middle.y()}, {-1, 0}, depth, thickness));
        QVERIFY(crossesCursorLine(withCursor, {middle.x(), cellOnScreen.bottom()}, {0, -1}, depth, thickness));
        // The top side's middle may lie under the answer box; a quarter along it does not.
        const int quarter = cellOnScreen.left() + cellOnScreen.width() / 4;
        QVERIFY(crossesCursorLine(withCursor, {quarter, cellOnScreen.top()}, {0, 1}, depth, thickness));
    }
};

QTEST_MAIN(KeyboardCursorTest)
#include "tst_keyboard_cursor.moc"
