// The real game on a private accessibility bus, read and played through libatspi as a screen
// reader (Orca) reads and drives it: every screen's controls with their names and states, a
// whole round through the controls' actions with the answers typed as real keys, and the events
// a reader announces when a ship is found and when it sinks.
#include "accessibility_bus.h"
#include "screen_reader.h"
#include "x_desktop.h"

#include "board/round.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title_layout.h"
#include "screens/form3_instructions_layout.h"
#include "screens/form4_credits_layout.h"

#include <QProcess>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// Applies only to the first appearance of the program on the bus, which includes launching the
// process. Everything after that falls under the shorter limit below.
constexpr int kStartMilliseconds = 30000;
// Polls end as soon as the program has reacted; the limit only stops a test that hangs.
constexpr int kReactionMilliseconds = 10000;

// These three event names serve twice: the reader is built with them in initTestCase(), and the
// tests pass the same constants to eventsFrom() when they count what was announced.
const QString nameChanged = QStringLiteral("object:property-change:accessible-name");
const QString focusMoved = QStringLiteral("focus:");
const QString enabledChanged = QStringLiteral("object:state-changed:enabled");
const QString pressAction = QStringLiteral("Press");
const QString programName = QStringLiteral("Corsalba");
const QString roundOverMessage = QStringLiteral("PREMI NAVI PER CONTINUARE");

// A line of a read-out, as Accessible::summary() and readOut() write it.
QString heard(int depth, const char* role, const QString& name, const char* states)
{
    // Two spaces per depth, so heard(2, "push button", "OK", "enabled") gives four spaces and then
    // push button "OK": enabled. The three values go into one arg() call, which fills the markers
    // in a single pass, so a percent sign in a control's name is never taken for a marker.
    return QString(depth * 2, u' ') + QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(role), name,
                                                                           QLatin1String(states));
}

// The numbers of a round, as their labels read them: "Colonna 3: 7", "Riga 2: 5".
struct Numbers {
    // Index 0 stays unused so that the numbers of rowOf() and columnOf() index directly. Entries
    // start at 0 and keep that value when readNumbers() stops early.
    std::array<int, Round::columns + 1> columns{}; // used 1..6
    std::array<int, Round::rows + 1> rows{};       // used 1..4
};

// Where a cell lies; once a round has drawn them, with the two numbers of its sum.
QString place(int cell, const Numbers* drawn = nullptr)
{
    // The row's number comes before the column's. Cell 18 lies in row 3, column 6; with 4 drawn
    // for the row and 9 for the column it reads "riga 3 colonna 6, 4 più 9".
    QString place = QStringLiteral("riga %1 colonna %2").arg(Round::rowOf(cell)).arg(Round::columnOf(cell));
    if (drawn)
        place += QStringLiteral(", %1 più %2").arg(drawn->rows[Round::rowOf(cell)]).arg(drawn->columns[Round::columnOf(cell)]);
    return place;
}

QString cellName(int cell, const QString& shows, const Numbers* drawn = nullptr)
{
    // With an empty text for what the cell shows, the result ends in ": " and is the beginning
    // shared by all states of that cell. The round test uses this to find a cell before it knows
    // what lies there.
    return QStringLiteral("Casella %1: %2").arg(place(cell, drawn), shows);
}

QString answerBoxName(int cell, const Numbers* drawn = nullptr)
{
    return QStringLiteral("Risposta per la casella ") + place(cell, drawn);
}

QString sunkBy(int player)
{
    return QStringLiteral("nave affondata dal giocatore %1").arg(player);
}

// A wrong answer as long as the right one, so that it is judged.
QString wrongAnswerFor(int sum)
{
    // The answer is judged once it has enough digits, so 9 has to become 8: 10 would add a digit.
    // 20 becomes 19, and other sums go up by one, as 13 to 14.
    const int wrong = sum == 9 || sum == 20 ? sum - 1 : sum + 1;
    return QString::number(wrong);
}

