/*
 * Runs the title screen: loading it wires the clicks and starts the looping music, and each way
 * out first silences that music. Going to the board or the instructions unloads the title, while
 * the credits open over it.
 */
#include "screens/form2_title.h"

#include "controls/button.h"
#include "controls/windowless.h"
#include "screens/form1_board.h"
#include "screens/form2_title_layout.h"
#include "screens/form3_instructions.h"
#include "screens/form4_credits.h"
#include "screens/program.h"
#include "screens/title_music.h"
#include "sound/cues.h"
#include "sound/media_control.h"

namespace corsalba {

Form2::Form2(Program& program, SoundSystem& sound) : Form(layout::titleScreen(), sound), program_(program) {}

MediaControl& Form2::music() const
{
    return window()[form2::music];
}

// The loop is set up before the music starts.
void Form2::onLoad()
{
    const FormWindow& screen = window();
    connect(&screen[form2::nameZone], &Label::clicked, this, &Form2::goToBoard);
    connect(&screen[form2::notice], &Label::clicked, this, &Form2::goToBoard);
    connect(&screen[form2::instructionsWheel], &Image::clicked, this, &Form2::goToInstructions);
    connect(&screen[form2::info], &Button::clicked, this, &Form2::openCredits);
    connect(&screen[form2::quitWheel], &Image::clicked, this, &Form2::quit);
    cues::loopOnDone(music());
    title_music::on(music());
}

// The music goes off before unload, because music() finds its channel in the loaded window.
void Form2::goToBoard()
{
    title_music::offForBoard(music());
    program_.board().show();
    unload();
}

void Form2::goToInstructions()
{
    title_music::offForCreditsOrInstructions(music());
    program_.instructions().show();
    unload();
}

// The title stays loaded but disabled, so it takes no clicks under the credits; Form4::backToTitle
// enables it and restarts the music.
void Form2::openCredits()
{
    setEnabled(false);
    title_music::offForCreditsOrInstructions(music());
    program_.credits().show();
}

void Form2::quit()
{
    title_music::offForQuitting(music());
    unload();
    program_.end();
}

} // namespace corsalba
