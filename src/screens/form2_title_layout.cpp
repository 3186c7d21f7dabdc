/*
 * Describes the title screen as one nested initialiser, built on first use and then shared. The
 * controls run from back to front, pictures and labels before the button and the music channel, so
 * moving an entry changes what covers what.
 */
#include "screens/form2_title_layout.h"

#include "screens/credit_lines.h"

namespace corsalba::layout {
namespace {

const QColor cyan(0x00, 0xFF, 0xFF);
const QColor red(0xFF, 0x00, 0x00);

// Only the top right ship passes false for stretch; the other five are fitted to their boxes.
Control ship(const QString& name, const char* picture, Box box, bool stretch)
{
    return {.name = name, .kind = Kind::Image, .box = box, .picture = picture, .stretch = stretch};
}

Screen makeTitleScreen()
{
    // Image5 and Image4 come after the notice and cover its ends: it spans 3480..8895, they reach
    // in to 4140 and from 8280, so 4140..8280 stays clear. Image4 also shares ground with the info
    // button, which comes later and so lies in front. The quit wheel has the same box as the
    // board's back wheel, on a client area of the same size.
    return {
        .name = "Form2",
        .caption = credits::windowCaption,
        .clientWidth = 11880,
        .clientHeight = 8490,
        .backColor = QColor(0xFF, 0xE0, 0xC0),
        .picture = "titolo",
        .controls = {
            {.name = form2::quitWheel.name, .kind = Kind::Image, .box = {240, 7440, 855, 840}, .picture = "timone",
             .toolTip = "TORNA IN PORTO", .mouseIcon = "manina", .stretch = true},
            {.name = form2::notice.name, .kind = Kind::Label, .box = {3480, 7680, 5415, 375}, .caption = "", .foreColor = red,
             .font = {"Tahoma", 8.25, true}, .alignment = Alignment::Center, .backStyle = BackStyle::Transparent,
             .tabIndex = 3},
            {.name = form2::instructionsWheel.name, .kind = Kind::Image, .box = {10680, 7320, 975, 960}, .picture = "timone",
             .toolTip = "VAI ALLE ISTRUZIONI", .mouseIcon = "manina", .stretch = true},
            ship(form2::topRightShip.name, "nave6", {9840, 960, 1500, 1500}, false),
            ship("Image5", "nave5", {2280, 6360, 1860, 1740}, true),
            ship("Image4", "nave4", {8280, 6120, 1860, 1860}, true),
            ship("Image3", "nave3", {240, 3840, 1500, 1500}, true),
            ship("Image2", "nave2", {480, 600, 1815, 1695}, true),
            ship("Image1", "nave1", {10320, 4200, 1140, 1140}, true),
            {.name = form2::nameZone.name, .kind = Kind::Label, .box = {1680, 2520, 8655, 1215}, .toolTip = "AVANTI TUTTA!!!",
             .mouseIcon = "manina", .backStyle = BackStyle::Transparent, .tabIndex = 1},
            {.name = form2::info.name, .kind = Kind::Button, .box = {9360, 7800, 735, 375}, .caption = "info",
             .mouseIcon = "manina", .backColor = cyan, .font = {"MS Sans Serif", 8.25, true}, .tabIndex = 2},
            {.name = form2::music.name, .kind = Kind::MediaControl, .box = {960, 5520, 420, 735}, .visible = false,
             .tabIndex = 0, .fileName = mediaFile("ADVENTUR.mid"), .deviceType = "Sequencer"},
        },
    };
}

} // namespace

const Screen& titleScreen()
{
    // Initialised once, even if threads race to the first call.
    static const Screen screen = makeTitleScreen();
    return screen;
}

} // namespace corsalba::layout
