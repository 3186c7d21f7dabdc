/*
 * Describes the instructions screen: a table of text lines becomes one label per line, laid over
 * decorative pictures, with a button to the board and a wheel to quit. makeInstructionsScreen adds
 * the pictures first and the button last, since controls run back to front, so the text stays in
 * front of the ships. form3::line gives both the layout and its users a label's name, and
 * instructionsScreen builds the screen once.
 */
#include "screens/form3_instructions_layout.h"

#include "screens/credit_lines.h"

namespace corsalba::layout {
namespace {

const QColor lightCyan(0xC0, 0xFF, 0xFF);
// The lines share one left edge and one width: 120 + 11535 = 11655, inside the client width of
// 11880.
constexpr int lineLeft = 120;
constexpr int lineWidth = 11535;

struct Line {
    int top;
    int height;
    const char* text; // UTF-8
};

// The instruction lines, Label1 to Label12, top to bottom.
constexpr Line lines[] = {
    {1080, 375, "I S T R U Z I O N I"},
    {1560, 375, "Numero dei giocatori:  2."},
    {2040, 375, "Per avviare il gioco fare click sul pulsante CORSALBA."},
    {2520, 375, "Per attivare il gioco fare clic su NAVI: appariranno le coordinate in numeri da 0 a 9 ( casuali)."},
    {3000, 375, "Il giocatore n. 1 fa click sulla casella rossa."},
    {3480, 375, "Il giocatore n. 2 fa click sulla casella blu."},
    {3960, 375, "Comincia il giocatore n. 1."},
    {4440, 615,
     "Facendo click su una casella in cui è nascosta una nave, apparirà un rettangolo in cui immettere la somma "
     "delle coordinate."},
    {5160, 375, "Sono nascoste 6 navi. Quando tutte saranno scoperte, la partita sarà finita."},
    {5640, 255, "Si può riprendere facendo click su NAVI."},
    {6120, 375, "Le navi affondate saranno contrassegnate col colore del giocatore."},
    {6600, 375, "Vincerà ovviamente la partita chi riuscirà ad affondare il maggior numero di navi."},
};
constexpr double headingPoints = 14.25;
constexpr double linePoints = 12;

Control decoration(const QString& name, const char* picture, Box box)
{
    return {.name = name, .kind = Kind::Image, .box = box, .picture = picture, .stretch = true};
}

Screen makeInstructionsScreen()
{
    Screen screen{.name = "Form3",
                  .caption = credits::windowCaption + QStringLiteral("    Istruzioni"),
                  .clientWidth = 11880,
                  .clientHeight = 8490,
                  .backColor = QColor(0xFF, 0xE0, 0xC0),
                  .picture = "mare"};
    auto& controls = screen.controls;
    controls.push_back({.name = form3::quitWheel.name, .kind = Kind::Image, .box = {2160, 7440, 855, 840}, .picture = "timone",
                        .toolTip = "TORNA IN PORTO", .mouseIcon = "manina", .stretch = true});
    controls.push_back(decoration("Image37", "nave3", {5400, -120, 1260, 1260}));
    controls.push_back(decoration("Image40", "nave4", {1200, 360, 1665, 1665}));
    controls.push_back(decoration("Image42", "nave1", {0, 6840, 1740, 1740}));
    controls.push_back(decoration("Image38", "nave2", {720, 2640, 2055, 2055}));
    controls.push_back(decoration("Image39", "nave5", {9480, 240, 1740, 1740}));
    controls.push_back(decoration("Image41", "nave5", {9600, 2880, 1740, 1740}));
    controls.push_back(decoration(form3::submarine.name, "sommergibile", {10080, 6600, 1740, 1740}));
    // Counts down so that Label1 ends up in front. The length comes from the table, so a new entry
    // there gets its label, name and tab index from this loop; tab index 0 stays free for toBoard.
    for (int number = int(std::size(lines)); number >= 1; --number) {
        // Labels count from 1 and the table from 0: label 8 reads lines[7], the line at top 4440.
        const Line& line = lines[number - 1];
        controls.push_back({.name = form3::line(number).name, .kind = Kind::Label,
                            .box = {lineLeft, line.top, lineWidth, line.height},
                            .caption = QString::fromUtf8(line.text), .foreColor = lightCyan,
                            .font = {"Tahoma", number == 1 ? headingPoints : linePoints, true},
                            .alignment = Alignment::Center, .backStyle = BackStyle::Transparent,
                            .tabIndex = number});
    }
    controls.push_back({.name = form3::toBoard.name, .kind = Kind::Button, .box = {4680, 7920, 2535, 375},
                        .caption = "CORSALBA", .backColor = QColor(0x00, 0xFF, 0xFF),
                        .font = {"MS Sans Serif", 8.25, true}, .tabIndex = 0});
    return screen;
}

} // namespace

const Screen& instructionsScreen()
{
    static const Screen screen = makeInstructionsScreen();
    return screen;
}

} // namespace corsalba::layout

namespace corsalba::form3 {

// Valid for 1 up to the number of entries in lines; other numbers name a label that this screen
// lacks.
Named<Label> line(int number) { return {layout::numbered("Label", number)}; }

} // namespace corsalba::form3
