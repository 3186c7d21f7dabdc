// The screens on a real X desktop, driven by real X input: double-clicks, stacking, focus,
// frame closes and title bars as a window manager delivers them (or with none at all).
#include "controls/button.h"
#include "controls/click_through_guard.h"
#include "controls/form_window.h"
#include "controls/units.h"
#include "controls/windowless.h"
#include "program_fixture.h"
#include "screen_driver.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "screens/form3_instructions_layout.h"
#include "screens/form4_credits.h"
#include "screens/form4_credits_layout.h"
#include "x_desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <algorithm>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// A child's quick double-click: the second press comes this long after the first release.
constexpr int kDoubleClickGapMilliseconds = 150;
// Long enough for requests the program has just made to reach the display.
constexpr int kWindowSystemCatchUpMilliseconds = 20;
// Long enough for the window manager to map, stack and focus what a step showed.
constexpr int kWindowSystemMilliseconds = 3000;

// What the hand does with the mouse between two clicks.
enum class Hand {
    Still,
    Trembling, // held still, the pointer wanders within the double-click distance and back
    MovedAwayAndBack,
};

struct Spot {
    Spot() = default;
    template <typename ControlType>
    Spot(QString screen, const layout::Named<ControlType>& control) : screen(std::move(screen)), control(control.name)
    {
    }

    QString screen;  // "Form1".."Form4"
    QString control; // the point clicked is the centre of its box
};

int doubleClickInterval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

// The window a step made the active one, once it is exposed and the window manager has
// given it the keyboard.
bool waitUntilActive(Program& program, const QString& screen)
{
    Form& form = formNamed(program, screen);
    return QTest::qWaitFor([&] { return form.isLoaded() && QApplication::activeWindow() == &form.window(); },
                           kWindowSystemMilliseconds);
}

// The steps the program logs from now on, once there are as many as expected (or the window
// system has had its time), and any that follow at once.
QStringList stepsLogged(ProgramFixture& fixture, qsizetype expected)
{
    QStringList steps;
    (void)QTest::qWaitFor(
        [&] {
            steps << fixture.takeLog();
            return steps.size() >= expected;
        },
        kWindowSystemMilliseconds);
    settle(kDoubleClickGapMilliseconds);
    return steps << fixture.takeLog();
}

// Records which screen each mouse press from the window system went to, and when each
// button went down or up, on the window system's clock.
class MouseWitness : public QObject {
public:
    MouseWitness() { qApp->installEventFilter(this); }
    QStringList pressedOn;
    QList<quint64> pressTimes;
    QList<quint64> releaseTimes;
    QList<QPoint> releasedAt; // in the program's own coordinates, as the moves
    QList<QPoint> movedTo;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(receiver);
        const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
        if (!window || !mouse)
            return false;
        if (event->type() == QEvent::MouseMove) {
            movedTo << mouse->globalPosition().toPoint();
        } else if (event->type() == QEvent::MouseButtonPress) {
            pressedOn << window->objectName().chopped(int(qstrlen("Window")));
            pressTimes << mouse->timestamp();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            releaseTimes << mouse->timestamp();
            releasedAt << mouse->globalPosition().toPoint();
        }
        return false;
    }
};

// The screen is on the display: the earliest moment a click could land on it.
bool waitUntilExposed(Program& program, const QString& screen)
{
    Form& form = formNamed(program, screen);
    return QTest::qWaitFor(
        [&] { return form.isLoaded() && form.window().windowHandle() && form.window().windowHandle()->isExposed(); },
        kWindowSystemMilliseconds);
}

// The game as its own process, started as its menu entry starts it; killed at the end.
struct GameProcess {
    explicit GameProcess(XDesktop& desktop) : desktop(desktop)
    {
        process.start(QStringLiteral(CORSALBA_PROGRAM), {});
        if (!process.waitForStarted())
            qFatal("the game did not start");
    }
    ~GameProcess()
    {
        process.kill();
        process.waitForFinished();
    }

    QList<unsigned long> windows() const { return desktop.windowsOf(process.processId()); }

