// make bench: starts the game and an empty Qt window over and over, reads what they report
// about themselves and prints one table of medians beside the goals.
#include "probes.h"
#include "process_time.h"
#include "sink_recorder.h"
#include "sound_server.h"
#include "statistics.h"
#include "virtual_display.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <fluidsynth.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

using namespace corsalba::bench;

namespace {

// The k...Runs counts say how many times a program is started, not how many samples a row gets. A
// "handlers" run prints 20 values for each handler, so kHandlerRuns = 3 gives 60 samples, and
// kStartRuns is used twice, once with the silent sink and once through the server.
constexpr int kStartRuns = 11;
constexpr int kTitleRuns = 3;
constexpr int kBoardRuns = 5;
constexpr int kHandlerRuns = 3;
constexpr int kSoundRuns = 3;
constexpr int kCpuRuns = 3;
// Settling and measuring take 1000 + 9000 = 10000 ms, which must stay below the 11 s that the
// game's "title" scenario lasts (1 s of settling and 10 s of music). A larger sum would reach past
// the game's exit, so change these together with kSettleMilliseconds and kMusicMilliseconds in
// game_runs.cpp.
constexpr int kCpuSettleMilliseconds = 1000;
constexpr int kCpuSpanMilliseconds = 9000; // inside the game's title run of 11 s
constexpr int kStartMilliseconds = 10000;
constexpr float kAudible = 1e-3f; // -60 dB
// Must exceed the longest scenario. Those are "title" and "click_to_sound", at about 11 s after
// the first frame and sound, and the game itself gives up waiting for that start after 20 s.
constexpr int kRunTimeoutMilliseconds = 60000;
constexpr double kNanosecondsPerMillisecond = 1e6;
constexpr double kBytesPerMebibyte = 1024.0 * 1024.0;
constexpr double kPercent = 100.0;
// The game and its server may cost this much more than a plain player of the same music (% of a core).
constexpr double kMostAbovePlainPlayer = 1.0;

const QString kGame = QStringLiteral("corsalba_bench_game");
const QString kEmptyWindow = QStringLiteral("corsalba_bench_empty_window");

// What one run of a program printed: every "name value" line, by name.
using Report = std::map<QString, QStringList>;

// Starts the measured programs with one fixed environment. The display chosen in main is part of
// it, so each Launcher, and each one derived from it by on(), puts its windows in the same place.
class Launcher {
public:
    explicit Launcher(QProcessEnvironment environment) : environment_(std::move(environment)) {}
    // The same environment, with the sound going to this server.
    Launcher on(const corsalba::testing::SoundServer& server) const
    {
        QProcessEnvironment environment = environment_;
        const QProcessEnvironment client = server.clientEnvironment();
        // Only these three variables are replaced, so the display and the rest stay as they were.
        // A name that the server's environment lacks is set to an empty string rather than left at
        // the desktop's value.
        for (const QString& name : {QStringLiteral("PULSE_SERVER"), QStringLiteral("XDG_RUNTIME_DIR"),
                                    QStringLiteral("PULSE_CLIENTCONFIG")})
            environment.insert(name, client.value(name));
        return Launcher(environment);
    }

    // Starts a program beside this one and returns at once.
    void start(QProcess& process, const QString& program, const QString& scenario = {}) const
    {
        process.setProcessEnvironment(environment_);
        // An empty scenario must become an empty list, because a list holding an empty string
        // would still pass one argument to the program.
        const QStringList arguments = scenario.isEmpty() ? QStringList() : QStringList {scenario};
        // The programs are looked up in this program's own directory, not in PATH, so the three
        // have to be built side by side.
        process.start(QCoreApplication::applicationDirPath() + u'/' + program, arguments);
    }

