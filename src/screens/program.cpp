/*
 * Builds the four screens, joins their signals and decides when the run is over. It ends when the
 * board asks for it or when no screen is loaded any more; both ways meet in end(), which does its
 * work once. Steps that concern every screen walk forms(), and bringToFront depends on its order.
 */
#include "screens/program.h"

#include "controls/form_window.h"
#include "controls/prerender.h"
#include "screens/form1_board.h"
#include "screens/form2_title.h"
#include "screens/form3_instructions.h"
#include "screens/form4_credits.h"

namespace corsalba {

Program::Program(RandomSource& random, SoundSystem& sound, std::function<void()> endProgram)
    : endProgram_(std::move(endProgram)), board_(std::make_unique<Form1>(random, sound)),
      title_(std::make_unique<Form2>(*this, sound)), instructions_(std::make_unique<Form3>(*this, sound)),
      credits_(std::make_unique<Form4>(*this, sound)),
      titlePictures_(std::make_unique<pictures::Prerender>(title_->screen()))
{
    connect(board_.get(), &Form1::endRequested, this, &Program::end);
    connect(board_.get(), &Form1::backToTitleRequested, this, [this] { title_->show(); });
    for (Form* form : forms()) {
        // Checked once the handler that unloaded has returned: it may still show another screen.
        connect(form, &Form::unloaded, this, &Program::endWhenNothingIsLoaded, Qt::QueuedConnection);
        connect(form, &Form::loaded, &clickThroughGuard_, &ClickThroughGuard::screenChanged);
        connect(form, &Form::unloaded, &clickThroughGuard_, &ClickThroughGuard::screenChanged);
    }
}

Program::~Program() = default;

std::vector<Form*> Program::forms() const
{
    // bringToFront raises the windows in this order, so whichever screen stands last here ends up
    // on top.
    return {board_.get(), title_.get(), instructions_.get(), credits_.get()};
}

void Program::start()
{
    title_->show();
}

void Program::end()
{
    if (ended_)
        return;
    // Set before any window is touched, so that a call arriving during the loop, or from a queued
    // unloaded signal later, returns at once and endProgram_ runs a single time.
    ended_ = true;
    for (Form* form : forms()) {
        if (FormWindow* window = form->windowIfLoaded()) {
            window->closeChannels();
            window->hide();
        }
    }
    endProgram_();
}

void Program::bringToFront(const QString& activationToken)
{
    // The credits come last, over the title screen they belong to.
    FormWindow* top = nullptr;
    for (Form* form : forms()) {
        if (FormWindow* window = form->windowIfLoaded()) {
            // Clears just the minimised bit, so a maximised window stays maximised.
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->raise();
            top = window;
        }
    }
    if (top)
        top->activate(activationToken);
}

void Program::endWhenNothingIsLoaded()
{
    for (const Form* form : forms()) {
        if (form->isLoaded())
            return;
    }
    end();
}

} // namespace corsalba
