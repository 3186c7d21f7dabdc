// The game made to use native Wayland on GNOME's compositor (tests/desktop/on-mutter --wayland),
// checked on what the screen shows, pointer included, with real input through the outer X
// server. A Wayland client does not know where its windows lie: the test finds them on the
// screen by their pictures.
#include "controls/form_window.h"
#include "controls/pointer.h"
#include "program_fixture.h"
#include "screen_driver.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "screens/form4_credits.h"
#include "screens/form4_credits_layout.h"
#include "x_desktop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <optional>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// The nested compositor draws in software on a shared machine: showing a window can take long.
constexpr int kWindowSystemMilliseconds = 15000;
// A window that has stayed in one place this long has been placed.
constexpr int kSettledMilliseconds = 500;
// Long enough for the compositor to show what the program asked for last.
constexpr int kCompositorMilliseconds = 3000;
// A window shows whole when all but a few of its pixels are on the screen (the pointer and a
// tool tip may lie over it).
constexpr double kWholeShare = 0.96;
// A tool tip shows below the pointer, which may cover some of it.
constexpr double kTipShare = 0.75;
// A pointer shows when this share of its opaque pixels is on the screen around its hot spot.
constexpr double kPointerShare = 0.9;
// Points of a picture compared first at each place of the screen.
constexpr int kSamplesAcross = 9;
// Qt's own frame on Wayland: its title bar's height above the client area, and the centre of
// its maximise box from the client area's right edge.
constexpr int kTitleBarHeight = 30;
constexpr int kMaximiseBoxFromRight = 36;

QRgb rgbAt(const QImage& image, QPoint at)
{
    return image.pixel(at) & RGB_MASK;
}

// Where the picture lies on the screen, and the share of its pixels shown there.
struct Found {
    QRect where;
    double shown = 0;
    bool whole() const { return shown >= kWholeShare; }
};

std::optional<Found> findOnScreen(const QImage& screen, const QImage& picture)
{
    if (picture.isNull() || screen.width() < picture.width() || screen.height() < picture.height())
        return std::nullopt;
    QList<QPoint> samples;
    for (int i = 0; i < kSamplesAcross; ++i) {
        for (int j = 0; j < kSamplesAcross; ++j)
            samples << QPoint((2 * i + 1) * picture.width() / (2 * kSamplesAcross),
                              (2 * j + 1) * picture.height() / (2 * kSamplesAcross));
    }
    // A sample may lie under the pointer.
    const int mostMisses = int(samples.size() * (1 - kTipShare));
    for (int y = 0; y + picture.height() <= screen.height(); ++y) {
        for (int x = 0; x + picture.width() <= screen.width(); ++x) {
            int misses = 0;
            for (const QPoint& sample : samples) {
                if (rgbAt(screen, QPoint(x, y) + sample) != rgbAt(picture, sample) && ++misses > mostMisses)
                    break;
            }
            if (misses > mostMisses)
                continue;
            qsizetype same = 0;
            for (int py = 0; py < picture.height(); ++py) {
                for (int px = 0; px < picture.width(); ++px)
                    same += rgbAt(screen, {x + px, y + py}) == rgbAt(picture, {px, py});
            }
            return Found{QRect(QPoint(x, y), picture.size()), double(same) / double(picture.width() * picture.height())};
        }
    }
    return std::nullopt;
}

// Whether the screen shows the pointer with its hot spot at the point.
bool showsPointer(const QImage& screen, QPoint at, const QCursor& pointer)
{
    const QImage sprite = pointer.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QPoint corner = at - pointer.hotSpot();
    int opaque = 0;
    int same = 0;
    for (int y = 0; y < sprite.height(); ++y) {
        for (int x = 0; x < sprite.width(); ++x) {
            const QRgb pixel = sprite.pixel(x, y);
            if (qAlpha(pixel) != 255 || !screen.rect().contains(corner + QPoint(x, y)))
                continue;
            ++opaque;
            same += rgbAt(screen, corner + QPoint(x, y)) == (pixel & RGB_MASK);
        }
    }
    return opaque > 0 && same >= kPointerShare * opaque;
}

