// Every change of screen and every way out of the program, from real clicks and keys.
#include "controls/button.h"
#include "controls/form_window.h"
#include "controls/picture_box.h"
#include "controls/surface.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "program_fixture.h"
#include "screen_driver.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "screens/form3_instructions.h"
#include "screens/form3_instructions_layout.h"
#include "screens/form4_credits.h"
#include "screens/form4_credits_layout.h"

#include <QApplication>
#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// One input by the player, as plain data so that it can sit in a table row. Qt's meta-type system
// asks for the default constructor, since the test columns carry this type.
struct Action {
    Action() = default;
    // Takes the layout's typed name but keeps only its text, so that controls of different types
    // fit in one QList<Action>. Without a key argument the action is a click.
    template <typename ControlType>
    Action(QString screen, const layout::Named<ControlType>& control, Qt::Key key = Qt::Key_unknown)
        : screen(std::move(screen)), control(control.name), key(key)
    {
    }

    QString screen;  // "Form1".."Form4"
    QString control; // clicked, or activated from the keyboard when key is set (a windowless
                     // control through its surface, which holds the keyboard for it)
    Qt::Key key = Qt::Key_unknown;
};

// Checks that fail in here return from this function only: the failure is recorded, but the
// calling test goes on with its next line. The input itself comes last on both paths, because it
// may unload the very screen it is sent to, and nothing uses window or control after it.
void perform(Program& program, const Action& action)
{
    FormWindow& window = formNamed(program, action.screen).window();
    if (action.key == Qt::Key_unknown) {
        click(window, action.control);
        return;
    }
    // The name may belong to a real widget or to a windowless control. The cast below gives null
    // for the second kind, which is then replaced by the surface.
    QObject* named = window.control(action.control);
    QWidget* control = qobject_cast<QWidget*>(named);
    if (auto* windowless = qobject_cast<WindowlessControl*>(named)) {
        // The surface passes keys on to its keyboard target, so without this check the key could
        // act on another control and the row would test the wrong thing.
        QCOMPARE(window.surface().keyboardTarget(), windowless);
        control = &window.surface();
    }
    // Still null if the name led to neither a widget nor a windowless control.
    QVERIFY(control);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // A window manager may make the window active a moment before the toolkit gives the
    // keyboard to its control.
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QTest::keyClick(control, action.key);
}

// These three start from the title screen, so they fit a new fixture as the first step, and
// toBoard fits again once the board's wheel has led back there.
const Action toBoard{"Form2", form2::nameZone};
const Action toInstructions{"Form2", form2::instructionsWheel};
const Action toCredits{"Form2", form2::info};

} // namespace

// Has to stand at global scope, outside the namespaces. With the element types declared,
// QList<Action> and Standings can be used as columns too.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Standing)

class NavigationTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the actions that lead to the starting screen, the action under test, the
    // exact log it must leave, and how Form1 to Form4 stand afterwards, in that order.
    void everyChangeOfScreen_data()
    {
        // The column names must match the variables fetched in everyChangeOfScreen, and each row
        // must stream its values in this order with exactly these types, hence the spelled-out
        // QList<Action>{} for no steps.
        QTest::addColumn<QList<Action>>("before");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<Standings>("after");
        using S = Standing;
        // The order counts: the next screen is loaded before the former one is unloaded. The
        // credits unload nothing, because the title stays loaded beneath them, disabled.
        const QStringList titleToBoard{"Form2.MMControl1 Stop", "load Form1", "unload Form2"};
        const QStringList titleToCredits{"Form2.MMControl1 Close", "load Form4"};
        const QStringList instructionsToBoard{"load Form1", "unload Form3"};

        QTest::newRow("title: the name opens the board")
            << QList<Action>{} << toBoard << titleToBoard << Standings{S::Enabled, S::Unloaded, S::Unloaded, S::Unloaded};
        QTest::newRow("title: the notice opens the board")
            << QList<Action>{} << Action{"Form2", form2::notice} << titleToBoard
            << Standings{S::Enabled, S::Unloaded, S::Unloaded, S::Unloaded};
        QTest::newRow("title: the wheel opens the instructions")
            << QList<Action>{} << toInstructions
            << QStringList{"Form2.MMControl1 Close", "load Form3", "unload Form2"}
            << Standings{S::Unloaded, S::Unloaded, S::Enabled, S::Unloaded};
        QTest::newRow("title: info opens the credits")
            << QList<Action>{} << toCredits << titleToCredits
            << Standings{S::Unloaded, S::Disabled, S::Unloaded, S::Enabled};
        QTest::newRow("title: Space on info opens the credits")
            << QList<Action>{} << Action{"Form2", form2::info, Qt::Key_Space} << titleToCredits
            << Standings{S::Unloaded, S::Disabled, S::Unloaded, S::Enabled};
        QTest::newRow("title: Enter on info opens the credits")
            << QList<Action>{} << Action{"Form2", form2::info, Qt::Key_Return} << titleToCredits
            << Standings{S::Unloaded, S::Disabled, S::Unloaded, S::Enabled};
        // Here the title is unloaded as a step of its own before the end.
        QTest::newRow("title: the other wheel quits")
            << QList<Action>{} << Action{"Form2", form2::quitWheel}
            << QStringList{"Form2.MMControl1 Stop", "Form2.MMControl1 Close", "unload Form2", "end"}
            << Standings{S::Unloaded, S::Unloaded, S::Unloaded, S::Unloaded};
        // The keyboard starts on OK.
        const QStringList creditsToTitle{"unload Form4", "Form2.MMControl1 Open", "Form2.MMControl1 Play"};
        // Key_unknown makes the first row a click. The other three keys are typed while OK holds
        // the keyboard, Escape included, and all four must leave the same log.
        for (const auto& [how, key] : {std::pair{"OK", Qt::Key_unknown}, std::pair{"Space on OK", Qt::Key_Space},
                                       std::pair{"Enter on OK", Qt::Key_Return}, std::pair{"Escape", Qt::Key_Escape}}) {
            QTest::addRow("credits: %s returns to the title with its music", how)
                << QList<Action>{toCredits} << Action{"Form4", form4::ok, key} << creditsToTitle
                << Standings{S::Unloaded, S::Enabled, S::Unloaded, S::Unloaded};
        }
        QTest::newRow("instructions: the button opens the board")
            << QList<Action>{toInstructions} << Action{"Form3", form3::toBoard} << instructionsToBoard
            << Standings{S::Enabled, S::Unloaded, S::Unloaded, S::Unloaded};
        QTest::newRow("instructions: Space on the button opens the board")
            << QList<Action>{toInstructions} << Action{"Form3", form3::toBoard, Qt::Key_Space} << instructionsToBoard
            << Standings{S::Enabled, S::Unloaded, S::Unloaded, S::Unloaded};
        // Key_Enter is the keypad's key; the title and credits rows use Key_Return, the main one.
        QTest::newRow("instructions: Enter on the button opens the board")
            << QList<Action>{toInstructions} << Action{"Form3", form3::toBoard, Qt::Key_Enter} << instructionsToBoard
            << Standings{S::Enabled, S::Unloaded, S::Unloaded, S::Unloaded};
        // Only "end" is logged, with no "unload Form3" before it, yet all four screens must stand
        // unloaded afterwards. The row for esci on the board expects the same.
        QTest::newRow("instructions: the wheel ends the program")
            << QList<Action>{toInstructions} << Action{"Form3", form3::quitWheel} << QStringList{"end"}
            << Standings{S::Unloaded, S::Unloaded, S::Unloaded, S::Unloaded};
        // The title is loaded and its music already playing before the board is unloaded.
        QTest::newRow("board: the wheel goes back to the title")
            << QList<Action>{toBoard} << Action{"Form1", form1::backWheel}
            << QStringList{"Form1.MMControl1 Stop", "load Form2", "Form2.MMControl1 Open", "Form2.MMControl1 Play",
                           "unload Form1"}
            << Standings{S::Unloaded, S::Enabled, S::Unloaded, S::Unloaded};
        QTest::newRow("board: esci ends the program")
            << QList<Action>{toBoard} << Action{"Form1", form1::esci} << QStringList{"end"}
            << Standings{S::Unloaded, S::Unloaded, S::Unloaded, S::Unloaded};
    }
    void everyChangeOfScreen()
    {
        QFETCH(QList<Action>, before);
        QFETCH(Action, action);
        QFETCH(QStringList, steps);
        QFETCH(Standings, after);
        ProgramFixture fixture;
        for (const Action& step : before)
            perform(fixture.program(), step);
        // Drops what the start and the preparatory steps logged, so that the comparison sees the
        // tested action alone.
        fixture.takeLog();
        perform(fixture.program(), action);
        QCOMPARE(fixture.takeLog(), steps);
        QCOMPARE(standingsOf(fixture.program()), after);
    }

    void startsOnTheTitleScreenWithItsMusic()
    {
        ChannelRecorder recorder;
        ScriptedRandom random;
        // Made by hand, because the recorder's own list of commands is checked from the very
        // start. The recorder and the random source are declared first and so outlive the program.
        Program program(random, recorder, [] {});
        program.start();
        QCOMPARE(standingsOf(program), Standings({Standing::Unloaded, Standing::Enabled, Standing::Unloaded,
                                                  Standing::Unloaded}));
        QCOMPARE(recorder.commands(), QStringList({"Form2.MMControl1 Open", "Form2.MMControl1 Play"}));
        QVERIFY(QTest::qWaitForWindowActive(&program.title().window()));
        // The keyboard rows for info rely on this: perform types only once its control has the
        // focus, and never moves the focus there itself.
        QCOMPARE(QApplication::focusWidget(), &program.title().window()[form2::info]);
    }

    void theTitleScreenIgnoresEverythingWhileTheCreditsAreUp()
    {
        ProgramFixture fixture;
        perform(fixture.program(), toCredits);
        fixture.takeLog();
        FormWindow& title = fixture.program().title().window();
        for (const QString& control : {form2::nameZone.name, form2::notice.name, form2::instructionsWheel.name,
                                       form2::quitWheel.name, form2::info.name})
            click(title, control);
        // Sent straight to the window, because perform would wait for the title to become active
        // and focused while the credits are up.
        QTest::keyClick(&title, Qt::Key_Space);
        title.close(); // nor can its frame close it
        QCOMPARE(fixture.takeLog(), QStringList());
        // Opening the credits closed the title's channel, and none of the inputs above may start
        // it again.
        QVERIFY(fixture.recorder().playingChannels().isEmpty());
    }

    void closingTheCreditsWindowDoesWhatOkDoes()
    {
        ProgramFixture fixture;
        perform(fixture.program(), toCredits);
        fixture.takeLog();
        fixture.program().credits().window().close();
        QCOMPARE(fixture.takeLog(),
                 QStringList({"unload Form4", "Form2.MMControl1 Open", "Form2.MMControl1 Play"}));
        QVERIFY(fixture.program().title().window().isEnabled());
        QCOMPARE(fixture.recorder().playingChannels(), QStringList({"Form2.MMControl1"}));
    }

    void closingTheLastWindowEndsTheProgram()
    {
        ProgramFixture fixture;
        perform(fixture.program(), toBoard);
        fixture.takeLog();
        fixture.program().board().window().close();
        // Unlike esci, closing the frame logs the unloading before the end.
        QCOMPARE(fixture.takeLog(), QStringList({"unload Form1", "end"}));
    }

    void theBoardKeepsItsGameAcrossAVisitToTheTitle()
    {
        ProgramFixture fixture;
        perform(fixture.program(), toBoard);
        // This reference is used again after the board has been unloaded and reloaded, so the test
        // needs the same Form1 object to live through the visit.
        Form1& board = fixture.program().board();
        // Scripted before the first click on the board, so that the draws the clicks lead to are
        // fixed.
        fixture.random().scriptValues({0, 1, 2, 3, 4, 5}, 12);
        fixture.random().scriptValues({0, 1, 2, 3}, 12);
        fixture.random().scriptValues({0, 1, 2, 3, 4, 5}, 24);
        click(board.window(), form1::navi);
        click(board.window(), form1::playerBox(1));
        click(board.window(), form1::casella(1));
        QCOMPARE(board.round().conteggio, 1);

        perform(fixture.program(), {"Form1", form1::backWheel});
        perform(fixture.program(), toBoard);
        QCOMPARE(board.round().conteggio, 1);
        QCOMPARE(board.round().giocatore, 1);
        // The count and the player outlast the visit, but the controls do not keep their state:
        // the cell fired at has no picture and is disabled, the answer box is hidden and the
        // column number blank.
        FormWindow& window = board.window();
        QVERIFY(window[form1::casella(1)].picture().isEmpty());
        QVERIFY(!window[form1::casella(1)].isEnabled());
        QVERIFY(window[form1::risposta(1)].isHidden());
        QCOMPARE(window[form1::columnNumber(2)].caption(), QString());
        QVERIFY(!window[form1::playerBox(1)].isEnabled());
        QVERIFY(window[form1::navi].isEnabled());
    }

    void creditsFrameOkWhileThePointerIsOnIt()
    {
        ProgramFixture fixture;
        perform(fixture.program(), toCredits);
        FormWindow& credits = fixture.program().credits().window();
        QVERIFY(QTest::qWaitForWindowExposed(&credits));
        Label& ok = credits[form4::ok];
        const auto moveOnto = [&](const QPoint& at) { moveMouse(credits, at); };
        const QPoint background(5, 5);
        QCOMPARE(ok.borderStyle(), layout::BorderStyle::None);
        moveOnto(centreOf(credits, form4::ok));
        QCOMPARE(ok.borderStyle(), layout::BorderStyle::Single);
        // Moving from OK onto these labels leaves the frame as it was, so it stays on through all
        // three without a return to OK.
        for (const auto& silent : {form4::firstContact, form4::secondContact, form4::contactRequest}) {
            moveOnto(centreOf(credits, silent));
            QCOMPARE(ok.borderStyle(), layout::BorderStyle::Single);
        }
        moveOnto(background);
        QCOMPARE(ok.borderStyle(), layout::BorderStyle::None);
        // These two labels take the frame away. The pointer goes back to OK before each, since an
        // unframed OK would prove nothing if the frame had not been on.
        for (const auto& clearing : {form4::webAddress, form4::freewareLine}) {
            moveOnto(centreOf(credits, form4::ok));
            QCOMPARE(ok.borderStyle(), layout::BorderStyle::Single);
            moveOnto(centreOf(credits, clearing));
            QCOMPARE(ok.borderStyle(), layout::BorderStyle::None);
        }
        // Reopened, the window starts unframed again.
        moveOnto(centreOf(credits, form4::ok));
        // Clicked with the frame on, which unloads the credits; the label is therefore looked up
        // anew below instead of through ok.
        perform(fixture.program(), {"Form4", form4::ok});
        perform(fixture.program(), toCredits);
        QCOMPARE(fixture.program().credits().window()[form4::ok].borderStyle(), layout::BorderStyle::None);
    }
};

QTEST_MAIN(NavigationTest)
#include "tst_navigation.moc"
