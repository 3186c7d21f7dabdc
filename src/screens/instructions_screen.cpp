/*
 * Wires the instructions form when it loads: Command2 shows the board before unloading this form,
 * while Image46 ends the program directly; both controls are looked up by their string names.
 */
#include "screens/instructions_screen.h"

#include "board/form1.h"
#include "controls/button.h"
#include "controls/windowless.h"
#include "layouts/instructions_layout.h"
#include "screens/program.h"

namespace corsalba {

Form3::Form3(Program& program) : Form(layout::instructionsScreen()), program_(program) {}

void Form3::onLoad()
{
    FormWindow& screen = window();
    connect(&screen.button("Command2"), &Button::clicked, this, [this] {
        program_.board().show();
        unload();
    });
    connect(&screen.image("Image46"), &Image::clicked, &program_, &Program::end);
}

} // namespace corsalba
