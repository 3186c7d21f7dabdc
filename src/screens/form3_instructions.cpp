/*
 * Wires the instructions screen's two ways out when it loads: toBoard shows the board and then
 * unloads this form, while quitWheel goes straight to Program::end.
 */
#include "screens/form3_instructions.h"

#include "controls/button.h"
#include "controls/windowless.h"
#include "screens/form1_board.h"
#include "screens/form3_instructions_layout.h"
#include "screens/program.h"

namespace corsalba {

Form3::Form3(Program& program, SoundSystem& sound) : Form(layout::instructionsScreen(), sound), program_(program) {}

void Form3::onLoad()
{
    const FormWindow& screen = window();
    connect(&screen[form3::toBoard], &Button::clicked, this, [this] {
        program_.board().show();
        unload();
    });
    connect(&screen[form3::quitWheel], &Image::clicked, &program_, &Program::end);
}

} // namespace corsalba