// The share of the screen's pixels that are the same in both pictures.
double sameShare(const QImage& one, const QImage& other)
{
    if (one.size() != other.size())
        return 0;
    qsizetype same = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x)
            same += rgbAt(one, {x, y}) == rgbAt(other, {x, y});
    }
    return double(same) / double(one.width() * one.height());
}

// The tool tip's window, while one shows.
QWidget* toolTipWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::ToolTip && window->inherits("QLabel") && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

class NativeWaylandTest : public QObject {
    Q_OBJECT

private:
    XDesktop desktop_;
    QImage emptyDesktop_;

    // Where the window shows whole on the screen, once it stays there: the compositor may show
    // a new window for a moment before it places it.
    QRect shownAt(QWidget& window, int milliseconds = kWindowSystemMilliseconds)
    {
        return shownAt([&] { return snapshot(window); }, milliseconds);
    }

    // The same for a window known by its picture, as it looks now.
    QRect shownAt(const std::function<QImage()>& picture, int milliseconds = kWindowSystemMilliseconds)
    {
        QRect seen;
        QDeadlineTimer seenSince;
        QRect where;
        (void)QTest::qWaitFor(
            [&] {
                const auto found = findOnScreen(desktop_.screenshot(), picture());
                const QRect now = found && found->whole() ? found->where : QRect();
                if (now != seen) {
                    seen = now;
                    seenSince = QDeadlineTimer(kSettledMilliseconds);
                } else if (!seen.isNull() && seenSince.hasExpired()) {
                    where = seen;
                }
                return !where.isNull();
            },
            milliseconds);
        return where;
    }

    // The title screen as the program starts it, or the board a click on the title opens, and
    // where it shows; a null place if it does not.
    void openScreen(Program& program, bool board, FormWindow*& window, QRect& where)
    {
        window = &program.title().window();
        where = shownAt(*window);
        if (where.isNull() || !board)
            return;
        clickAt(where.topLeft() + centreOf(*window, form2::nameZone));
        where = {};
        if (!QTest::qWaitFor([&] { return program.board().isLoaded(); }, kWindowSystemMilliseconds))
            return;
        window = &program.board().window();
        where = shownAt(*window);
    }

    // A click of the left button at a point of the screen.
    void clickAt(QPoint global)
    {
        desktop_.moveTo(global);
        settle(kWindowSystemCatchUp);
        desktop_.click(global);
    }

    bool pointerShowsAt(QPoint global, const QCursor& pointer)
    {
        return QTest::qWaitFor([&] { return showsPointer(desktop_.screenshot(), global, pointer); },
                               kCompositorMilliseconds);
    }

    bool waitUntilTheDesktopIsEmpty()
    {
        return QTest::qWaitFor([&] { return sameShare(desktop_.screenshot(), emptyDesktop_) >= kWholeShare; },
                               kWindowSystemMilliseconds);
    }

    static constexpr int kWindowSystemCatchUp = 100;

private slots:
    void initTestCase()
    {
        QVERIFY2(desktop_.isOpen(), "no X display: run under tests/desktop/on-mutter --wayland");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        emptyDesktop_ = desktop_.screenshot();
    }

    // The compositor takes its time to remove the windows of a case: the next case starts on
    // the empty desktop, where nothing can be mistaken for its windows.
    void cleanup() { QVERIFY2(waitUntilTheDesktopIsEmpty(), "the game's windows are still on the screen"); }

    void aControlKeepsItsPointerBeforeDuringAndAfterItsToolTip_data()
    {
        QTest::addColumn<bool>("onTheBoard");
        QTest::addColumn<QString>("control");
        QTest::newRow("title name zone (windowless)") << false << form2::nameZone.name;
        QTest::newRow("title wheel to the instructions (windowless)") << false << form2::instructionsWheel.name;
        QTest::newRow("board button esci (windowed)") << true << form1::esci.name;
        QTest::newRow("board back wheel (windowless)") << true << form1::backWheel.name;
    }