// The instruction lines, top to bottom as the layout numbers them.
QStringList instructionLines()
{
    // The vector holds pointers into the layout's own controls, not copies, so those controls must
    // outlive the sorting and the reading of captions below.
    std::vector<const layout::Control*> labels;
    for (const layout::Control& control : layout::instructionsScreen().controls) {
        if (control.kind == layout::Kind::Label)
            labels.push_back(&control);
    }
    std::sort(labels.begin(), labels.end(), [](const auto* a, const auto* b) { return a->tabIndex < b->tabIndex; });
    QStringList lines;
    for (const auto* label : labels)
        lines << label->caption.trimmed();
    // Captions are trimmed because the names heard on the bus are expected without the spaces
    // around them.
    return lines;
}

} // namespace

// Drives one running game through all its tests, which therefore depend on each other. Qt Test
// runs the slots in the order they are declared: the first needs the title screen, the second
// starts there, walks through the credits and instructions and leaves the board open, and the
// third plays on that board and quits the game. Moving, removing or running a slot alone changes
// the screen the next one meets. The helpers look controls up by accessible name and poll through
// the reader, since the game reacts in its own process.
class ScreenReaderTest : public QObject {
    Q_OBJECT

private:
    XDesktop desktop_;
    // The bus and the reader are created in initTestCase(), not with the test object, because the
    // reader must come after the bus has started and the environment points to it.
    std::unique_ptr<AccessibilityBus> bus_;
    std::unique_ptr<ScreenReader> reader_;
    QProcess game_;
    // The game's root on the bus, found by process ID in initTestCase(). Window searches start
    // from here.
    Accessible application_;

    // Returns false when the limit passes without the condition holding. Callers either verify the
    // result or check the state again afterwards, which gives a more telling failure.
    bool waitUntil(const std::function<bool()>& condition)
    {
        return reader_->waitUntil(condition, kReactionMilliseconds);
    }

    QStringList windowNames() const
    {
        QStringList names;
        for (const Accessible& window : application_.children())
            names << window.name();
        return names;
    }

    // The program's window that holds a control of this name, once the reader meets it.
    Accessible windowWith(const QString& controlName)
    {
        // The name is compared again after find(), because find() is also used here with only the
        // beginning of a name, as in "Colonna 3: ". If several windows hold the control, the last
        // one wins. After a timeout the result is empty, so callers verify it before use.
        Accessible found;
        waitUntil([&] {
            for (const Accessible& window : application_.children()) {
                if (window.find(controlName).name() == controlName)
                    found = window;
            }
            return bool(found);
        });
        return found;
    }

    // What the reader reads of the window, once it reads so; a difference shows line by line.
    void expectReadOut(const Accessible& window, const QStringList& expected)
    {
        // The result of the wait is dropped on purpose: the comparison after it fails with both
        // read-outs, which says more than a timeout.
        waitUntil([&] { return readOut(window) == expected; });
        QCOMPARE(readOut(window), expected);
    }

    // Fills a parameter instead of returning a value, because the QVERIFY macros leave a function
    // with a plain return. That return ends only this helper, so callers must ask
    // QTest::currentTestFailed() before they use the numbers.
    void readNumbers(const Accessible& board, Numbers& drawn)
    {
        for (int column = 1; column <= Round::columns; ++column) {
            const Accessible label = board.find(QStringLiteral("Colonna %1: ").arg(column));
            QVERIFY2(label, "a column number is not read");
            // Takes what follows the first ": ", so "Colonna 3: 7" gives 7. Text that is no number
            // would give 0.
            drawn.columns[column] = label.name().section(QStringLiteral(": "), 1).toInt();
        }
        for (int row = 1; row <= Round::rows; ++row) {
            const Accessible label = board.find(QStringLiteral("Riga %1: ").arg(row));
            QVERIFY2(label, "a row number is not read");
            drawn.rows[row] = label.name().section(QStringLiteral(": "), 1).toInt();
        }
    }

