// A child let loose on the whole program: a long seeded stream of random input over every
// screen, with what must always hold checked after every single event, and the program started
// again each time the stream finds a way out of it.
//
// CORSALBA_MONKEY_EVENTS sets the length of the stream and CORSALBA_MONKEY_SEED its seed; a
// failure names both, so that the run can be replayed up to the failing event.
// CORSALBA_MONKEY_TRACE=1 (with -maxwarnings 0) prints every event as it is delivered.
#include "controls/form_window.h"
#include "controls/picture_box.h"
#include "controls/windowless.h"
#include "crash_note.h"
#include "monkey.h"
#include "recording_sequencer.h"
#include "screen_invariants.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"
#include "screens/program.h"
#include "seeded_random.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr std::uint64_t defaultSeed = 20240611;
constexpr std::uint64_t defaultEvents = 20000;
constexpr qsizetype recentEventsKept = 15;
constexpr qsizetype commandsKept = 1000; // the recorder's log is of no use here: keep it short

std::uint64_t settingFromEnvironment(const char* name, std::uint64_t fallback)
{
    bool given = false;
    const qulonglong value = qEnvironmentVariable(name).toULongLong(&given);
    return given ? value : fallback;
}

// What the event loop does between two events: queued calls, paints, deferred deletes.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// How much of the game the stream played, read from the board as it changes.
class Tally {
public:
    int roundsFinished = 0;
    int shipsSunk = 0;
    int restarts = 0;

    void look(Form1& board)
    {
        FormWindow* window = board.windowIfLoaded();
        if (!window) {
            board_ = nullptr;
            return;
        }
        int markers = 0;
        for (int cell = 1; cell <= Round::cells; ++cell)
            markers += (*window)[form1::segno(cell)].isVisible();
        const bool roundOver = (*window)[form1::messageStrip].printedLines().contains(Form1::roundOverMessage);
        if (window == board_) {
            shipsSunk += std::max(0, markers - markers_);
            roundsFinished += roundOver && !roundOver_;
        }
        board_ = window;
        markers_ = markers;
        roundOver_ = roundOver;
    }

private:
    const FormWindow* board_ = nullptr;
    int markers_ = 0;
    bool roundOver_ = false;
};

} // namespace

class MonkeyTest : public QObject {
    Q_OBJECT

private slots:
    void everythingHoldsAfterEveryEvent()
    {
        const std::uint64_t seed = settingFromEnvironment("CORSALBA_MONKEY_SEED", defaultSeed);
        const std::uint64_t events = settingFromEnvironment("CORSALBA_MONKEY_EVENTS", defaultEvents);
        const bool trace = qEnvironmentVariableIsSet("CORSALBA_MONKEY_TRACE");
        ChannelRecorder recorder;
        SeededRandom random(seed);
        CrashNote crashNote(seed);
        std::unique_ptr<Program> program;
        bool ended = false;
        const auto start = [&] {
            ended = false;
            program = std::make_unique<Program>(random, recorder, [&ended] { ended = true; });
            program->start();
            settle();
        };

        Tally tally;
        std::uint64_t index = 0;
        QStringList recent;
        QString broken;
        const auto check = [&] {
            if (broken.isEmpty())
                broken = invariants::afterEvent(*program, recorder);
            if (broken.isEmpty())
                tally.look(program->board());
        };
        Monkey monkey(seed, recorder, [&](const Delivered& event) {
            ++index;
            if (trace)
                qInfo("%llu %s", qulonglong(index), qPrintable(event.what));
            recent.append(event.what);
            if (recent.size() > recentEventsKept)
                recent.removeFirst();
            settle();
            if (!ended) {
                if (event.keyReleasedIn && broken.isEmpty())
                    broken = invariants::afterKeyRelease(*program, *event.keyReleasedIn);
                check();
            }
            crashNote.atEvent(std::int64_t(index + 1));
        });

        crashNote.atEvent(1);
        start();
        check();
        while (index < events && broken.isEmpty()) {
            monkey.act(*program);
            if (ended) {
                program.reset();
                settle();
                start();
                monkey.programRestarted();
                ++tally.restarts;
                check();
            }
            if (recorder.commands().size() > commandsKept)
                recorder.clear();
        }

        qInfo("monkey: %llu events of seed %llu: %d rounds finished, %d ships sunk, %d restarts",
              qulonglong(index), qulonglong(seed), tally.roundsFinished, tally.shipsSunk, tally.restarts);
        if (!broken.isEmpty()) {
            const QString report = QStringLiteral("seed %1, event %2: %3\nreplay with CORSALBA_MONKEY_SEED=%1 "
                                                  "CORSALBA_MONKEY_EVENTS=%2\nthe last events:\n  %4")
                                       .arg(seed)
                                       .arg(index)
                                       .arg(broken, recent.join(QStringLiteral("\n  ")));
            QFAIL(qPrintable(report));
        }
        if (events >= defaultEvents) {
            // A stream of the usual length plays the game, not only the junk around it.
            QVERIFY(tally.roundsFinished > 0);
            QVERIFY(tally.shipsSunk > 0);
            QVERIFY(tally.restarts > 0);
        }
    }
};

QTEST_MAIN(MonkeyTest)
#include "tst_monkey.moc"
