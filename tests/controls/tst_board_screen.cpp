// The board screen as laid out and as its load leaves it, seen through real events and pixels.
#include "controls/button.h"
#include "controls/form_window.h"
#include "controls/surface.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "pictures/catalogue.h"
#include "recording_sequencer.h"
#include "screen_driver.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"
#include "scripted_random.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// Shows a freshly loaded board and checks its layout, its painting and its reaction to events,
// without starting a round. For each test init builds and shows a new Form1, and cleanup destroys
// it. The tests find controls through the layout names and compare snapshots of the window with
// the catalogue's pictures, or with an earlier snapshot of the same window. The pixel checks
// depend on the cell and sprite sizes given here.
constexpr int cellPixels = 104;
constexpr int spritePixels = 100;

// Grey runs from 0 to 255, so the limit of 40 accepts a line that is not pure black.
bool isDark(QRgb pixel) { return qGray(pixel) < 40; }

} // namespace

class BoardScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        board_ = std::make_unique<Form1>(random_, sound_);
        board_->show();
        // Snapshots and visibility checks need a window that is really on the screen, so the test
        // waits for it to be exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&board_->window()));
    }
    void cleanup() { board_.reset(); }

    void clientAreaIsTheLayoutsSize()
    {
        QCOMPARE(board_->window().size(), QSize(792, 566));
        QVERIFY(save(snapshot(board_->window()), QStringLiteral("board.png")));
        QCOMPARE(board_->window().windowTitle(), QStringLiteral("Squadra Corsalba    CORSALBA  Addizioni con somma entro 20"));
    }

    void afterLoadNothingOfTheGameIsVisible()
    {
        FormWindow& window = board_->window();
        for (int cell = 1; cell <= 24; ++cell) {
            QVERIFY(!window[form1::risposta(cell)].isVisible());
            QVERIFY(!window[form1::segno(cell)].isVisible());
        }
        for (int ship = 1; ship <= Round::ships; ++ship) {
            QVERIFY(!window[form1::shipTemplate(ship)].isVisible());
            QVERIFY(!window[form1::sunkTemplate(ship)].isVisible());
        }
        QVERIFY(!window[form1::emptyCell].isVisible());
    }

    void afterLoadNoCellReactsToAClick()
    {
        FormWindow& window = board_->window();
        int reactions = 0;
        for (int cell = 1; cell <= 24; ++cell) {
            // Both signals are watched because a cell reacts to either: a click fires the shot,
            // and a button let go over the cell ends the turn's shot even without a click.
            connect(&window[form1::casella(cell)], &WindowlessControl::clicked, this, [&] { ++reactions; });
            connect(&window[form1::casella(cell)], &WindowlessControl::mouseUp, this, [&] { ++reactions; });
        }
        for (int cell = 1; cell <= 24; ++cell)
            click(window, form1::casella(cell));
        QCOMPARE(reactions, 0);
        // The count is checked as well, in case a click reached the round by another way than
        // these two signals.
        QCOMPARE(board_->round().conteggio, 0);
    }

    void cellsLieOnTheGridEachFramed_data()
    {
        // Cells touch, so their corners are 104 pixels apart: cell 18 is row 3, column 6, at x =
        // 120 + 5 * 104 = 640 and y = 80 + 2 * 104 = 288.
        QTest::addColumn<int>("cell");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("cell 1, top left") << 1 << QPoint(120, 80);
        QTest::newRow("cell 6, top right") << 6 << QPoint(640, 80);
        QTest::newRow("cell 7, second row") << 7 << QPoint(120, 184);
        QTest::newRow("cell 18, end of third row") << 18 << QPoint(640, 288);
        QTest::newRow("cell 24, bottom right") << 24 << QPoint(640, 392);
    }
    void cellsLieOnTheGridEachFramed()
    {
        QFETCH(int, cell);
        QFETCH(QPoint, topLeft);
        FormWindow& window = board_->window();
        QCOMPARE(window[form1::casella(cell)].geometry(), QRect(topLeft, QSize(cellPixels, cellPixels)));

        // The frame is a thin dark line along the box, on the last pixel before each edge, so
        // that touching cells share it; inside it the sea shows unchanged.
        const QImage seen = snapshot(window);
        const QImage sea = catalogue::picture(u"mare").pixmap(1).toImage();
        const int middle = cellPixels / 2;
        // The top and left lines lie at -1, just outside the box, and the other two at 103, its
        // last pixel. In the first row, cell 1 has its right line at 120 + 103 = 223, and cell 2
        // its left line at 224 - 1 = 223.
        for (const QPoint edge : {QPoint(middle, -1), QPoint(-1, middle), QPoint(cellPixels - 1, middle),
                                  QPoint(middle, cellPixels - 1)}) {
            QVERIFY(isDark(seen.pixel(topLeft + edge)));
            // The bare sea must be light at the same point, or a dark patch of the picture could
            // pass for the frame.
            QVERIFY(!isDark(sea.pixel(topLeft + edge)));
        }
        QCOMPARE(seen.pixel(topLeft + QPoint(middle, middle)), sea.pixel(topLeft + QPoint(middle, middle)));
    }

    void windowedControlIsDrawnOverAWindowlessOne()
    {
        // "navi" overlaps the ship in the corner, a picture on the surface below it.
        FormWindow& window = board_->window();
        const QRect button = window[form1::navi].geometry();
        const QRect ship = window[form1::cornerShip].geometry();
        const QRect overlap = button.intersected(ship);
        QVERIFY(!overlap.isEmpty());
        const QImage seen = snapshot(window);
        // The middle of the overlap belongs to both controls, so the button's face colour there
        // shows which of them is on top.
        const QColor face = seen.pixelColor(overlap.center());
        QCOMPARE(face, QColor(0x00, 0xC0, 0xC0));
    }

    void spriteSitsInTheCellsCornerAndShowsTheSeaThrough()
    {
        FormWindow& window = board_->window();
        Image& cell = window[form1::casella(14)];
        const QRect box = cell.geometry();
        // The two snapshots differ by the setPicture between them and nothing else, so each
        // changed pixel comes from the sprite.
        const QImage before = snapshot(window);
        cell.setPicture(catalogue::picture(u"nave2"));
        const QImage after = snapshot(window);

        // The sprite's transparent top-left corner leaves the sea as it was.
        const QPoint corner = box.topLeft() + QPoint(3, 3);
        QCOMPARE(after.pixel(corner), before.pixel(corner));
        // The strip between the 100-pixel sprite and the 104-pixel cell is untouched.
        for (int y = box.top() + 2; y < box.top() + cellPixels - 2; y += 7) {
            // Offset 101 lies past the sprite, which covers 0 to 99, and before the frame line at
            // 103. The loop leaves out the two rows at the top and bottom to stay clear of the
            // frame there.
            const QPoint strip(box.left() + spritePixels + 1, y);
            QCOMPARE(after.pixel(strip), before.pixel(strip));
        }
        // The ship itself is drawn inside the top-left 100 by 100 pixels.
        int changed = 0;
        for (int y = box.top(); y < box.top() + spritePixels; ++y)
            for (int x = box.left(); x < box.left() + spritePixels; ++x)
                changed += after.pixel(x, y) != before.pixel(x, y);
        // The square holds 10,000 pixels. More than 500 changed ones show a drawn ship and not a
        // few stray pixels, without fixing its exact shape.
        QVERIFY2(changed > 500, qPrintable(QString::number(changed)));
    }

    void tabFromNaviLandsOnTheMessageStrip()
    {
        FormWindow& window = board_->window();
        // Qt reports a focus widget just for an active window, so being exposed is not enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), &window[form1::navi]);
        typeKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), form1::messageStrip.name);
    }

    void windowlessControlsShowTheirTips()
    {
        FormWindow& window = board_->window();
        Surface& surface = window.surface();
        const auto tipAt = [&](const layout::Named<Image>& control) {
            const QPoint at = centreOf(window, control);
            // A windowless control is no widget and cannot receive the event itself. It goes to
            // the surface, which has to find the control under the point; the event needs that
            // point in surface and in screen coordinates.
            QHelpEvent help(QEvent::ToolTip, at, surface.mapToGlobal(at));
            QApplication::sendEvent(&surface, &help);
            // With no tip on the screen the result is an empty string, so a missing tip fails the
            // comparison.
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(form1::backWheel), QStringLiteral("INDIETRO"));
    }

    void aGivenPictureComparesEqualToItsSourceOnly()
    {
        FormWindow& window = board_->window();
        Image& cell = window[form1::casella(3)];
        const int given = 3;
        // The cell takes the picture of the hidden template, and the comparisons below need that
        // to equal its own source and differ from the other ships, the sunk ships and the empty
        // cell.
        cell.setPicture(window[form1::shipTemplate(given)].picture());
        QVERIFY(cell.picture() == window[form1::shipTemplate(given)].picture());
        for (int ship = 1; ship <= Round::ships; ++ship) {
            if (ship != given)
                QVERIFY(cell.picture() != window[form1::shipTemplate(ship)].picture());
            QVERIFY(cell.picture() != window[form1::sunkTemplate(ship)].picture());
        }
        QVERIFY(cell.picture() != window[form1::emptyCell].picture());
        // The picture of emptyCell is itself empty, so giving it to a cell is the way to clear the
        // cell.
        cell.setPicture(window[form1::emptyCell].picture());
        QVERIFY(cell.picture().isEmpty());
    }

    // The sea is rendered while the board is up, and let go when it unloads; the next load
    // paints the same sea, rendered afresh.
    void unloadLetsTheBackgroundGo()
    {
        const Picture sea = catalogue::picture(u"mare");
        const qreal ratio = board_->window().devicePixelRatioF();
        const QImage shown = snapshot(board_->window());
        // The cache key changes when a pixmap is rendered anew. Asking twice and getting the same
        // key shows that the sea is kept while the board is up.
        const qint64 whileShown = sea.pixmap(ratio).cacheKey();
        QCOMPARE(sea.pixmap(ratio).cacheKey(), whileShown);

        board_->unload();
        board_->show();
        QVERIFY(QTest::qWaitForWindowExposed(&board_->window()));
        // The Picture held in sea since the start must not keep the old rendering alive. A new key
        // proves that it was dropped, and the equal snapshot that the new one looks the same.
        QVERIFY(sea.pixmap(ratio).cacheKey() != whileShown);
        QCOMPARE(snapshot(board_->window()), shown);
    }

private:
    ChannelRecorder sound_; // unheard
    // No values are scripted, since no test here presses "navi" and so nothing is drawn.
    ScriptedRandom random_;
    // Declared after the sound and the random source it is built with, so it is destroyed before
    // them.
    std::unique_ptr<Form1> board_;
};

QTEST_MAIN(BoardScreenTest)
#include "tst_board_screen.moc"
