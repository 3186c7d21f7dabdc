// What assistive technology reads of each screen, through Qt's accessibility interface:
// the program's name, names, roles, enabled and focused states, each window's controls in the
// Tab key's order, the board cells as children of the surface, the press action, and answer
// boxes that read as text but take none from assistive technology.
#include "board_fixture.h"
#include "controls/form_window.h"
#include "controls/surface.h"
#include "controls/text_box.h"
#include "program_fixture.h"
#include "screen_driver.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "screens/form3_instructions.h"
#include "screens/form3_instructions_layout.h"
#include "screens/form4_credits.h"
#include "screens/form4_credits_layout.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// Qt owns the interface and caches it per object, so callers must not delete it. Asking twice for
// a living object gives the same pointer, which the tests that compare interfaces rely on. An
// object Qt has no interface for gives null.
QAccessibleInterface* accessibleOf(QObject& object)
{
    return QAccessible::queryAccessibleInterface(&object);
}

// Every interface below root, as a reader walks the tree.
QList<QAccessibleInterface*> descendants(QAccessibleInterface* root)
{
    // The root itself is left out, and each child comes just before its own descendants. That
    // makes the list's order the reading order that surfaceNames() reports.
    QList<QAccessibleInterface*> found;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        found << child << descendants(child);
    }
    return found;
}

// The interface of the control with this object name, found by walking the window's tree.
QAccessibleInterface* reached(FormWindow& window, const QString& controlName)
{
    // The search goes down from the window instead of asking the control itself, so a control that
    // exists but is missing from the tree comes back as null. Interfaces without a QObject behind
    // them are passed over, since they have no object name to compare.
    for (QAccessibleInterface* item : descendants(accessibleOf(window))) {
        if (item->object() && item->object()->objectName() == controlName)
            return item;
    }
    return nullptr;
}

// Lets a test pass a layout constant directly; the control's type is only deduced, and the lookup
// goes by name alone.
template <typename ControlType>
QAccessibleInterface* reached(FormWindow& window, const layout::Named<ControlType>& control)
{
    return reached(window, control.name);
}

template <typename ControlType>
QString nameOf(FormWindow& window, const layout::Named<ControlType>& control)
{
    // A missing control yields a marker text instead of a null pointer, so that the comparison
    // fails with a readable value and the test does not crash.
    QAccessibleInterface* item = reached(window, control);
    return item ? item->text(QAccessible::Name) : QStringLiteral("<not exposed>");
}

// The names a reader meets on the window's surface, in reading order.
QStringList surfaceNames(FormWindow& window)
{
    QStringList names;
    for (QAccessibleInterface* item : descendants(accessibleOf(window.surface())))
        names << item->text(QAccessible::Name);
    return names;
}