    // The window the game opens next, once the window manager has placed and focused it; 0 if
    // none does.
    unsigned long nextWindow()
    {
        unsigned long opened = 0;
        (void)QTest::qWaitFor(
            [&] {
                for (unsigned long window : windows()) {
                    if (!known.contains(window) && desktop.activeWindow() == window)
                        opened = window;
                }
                return opened != 0;
            },
            kWindowSystemMilliseconds);
        known << opened;
        return opened;
    }

    template <typename ControlType>
    void click(unsigned long window, const layout::Screen& screen, const layout::Named<ControlType>& control)
    {
        const auto it = std::find_if(screen.controls.begin(), screen.controls.end(),
                                     [&](const layout::Control& c) { return c.name == control.name; });
        QVERIFY(it != screen.controls.end());
        desktop.click(desktop.onScreen(window, toPixels(it->box).center()));
    }

    XDesktop& desktop;
    QProcess process;
    QList<unsigned long> known;
};

// Screens opened before the step under test, by clicks.
const QList<Spot> atTitle{};
const QList<Spot> atBoard{{"Form2", form2::nameZone}};
const QList<Spot> atInstructions{{"Form2", form2::instructionsWheel}};
const QList<Spot> atCredits{{"Form2", form2::info}};

} // namespace

Q_DECLARE_METATYPE(Spot)
Q_DECLARE_METATYPE(Hand)

class DesktopTest : public QObject {
    Q_OBJECT

private:
    XDesktop desktop_;

#define SKIP_WITHOUT_WINDOW_MANAGER()                                                                                  \
    if (!desktop_.hasWindowManager())                                                                                  \
    QSKIP("needs a window manager")

    void clickThrough(Program& program, const QList<Spot>& spots)
    {
        for (const Spot& spot : spots) {
            QVERIFY(waitUntilActive(program, spot.screen));
            desktop_.click(globalCentre(program, spot));
            settle(doubleClickInterval() + kDoubleClickGapMilliseconds);
        }
    }