    // Runs a program beside this one; the time it was started at goes in as "started_ns".
    std::optional<Report> run(const QString& program, const QString& scenario = {}) const
    {
        QProcess process;
        // Read just before the start, so that loading the program and its libraries counts towards
        // the figure. The children's timestamps are later subtracted from this one, which works
        // only while both sides read the same monotonic clock.
        const qint64 started = monotonicNanoseconds();
        start(process, program, scenario);
        // A program that cannot be started, runs too long, crashes or returns a non-zero code
        // gives no report. After a timeout the child is still running, and QProcess's destructor
        // kills it when this function returns.
        if (!process.waitForFinished(kRunTimeoutMilliseconds) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            std::fprintf(stderr, "bench: %s %s failed:\n%s\n", qPrintable(program), qPrintable(scenario),
                         process.readAllStandardError().constData());
            return std::nullopt;
        }
        Report report {{QStringLiteral("started_ns"), {QString::number(started)}}};
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            // Only the first space splits the line, so a value may itself contain spaces. Lines
            // without a space, or starting with one, are skipped, as is the empty piece after the
            // last newline. A name printed several times, like the handler figures, collects its
            // values in order.
            const qsizetype space = line.indexOf(' ');
            if (space > 0)
                report[QString::fromUtf8(line.first(space))] << QString::fromUtf8(line.sliced(space + 1));
        }
        return report;
    }

private:
    QProcessEnvironment environment_;
};

// Every value measured so far, by figure.
class Samples {
public:
    void add(const QString& figure, double value) { values_[figure].push_back(value); }
    double median(const QString& figure) const
    {
        // A figure without samples gives NaN, so the median of an empty vector is never asked for.
        // The lookup uses find because operator[] would add an empty entry, and cannot be called
        // on a const map anyway.
        const auto found = values_.find(figure);
        return found == values_.end() ? std::nan("") : corsalba::bench::median(found->second);
    }
    // Counts values, not runs. It is zero for a figure that was never added.
    int count(const QString& figure) const
    {
        const auto found = values_.find(figure);
        return found == values_.end() ? 0 : int(found->second.size());
    }

private:
    std::map<QString, std::vector<double>> values_;
};

// Takes the first value printed under the name. A missing name gives NaN, which carries on through
// the arithmetic of the callers instead of passing for a measured zero.
double number(const Report& report, const QString& name)
{
    const auto found = report.find(name);
    return found == report.end() ? std::nan("") : found->second.first().toDouble();
}

// With started_ns 5000000000 and first_frame_ns 5120000000 the result is 120 ms. The report must
// come from Launcher::run, which puts started_ns in.
double millisecondsAfterStart(const Report& report, const QString& name)
{
    return (number(report, name) - number(report, QStringLiteral("started_ns"))) / kNanosecondsPerMillisecond;
}

// Ties a name the game prints to its row in the table. The figure must match the name in
// timeHandlers of game_runs.cpp exactly, because measure() looks it up with at(), which throws
// when the name is absent.
struct Handler {
    QString figure;
    QString label;
    double goalMilliseconds; // no slower than before the start-up work (2026-12-13)
};
// Both the sampling in measure() and the last rows of the table loop over this list, so a new
// handler needs an entry here and a timed step in the game. The order here is the order of the
// rows.
const std::vector<Handler> kHandlers {
    {QStringLiteral("handler_title_to_board_ms"), QStringLiteral("Handler: title to board (change of screen)"), 4.9},
    {QStringLiteral("handler_navi_setup_ms"), QStringLiteral("Handler: \"navi\" set-up"), 0.24},
    {QStringLiteral("handler_turn_claim_ms"), QStringLiteral("Handler: a turn claim"), 0.50},
    {QStringLiteral("handler_shot_ms"), QStringLiteral("Handler: a shot"), 0.51},
    {QStringLiteral("handler_judged_answer_ms"), QStringLiteral("Handler: a judged answer"), 0.53},
    {QStringLiteral("handler_board_to_title_ms"), QStringLiteral("Handler: board back to title (change of screen)"), 4.2},
};

