/*
 * Runs the credits window. On load it is placed above the title window, if that is loaded, and the
 * mouse handlers are connected: movement over Label1 frames it, movement over the other two labels
 * or the background removes the frame. A click on Label1 enables the title screen again, unloads
 * this window and gives the title back its focus and music.
 */
#include "screens/credits_screen.h"

#include "controls/surface.h"
#include "controls/windowless.h"
#include "layouts/credits_layout.h"
#include "screens/program.h"
#include "screens/title_screen.h"
#include "sound/cues.h"

namespace corsalba {

Form4::Form4(Program& program) : Form(layout::creditsScreen()), program_(program) {}

void Form4::onLoad()
{
    FormWindow& screen = window();
    if (FormWindow* title = program_.title().windowIfLoaded())
        screen.stayAbove(*title);
    Label& ok = screen.label("Label1");
    // Makes a handler for one border style; the style is copied because the parameter is gone when
    // the handler runs.
    const auto frameOk = [&ok](layout::BorderStyle style) { return [&ok, style] { ok.setBorderStyle(style); }; };
    connect(&ok, &Label::mouseMoved, this, frameOk(layout::BorderStyle::Single));
    connect(&screen.label("Label2"), &Label::mouseMoved, this, frameOk(layout::BorderStyle::None));
    connect(&screen.label("Label3"), &Label::mouseMoved, this, frameOk(layout::BorderStyle::None));
    connect(&screen.surface(), &Surface::backgroundMouseMoved, this, frameOk(layout::BorderStyle::None));
    connect(&ok, &Label::clicked, this, &Form4::backToTitle);
}

void Form4::backToTitle()
{
    Form2& title = program_.title();
    title.setEnabled(true);
    unload();
    // Without a window manager nothing else would give the title screen the keyboard back.
    title.activate();
    if (title.isLoaded())
        cues::titleMusicOn(title.music());
}

} // namespace corsalba