    // Where a control lies on the screen of the display.
    QPoint globalCentre(Program& program, const Spot& spot)
    {
        FormWindow& window = formNamed(program, spot.screen).window();
        return desktop_.onScreen(window, centreOf(window, spot.control));
    }


private slots:
    void initTestCase()
    {
        QVERIFY2(desktop_.isOpen(), "no X display: run under tests/desktop/on-desktop");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void aDoubleClickThatChangesTheScreenActsOnce_data()
    {
        QTest::addColumn<QList<Spot>>("before");
        QTest::addColumn<Spot>("clicked");
        QTest::addColumn<QString>("secondPressLandsOn");
        QTest::addColumn<QString>("shown");

        QTest::newRow("title name zone") << atTitle << Spot{"Form2", form2::nameZone} << "Form1" << "Form1";
        QTest::newRow("title notice") << atTitle << Spot{"Form2", form2::notice} << "Form1" << "Form1";
        QTest::newRow("title wheel to the instructions")
            << atTitle << Spot{"Form2", form2::instructionsWheel} << "Form3" << "Form3";
        // The credits window lies elsewhere: the second press finds the disabled title screen.
        QTest::newRow("title info") << atTitle << Spot{"Form2", form2::info} << "Form2" << "Form4";
        QTest::newRow("credits OK") << atCredits << Spot{"Form4", form4::ok} << "Form2" << "Form2";
        QTest::newRow("instructions button") << atInstructions << Spot{"Form3", form3::toBoard} << "Form1" << "Form1";
        // The title's quit wheel lies where the board's back wheel was.
        QTest::newRow("board wheel back to the title")
            << atBoard << Spot{"Form1", form1::backWheel} << "Form2" << "Form2";
    }

    void aDoubleClickThatChangesTheScreenActsOnce()
    {
        QFETCH(QList<Spot>, before);
        QFETCH(Spot, clicked);
        QFETCH(QString, secondPressLandsOn);
        QFETCH(QString, shown);

        // What one click does, for comparison.
        QStringList oneClickSteps;
        Standings oneClickStandings;
        {
            ProgramFixture fixture;
            clickThrough(fixture.program(), before);
            fixture.takeLog();
            clickThrough(fixture.program(), {clicked});
            oneClickSteps = fixture.takeLog();
            oneClickStandings = standingsOf(fixture.program());
        }
        QVERIFY(!oneClickSteps.contains("end"));

        ProgramFixture fixture;
        clickThrough(fixture.program(), before);
        QVERIFY(waitUntilActive(fixture.program(), clicked.screen));
        fixture.takeLog();
        MouseWitness witness;
        const QPointer<FormWindow> clickedWindow = &formNamed(fixture.program(), clicked.screen).window();
        desktop_.moveTo(globalCentre(fixture.program(), clicked));
        desktop_.press();
        desktop_.release();
        // The second press as soon as the next screen shows where the first click was: however
        // quick a child is, it cannot land there sooner.
        QVERIFY(waitUntilExposed(fixture.program(), shown));
        if (clicked.screen != secondPressLandsOn)
            QTRY_VERIFY(clickedWindow.isNull());
        settle(kWindowSystemCatchUpMilliseconds);
        desktop_.press();
        desktop_.release();
        settle(doubleClickInterval() + kDoubleClickGapMilliseconds);

        QCOMPARE(witness.pressedOn, QStringList({clicked.screen, secondPressLandsOn}));
        // A loaded software-drawn compositor may show the next screen only after a double-click's
        // time: the second press is then a quick click of its own, which must not act either.
        const quint64 secondPressAfter = witness.pressTimes.last() - witness.releaseTimes.first();
        QVERIFY2(secondPressAfter < quint64(ClickThroughGuard::kSlowSecondClickMilliseconds),
                 "the next screen took longer to show than a quick second click comes");
        if (secondPressAfter > quint64(doubleClickInterval()))
            qInfo("the next screen showed after a double-click's time: the second press came %llu ms after the first",
                  secondPressAfter);
        QCOMPARE(fixture.takeLog(), oneClickSteps);
        QCOMPARE(standingsOf(fixture.program()), oneClickStandings);
        QVERIFY(formNamed(fixture.program(), shown).isLoaded());
    }

    // After the back wheel's click the title screen lies under the pointer, its quit wheel
    // where the back wheel was: a child's slow second click there is swallowed, anything the
    // child means acts.
    void aLaterClickOnTheNewScreenActsOnlyWhenMeant_data()
    {
        QTest::addColumn<int>("afterMilliseconds");
        QTest::addColumn<Hand>("hand");
        QTest::addColumn<Spot>("second");
        QTest::addColumn<QStringList>("steps");
        const Spot quitWheel{"Form2", form2::quitWheel};
        const QStringList quits{"Form2.MMControl1 Stop", "Form2.MMControl1 Close", "unload Form2", "end"};
        QTest::newRow("same spot, 0.45 s after the first click") << 450 << Hand::Still << quitWheel << QStringList();
        QTest::newRow("same spot, 0.8 s after the first click") << 800 << Hand::Still << quitWheel << QStringList();
        QTest::newRow("same spot, after a slow double-click")
            << ClickThroughGuard::kSlowSecondClickMilliseconds + kDoubleClickGapMilliseconds << Hand::Still
            << quitWheel << quits;
        for (const int after : {200, 450, 800}) {
            QTest::addRow("same spot, a trembling hand, %d ms after the first click", after)
                << after << Hand::Trembling << quitWheel << QStringList();
        }
        QTest::newRow("same spot, the pointer moved away and back") << 450 << Hand::MovedAwayAndBack << quitWheel
                                                                   << quits;
        QTest::newRow("at once, somewhere else")
            << kDoubleClickGapMilliseconds << Hand::Still << Spot{"Form2", form2::nameZone}
            << QStringList{"Form2.MMControl1 Stop", "load Form1", "unload Form2"};
    }

    void aLaterClickOnTheNewScreenActsOnlyWhenMeant()
    {
        QFETCH(int, afterMilliseconds);
        QFETCH(Hand, hand);
        QFETCH(Spot, second);
        QFETCH(QStringList, steps);
        ProgramFixture fixture;
        clickThrough(fixture.program(), atBoard);
        QVERIFY(waitUntilActive(fixture.program(), "Form1"));
        const QPoint backWheel = globalCentre(fixture.program(), {"Form1", form1::backWheel});
        MouseWitness witness;
        desktop_.click(backWheel);
        QElapsedTimer sinceTheClick;
        sinceTheClick.start();
        QVERIFY(waitUntilActive(fixture.program(), "Form2"));
        fixture.takeLog();
        if (hand == Hand::MovedAwayAndBack) {
            desktop_.moveTo(backWheel + QPoint(0, -200));
            settle(kWindowSystemCatchUpMilliseconds);
            desktop_.moveTo(backWheel);
        } else if (hand == Hand::Trembling) {
            const QPoint trembled(QGuiApplication::styleHints()->mouseDoubleClickDistance(), 0);
            desktop_.moveTo(backWheel + trembled);
            QTRY_VERIFY2(witness.movedTo.contains(witness.releasedAt.first() + trembled), "the program saw no motion");
        }
        // A desktop that takes longer to show the title screen makes the second click later.
        settle(int(std::max<qint64>(afterMilliseconds - sinceTheClick.elapsed(), 0)));
        desktop_.click(globalCentre(fixture.program(), second));
        QTRY_COMPARE(witness.releaseTimes.size(), 2);

        // On the window system's clock, as the program sees them.
        const quint64 secondClickAfter = witness.pressTimes.last() - witness.releaseTimes.first();
        const QByteArray when = QByteArray::number(secondClickAfter) + " ms after the first";
        // What the row stands for, as the program sees it: within the guard's time or after
        // it, and no double-click where the row waits longer than one. (A loaded compositor
        // may stamp the first release late, so the row's own time is not met exactly.)
        const auto guard = quint64(ClickThroughGuard::kSlowSecondClickMilliseconds);
        QVERIFY2((secondClickAfter < guard) == (quint64(afterMilliseconds) < guard), when);
        if (afterMilliseconds > doubleClickInterval())
            QVERIFY2(secondClickAfter > quint64(doubleClickInterval()), when);
        QCOMPARE(stepsLogged(fixture, steps.size()), steps);
        if (steps.isEmpty())
            QVERIFY(fixture.program().title().isLoaded());
    }

    void theCreditsStayAboveTheTitleScreen_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a click on the title screen's quit wheel") << "click";
        QTest::newRow("a double-click on info") << "double-click";
        QTest::newRow("the title screen minimised and restored") << "title minimised";
        // GNOME's window manager minimises a dialog only with the window it belongs to.
        if (desktop_.windowManagerName() != QStringLiteral("Mutter"))
            QTest::newRow("the credits minimised and restored") << "credits minimised";
    }