// Takes the figures that need no sound server of their own. It stops at the first run without a
// report and returns false, so a true result means that each loop ran in full.
bool measure(const Launcher& launcher, Samples& samples, QString& audioOutput)
{
    // One untimed run of each first, so that every timed run finds the files in the cache.
    if (!launcher.run(kEmptyWindow) || !launcher.run(kGame, QStringLiteral("start")))
        return false;
    // The empty window and the game take turns, so a slow change in the machine's load falls on
    // both sides of the ratio printed later.
    for (int run = 0; run < kStartRuns; ++run) {
        const std::optional<Report> empty = launcher.run(kEmptyWindow);
        const std::optional<Report> game = launcher.run(kGame, QStringLiteral("start"));
        if (!empty || !game)
            return false;
        samples.add(QStringLiteral("empty_frame"), millisecondsAfterStart(*empty, QStringLiteral("first_frame_ns")));
        samples.add(QStringLiteral("title_frame"), millisecondsAfterStart(*game, QStringLiteral("first_frame_ns")));
        samples.add(QStringLiteral("title_sound"), millisecondsAfterStart(*game, QStringLiteral("first_sound_ns")));
        // Overwritten in each run, so the last one is what the report names.
        audioOutput = game->at(QStringLiteral("audio_output")).first();
    }
    for (int run = 0; run < kTitleRuns; ++run) {
        const std::optional<Report> title = launcher.run(kGame, QStringLiteral("title"));
        if (!title)
            return false;
        // The game reports a fraction of one core: 0.008 becomes 0.8 %.
        samples.add(QStringLiteral("music_cpu"), number(*title, QStringLiteral("music_cpu_share")) * kPercent);
        samples.add(QStringLiteral("title_rss"), number(*title, QStringLiteral("title_peak_rss_bytes")) / kBytesPerMebibyte);
    }
    for (int run = 0; run < kBoardRuns; ++run) {
        const std::optional<Report> board = launcher.run(kGame, QStringLiteral("board"));
        if (!board)
            return false;
        samples.add(QStringLiteral("board_rss"), number(*board, QStringLiteral("board_peak_rss_bytes")) / kBytesPerMebibyte);
    }
    for (int run = 0; run < kHandlerRuns; ++run) {
        const std::optional<Report> handlers = launcher.run(kGame, QStringLiteral("handlers"));
        if (!handlers)
            return false;
        for (const Handler& handler : kHandlers) {
            // One run holds 20 values per handler. They are pooled over the runs, so the median is
            // taken over single events and not over medians of runs.
            for (const QString& value : handlers->at(handler.figure))
                samples.add(handler.figure, value.toDouble());
        }
    }
    return true;
}

// Milliseconds from a moment on the monotonic clock to the first audible sample the sink
// played after it; none when nothing audible followed.
std::optional<double> millisecondsToSound(const corsalba::testing::Recording& recording, qint64 fromNanoseconds)
{
    // A moment before the recording began is moved to its first frame, as a negative index would
    // read outside the samples.
    qsizetype frame = std::max<qsizetype>(recording.frameAt(fromNanoseconds), 0);
    // One channel above the threshold is enough to stop. Sound still ringing at the given moment
    // counts at once and gives nearly zero, so the click figure depends on the 400 ms of quiet the
    // game keeps between "info" and OK.
    while (frame < recording.frames() && std::abs(recording.left[frame]) <= kAudible
           && std::abs(recording.right[frame]) <= kAudible)
        ++frame;
    if (frame == recording.frames())
        return std::nullopt;
    return double(recording.nanosecondsAt(frame) - fromNanoseconds) / kNanosecondsPerMillisecond;
}

// The shares of one core that a client of the server and the server use while the client
// plays, over kCpuSpanMilliseconds once it has settled; none when the client ends before.
struct Shares {
    // Fractions of one core, where 1.0 is one core kept fully busy. A client with several threads
    // can go above that.
    double client = 0.0;
    double server = 0.0;
};

