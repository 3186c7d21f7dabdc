/*
 * Describes the credits window: five text lines and an OK label, made by chalkLine in one white,
 * centred, transparent style. The list runs back to front, so tab indices fall from 5 to 0 and ok,
 * listed last, lies in front.
 */
#include "screens/form4_credits_layout.h"

#include "screens/credit_lines.h"

namespace corsalba::layout {
namespace {

// Caption and font come by value and are moved into the control, so callers may pass temporaries
// or named strings.
Control chalkLine(const QString& name, Box box, Font font, int tabIndex, QString caption)
{
    return {.name = name, .kind = Kind::Label, .box = box, .caption = std::move(caption), .foreColor = Qt::white,
            .font = std::move(font), .alignment = Alignment::Center, .backStyle = BackStyle::Transparent,
            .tabIndex = tabIndex};
}

Screen makeCreditsScreen()
{
    // OK is a label, not a button, and is built apart from the list because it alone needs a
    // pointer icon.
    Control ok = chalkLine(form4::ok.name, {2040, 2880, 735, 495}, {"Tahoma", 20.25, true}, 0, "OK");
    ok.mouseIcon = "manina";
    return {
        .name = "Form4",
        .caption = credits::creditLine + QStringLiteral("    CORSALBA "),
        .clientWidth = 4830,
        .clientHeight = 3600,
        .backColor = QColor(0xE0, 0xE0, 0xE0),
        .picture = "lavagna",
        .controls = {
            chalkLine(form4::contactRequest.name, {240, 1560, 4455, 495}, {"Tahoma", 8.25, false}, 5,
                      "In caso di riscontro di errori, preghiamo cortesemente di contattarci:"),
            chalkLine(form4::secondContact.name, {120, 2520, 4575, 255}, {"Tahoma", 8.25, true}, 4,
                      credits::secondContact),
            chalkLine(form4::firstContact.name, {120, 2160, 4575, 255}, {"Tahoma", 8.25, true}, 3,
                      credits::firstContact),
            chalkLine(form4::freewareLine.name, {120, 600, 4575, 855}, {"Tahoma", 14.25, true}, 2,
                      "         Programmi freeware          per la scuola primaria"),
            chalkLine(form4::webAddress.name, {-720, 120, 6495, 495}, {"Tahoma", 12, true}, 1, credits::webAddress + " "),
            ok,
        },
    };
}

} // namespace

const Screen& creditsScreen()
{
    static const Screen screen = makeCreditsScreen();
    return screen;
}

} // namespace corsalba::layout
