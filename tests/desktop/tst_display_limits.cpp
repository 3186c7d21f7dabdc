// The game on displays below what it needs, with a window manager: one whose colours the toolkit
// cannot draw on (tests/desktop/on-desktop --screen 1280x1024x8), and a screen smaller than the
// game's windows (--screen 640x480x24).
#include "controls/form_window.h"
#include "program_fixture.h"
#include "screen_driver.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "x_desktop.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kFinishMilliseconds = 10000;
constexpr int kUnusableDisplayStatus = 1;
// Long enough for the window manager to frame what the program showed.
constexpr int kWindowSystemMilliseconds = 3000;
// The fewest bits of colour the toolkit draws on.
constexpr int kLeastColourDepth = 15;

} // namespace

class DisplayLimitsTest : public QObject {
    Q_OBJECT

private:
    XDesktop desktop_;

private slots:
    void initTestCase()
    {
        QVERIFY2(desktop_.isOpen(), "no X display: run under tests/desktop/on-desktop --screen");
        QVERIFY2(desktop_.hasWindowManager(), "needs a window manager");
    }

    // The game as its menu entry starts it.
    void onAnEightBitDisplayTheGameSaysSoAndEnds()
    {
        const int depth = QGuiApplication::primaryScreen()->depth();
        QVERIFY2(depth < kLeastColourDepth, "run on a display of 256 colours or fewer");
        WindowsShown shown;
        QVERIFY(shown.isOpen());
        QProcess game;
        game.start(QStringLiteral(CORSALBA_PROGRAM), {});
        QVERIFY(game.waitForStarted());
        QVERIFY2(game.waitForFinished(kFinishMilliseconds), "the game is still running");
        const QByteArray said = game.readAllStandardError();
        QCOMPARE(game.exitStatus(), QProcess::NormalExit);
        QVERIFY2(game.exitCode() == kUnusableDisplayStatus, said.constData());
        QCOMPARE(said.count('\n'), 1);
        QVERIFY2(said.startsWith("corsalba: ") && said.contains("colour depth is " + QByteArray::number(depth) + " bits"),
                 said.constData());
        QCOMPARE(shown.count(), 0);
    }

    void onASmallScreenEachWindowKeepsItsTitleBarOnIt_data()
    {
        QTest::addColumn<QString>("opened"); // from the title screen, a click on this control
        QTest::addColumn<QString>("shown");
        QTest::newRow("title screen") << "" << "Form2";
        QTest::newRow("board") << form2::nameZone.name << "Form1";
        QTest::newRow("instructions") << form2::instructionsWheel.name << "Form3";
        QTest::newRow("credits") << form2::info.name << "Form4";
    }

    void onASmallScreenEachWindowKeepsItsTitleBarOnIt()
    {
        QFETCH(QString, opened);
        QFETCH(QString, shown);
        ProgramFixture fixture;
        Program& program = fixture.program();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(!screen.contains(QRect(QPoint(0, 0), program.title().window().size())),
                 "run on a screen smaller than the game's windows");
        if (!opened.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowExposed(&program.title().window()));
            click(program.title().window(), opened);
        }
        Form& form = formNamed(program, shown);
        QVERIFY(form.isLoaded());
        QRect frame;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         frame = desktop_.frameOf(form.window());
                         return !frame.isNull();
                     },
                     kWindowSystemMilliseconds),
                 "the window manager did not frame the window");
        const int titleBarHeight = desktop_.onScreen(form.window(), {0, 0}).y() - frame.top();
        QVERIFY2(titleBarHeight > 0, "no title bar");
        QVERIFY2(screen.contains(frame.topLeft()),
                 qPrintable(QStringLiteral("the frame's corner lies at %1, %2").arg(frame.left()).arg(frame.top())));
    }
};

QTEST_MAIN(DisplayLimitsTest)
#include "tst_display_limits.moc"