std::optional<Shares> sharesWhilePlaying(QProcess& client, const corsalba::testing::SoundServer& server)
{
    if (!client.waitForStarted(kStartMilliseconds))
        return std::nullopt;
    QThread::msleep(kCpuSettleMilliseconds);
    // The wall clock is read first here and last at the end, so its span encloses both processor
    // readings. The time spent on reading them can only make the shares a little smaller.
    const qint64 wallBefore = monotonicNanoseconds();
    const qint64 clientBefore = corsalba::testing::processorNanosecondsOf(client.processId());
    const qint64 serverBefore = server.processorNanoseconds();
    QThread::msleep(kCpuSpanMilliseconds);
    const qint64 clientAfter = corsalba::testing::processorNanosecondsOf(client.processId());
    const qint64 serverAfter = server.processorNanoseconds();
    const double wall = double(monotonicNanoseconds() - wallBefore);
    if (client.state() != QProcess::Running)
        return std::nullopt;
    // For example, 90 ms of processor time within 9 s of wall time is a share of 0.01, printed as
    // 1 %.
    return Shares {double(clientAfter - clientBefore) / wall, double(serverAfter - serverBefore) / wall};
}

// The game's title music as the sink played it, encoded as OGG Vorbis (oggenc) into folder:
// what a plain player plays beside the game.
std::optional<QString> titleMusicAsOgg(const Launcher& launcher, const corsalba::testing::SoundServer& server,
                                       const QTemporaryDir& folder)
{
    // Has to exist before the game starts and be finished after it ends, or the recording would
    // miss part of the music.
    corsalba::testing::SinkRecorder recorder(server);
    const std::optional<Report> title = launcher.on(server).run(kGame, QStringLiteral("title"));
    const corsalba::testing::Recording recording = recorder.finish();
    if (!title || recording.frames() == 0)
        return std::nullopt;
    QByteArray samples;
    for (qsizetype frame = 0; frame < recording.frames(); ++frame) {
        for (float sample : {recording.left[frame], recording.right[frame]}) {
            // Interleaved 16-bit samples, left before right, low byte first, which is the byte
            // order oggenc assumes for raw input. 0.5 becomes 16384, or 0x4000, written as 00 40.
            // The clamp keeps louder samples from wrapping round in qint16: 1.2 becomes 32767.
            const auto value = qint16(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
            samples.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
        }
    }
    const QString raw = folder.filePath(QStringLiteral("title.raw"));
    const QString ogg = folder.filePath(QStringLiteral("title.ogg"));
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly) || file.write(samples) != samples.size())
        return std::nullopt;
    // Closing flushes what QFile still buffers. Without it oggenc could read a file that lacks its
    // end.
    file.close();
    // Blocks until oggenc is done. If it is not installed or crashes, execute returns a negative
    // number, which counts as not encoded just like an error code from oggenc itself.
    const int encoded = QProcess::execute(QStringLiteral("oggenc"),
                                          {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("--raw-bits=16"),
                                           QStringLiteral("--raw-chan=2"),
                                           QStringLiteral("--raw-rate=%1").arg(corsalba::testing::SoundServer::kSampleRate),
                                           QStringLiteral("--output=") + ogg, raw});
    return encoded == 0 ? std::optional(ogg) : std::nullopt;
}

