// The game as main.cpp starts it, with its real sound output, played by a test through its
// standard input, one line per step:
//
//   click <form> <control>       a left click on the control (Form1 .. Form4)
//   type <form> <box> <text>     the characters typed into the answer box
//   navi                         "navi" on the board, with a round whose ships the test knows
//   claims <count>               that many turn claims on the board, each a click on the
//                                player box that is enabled, with the event loop run between
//   memory                       answers the memory the game holds of its own, in bytes
//   cpu                          answers the processor time the game has used, in nanoseconds
//
// Each step answers "<step> <nanoseconds>", the monotonic time just before its input event,
// once the handler has returned. At start it answers "started <nanoseconds>", taken just
// before the title screen is shown. The process ends when the game does.
//
// The tunes come from the build's media folder, or from CORSALBA_PROBE_MEDIA_FOLDER when set.
#include "controls/form_window.h"
#include "controls/picture_box.h"
#include "controls/text_box.h"
#include "monotonic_clock.h"
#include "resident_memory.h"
#include "screen_driver.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title.h"
#include "screens/form3_instructions.h"
#include "screens/form4_credits.h"
#include "screens/program.h"
#include "scripted_random.h"
#include "sound/fluid_synth_sound.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <map>

#include <sys/resource.h>
#include <unistd.h>

using namespace corsalba;

namespace {

// The round of the board's own tests: cell 5 holds a ship whose sum is 7, cell 18 one
// whose sum is 13.
constexpr int kNumberChoices = 12;
constexpr int kCellChoices = 24;
const QList<int> kColumns {0, 2, 5, 10, 7, 9};
const QList<int> kRows {0, 6, 4, 1};
const QList<int> kShipDraws {0, 17, 4, 9, 19, 23};

void answer(const char* step, qint64 value)
{
    std::printf("%s %lld\n", step, static_cast<long long>(value));
    std::fflush(stdout);
}

qint64 processorNanoseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto nanoseconds = [](const timeval& time) { return qint64(time.tv_sec) * 1'000'000'000 + qint64(time.tv_usec) * 1000; };
    return nanoseconds(usage.ru_utime) + nanoseconds(usage.ru_stime);
}

class Probe {
public:
    Probe(Program& program, testing::ScriptedRandom& random) : program_(program), random_(random) {}

    void run(const QStringList& words)
    {
        const QString step = words.value(0);
        if (step == u"click" && words.size() == 3)
            click(window(words[1]), words[2]);
        else if (step == u"type" && words.size() == 4)
            type(window(words[1]), words[2], words[3]);
        else if (step == u"navi")
            navi();
        else if (step == u"claims" && words.size() == 2)
            claims(window(QStringLiteral("Form1")), words[1].toInt());
        else if (step == u"memory")
            answer("memory", testing::ownResidentBytes());
        else if (step == u"cpu")
            answer("cpu", processorNanoseconds());
        else
            qFatal("unknown step: %s", qPrintable(words.join(u' ')));
    }

private:
    FormWindow& window(const QString& name) const
    {
        const std::map<QString, Form*> forms {{QStringLiteral("Form1"), &program_.board()},
                                              {QStringLiteral("Form2"), &program_.title()},
                                              {QStringLiteral("Form3"), &program_.instructions()},
                                              {QStringLiteral("Form4"), &program_.credits()}};
        const auto form = forms.find(name);
        if (form == forms.end() || !form->second->isLoaded())
            qFatal("%s is not loaded", qPrintable(name));
        return form->second->window();
    }

    static void click(const FormWindow& window, const QString& control)
    {
        const qint64 at = testing::monotonicNanoseconds();
        testing::click(window, control);
        answer("click", at);
    }

    static void type(const FormWindow& window, const QString& box, const QString& text)
    {
        qint64 at = 0;
        for (QChar character : text) {
            at = testing::monotonicNanoseconds(); // the answer is judged at the last key
            QTest::keyClick(&window[layout::Named<TextBox> {box}], character.toLatin1());
        }
        answer("type", at);
    }

    // As fast as a hand could never click: each claim as soon as the last one's handler and
    // the events it queued are done.
    static void claims(const FormWindow& board, int count)
    {
        const qint64 at = testing::monotonicNanoseconds();
        for (int claim = 0; claim < count; ++claim) {
            const bool player1 = board[form1::playerBox(1)].isEnabled();
            testing::click(board, form1::playerBox(player1 ? 1 : 2));
            QCoreApplication::processEvents();
        }
        answer("claims", at);
    }

    void navi()
    {
        random_.scriptValues(kColumns, kNumberChoices);
        random_.scriptValues(kRows, kNumberChoices);
        random_.scriptValues(kShipDraws, kCellChoices);
        click(window(QStringLiteral("Form1")), QStringLiteral("Command1"));
    }

    Program& program_;
    testing::ScriptedRandom& random_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corsalba"));
    const QString mediaFolder = qEnvironmentVariable("CORSALBA_PROBE_MEDIA_FOLDER");
    sound::FluidSynthSound sound(mediaFolder.isEmpty() ? QStringLiteral(CORSALBA_MIDI_DIR) : mediaFolder);

    testing::ScriptedRandom random;
    bool ended = false;
    Program program(random, sound, [&ended] {
        ended = true;
        QApplication::exit(0);
    });
    Probe probe(program, random);

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false); // the test has gone: the game runs on until it ends
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0 && !ended; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.first(end)).trimmed();
            pending.remove(0, end + 1);
            probe.run(line.split(u' ', Qt::SkipEmptyParts));
        }
    });

    answer("started", testing::monotonicNanoseconds());
    program.start();
    return QApplication::exec();
}
