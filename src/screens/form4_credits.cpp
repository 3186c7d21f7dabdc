#include "screens/form4_credits.h"

#include "controls/surface.h"
#include "controls/windowless.h"
#include "screens/form2_title.h"
#include "screens/form4_credits_layout.h"
#include "screens/program.h"
#include "screens/title_music.h"

namespace corsalba {

Form4::Form4(Program& program, SoundSystem& sound) : Form(layout::creditsScreen(), sound), program_(program) {}

void Form4::onLoad()
{
    FormWindow& screen = window();
    if (FormWindow* title = program_.title().windowIfLoaded())
        screen.stayAbove(*title);
    Label& ok = screen[form4::ok];
    const auto frameOk = [&ok](layout::BorderStyle style) { return [&ok, style] { ok.setBorderStyle(style); }; };
    connect(&ok, &Label::mouseMoved, this, frameOk(layout::BorderStyle::Single));
    connect(&screen[form4::webAddress], &Label::mouseMoved, this, frameOk(layout::BorderStyle::None));
    connect(&screen[form4::freewareLine], &Label::mouseMoved, this, frameOk(layout::BorderStyle::None));
    connect(&screen.surface(), &Surface::backgroundMouseMoved, this, frameOk(layout::BorderStyle::None));
    connect(&ok, &Label::clicked, this, &Form4::backToTitle);
    // The keyboard starts on OK: Space and Enter press it, and Escape closes the window as
    // every other way does.
    screen.surface().setKeyboardControl(ok);
}

void Form4::backToTitle()
{
    Form2& title = program_.title();
    title.setEnabled(true);
    unload();
    // Without a window manager nothing else would give the title screen the keyboard back.
    title.activate();
    if (title.isLoaded())
        title_music::on(title.music());
}

} // namespace corsalba