    // Checks the exact name, that the control offers the action, and that the action was accepted.
    // It doesn't check for an enabled control, which lets a test press a disabled one. The effect
    // may come later, so callers wait for it where needed.
    void press(const Accessible& within, const QString& controlName)
    {
        const Accessible control = within.find(controlName);
        QVERIFY2(control.name() == controlName, qPrintable(controlName));
        QVERIFY2(control.actions().contains(pressAction), qPrintable(controlName));
        QVERIFY2(control.doAction(pressAction), qPrintable(controlName));
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() keeps Qt Test from running any of the tests, so each
        // condition they all rely on is verified here.
        QVERIFY2(desktop_.isOpen(), "no X display: run under tests/desktop/on-desktop");
        bus_ = std::make_unique<AccessibilityBus>();
        const QString failure = bus_->start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The reader finds the accessibility bus as Orca does, through the desktop session.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->sessionAddress().toUtf8());
        // libatspi prefers this variable to asking the session bus. A value inherited from the
        // surrounding desktop would lead the reader to another accessibility bus.
        qunsetenv("AT_SPI_BUS_ADDRESS");
        // Has to follow the two environment changes, which decide the bus it reaches, and comes
        // before the game starts so that the reader is already there when the game appears.
        reader_ = std::make_unique<ScreenReader>(QStringList{nameChanged, focusMoved, enabledChanged});