// The title music's cost through the server, the game's and the server's, beside the same
// music as an OGG file played by a plain client (paplay) through the same server, in turn.
bool measureCpuBesidePlainPlayer(const Launcher& launcher, const corsalba::testing::SoundServer& server, Samples& samples)
{
    // Holds the OGG file and deletes it when this function returns, so it must outlive the loop in
    // which paplay reads it. The music is recorded and encoded once, and each run plays the same
    // file.
    const QTemporaryDir folder;
    const std::optional<QString> ogg = titleMusicAsOgg(launcher, server, folder);
    if (!ogg) {
        std::fprintf(stderr, "bench: the title music could not be recorded and encoded (oggenc)\n");
        return false;
    }
    for (int run = 0; run < kCpuRuns; ++run) {
        QProcess game;
        launcher.on(server).start(game, kGame, QStringLiteral("title"));
        const std::optional<Shares> gameShares = sharesWhilePlaying(game, server);
        // The game must be gone before paplay starts. Otherwise the server would be mixing two
        // clients and its share could not be put down to one of them.
        game.waitForFinished(kRunTimeoutMilliseconds);
        QProcess plain;
        plain.setProcessEnvironment(server.clientEnvironment());
        plain.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + server.sinkName(), *ogg});
        const std::optional<Shares> plainShares = sharesWhilePlaying(plain, server);
        // The measurement is over by now, so the rest of the music need not play. Waiting after
        // the kill makes sure the client has gone before the next game starts.
        plain.kill();
        plain.waitForFinished();
        if (!gameShares || !plainShares) {
            std::fprintf(stderr, "bench: the game or paplay ended before its processor time was measured\n");
            return false;
        }
        samples.add(QStringLiteral("game_cpu"), gameShares->client * kPercent);
        samples.add(QStringLiteral("game_server_cpu"), gameShares->server * kPercent);
        // The sum is sampled per run because a median of sums is not the sum of medians. Games of
        // 0.5, 0.6 and 0.9 % with servers of 0.9, 0.5 and 0.6 % have medians of 0.6 each, yet the
        // sums 1.4, 1.1 and 1.5 have the median 1.4. The "of which" rows therefore need not add up
        // to their total.
        samples.add(QStringLiteral("game_and_server_cpu"), (gameShares->client + gameShares->server) * kPercent);
        samples.add(QStringLiteral("plain_cpu"), plainShares->client * kPercent);
        samples.add(QStringLiteral("plain_server_cpu"), plainShares->server * kPercent);
        samples.add(QStringLiteral("plain_and_server_cpu"), (plainShares->client + plainShares->server) * kPercent);
    }
    return true;
}

// Through the private sound server, what its sink played: from exec to the title music, and
// from each click the game reports to the sound it starts.
bool measureThroughServer(const Launcher& launcher, Samples& samples)
{
    const corsalba::testing::SoundServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "bench: no sound server for the figures through it: %s\n", qPrintable(server.failure()));
        return false;
    }
    for (int run = 0; run < kStartRuns; ++run) {
        // A new recorder for each run, started before the game so that the moment of exec lies
        // within the recording. The "start_heard" scenario stays 600 ms after its first sound,
        // which gives the sink time to play it before finish().
        corsalba::testing::SinkRecorder recorder(server);
        const std::optional<Report> start = launcher.on(server).run(kGame, QStringLiteral("start_heard"));
        const corsalba::testing::Recording recording = recorder.finish();
        if (!start)
            return false;
        // A run in which nothing audible was recorded adds no sample but does not end the
        // benchmark. The row shows the real count, which can then be below kStartRuns.
        if (const std::optional<double> heard = millisecondsToSound(recording, number(*start, QStringLiteral("started_ns"))))
            samples.add(QStringLiteral("title_heard"), *heard);
    }
    for (int run = 0; run < kSoundRuns; ++run) {
        corsalba::testing::SinkRecorder recorder(server);
        const std::optional<Report> clicks = launcher.on(server).run(kGame, QStringLiteral("click_to_sound"));
        const corsalba::testing::Recording recording = recorder.finish();
        if (!clicks)
            return false;
        // Ten clicks per run, so three runs give at most 30 samples. All clicks of a run are
        // searched for in the same recording, each from its own time onwards.
        for (const QString& click : clicks->at(QStringLiteral("sound_click_ns"))) {
            if (const std::optional<double> heard = millisecondsToSound(recording, click.toLongLong()))
                samples.add(QStringLiteral("click_sound"), *heard);
        }
    }
    return measureCpuBesidePlainPlayer(launcher, server, samples);
}

QString machineDescription()
{
    QFile cpuInfo(QStringLiteral("/proc/cpuinfo"));
    cpuInfo.open(QIODevice::ReadOnly);
    static const QRegularExpression modelName(QStringLiteral("^model name\\s*: (.*)$"), QRegularExpression::MultilineOption);
    // Takes the first match, which is the first processor's entry. Where the file cannot be read
    // or has no such line, the capture is empty and "unknown CPU" is printed.
    const QString model = modelName.match(QString::fromLatin1(cpuInfo.readAll())).captured(1);
    QFile memInfo(QStringLiteral("/proc/meminfo"));
    memInfo.open(QIODevice::ReadOnly);
    static const QRegularExpression memTotal(QStringLiteral("^MemTotal:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption);
    // MemTotal is in units of 1024 bytes, so dividing by 1024 * 1024 gives GiB, although the
    // constant is named for bytes and MiB. 16384000 kB gives 15.6.
    const double gibibytes = memTotal.match(QString::fromLatin1(memInfo.readAll())).captured(1).toDouble() / kBytesPerMebibyte;
    return QStringLiteral("%1, %2 cores, %3 GiB RAM; %4, Linux %5; Qt %6, FluidSynth %7")
        .arg(model.isEmpty() ? QStringLiteral("unknown CPU") : model)
        .arg(QThread::idealThreadCount())
        .arg(gibibytes, 0, 'f', 1)
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), QString::fromLatin1(qVersion()),
             QString::fromLatin1(fluid_version_str()));
}

