// The game, started as main.cpp starts it, measured from inside. One scenario per run (the
// first argument); the figures go to stdout as "name value" lines for the benchmark driver.
#include "audio_tap.h"
#include "probes.h"
#include "start_watch.h"

#include "controls/form_window.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "screen_driver.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "screens/form4_credits.h"
#include "screens/form4_credits_layout.h"
#include "screens/program.h"
#include "scripted_random.h"
#include "sound/fluid_synth_sound.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>

using namespace corsalba;
using namespace corsalba::bench;

namespace {

constexpr int kSettleMilliseconds = 1000;     // before the music's CPU share is measured
constexpr int kMusicMilliseconds = 10000;     // the span it is measured over
constexpr int kMidRoundMilliseconds = 2000;   // music playing mid-round before memory is read
constexpr int kBetweenHandlersMilliseconds = 30; // paints and deferred deletes, untimed
constexpr int kHandlerCycles = 20;
constexpr int kGiveUpMilliseconds = 20000;
constexpr int kSoundClicks = 10;
constexpr int kSilenceMilliseconds = 400; // after "info" closed the title music
constexpr int kHearMilliseconds = 600;    // after OK played it again

// A round with known numbers, as the board's own tests script it: cell 5 holds a ship and
// expects 7, cell 18 holds another.
constexpr int kNumberChoices = 12;
constexpr int kCellChoices = 24;
const QList<int> kColumns {0, 2, 5, 10, 7, 9};
const QList<int> kRows {0, 6, 4, 1};
const QList<int> kShipDraws {0, 17, 4, 9, 19, 23}; // cells 1, 18, 5, 10, 20, 24
constexpr int kShipCell = 5;
const QString kRightAnswer = QStringLiteral("7");
constexpr int kSecondShipCell = 18;

void report(const char* name, qint64 value)
{
    std::printf("%s %lld\n", name, static_cast<long long>(value));
}

void report(const char* name, double value)
{
    std::printf("%s %.6f\n", name, value);
}

void report(const char* name, const QString& value)
{
    std::printf("%s %s\n", name, qPrintable(value));
}

void reportStart(const StartWatch& watch)
{
    report("first_frame_ns", watch.frameNanoseconds());
    report("first_sound_ns", watch.soundNanoseconds());
    report("audio_output", audioOutputName());
}

// Plays the game through its screens the way two children would, with real input events.
class Players {
public:
    Players(Program& program, testing::ScriptedRandom& random) : program_(program), random_(random) {}

    void goToBoard() { testing::click(program_.title().window(), form2::nameZone); }
    void pressNavi()
    {
        random_.scriptValues(kColumns, kNumberChoices);
        random_.scriptValues(kRows, kNumberChoices);
        random_.scriptValues(kShipDraws, kCellChoices);
        testing::click(board(), form1::navi);
    }
    void claimTurn(int player) { testing::click(board(), form1::playerBox(player)); }
    void shoot(int cell) { testing::click(board(), form1::casella(cell)); }
    void answer(int cell, const QString& digits)
    {
        for (QChar digit : digits)
            QTest::keyClick(&board()[form1::risposta(cell)], digit.toLatin1());
    }
    bool sunk(int cell) { return board()[form1::segno(cell)].isVisible(); }
    void goBackToTitle() { testing::click(board(), form1::backWheel); }

private:
    FormWindow& board() { return program_.board().window(); }