    void theCreditsStayAboveTheTitleScreen()
    {
        SKIP_WITHOUT_WINDOW_MANAGER();
        QFETCH(QString, what);
        ProgramFixture fixture;
        Program& program = fixture.program();
        QVERIFY(waitUntilActive(program, "Form2"));
        desktop_.moveTo(globalCentre(program, {"Form2", form2::info}));
        desktop_.press();
        desktop_.release();
        if (what == "double-click") {
            settle(kDoubleClickGapMilliseconds);
            desktop_.press();
            desktop_.release();
        }
        QVERIFY(waitUntilActive(program, "Form4"));
        FormWindow& title = program.title().window();
        FormWindow& credits = program.credits().window();
        if (what == "click") {
            settle(doubleClickInterval() + kDoubleClickGapMilliseconds);
            // The quit wheel lies outside the credits window.
            desktop_.click(globalCentre(program, {"Form2", form2::quitWheel}));
        } else if (what == "title minimised") {
            desktop_.minimise(title);
            QTRY_VERIFY(title.windowState() & Qt::WindowMinimized);
            desktop_.restore(title);
        } else if (what == "credits minimised") {
            desktop_.minimise(credits);
            QTRY_VERIFY(credits.windowState() & Qt::WindowMinimized);
            desktop_.restore(credits);
        }
        settle(kDoubleClickGapMilliseconds);
        QTRY_VERIFY(!(title.windowState() & Qt::WindowMinimized) && !(credits.windowState() & Qt::WindowMinimized));
        QTRY_VERIFY2(desktop_.stackingOrder().indexOf(credits.winId()) > desktop_.stackingOrder().indexOf(title.winId()),
                     "the credits window went under the title screen");
        QVERIFY(credits.isVisible());
        QCOMPARE(standingsOf(program), Standings({Standing::Unloaded, Standing::Disabled, Standing::Unloaded,
                                                  Standing::Enabled}));
    }