// One line of the table. runs goes into the Samples column, and a row without a goal leaves both
// Goal and Met blank.
struct Row {
    QString measure;
    double value;
    QString unit;
    int runs;
    std::optional<double> goal = std::nullopt; // the most the value may be
};

// The title music's cost through the server beside a plain player's.
std::vector<Row> cpuRows(const Samples& samples)
{
    const auto row = [&samples](const char* measure, const char* figure, std::optional<double> goal = std::nullopt) {
        return Row {QString::fromUtf8(measure), samples.median(QString::fromLatin1(figure)), QStringLiteral("%"),
                    samples.count(QString::fromLatin1(figure)), goal};
    };
    // The first row's goal is not fixed but follows from this session: if the plain player and the
    // server have a median of 1.2 %, the game and the server may use 2.2 %.
    return {
        row("CPU, title music through the sound server: the game and the server (share of one core)", "game_and_server_cpu",
            samples.median(QStringLiteral("plain_and_server_cpu")) + kMostAbovePlainPlayer),
        row("CPU, of which the game", "game_cpu"),
        row("CPU, of which the sound server", "game_server_cpu"),
        row("CPU, the same music as OGG through the same server: a plain client (paplay) and the server",
            "plain_and_server_cpu"),
        row("CPU, of which the sound server", "plain_server_cpu"),
    };
}