    void aControlKeepsItsPointerBeforeDuringAndAfterItsToolTip()
    {
        QFETCH(bool, onTheBoard);
        QFETCH(QString, control);
        ProgramFixture fixture;
        FormWindow* window = nullptr;
        QRect where;
        openScreen(fixture.program(), onTheBoard, window, where);
        QVERIFY2(!where.isNull(), "the screen did not show");
        const QCursor hand = pointerFor(QStringLiteral("manina"));
        const QPoint on = where.topLeft() + centreOf(*window, control);
        desktop_.moveTo(on - QPoint(2, 2));
        desktop_.moveTo(on);
        QVERIFY2(pointerShowsAt(on, hand), "before the tip: not the hand");

        QVERIFY2(QTest::qWaitFor([] { return toolTipWindow() != nullptr; }, kWindowSystemMilliseconds),
                 "no tool tip showed");
        const QPointer<QWidget> tip = toolTipWindow();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const auto found = tip ? findOnScreen(desktop_.screenshot(), snapshot(*tip)) : std::nullopt;
                         return found && found->shown >= kTipShare;
                     },
                     kWindowSystemMilliseconds),
                 "the tool tip did not show on the screen");
        QVERIFY2(pointerShowsAt(on, hand), "while the tip shows: not the hand");
        QVERIFY2(tip && tip->isVisible(), "the tool tip went away");

        // The tip's time is up while the pointer rests.
        QToolTip::hideText();
        QVERIFY(QTest::qWaitFor([] { return toolTipWindow() == nullptr; }, kWindowSystemMilliseconds));
        settle(kCompositorMilliseconds / 3);
        QVERIFY2(pointerShowsAt(on, hand), "after the tip: not the hand");
    }

    void theCreditsShowCentredOverTheTitleScreenAndStayOnTop_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("nothing more") << "";
        QTest::newRow("a click on the disabled title screen's quit wheel") << "quit wheel";
        QTest::newRow("a click on the title screen's title bar") << "title bar";
    }

    void theCreditsShowCentredOverTheTitleScreenAndStayOnTop()
    {
        QFETCH(QString, then);
        ProgramFixture fixture;
        Program& program = fixture.program();
        FormWindow& title = program.title().window();
        const QRect titleAt = shownAt(title);
        QVERIFY2(!titleAt.isNull(), "the title screen did not show");
        clickAt(titleAt.topLeft() + centreOf(title, form2::info));
        QVERIFY(QTest::qWaitFor([&] { return program.credits().isLoaded(); }, kWindowSystemMilliseconds));
        FormWindow& credits = program.credits().window();
        const QRect creditsAt = shownAt(credits);
        QVERIFY2(!creditsAt.isNull(), "the credits did not show whole");
        const QPoint offCentre = creditsAt.center() - titleAt.center();
        QVERIFY2(offCentre.manhattanLength() <= 1,
                 qPrintable(QStringLiteral("the credits lie %1, %2 pixels away from the title screen's centre")
                                .arg(offCentre.x())
                                .arg(offCentre.y())));

        if (then == "quit wheel")
            clickAt(titleAt.topLeft() + centreOf(title, form2::quitWheel));
        else if (then == "title bar")
            clickAt(QPoint(titleAt.center().x(), titleAt.top() - kTitleBarHeight / 2));
        settle(kCompositorMilliseconds);
        QCOMPARE(shownAt(credits, kCompositorMilliseconds), creditsAt);
        QCOMPARE(standingsOf(program),
                 Standings({Standing::Unloaded, Standing::Disabled, Standing::Unloaded, Standing::Enabled}));

        clickAt(creditsAt.topLeft() + centreOf(credits, form4::ok));
        QVERIFY(QTest::qWaitFor([&] { return !program.credits().isLoaded(); }, kWindowSystemMilliseconds));
        QCOMPARE(standingsOf(program),
                 Standings({Standing::Unloaded, Standing::Enabled, Standing::Unloaded, Standing::Unloaded}));
    }

    void aFixedSizeWindowStaysWholeWhereItWasWhenMaximised_data()
    {
        QTest::addColumn<bool>("onTheBoard");
        QTest::newRow("title screen") << false;
        QTest::newRow("board") << true;
    }

    void aFixedSizeWindowStaysWholeWhereItWasWhenMaximised()
    {
        QFETCH(bool, onTheBoard);
        ProgramFixture fixture;
        FormWindow* window = nullptr;
        QRect where;
        openScreen(fixture.program(), onTheBoard, window, where);
        QVERIFY2(!where.isNull(), "the screen did not show");
        // The maximise box of the frame Qt draws on Wayland.
        clickAt(QPoint(where.right() - kMaximiseBoxFromRight, where.top() - kTitleBarHeight / 2));
        settle(kCompositorMilliseconds);
        QCOMPARE(shownAt(*window, kCompositorMilliseconds), where);
        QVERIFY(!(window->windowState() & Qt::WindowMaximized));
    }

    // A second start, as a click on the menu entry makes one, while the game runs minimised: its
    // launcher announces the launch and gives it the token (GNOME 43's launcher as the startup
    // id, newer ones in XDG_ACTIVATION_TOKEN).
    void aSecondStartBringsBackTheMinimisedGame_data()
    {
        QTest::addColumn<bool>("creditsOpen");
        QTest::addColumn<QString>("tokenVariable");
        QTest::newRow("the title screen, a startup id") << false << "DESKTOP_STARTUP_ID";
        QTest::newRow("the credits, an activation token") << true << "XDG_ACTIVATION_TOKEN";
    }

    void aSecondStartBringsBackTheMinimisedGame()
    {
        QFETCH(bool, creditsOpen);
        QFETCH(QString, tokenVariable);
        // The screens' pictures, from the game's screens in this process, gone before the game starts.
        QImage titlePicture;
        QImage creditsPicture;
        QPoint info;
        {
            ProgramFixture fixture;
            FormWindow& title = fixture.program().title().window();
            titlePicture = snapshot(title);
            info = centreOf(title, form2::info);
            click(title, form2::info);
            creditsPicture = snapshot(fixture.program().credits().window());
        }
        QVERIFY2(waitUntilTheDesktopIsEmpty(), "the pictures' windows are still on the screen");

        QProcess first;
        first.start(QStringLiteral(CORSALBA_PROGRAM), {});
        QVERIFY(first.waitForStarted());
        const auto stopFirst = qScopeGuard([&] {
            first.kill();
            first.waitForFinished();
        });
        const QRect titleAt = shownAt([&] { return titlePicture; });
        QVERIFY2(!titleAt.isNull(), "the title screen did not show");
        QRect creditsAt;
        if (creditsOpen) {
            clickAt(titleAt.topLeft() + info);
            creditsAt = shownAt([&] { return creditsPicture; });
            QVERIFY2(!creditsAt.isNull(), "the credits did not show");
        }
        // Super+H, GNOME's key for minimising the window that has the keyboard.
        clickAt(QPoint(titleAt.center().x(), titleAt.top() - kTitleBarHeight / 2));
        desktop_.pressKey("h", {"Super_L"});
        QVERIFY2(QTest::qWaitFor([&] { return !findOnScreen(desktop_.screenshot(), titlePicture); },
                                 kWindowSystemMilliseconds),
                 "the title screen was not minimised");

        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(tokenVariable, desktop_.announceLaunch("corsalba"));
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(CORSALBA_PROGRAM), {});
        QVERIFY(second.waitForFinished(kWindowSystemMilliseconds));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // The game as it was: the title screen, the credits over it if they were open.
        QImage before = titlePicture;
        if (creditsOpen)
            QPainter(&before).drawImage(creditsAt.topLeft() - titleAt.topLeft(), creditsPicture);
        QCOMPARE(shownAt([&] { return before; }), titleAt);
        QCOMPARE(first.state(), QProcess::Running);
    }

    // Where no X server answers, the game falls back on native Wayland by itself.
    void withoutAnXServerTheGameShowsItsTitleScreenOnWayland()
    {
        QImage titlePicture;
        {
            ProgramFixture fixture;
            titlePicture = snapshot(fixture.program().title().window());
        }
        QProcess game;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        game.setProcessEnvironment(environment);
        game.start(QStringLiteral(CORSALBA_PROGRAM), {});
        QVERIFY(game.waitForStarted());
        const auto stop = qScopeGuard([&] {
            game.kill();
            game.waitForFinished();
        });
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const auto found = findOnScreen(desktop_.screenshot(), titlePicture);
                         return found && found->whole();
                     },
                     kWindowSystemMilliseconds),
                 game.readAllStandardError().constData());
    }
};

QTEST_MAIN(NativeWaylandTest)
#include "tst_native_wayland.moc"
