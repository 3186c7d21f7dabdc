/*
 * Turns what the program does into one ordered list of text steps and its four screens into
 * comparable standings. Form signals and the end callback reach the log through note(), while
 * channel commands wait in the recorder until note() next runs. So each step is preceded by the
 * commands given before it, and commandsSeen_ marks how far they have been copied. takeLog()
 * closes one stretch of steps and begins the next.
 */
#include "program_fixture.h"

#include "screens/form1_board.h"
#include "screens/form2_title.h"
#include "screens/form3_instructions.h"
#include "screens/form4_credits.h"

#include <QCoreApplication>

namespace corsalba::testing {

Form& formNamed(Program& program, const QString& name)
{
    Form* forms[] = {&program.board(), &program.title(), &program.instructions(), &program.credits()};
    for (Form* form : forms) {
        if (form->screen().name == name)
            return *form;
    }
    qFatal("no screen %s", qPrintable(name));
}

Standings standingsOf(Program& program)
{
    Standings standings;
    for (const char* name : {"Form1", "Form2", "Form3", "Form4"}) {
        Form& form = formNamed(program, name);
        if (!form.isLoaded() || !form.window().isVisible())
            standings << Standing::Unloaded; // loaded but hidden would be a fault: show it as such
        else
            standings << (form.window().isEnabled() ? Standing::Enabled : Standing::Disabled);
    }
    return standings;
}

ProgramFixture::ProgramFixture()
    : program_(std::make_unique<Program>(random_, recorder_, [this] { note(QStringLiteral("end")); }))
{
    for (Form* form : std::initializer_list<Form*>{&program_->board(), &program_->title(),
                                                   &program_->instructions(), &program_->credits()}) {
        const QString name = form->screen().name;
        QObject::connect(form, &Form::loaded, [this, name] { note(QStringLiteral("load ") + name); });
        QObject::connect(form, &Form::unloaded, [this, name] { note(QStringLiteral("unload ") + name); });
    }
    program_->start();
    // Throws away the steps of starting up, so a test's first log holds only what the test did.
    takeLog();
}

ProgramFixture::~ProgramFixture() = default;

void ProgramFixture::note(const QString& step)
{
    const QStringList commands = recorder_.commands();
    for (qsizetype i = commandsSeen_; i < commands.size(); ++i)
        log_ << commands[i];
    commandsSeen_ = commands.size();
    log_ << step;
}

QStringList ProgramFixture::takeLog()
{
    QCoreApplication::processEvents();
    // The empty step pulls in commands given after the last signal, then is dropped itself.
    note(QString());
    log_.removeLast();
    return std::exchange(log_, {});
}

} // namespace corsalba::testing