        game_.setProcessEnvironment(bus_->environment());
        // The game's own output goes straight to the test's output, where its messages appear
        // beside a failure.
        game_.setProcessChannelMode(QProcess::ForwardedChannels);
        game_.start(QStringLiteral(CORSALBA_PROGRAM), {});
        QVERIFY(game_.waitForStarted());
        const bool registered = reader_->waitUntil(
            [&] {
                // Matched by process ID and not by name, so the name stays something for the first
                // test to check.
                for (const Accessible& application : reader_->applications()) {
                    if (application.processId() == game_.processId())
                        application_ = application;
                }
                return bool(application_);
            },
            kStartMilliseconds);
        QVERIFY2(registered, "the program never appeared on the accessibility bus");
    }

    void cleanupTestCase()
    {
        // Still running only when a test stopped before "esci" ended the game. Waiting after the
        // kill lets the process end before its bus is taken down.
        if (game_.state() != QProcess::NotRunning) {
            game_.kill();
            game_.waitForFinished();
        }
        // Released from the user to the used: the handle into the game first, then the reader,
        // then the bus both depend on.
        application_ = {};
        reader_.reset();
        bus_.reset();
    }

    void theProgramGoesByItsNameAndItsWindowsByTheirCaptions()
    {
        QCOMPARE(application_.name(), programName);
        const Accessible title = windowWith(QStringLiteral("info"));
        QVERIFY(title);
        QCOMPARE(title.role(), QStringLiteral("frame"));
        QCOMPARE(title.name(), layout::titleScreen().caption);
        // The title bar shows the caption alone.
        QList<unsigned long> windows;
        // The assignment inside the condition keeps the list that ended the wait, so first() below
        // has an element to return.
        QVERIFY(waitUntil([&] { return !(windows = desktop_.windowsOf(game_.processId())).isEmpty(); }));
        QCOMPARE(desktop_.titleBarText(windows.first()), layout::titleScreen().caption);
    }

    void everyScreenReadsItsControlsWithNamesAndStates()
    {
        const Accessible title = windowWith(QStringLiteral("info"));
        QVERIFY(title);
        const QString titleCaption = layout::titleScreen().caption;
        // Kept in a variable because it is expected twice: now, and after the credits close, when
        // every control must be enabled again and "info" must have the focus back.
        const QStringList titleReady{
            heard(0, "frame", titleCaption, "enabled visible showing"),
            heard(1, "filler", "", "enabled visible showing"),
            heard(2, "push button", "AVANTI TUTTA!!!", "enabled visible showing"),
            heard(2, "push button", "VAI ALLE ISTRUZIONI", "enabled visible showing"),
            heard(2, "push button", "TORNA IN PORTO", "enabled visible showing"),
            heard(1, "push button", "info", "enabled visible showing focused"),
        };
        expectReadOut(title, titleReady);

        // The credits, over a title screen that takes nothing meanwhile.
        const QStringList titlePictures{"AVANTI TUTTA!!!", "VAI ALLE ISTRUZIONI", "TORNA IN PORTO"};
        // Counted before the press, so that events it causes are included even if they arrive
        // before the first check, while older ones are left out.
        const qsizetype beforeCredits = reader_->eventCount();
        press(title, QStringLiteral("info"));
        const Accessible credits = windowWith(QStringLiteral("OK"));
        QVERIFY(credits);
        expectReadOut(credits, {
                                   heard(0, "dialog", layout::creditsScreen().caption, "enabled visible showing"),
                                   heard(1, "filler", "", "enabled visible showing focused"),
                                   heard(2, "label", "https://corsalba.example.org", "enabled visible showing"),
                                   heard(2, "label", "Programmi freeware          per la scuola primaria",
                                         "enabled visible showing"),
                                   heard(2, "label",
                                         "In caso di riscontro di errori, preghiamo cortesemente di contattarci:",
                                         "enabled visible showing"),
                                   heard(2, "label", "squadra@corsalba.example.org", "enabled visible showing"),
                                   heard(2, "label", "scuola@corsalba.example.org", "enabled visible showing"),
                                   heard(2, "push button", "OK", "enabled visible showing focused"),
                               });
        // Disabled, but still on display: "enabled" is gone from every line, "visible showing"
        // stays, and "info" has lost the focus to the dialog.
        expectReadOut(title, {
                                 heard(0, "frame", titleCaption, "visible showing"),
                                 heard(1, "filler", "", "visible showing"),
                                 heard(2, "push button", "AVANTI TUTTA!!!", "visible showing"),
                                 heard(2, "push button", "VAI ALLE ISTRUZIONI", "visible showing"),
                                 heard(2, "push button", "TORNA IN PORTO", "visible showing"),
                                 heard(1, "push button", "info", "visible showing"),
                             });
        // A reader that keeps what it has read learns it too.
        for (const QString& picture : titlePictures) {
            const Accessible control = title.find(picture);
            QVERIFY2(waitUntil([&] { return reader_->eventsFrom(control, enabledChanged, beforeCredits) > 0; }),
                     qPrintable(picture + " was disabled without a word"));
        }
        // Pressing a disabled picture is still accepted as an action, so what proves that nothing
        // happened is the unchanged list of windows.
        const QStringList underTheCredits = windowNames();
        press(title, QStringLiteral("AVANTI TUTTA!!!")); // the action runs before its reply comes
        QCOMPARE(windowNames(), underTheCredits);
        press(credits, QStringLiteral("OK"));
        QVERIFY(waitUntil([&] { return windowNames() == QStringList{titleCaption}; }));
        expectReadOut(title, titleReady);

        press(title, QStringLiteral("VAI ALLE ISTRUZIONI"));
        const Accessible instructions = windowWith(QStringLiteral("CORSALBA"));
        QVERIFY(instructions);
        QStringList instructionsRead{
            heard(0, "frame", layout::instructionsScreen().caption, "enabled visible showing"),
            heard(1, "push button", "CORSALBA", "enabled visible showing focused"),
            heard(1, "filler", "", "enabled visible showing"),
        };
        for (const QString& line : instructionLines())
            instructionsRead << heard(2, "label", line, "enabled visible showing");
        instructionsRead << heard(2, "push button", "TORNA IN PORTO", "enabled visible showing");
        expectReadOut(instructions, instructionsRead);

        press(instructions, QStringLiteral("CORSALBA"));
        const Accessible board = windowWith(QStringLiteral("navi"));
        QVERIFY(board);
        // Before a round, only "navi", "esci" and "INDIETRO" can be used. Players and cells are
        // shown but disabled, and the answer boxes are enabled but neither visible nor showing.
        // Names carry no sums yet, as nothing has been drawn.
        QStringList boardRead{
            heard(0, "frame", layout::boardScreen().caption, "enabled visible showing"),
            heard(1, "push button", "navi", "enabled visible showing focused"),
            heard(1, "push button", "esci", "enabled visible showing"),
            heard(1, "push button", "GIOCATORE 1", "visible showing"),
            heard(1, "push button", "GIOCATORE 2", "visible showing"),
            heard(1, "label", "Nessun messaggio", "enabled visible showing"),
            heard(1, "filler", "", "enabled visible showing"),
        };
        for (int cell = 1; cell <= Round::cells; ++cell)
            boardRead << heard(2, "push button", cellName(cell, "mare"), "visible showing");
        boardRead << heard(2, "push button", "INDIETRO", "enabled visible showing");
        for (int cell = 1; cell <= Round::cells; ++cell)
            boardRead << heard(1, "text", answerBoxName(cell), "enabled");
        expectReadOut(board, boardRead);
    }

    void aRoundPlayedThroughActionsWithTypedAnswers()
    {
        // Relies on the previous test having left the board open with no round started.
        const Accessible board = windowWith(QStringLiteral("navi"));
        QVERIFY2(board, "no board on the bus");
        // Typed keys go to the window that has the keyboard.
        QVERIFY(waitUntil([&] { return board.is("active"); }));
        // A button's action clicks it a moment later, as its animated press ends.
        press(board, QStringLiteral("navi"));
        // "navi" turning disabled is the sign that the round has begun, so the drawn numbers are
        // read only after this.
        QVERIFY(waitUntil([&] { return !board.find(QStringLiteral("navi")).is("enabled"); }));

        Numbers drawn;
        readNumbers(board, drawn);
        if (QTest::currentTestFailed())
            return;
        std::array<Accessible, Round::cells + 1> cells;
        std::array<Accessible, Round::cells + 1> answerBoxes;
        for (int cell = 1; cell <= Round::cells; ++cell) {
            // The handles are kept for the whole round and beyond, because a cell's name changes
            // with what it shows while the control stays the same.
            cells[cell] = board.find(cellName(cell, {}, &drawn));
            answerBoxes[cell] = board.find(answerBoxName(cell, &drawn));
            QVERIFY(cells[cell] && answerBoxes[cell]);
        }

        // Each turn a claim and one shot, at the cells in order; the first ship found gets a
        // wrong answer, the others the right one.
        int found = 0;
        int player = 1;
        // 3 - player switches between 1 and 2, also after a shot into the sea, so player 1 fires
        // at odd cells and player 2 at even ones. The switch also runs after the last ship: if
        // that lies under cell 24, player 2 sank or missed it and the loop ends with player 1
        // next.
        for (int cell = 1; found < Round::ships; ++cell, player = 3 - player) {
            // Stops before the arrays are read past their last cell if the board yields too few
            // ships.
            QVERIFY2(cell <= Round::cells, "six ships were not found");
            const QString where = QStringLiteral("player %1, cell %2").arg(player).arg(cell);
            press(board, QStringLiteral("GIOCATORE %1").arg(player));
            QVERIFY2(cells[cell].is("enabled"), qPrintable(where));
            const qsizetype beforeShot = reader_->eventCount();
            QVERIFY(cells[cell].doAction(pressAction));
            QVERIFY2(!cells[cell].is("enabled"), qPrintable(where + ": the shot left the cell open"));
            // Only sea here, so no answer is due and the turn passes to the other player.
            if (cells[cell].name() == cellName(cell, "mare", &drawn))
                continue;
            QCOMPARE(cells[cell].name(), cellName(cell, "nave", &drawn));
            ++found;

            // The reader hears the ship found, then the answer box that takes the keyboard.
            const Accessible& box = answerBoxes[cell];
            // Both waits count from beforeShot, so neither depends on which of the two events
            // comes first.
            QVERIFY2(waitUntil([&] { return reader_->eventsFrom(cells[cell], nameChanged, beforeShot) > 0; }),
                     qPrintable(where + ": no name change for the ship found"));
            QVERIFY2(waitUntil([&] { return reader_->eventsFrom(box, focusMoved, beforeShot) > 0; }),
                     qPrintable(where + ": the answer box took no focus"));
            QVERIFY(box.is("focused") && box.is("showing"));

            const int sum = drawn.rows[Round::rowOf(cell)] + drawn.columns[Round::columnOf(cell)];
            // found has already been raised for this ship, so it is 1 for the first one, which
            // gets the wrong answer.
            const bool right = found > 1;
            if (!right) {
                // Text handed over by assistive technology never reaches an answer.
                QVERIFY(!box.offersEditableText());
                // The right sum is handed over, so if either call got through, the box would show
                // text or the ship would be judged. The checks that follow look at the box and the
                // cell, not at what the calls return.
                box.setTextContents(QString::number(sum));
                box.insertText(0, QString::number(sum));
                QCOMPARE(box.text(), QString());
                QCOMPARE(cells[cell].name(), cellName(cell, "nave", &drawn));
                QVERIFY(box.is("enabled"));
            }
            const QString answer = right ? QString::number(sum) : wrongAnswerFor(sum);
            const qsizetype beforeAnswer = reader_->eventCount();
            // Each digit must show in the box before the next key is sent: for 13, first "1", then
            // "13". No confirming key follows, since the last digit alone brings the judgement.
            for (qsizetype typed = 1; typed <= answer.size(); ++typed) {
                desktop_.typeText(answer.at(typed - 1));
                QVERIFY2(waitUntil([&] { return box.text() == answer.left(typed); }), qPrintable(where));
            }
            // The box turning disabled marks the answer as judged; the cell's name is read only
            // after that.
            QVERIFY2(waitUntil([&] { return !box.is("enabled"); }), qPrintable(where + ": the answer was not judged"));
            QCOMPARE(box.text(), answer);
            if (right) {
                QCOMPARE(cells[cell].name(), cellName(cell, sunkBy(player), &drawn));
                QVERIFY2(reader_->eventsFrom(cells[cell], nameChanged, beforeAnswer) > 0,
                         qPrintable(where + ": no name change for the ship sunk"));
            } else {
                // After a wrong answer the ship stays found but not sunk. It still counts towards
                // the six that end the round.
                QCOMPARE(cells[cell].name(), cellName(cell, "nave", &drawn));
            }
        }

        // Six ships found: the next claim ends the round and opens "navi".
        const QString boxOf[] = {{}, QStringLiteral("GIOCATORE 1"), QStringLiteral("GIOCATORE 2")};
        // The loop has already switched players, so this is the one whose turn it would be. Index
        // 0 is a filler that lets the player's number pick the name.
        press(board, boxOf[player]);
        QCOMPARE(board.find(roundOverMessage).role(), QStringLiteral("label"));
        QVERIFY(board.find(QStringLiteral("navi")).is("enabled"));
        QVERIFY(!board.find(boxOf[1]).is("enabled") && !board.find(boxOf[2]).is("enabled"));
        press(board, QStringLiteral("navi"));
        // The message disappearing shows that the new round has started; reading the numbers
        // earlier could still give the old ones.
        QVERIFY(waitUntil([&] { return !board.find(roundOverMessage); }));
        Numbers redrawn;
        readNumbers(board, redrawn);
        if (QTest::currentTestFailed())
            return;
        // The handles from the finished round are used again: the same controls must now carry the
        // new numbers and hide every ship behind "mare".
        for (int cell = 1; cell <= Round::cells; ++cell)
            QCOMPARE(cells[cell].name(), cellName(cell, "mare", &redrawn));

        press(board, QStringLiteral("esci"));
        // Leaving by "esci" must end the process by itself, with exit code 0, and leaves
        // cleanupTestCase() nothing to kill.
        QVERIFY(game_.waitForFinished(kReactionMilliseconds));
        QCOMPARE(game_.exitStatus(), QProcess::NormalExit);
        QCOMPARE(game_.exitCode(), 0);
    }
};

// The test shows no Qt windows of its own, so it runs without a GUI application; the game has its
// own process.
QTEST_GUILESS_MAIN(ScreenReaderTest)
#include "tst_screen_reader.moc"