    void afterTheCreditsTheTitleScreenTakesTheKeyboard_data()
    {
        QTest::addColumn<bool>("throughTheFrame");
        QTest::newRow("OK") << false;
        QTest::newRow("the frame's close") << true;
    }

    void afterTheCreditsTheTitleScreenTakesTheKeyboard()
    {
        QFETCH(bool, throughTheFrame);
        if (throughTheFrame)
            SKIP_WITHOUT_WINDOW_MANAGER();
        ProgramFixture fixture;
        Program& program = fixture.program();
        clickThrough(program, atCredits);
        QVERIFY(waitUntilActive(program, "Form4"));
        if (throughTheFrame)
            desktop_.pressKey("F4", {"Alt_L"});
        else
            desktop_.click(globalCentre(program, {"Form4", form4::ok}));
        QVERIFY2(waitUntilActive(program, "Form2"), "the title screen is not the active window");
        QCOMPARE(QApplication::focusWidget(), &program.title().window()[form2::info]);
        fixture.takeLog();
        desktop_.pressKey("Return");
        const QStringList reopened{"Form2.MMControl1 Close", "load Form4"};
        QCOMPARE(stepsLogged(fixture, reopened.size()), reopened);
        QVERIFY(waitUntilActive(program, "Form4"));
    }

    void closingAScreenThroughItsFrame_data()
    {
        QTest::addColumn<QList<Spot>>("before");
        QTest::addColumn<QString>("closed");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("title screen: the program ends")
            << atTitle << "Form2" << QStringList{"unload Form2", "end"};
        QTest::newRow("instructions: the program ends")
            << atInstructions << "Form3" << QStringList{"unload Form3", "end"};
        QTest::newRow("board: the program ends") << atBoard << "Form1" << QStringList{"unload Form1", "end"};
        QTest::newRow("credits: as OK")
            << atCredits << "Form4" << QStringList{"unload Form4", "Form2.MMControl1 Open", "Form2.MMControl1 Play"};
    }

    void closingAScreenThroughItsFrame()
    {
        SKIP_WITHOUT_WINDOW_MANAGER();
        QFETCH(QList<Spot>, before);
        QFETCH(QString, closed);
        QFETCH(QStringList, steps);
        ProgramFixture fixture;
        clickThrough(fixture.program(), before);
        QVERIFY(waitUntilActive(fixture.program(), closed));
        fixture.takeLog();
        desktop_.pressKey("F4", {"Alt_L"});
        QCOMPARE(stepsLogged(fixture, steps.size()), steps);
        if (steps.contains("end"))
            QVERIFY(fixture.recorder().playingChannels().isEmpty());
    }

    void theDisabledTitleScreenCannotBeClosed()
    {
        SKIP_WITHOUT_WINDOW_MANAGER();
        ProgramFixture fixture;
        Program& program = fixture.program();
        clickThrough(program, atCredits);
        QVERIFY(waitUntilActive(program, "Form4"));
        fixture.takeLog();
        desktop_.close(program.title().window());
        settle(doubleClickInterval());
        QCOMPARE(fixture.takeLog(), QStringList());
        QCOMPARE(standingsOf(program), Standings({Standing::Unloaded, Standing::Disabled, Standing::Unloaded,
                                                  Standing::Enabled}));
    }

