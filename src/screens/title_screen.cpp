/*
 * Connects the title screen's controls to the ways out of it and runs its music. Loading the form
 * makes the connections and starts the tune. Going to the board or the instructions quiets the
 * music, shows the next screen and unloads this one, whereas the credits open over a title that
 * stays loaded but disabled. Quitting unloads the title and ends the whole program.
 */
#include "screens/title_screen.h"

#include "board/form1.h"
#include "controls/button.h"
#include "controls/media_control.h"
#include "controls/windowless.h"
#include "layouts/title_layout.h"
#include "screens/credits_screen.h"
#include "screens/instructions_screen.h"
#include "screens/program.h"
#include "sound/cues.h"

namespace corsalba {

Form2::Form2(Program& program) : Form(layout::titleScreen()), program_(program) {}

MediaControl& Form2::music() const
{
    return window().mediaControl(QStringLiteral("MMControl1"));
}

void Form2::onLoad()
{
    FormWindow& screen = window();
    connect(&screen.label("Label1"), &Label::clicked, this, &Form2::goToBoard);
    connect(&screen.label("Label2"), &Label::clicked, this, &Form2::goToBoard);
    connect(&screen.image("Image7"), &Image::clicked, this, &Form2::goToInstructions);
    connect(&screen.button("Command1"), &Button::clicked, this, &Form2::openCredits);
    connect(&screen.image("Image46"), &Image::clicked, this, &Form2::quit);
    // Connected before the music starts, so that no done signal of the first play can be missed.
    cues::loopOnDone(music());
    cues::titleMusicOn(music());
}

void Form2::goToBoard()
{
    // The cue goes to a control on this form's own window, so it comes before unload().
    cues::titleMusicOffForBoard(music());
    program_.board().show();
    unload();
}

void Form2::goToInstructions()
{
    cues::titleMusicOffForInstructions(music());
    program_.instructions().show();
    unload();
}

void Form2::openCredits()
{
    // The title stays loaded beneath the credits, so it is disabled to keep its controls from
    // being used meanwhile.
    setEnabled(false);
    cues::titleMusicOffForCredits(music());
    program_.credits().show();
}

void Form2::quit()
{
    cues::titleMusicOffForQuitting(music());
    unload();
    // unload() closes this screen alone; end() also takes down whatever else is loaded.
    program_.end();
}

} // namespace corsalba
