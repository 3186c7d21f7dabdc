#include "screens/program.h"

#include "board/form1.h"

namespace corsalba {

Program::Program(RandomSource& random, std::function<void()> endProgram)
    : endProgram_(std::move(endProgram)), board_(std::make_unique<Form1>(random))
{
    connect(board_.get(), &Form1::endRequested, this, &Program::end);
    connect(board_.get(), &Form::unloaded, this, &Program::endWhenNothingIsLoaded);
}

Program::~Program() = default;

void Program::start()
{
    board_->show();
}

void Program::end()
{
    for (Form* form : {static_cast<Form*>(board_.get())}) {
        if (FormWindow* window = form->windowIfLoaded()) {
            window->closeChannels();
            window->hide();
        }
    }
    endProgram_();
}

void Program::endWhenNothingIsLoaded()
{
    if (!board_->isLoaded())
        end();
}

} // namespace corsalba