    Program& program_;
    testing::ScriptedRandom& random_;
};

double timedMilliseconds(const std::function<void()>& step)
{
    const qint64 start = monotonicNanoseconds();
    step();
    return double(monotonicNanoseconds() - start) / 1e6;
}

void playToMidRound(Players& players)
{
    players.goToBoard();
    QTest::qWait(kBetweenHandlersMilliseconds);
    players.pressNavi();
    players.claimTurn(1);
    players.shoot(kShipCell);
    players.answer(kShipCell, kRightAnswer);
    players.claimTurn(2);
    players.shoot(kSecondShipCell);
}

// Every kind of handler, timed from the input event to its return, over whole rounds.
bool timeHandlers(Players& players)
{
    const auto time = [](const char* name, const std::function<void()>& step) {
        report(name, timedMilliseconds(step));
        QTest::qWait(kBetweenHandlersMilliseconds);
    };
    for (int cycle = 0; cycle < kHandlerCycles; ++cycle) {
        time("handler_title_to_board_ms", [&] { players.goToBoard(); });
        time("handler_navi_setup_ms", [&] { players.pressNavi(); });
        time("handler_turn_claim_ms", [&] { players.claimTurn(1); });
        time("handler_shot_ms", [&] { players.shoot(kShipCell); });
        time("handler_judged_answer_ms", [&] { players.answer(kShipCell, kRightAnswer); });
        if (!players.sunk(kShipCell))
            return false; // the script no longer plays the game it means to time
        time("handler_board_to_title_ms", [&] { players.goBackToTitle(); });
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corsalba"));
    sound::FluidSynthSound sound(QStringLiteral(CORSALBA_MIDI_DIR));
    const QString scenario = QApplication::arguments().value(1);

    testing::ScriptedRandom random; // the title screen draws nothing; the rounds are scripted
    Program program(random, sound, [] { QApplication::exit(0); });
    Players players(program, random);
    int status = 0;

    const std::map<QString, std::function<void(const StartWatch&)>> scenarios {
        {QStringLiteral("start"), [](const StartWatch& watch) {
             reportStart(watch);
             QApplication::exit(0);
         }},
        // Runs on until the sound server has played the start of the music to its sink.
        {QStringLiteral("start_heard"), [](const StartWatch& watch) {
             reportStart(watch);
             QTimer::singleShot(kHearMilliseconds, [] { QApplication::exit(0); });
         }},
        {QStringLiteral("title"), [](const StartWatch&) {
             QTimer::singleShot(kSettleMilliseconds, [] {
                 const qint64 start = monotonicNanoseconds();
                 const double cpuAtStart = cpuSeconds();
                 QTimer::singleShot(kMusicMilliseconds, [start, cpuAtStart] {
                     const double seconds = double(monotonicNanoseconds() - start) / 1e9;
                     report("music_cpu_share", (cpuSeconds() - cpuAtStart) / seconds);
                     report("title_peak_rss_bytes", peakResidentBytes());
                     QApplication::exit(0);
                 });
             });
         }},
        {QStringLiteral("board"), [&players, &status](const StartWatch&) {
             playToMidRound(players);
             QTest::qWait(kMidRoundMilliseconds);
             report("board_peak_rss_bytes", peakResidentBytes());
             status = players.sunk(kShipCell) ? 0 : 1;
             QApplication::exit(status);
         }},
        // "info" closes the title music, OK plays it again: the times of the OK clicks, for the
        // driver to find the first sound after each in what the sound server played.
        {QStringLiteral("click_to_sound"), [&program](const StartWatch&) {
             QTest::qWait(kSettleMilliseconds);
             for (int click = 0; click < kSoundClicks; ++click) {
                 testing::click(program.title().window(), form2::info);
                 QTest::qWait(kSilenceMilliseconds);
                 report("sound_click_ns", monotonicNanoseconds());
                 testing::click(program.credits().window(), form4::ok);
                 QTest::qWait(kHearMilliseconds);
             }
             QApplication::exit(0);
         }},
        {QStringLiteral("handlers"), [&players, &status](const StartWatch&) {
             status = timeHandlers(players) ? 0 : 1;
             QApplication::exit(status);
         }},
    };
    const auto chosen = scenarios.find(scenario);
    if (chosen == scenarios.end()) {
        std::fprintf(stderr, "usage: corsalba_bench_game start|start_heard|title|board|handlers|click_to_sound\n");
        return 2;
    }
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        std::fprintf(stderr, "corsalba_bench_game: the title screen never painted or sounded\n");
        QApplication::exit(1);
    });
    giveUp.start(kGiveUpMilliseconds);
    StartWatch watch([&chosen, &watch, &giveUp] {
        giveUp.stop();
        chosen->second(watch);
    });
    program.start();
    return QApplication::exec();
}