// Presses without looking at the disabled state, so that tests can check that a closed control
// ignores the press. The action must therefore be listed even by a disabled control. A failed
// QVERIFY here leaves only this helper: the calling test is marked as failed but runs on.
template <typename ControlType>
void press(FormWindow& window, const layout::Named<ControlType>& control)
{
    QAccessibleInterface* item = reached(window, control);
    QVERIFY2(item && item->actionInterface(), qPrintable(control.name));
    QVERIFY(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Where a cell lies in the round with known numbers, with the two numbers of its sum.
QString place(int row, int column)
{
    // Rows and columns count from 1, the lists of numbers from 0. Row 2, column 4 has the numbers
    // 6 and 10, so it reads "riga 2 colonna 4, 6 più 10", and 16 is the answer its box expects.
    return QStringLiteral("riga %1 colonna %2, %3 più %4")
        .arg(row)
        .arg(column)
        .arg(knownRows[row - 1])
        .arg(knownColumns[column - 1]);
}

QString cellName(int row, int column, const QString& shows)
{
    // Both texts go in with one arg() call, so nothing inside the first can be taken for a place
    // marker of the second.
    return QStringLiteral("Casella %1: %2").arg(place(row, column), shows);
}

// The window's children as a reader meets them: the controls' names, "surface" for the
// surface that holds the windowless controls.
QStringList childrenOf(FormWindow& window)
{
    // Only direct children are listed: the windowless controls stay hidden behind the single
    // "surface" entry. Each child must have a QObject, because its name is read without a check.
    QAccessibleInterface* root = accessibleOf(window);
    QStringList names;
    for (int i = 0; i < root->childCount(); ++i) {
        QObject* child = root->child(i)->object();
        names << (qobject_cast<Surface*>(child) ? QStringLiteral("surface") : child->objectName());
        // indexOfChild() must undo child(). Where it does not, an extra entry lengthens the list,
        // so the caller's comparison fails at that spot.
        if (root->indexOfChild(root->child(i)) != i)
            names << QStringLiteral("<index differs>");
    }
    return names;
}

} // namespace

// Each test builds its own fixture, so no game state passes from one to another and the tests can
// run singly or in any order.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Switches Qt's accessibility on for the whole run, so that the tests do not depend on a
    // screen reader being connected.
    void initTestCase() { QAccessible::setActive(true); }

    // After "navi", player 1's claim and a shot at cell 5 (a ship).
    void boardControlsCarryNamesAndStates_data()
    {
        // Column names and types must match the QFETCH lines of the test below, which Qt checks
        // only at run time. Each row gets a fresh board brought to the same point.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focused");
        QTest::newRow("navi") << form1::navi.name << QAccessible::Button << "navi" << "DISPONI LE NAVI" << false
                              << false;
        QTest::newRow("esci") << form1::esci.name << QAccessible::Button << "esci" << "TORNA IN PORTO" << true
                              << false;
        // The claimed box is disabled and has its text as description too; the other player's box,
        // in the next row, is still enabled and has an empty description.
        QTest::newRow("red box") << form1::playerBox(1).name << QAccessible::Button << "GIOCATORE 1"
                                 << "GIOCATORE 1" << false << false;
        QTest::newRow("blue box") << form1::playerBox(2).name << QAccessible::Button << "GIOCATORE 2" << "" << true
                                  << false;
        QTest::newRow("wheel") << form1::backWheel.name << QAccessible::Button << "INDIETRO" << "" << true << false;
        QTest::newRow("column 4") << form1::columnNumber(4).name << QAccessible::StaticText << "Colonna 4: 10" << ""
                                  << true << false;
        QTest::newRow("row 2") << form1::rowNumber(2).name << QAccessible::StaticText << "Riga 2: 6" << "" << true
                               << false;
        // A cell's name gives what it shows, so a hit reads "nave". This cell and the untouched
        // one after it are both disabled, because a shot closes the sea until the next claim.
        QTest::newRow("found ship") << form1::casella(5).name << QAccessible::Button << cellName(1, 5, "nave") << ""
                                    << false << false;
        QTest::newRow("empty sea") << form1::casella(6).name << QAccessible::Button << cellName(1, 6, "mare") << ""
                                   << false << false;
        // The hit moves the keyboard to this cell's answer box, the only row here that expects
        // focus.
        QTest::newRow("answer box") << form1::risposta(5).name << QAccessible::EditableText
                                    << "Risposta per la casella " + place(1, 5) << "" << true << true;
    }
    void boardControlsCarryNamesAndStates()
    {
        QFETCH(QString, control);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(bool, enabled);
        QFETCH(bool, focused);
        // The order matters: the numbers and ships are set first, then a turn is claimed, since
        // without a claim the cells cannot be fired at.
        BoardFixture fixture;
        fixture.startRound(knownColumns, knownRows, knownShips);
        fixture.claim(1);
        fixture.fire(5);
        QAccessibleInterface* item = reached(fixture.window(), control);
        QVERIFY2(item, "not in the window's accessible tree");
        QCOMPARE(item->role(), role);
        QCOMPARE(item->text(QAccessible::Name), name);
        QCOMPARE(item->text(QAccessible::Description), description);
        // The states are bit fields: the negation here and the bool() below turn them into plain
        // bools that QCOMPARE can compare with the expected ones.
        QCOMPARE(!item->state().disabled, enabled);
        QCOMPARE(bool(item->state().focused), focused);
        QVERIFY(!item->state().invisible);
        QVERIFY(item->rect().isValid());
    }

    void cellsTellWhatTheyShowAndWhetherTheyCanBeFiredAt()
    {
        BoardFixture fixture;
        FormWindow& board = fixture.window();
        QCOMPARE(nameOf(board, form1::casella(1)), QStringLiteral("Casella riga 1 colonna 1: mare")); // no numbers yet
        fixture.startRound(knownColumns, knownRows, knownShips);
        // Starting a round is not enough to open the sea; the claim on the next line does that.
        QVERIFY(reached(board, form1::casella(2))->state().disabled);
        fixture.claim(1);
        QVERIFY(!reached(board, form1::casella(2))->state().disabled);
        fixture.fire(5);
        // Cell 5 lies in row 1, column 5, and 7 is its right sum, so the name gains the player who
        // sank the ship.
        fixture.answer("7");
        QCOMPARE(nameOf(board, form1::casella(5)), cellName(1, 5, "nave affondata dal giocatore 1"));
        fixture.claim(2);
        QVERIFY(reached(board, form1::casella(5))->state().disabled); // answered: can no longer be fired at
        QVERIFY(!reached(board, form1::casella(2))->state().disabled);
        // With six columns, cell 18 is the last of row 3. Its sum, 13, has two digits.
        fixture.fire(18);
        fixture.answer("13");
        QCOMPARE(nameOf(board, form1::casella(18)), cellName(3, 6, "nave affondata dal giocatore 2"));
        fixture.claim(1);
        fixture.fire(1);
        fixture.answer("5"); // wrong: the ship stays afloat
        QCOMPARE(nameOf(board, form1::casella(1)), cellName(1, 1, "nave"));
        fixture.claim(2);
        fixture.fire(2);
        // A miss reads just like a cell never fired at: the name does not tell them apart.
        QCOMPARE(nameOf(board, form1::casella(2)), cellName(1, 2, "mare"));
    }

    void theSurfaceListsTheCellsAndNumbersInReadingOrder()
    {
        BoardFixture fixture;
        fixture.startRound(knownColumns, knownRows, knownShips);
        // The expected order is all column numbers, then each row's number followed by its cells,
        // and the wheel last.
        QStringList expected;
        for (int column = 1; column <= knownColumns.size(); ++column)
            expected << QStringLiteral("Colonna %1: %2").arg(column).arg(knownColumns[column - 1]);
        for (int row = 1; row <= knownRows.size(); ++row) {
            expected << QStringLiteral("Riga %1: %2").arg(row).arg(knownRows[row - 1]);
            for (int column = 1; column <= knownColumns.size(); ++column)
                expected << cellName(row, column, "mare");
        }
        expected << "INDIETRO";
        QCOMPARE(surfaceNames(fixture.window()), expected);
        QAccessibleInterface* surface = accessibleOf(fixture.window().surface());
        // The tree must agree with itself in each direction: index to child and back, child to
        // parent, and a point on the screen to the child under it. Both rect() and childAt() use
        // screen coordinates, so the centre can be passed on as it is.
        for (int i = 0; i < surface->childCount(); ++i) {
            QCOMPARE(surface->indexOfChild(surface->child(i)), i);
            QCOMPARE(surface->child(i)->parent()->object(), &fixture.window().surface());
            const QPoint centre = surface->child(i)->rect().center();
            QCOMPARE(surface->childAt(centre.x(), centre.y()), surface->child(i));
        }
    }

    void thePressActionPlaysAsAClick()
    {
        BoardFixture fixture;
        FormWindow& board = fixture.window();
        fixture.startRound(knownColumns, knownRows, knownShips);
        press(board, form1::casella(5)); // no turn claimed: the cell cannot be fired at
        QCOMPARE(nameOf(board, form1::casella(5)), cellName(1, 5, "mare"));
        press(board, form1::playerBox(1));
        QCOMPARE(fixture.boxText(form1::playerBox(1)), QStringLiteral("GIOCATORE 1"));
        press(board, form1::casella(5));
        QCOMPARE(nameOf(board, form1::casella(5)), cellName(1, 5, "nave"));
        QVERIFY(reached(board, form1::casella(6))->state().disabled); // the shot closed every cell
        // The press must also move the focus as a shot does, to the answer box of the cell that
        // was hit.
        QVERIFY(reached(board, form1::risposta(5))->state().focused);
        press(board, form1::playerBox(1)); // its turn is taken: the box is disabled
        QCOMPARE(fixture.boxText(form1::playerBox(1)), QStringLiteral("GIOCATORE 1"));
    }

    void theMessageStripReadsWhatItPrintsAndANewRoundClearsTheCells()
    {
        BoardFixture fixture;
        fixture.startRound(knownColumns, knownRows, knownShips);
        // The players take turns: index 0 gives player 1, index 1 player 2, index 2 player 1
        // again. No answer is typed after the hits.
        for (int index = 0; index < knownShips.size(); ++index) {
            fixture.claim(index % 2 + 1);
            fixture.fire(knownShips[index]);
        }
        // With every ship found, this further claim brings up the message instead of opening
        // another turn.
        fixture.claim(1);
        QAccessibleInterface* strip = reached(fixture.window(), form1::messageStrip);
        QVERIFY(strip);
        QCOMPARE(strip->role(), QAccessible::StaticText);
        QCOMPARE(strip->text(QAccessible::Name), QStringLiteral("PREMI NAVI PER CONTINUARE"));
        // Cell 5 held a ship before and has none in this list, so "nave" left over from the old
        // round would show. The strip's interface is kept from before the new round and must read
        // the new state.
        fixture.startRound(knownColumns, knownRows, {2, 3, 4, 6, 7, 8});
        QCOMPARE(nameOf(fixture.window(), form1::casella(5)), cellName(1, 5, "mare"));
        QCOMPARE(strip->text(QAccessible::Name), QStringLiteral("Nessun messaggio"));
    }

    void theProgramGoesByItsNameAndItsWindowsAreFramesAndADialog()
    {
        ProgramFixture fixture;
        QCOMPARE(accessibleOf(*qApp)->text(QAccessible::Name), QStringLiteral("Corsalba"));
        FormWindow& title = fixture.program().title().window();
        QCOMPARE(accessibleOf(title)->role(), QAccessible::Window);
        QCOMPARE(accessibleOf(title)->text(QAccessible::Name), fixture.program().title().screen().caption);
        QCOMPARE(title.windowTitle(), fixture.program().title().screen().caption);
        // The credits must be opened before their window is asked for its role.
        click(title, form2::info);
        QCOMPARE(accessibleOf(fixture.program().credits().window())->role(), QAccessible::Dialog);
    }

    // The layout's focus order, with the surface in the place of its first windowless control.
    void eachWindowListsItsControlsInTheTabOrder()
    {
        ProgramFixture fixture;
        Program& program = fixture.program();
        QCOMPARE(childrenOf(program.title().window()), (QStringList{"surface", form2::info.name}));
        click(program.title().window(), form2::info);
        QCOMPARE(childrenOf(program.credits().window()), QStringList{"surface"});
        // The credits have to be closed first: while they are open the title is disabled and its
        // wheel would not respond.
        press(program.credits().window(), form4::ok);
        press(program.title().window(), form2::instructionsWheel);
        QCOMPARE(childrenOf(program.instructions().window()), (QStringList{form3::toBoard.name, "surface"}));
        click(program.instructions().window(), form3::toBoard);
        QStringList board{form1::navi.name, form1::esci.name, form1::playerBox(1).name, form1::playerBox(2).name,
                          form1::messageStrip.name, "surface"};
        // The answer boxes are children of the window, not of the surface, and follow it in order
        // of cell number.
        for (int cell = 1; cell <= Round::cells; ++cell)
            board << form1::risposta(cell).name;
        QCOMPARE(childrenOf(program.board().window()), board);
    }

    void aDisabledWindowsControlsAreDisabledAndTakeNoPress()
    {
        ProgramFixture fixture;
        FormWindow& title = fixture.program().title().window();
        click(title, form2::info);
        QAccessibleInterface* start = reached(title, form2::nameZone);
        QVERIFY(start && start->state().disabled);
        // The action is still offered on the disabled title, but pressing it must neither open the
        // board nor close the credits.
        press(title, form2::nameZone);
        QVERIFY(!fixture.program().board().isLoaded());
        QVERIFY(fixture.program().credits().isLoaded());
    }

    void answerBoxesReadAsTextButTakeNoneFromAssistiveTechnology()
    {
        BoardFixture fixture;
        FormWindow& board = fixture.window();
        fixture.startRound(knownColumns, knownRows, knownShips);
        fixture.claim(1);
        // Cell 10 is row 2, column 4: 6 plus 10.
        fixture.fire(10); // expects 16
        TextBox& box = board[form1::risposta(10)];
        QAccessibleInterface* item = accessibleOf(box);
        QCOMPARE(item->role(), QAccessible::EditableText);
        QVERIFY(item->state().editable && item->state().focused);
        // The box calls itself editable, as a player can type in it, yet offers no interface for
        // editing its text.
        QVERIFY(!item->editableTextInterface());
        QAccessibleTextInterface* text = item->textInterface();
        QVERIFY(text);
        // The other way in is setText(). It is tried with the right sum, and the box must stay
        // empty.
        item->setText(QAccessible::Value, "16");
        QCOMPARE(box.text(), QString());

        // The first digit alone does not complete the answer, so the text, cursor and digit
        // position can be checked while the box is still being filled.
        fixture.answer("1");
        QCOMPARE(text->characterCount(), 1);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("1"));
        QCOMPARE(item->text(QAccessible::Value), QStringLiteral("1"));
        QCOMPARE(text->cursorPosition(), 1);
        const QRect digit = text->characterRect(0);
        QVERIFY2(item->rect().contains(digit), "the digit is drawn outside its box");
        // The digit's centre must lead back to offset 0, while the box's corner, where no
        // character is drawn, gives -1. An offset past the last character has a null rectangle.
        QCOMPARE(text->offsetAtPoint(digit.center()), 0);
        QCOMPARE(text->offsetAtPoint(item->rect().topLeft()), -1);
        QVERIFY(text->characterRect(1).isNull());

        // The second digit makes 16 and settles the answer; the box's text can still be read
        // afterwards.
        fixture.answer("6");
        QCOMPARE(nameOf(board, form1::casella(10)), cellName(2, 4, "nave affondata dal giocatore 1"));
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("16"));
    }

    void theOtherScreensNameWhatAPlayerUses()
    {
        ProgramFixture fixture;
        FormWindow& title = fixture.program().title().window();
        QCOMPARE(surfaceNames(title), (QStringList{"AVANTI TUTTA!!!", "VAI ALLE ISTRUZIONI", "TORNA IN PORTO"}));
        QCOMPARE(nameOf(title, form2::info), QStringLiteral("info"));
        QVERIFY(reached(title, form2::info)->state().focused);

        click(title, form2::info);
        FormWindow& credits = fixture.program().credits().window();
        const QStringList chalk = surfaceNames(credits);
        // Only the presence of these two lines is checked, not their order; on failure the whole
        // list is printed.
        QVERIFY2(chalk.contains("OK") && chalk.contains("squadra@corsalba.example.org"), qPrintable(chalk.join('|')));
        QCOMPARE(reached(credits, form4::ok)->role(), QAccessible::Button);
        QVERIFY(accessibleOf(title)->state().disabled); // the title waits under the credits
        press(credits, form4::ok);
        QVERIFY(!fixture.program().credits().isLoaded());

        // This press works only because closing the credits has enabled the title again.
        press(title, form2::instructionsWheel);
        FormWindow& instructions = fixture.program().instructions().window();
        const QStringList lines = surfaceNames(instructions);
        QCOMPARE(lines.first(), QStringLiteral("I S T R U Z I O N I"));
        QVERIFY(lines.contains("Comincia il giocatore n. 1."));
        QCOMPARE(lines.last(), QStringLiteral("TORNA IN PORTO"));
        QCOMPARE(nameOf(instructions, form3::toBoard), QStringLiteral("CORSALBA"));
    }
};

// Creates the QApplication that the windows and qApp need, then runs the test slots in the order
// they are declared.
QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
