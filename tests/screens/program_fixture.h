#pragma once

#include "recording_sequencer.h"
#include "screens/program.h"
#include "scripted_random.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace corsalba {
class Form;
}

namespace corsalba::testing {

// How a screen stands: not loaded, or loaded and shown, enabled or not.
enum class Standing { Unloaded, Enabled, Disabled };
using Standings = QList<Standing>; // Form1, Form2, Form3, Form4

// The screen of that name ("Form1".."Form4").
Form& formNamed(Program& program, const QString& name);
Standings standingsOf(Program& program);

// The whole program, started on its title screen, with every screen change, channel
// command and end of the program written into one log, in the order they happen.
class ProgramFixture {
public:
    ProgramFixture();
    ~ProgramFixture();

    Program& program() { return *program_; }
    ScriptedRandom& random() { return random_; }
    ChannelRecorder& recorder() { return recorder_; }

    // Steps since the last call: "load Form1", "unload Form2", "Form2.MMControl1 Stop", "end".
    QStringList takeLog();

private:
    void note(const QString& step);

    ChannelRecorder recorder_;
    ScriptedRandom random_;
    std::unique_ptr<Program> program_;
    QStringList log_;
    qsizetype commandsSeen_ = 0;
};

} // namespace corsalba::testing