    // The program as it starts from its menu entry, with its own application settings.
    void titleBarsShowExactlyTheCaption()
    {
        SKIP_WITHOUT_WINDOW_MANAGER();
        GameProcess game(desktop_);
        const unsigned long title = game.nextWindow();
        QVERIFY2(title, "the title screen did not open");
        QCOMPARE(desktop_.titleBarText(title), layout::titleScreen().caption);
        game.click(title, layout::titleScreen(), form2::info);
        const unsigned long credits = game.nextWindow();
        QVERIFY2(credits, "the credits did not open");
        QCOMPARE(desktop_.titleBarText(credits), layout::creditsScreen().caption);
        game.click(credits, layout::creditsScreen(), form4::ok);
        QTRY_VERIFY(!game.windows().contains(credits));
        settle(doubleClickInterval() + kDoubleClickGapMilliseconds);
        game.click(title, layout::titleScreen(), form2::instructionsWheel);
        const unsigned long instructions = game.nextWindow();
        QVERIFY2(instructions, "the instructions did not open");
        QCOMPARE(desktop_.titleBarText(instructions), layout::instructionsScreen().caption);
        settle(doubleClickInterval() + kDoubleClickGapMilliseconds);
        game.click(instructions, layout::instructionsScreen(), form3::toBoard);
        const unsigned long board = game.nextWindow();
        QVERIFY2(board, "the board did not open");
        QCOMPARE(desktop_.titleBarText(board), layout::boardScreen().caption);
    }

    // A second start, as a double-click on the menu entry makes one, while the game runs
    // behind another window or minimised.
    void aSecondStartBringsTheRunningGameToTheFront_data()
    {
        QTest::addColumn<bool>("creditsOpen");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("the title behind another window") << false << false;
        QTest::newRow("the title minimised") << false << true;
        QTest::newRow("the credits behind another window") << true << false;
        QTest::newRow("the credits minimised") << true << true;
    }
    void aSecondStartBringsTheRunningGameToTheFront()
    {
        QFETCH(bool, creditsOpen);
        QFETCH(bool, minimised);
        SKIP_WITHOUT_WINDOW_MANAGER();
        GameProcess first(desktop_);
        const unsigned long title = first.nextWindow();
        QVERIFY2(title, "the title screen did not open");
        unsigned long top = title;
        if (creditsOpen) {
            first.click(title, layout::titleScreen(), form2::info);
            top = first.nextWindow();
            QVERIFY2(top, "the credits did not open");
        }
        QWidget other;
        other.setWindowTitle(QStringLiteral("another program"));
        other.resize(1000, 800);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        desktop_.click(desktop_.onScreen(other, {10, 10}));
        QTRY_COMPARE(desktop_.activeWindow(), other.winId());
        if (minimised) {
            desktop_.minimise(top);
            QTRY_VERIFY(desktop_.isMinimised(title));
        }

        GameProcess second(desktop_);
        bool secondShowedAWindow = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                secondShowedAWindow |= !second.windows().isEmpty();
                return second.process.state() == QProcess::NotRunning;
            },
            kWindowSystemMilliseconds));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(!secondShowedAWindow);

        QTRY_COMPARE(desktop_.activeWindow(), top);
        QVERIFY(!desktop_.isMinimised(title));
        QVERIFY(!desktop_.isMinimised(top));
        const QList<unsigned long> stacking = desktop_.stackingOrder();
        QCOMPARE(stacking.last(), top);
        QVERIFY(stacking.indexOf(other.winId()) < stacking.indexOf(title));
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    // Another desktop is another session: its game is a game of its own, while a second start
    // on this desktop hands over to the game here.
    void eachDesktopRunsItsOwnGame()
    {
        SKIP_WITHOUT_WINDOW_MANAGER();
        GameProcess here(desktop_);
        QVERIFY2(here.nextWindow(), "the title screen did not open");
        // Says "shown" once the game on the other desktop has opened its window, and stops it
        // when its input ends.
        QProcess elsewhere;
        elsewhere.start(QStringLiteral(CORSALBA_ON_DESKTOP),
                        {QStringLiteral("--bare"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("\"$0\" & game=$!; until xdotool search --pid $game >/dev/null 2>&1; do "
                                        "sleep 0.05; done; echo shown; read -r _; kill $game; wait $game"),
                         QStringLiteral(CORSALBA_PROGRAM)});
        const auto stopElsewhere = qScopeGuard([&] {
            elsewhere.closeWriteChannel();
            elsewhere.waitForFinished();
        });
        GameProcess second(desktop_);
        QVERIFY(second.process.waitForFinished(kWindowSystemMilliseconds));
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return elsewhere.readAllStandardOutput().contains("shown"); },
                                kWindowSystemMilliseconds));
        QCOMPARE(elsewhere.state(), QProcess::Running);
        QCOMPARE(here.process.state(), QProcess::Running);
    }
};

QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