void printTable(const std::vector<Row>& rows)
{
    std::printf("| Measure | Median | Goal | Met | Samples |\n|---|---:|---:|:---:|---:|\n");
    for (const Row& row : rows) {
        // Ratios, which have no unit, and percentages get two decimals, other values one. Times
        // below 10 ms get three on the next line, since handler goals go down to 0.24 ms.
        // trimmed() removes the space left by an empty unit.
        const int decimals = row.unit.isEmpty() || row.unit == u"%" ? 2 : 1;
        const QString value = QStringLiteral("%1 %2").arg(row.value, 0, 'f', row.unit == u"ms" && row.value < 10 ? 3 : decimals).arg(row.unit).trimmed();
        const QString goal = row.goal ? QStringLiteral("≤ %1 %2").arg(*row.goal, 0, 'g', 3).arg(row.unit).trimmed() : QString();
        // Compares the unrounded value, so 1.004 against a goal of 1 prints as 1.00 and still
        // reads "no". NaN compares false with everything, so a figure without samples does not
        // count as met.
        const QString met = row.goal ? (row.value <= *row.goal ? QStringLiteral("yes") : QStringLiteral("**no**")) : QString();
        std::printf("| %s | %s | %s | %s | %d |\n", qPrintable(row.measure), qPrintable(value), qPrintable(goal),
                    qPrintable(met), row.runs);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Declared outside the branches below because the windows of all later runs may need it, so it
    // has to live until main returns.
    VirtualDisplay virtualDisplay;
    QString platform;
    // The first choice that applies wins: a platform set by the caller, the desktop's display, a
    // virtual one, then no display at all. Xvfb is started only when the first two are missing.
    // The changes go into the children's environment and leave this process's own alone.
    if (environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        platform = QStringLiteral("QT_QPA_PLATFORM=") + environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    } else if (displayAvailable()) {
        platform = QStringLiteral("the desktop's display ") + environment.value(QStringLiteral("DISPLAY"));
    } else if (virtualDisplay.start()) {
        environment.insert(QStringLiteral("DISPLAY"), virtualDisplay.name());
        platform = QStringLiteral("X11 on Xvfb %1 (no display here)").arg(virtualDisplay.name());
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        platform = QStringLiteral("offscreen (no display, no Xvfb)");
    }

    // "cpu": only the title music's cost beside a plain player's, for weighing one setting.
    if (QCoreApplication::arguments().value(1) == u"cpu") {
        const corsalba::testing::SoundServer server;
        Samples samples;
        if (!server.isRunning() || !measureCpuBesidePlainPlayer(Launcher(environment), server, samples))
            return 1;
        printTable(cpuRows(samples));
        return 0;
    }
    // Progress and errors go to stderr, so stdout holds nothing but the report and can be
    // redirected to a file.
    std::fprintf(stderr, "bench: measuring on %s; this takes about two minutes\n", qPrintable(platform));
    Samples samples;
    QString audioOutput;
    // measure() runs first and with the plain environment, so the output name it stores is that of
    // the runs outside the private server. If either part returns false, no table is printed.
    if (!measure(Launcher(environment), samples, audioOutput) || !measureThroughServer(Launcher(environment), samples))
        return 1;

    // The ratio row divides these two medians and is not a median of ratios per run: 150 ms
    // against 120 ms is 1.25, within the goal of 1.3.
    const double titleFrame = samples.median(QStringLiteral("title_frame"));
    const double emptyFrame = samples.median(QStringLiteral("empty_frame"));
    // Rows from measure() can state the run count directly, as it adds one sample per run or
    // returns false. Those heard through the server use count(), since a silent run adds none. The
    // click row has to stay last here for the insertion below.
    std::vector<Row> rows {
        {QStringLiteral("Exec to first painted frame: title screen"), titleFrame, QStringLiteral("ms"), kStartRuns},
        {QStringLiteral("Exec to first painted frame: empty Qt Widgets window"), emptyFrame, QStringLiteral("ms"), kStartRuns},
        {QStringLiteral("First frame, title / empty window"), titleFrame / emptyFrame, QString(), kStartRuns, 1.3},
        {QStringLiteral("Exec to first audible sample of the title music, through the sound server"),
         samples.median(QStringLiteral("title_heard")), QStringLiteral("ms"), samples.count(QStringLiteral("title_heard")), 150.0},
        {QStringLiteral("Exec to the first audible block handed to the output (silent sink)"),
         samples.median(QStringLiteral("title_sound")), QStringLiteral("ms"), kStartRuns},
        {QStringLiteral("Peak resident memory: title screen with music"), samples.median(QStringLiteral("title_rss")),
         QStringLiteral("MiB"), kTitleRuns, 48.0},
        {QStringLiteral("Peak resident memory: board mid-round"), samples.median(QStringLiteral("board_rss")),
         QStringLiteral("MiB"), kBoardRuns, 50.0},
        {QStringLiteral("CPU while the title music loops 10 s (share of one core)"), samples.median(QStringLiteral("music_cpu")),
         QStringLiteral("%"), kTitleRuns, 1.0},
        {QStringLiteral("Click to first audible sample through the sound server (OK on the credits)"),
         samples.median(QStringLiteral("click_sound")), QStringLiteral("ms"), samples.count(QStringLiteral("click_sound"))},
    };
    const std::vector<Row> cpu = cpuRows(samples);
    // end() - 1 is the click row, so the CPU rows land before it, next to the other CPU figure.
    // The handlers are then appended after it.
    rows.insert(rows.end() - 1, cpu.begin(), cpu.end());
    for (const Handler& handler : kHandlers)
        rows.push_back({handler.label, samples.median(handler.figure), QStringLiteral("ms"), samples.count(handler.figure),
                        handler.goalMilliseconds});

    std::printf("Corsalba benchmark, %s\n\n", qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)));
    std::printf("- Machine: %s\n", qPrintable(machineDescription()));
    std::printf("- Windows: %s; sound: %s\n\n", qPrintable(platform), qPrintable(audioOutput));
    printTable(rows);
    return 0;
}
