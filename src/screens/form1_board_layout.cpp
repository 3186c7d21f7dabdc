/*
 * Describes the board screen as data: a Screen whose list of Controls gives names, boxes,
 * pictures, colours and tab order. The form1 functions turn a player, column, row, ship or cell
 * number into a control's name, and the layout helpers take their names from them, so a handler's
 * lookup and the list agree. makeBoardScreen fills the list from back to front, windowless
 * controls before windowed ones, so the order of its push_back calls decides what covers what.
 * boardScreen builds the screen once and hands out that same object afterwards.
 */
#include "screens/form1_board_layout.h"

#include "board/round.h"
#include "screens/credit_lines.h"

namespace corsalba {

namespace form1 {
namespace {

// The Image numbers share one series: cells take Image1..Image24, so the ship templates can start
// at 25 and the sunk ones at 31. Row 4 gives 7 + 4 - 1, Label10.
constexpr int firstRowLabel = 7;      // Label7..Label10; Label1..Label6 are the columns
constexpr int firstShipTemplate = 25; // Image25..Image30: ships 1..6
constexpr int firstSunkTemplate = 31; // Image31..Image36: the same ships answered right

} // namespace

// A number other than 1 gives player 2's box.
Named<PictureBox> playerBox(int player) { return {player == 1 ? QStringLiteral("Picture37") : QStringLiteral("Picture38")}; }
Named<Label> columnNumber(int column) { return {layout::numbered("Label", column)}; }
Named<Label> rowNumber(int row) { return {layout::numbered("Label", firstRowLabel + row - 1)}; }
Named<Image> shipTemplate(int ship) { return {layout::numbered("Image", firstShipTemplate + ship - 1)}; }
Named<Image> sunkTemplate(int ship) { return {layout::numbered("Image", firstSunkTemplate + ship - 1)}; }
Named<Image> casella(int cell) { return {layout::numbered("Image", cell)}; }
Named<TextBox> risposta(int cell) { return {layout::numbered("Text", cell)}; }
Named<Shape> segno(int cell) { return {layout::numbered("Shape", cell)}; }

} // namespace form1

namespace layout {
namespace {

// The measures depend on each other: six columns from 1800 end at 11160, and four rows from 1200
// end at 7440, which is bottomBarTop. A change to the cell size or the grid's origin has to move
// the bar too.
constexpr int cellSize = 1560;
constexpr int gridLeft = 1800;
constexpr int gridTop = 1200;
constexpr int answerOffsetX = 960;
constexpr int answerWidth = 615;
constexpr int answerHeight = 495;
constexpr int markerSize = 375;
constexpr int markerOffsetY = 1155;
constexpr int firstMarkerOffsetY = 1160; // cell 1's marker sits 5 twips lower
// The answer boxes take tab indices 17..40, between the right answer's tune at 16 and the players'
// music at 41 and 42.
constexpr int firstAnswerTabIndex = 17;
constexpr int bottomBarTop = 7440;
constexpr int barHeight = 375;

const QColor numberBlue(0x00, 0x00, 0xFF);
const QColor teal(0x00, 0xC0, 0xC0);
const QColor lightCyan(0xC0, 0xFF, 0xFF);
const QColor white(0xFF, 0xFF, 0xFF);
const Font numberFont{"Courier New", 27.75, true};
const Font barFont{"Courier New", 12, true};
const Font buttonFont{"Courier New", 9.75, true};
const Font answerFont{"Tahoma", 18, true};

// Rows and columns count from 1, hence the subtractions. Cell 8 is row 2, column 2, so its left is
// 1800 + 1560 = 3360 and its top 1200 + 1560 = 2760.
Box cellBox(int cell)
{
    return {gridLeft + cellSize * (Round::columnOf(cell) - 1), gridTop + cellSize * (Round::rowOf(cell) - 1), cellSize,
            cellSize};
}

Control cellPicture(int cell)
{
    // Designated initialisers must keep the order in which Control declares its fields; a new one
    // goes in at its declared place.
    return {.name = form1::casella(cell).name, .kind = Kind::Image, .box = cellBox(cell), .mouseIcon = "mirino",
            .borderStyle = BorderStyle::Single};
}

// Sits in the cell's top right corner. It ends at 960 + 615 = 1575, so it reaches 15 twips past
// the cell's right edge.
Control answerBox(int cell)
{
    const Box cellAt = cellBox(cell);
    return {.name = form1::risposta(cell).name, .kind = Kind::TextBox,
            .box = {cellAt.left + answerOffsetX, cellAt.top, answerWidth, answerHeight}, .mouseIcon = "penna",
            .foreColor = Qt::black, .backColor = lightCyan, .font = answerFont, .alignment = Alignment::Center,
            .tabIndex = firstAnswerTabIndex + cell - 1};
}

// Sits in the cell's bottom left corner, ending at 1155 + 375 = 1530, which is 30 twips above the
// cell's lower edge (25 for cell 1).
Control marker(int cell)
{
    const Box cellAt = cellBox(cell);
    const int offsetY = cell == 1 ? firstMarkerOffsetY : markerOffsetY;
    return {.name = form1::segno(cell).name, .kind = Kind::Shape,
            .box = {cellAt.left, cellAt.top + offsetY, markerSize, markerSize}, .fillColor = QColor(0xFF, 0, 0)};
}

Control numberLabel(const Named<Label>& label, Box box, int tabIndex)
{
    return {.name = label.name, .kind = Kind::Label, .box = box, .foreColor = numberBlue,
            .font = numberFont, .alignment = Alignment::Center, .backStyle = BackStyle::Transparent,
            .tabIndex = tabIndex};
}

Control decoration(const QString& name, const char* picture, Box box, bool stretch)
{
    return {.name = name, .kind = Kind::Image, .box = box, .picture = picture, .stretch = stretch};
}

Control templateImage(const Named<Image>& image, const char* picture, Box box)
{
    return {.name = image.name, .kind = Kind::Image, .box = box, .picture = picture,
            .borderStyle = BorderStyle::Single, .stretch = true};
}

Control channel(const Named<MediaControl>& channel, Box box, int tabIndex, const char* file)
{
    return {.name = channel.name, .kind = Kind::MediaControl, .box = box, .visible = false,
            .tabStop = false, .tabIndex = tabIndex,
            .fileName = mediaFile(file),
            .deviceType = "Sequencer"};
}

// Starts disabled, so the box takes no clicks until it is enabled. The form1:: prefix is needed
// because this function hides the one that gives the name.
Control playerBox(int player, int left, QColor colour, const char* tip, int tabIndex)
{
    return {.name = form1::playerBox(player).name, .kind = Kind::PictureBox, .box = {left, bottomBarTop, 1695, barHeight}, .toolTip = tip,
            .mouseIcon = "manina", .foreColor = white, .backColor = colour, .font = barFont, .enabled = false,
            .tabIndex = tabIndex};
}

// The caller decides on the tab stop: navi has one, with tab index 0, while Tab passes over esci.
Control barButton(const Named<Button>& button, int left, const char* caption, const char* tip, bool tabStop, int tabIndex)
{
    return {.name = button.name, .kind = Kind::Button, .box = {left, bottomBarTop, 855, barHeight}, .caption = caption,
            .toolTip = tip, .mouseIcon = "manina", .backColor = teal, .font = buttonFont, .tabStop = tabStop,
            .tabIndex = tabIndex};
}

Screen makeBoardScreen()
{
    Screen screen{.name = "Form1", .caption = credits::windowCaption, .clientWidth = 11880, .clientHeight = 8490,
                  .backColor = QColor(0xC0, 0xC0, 0xC0), .picture = "mare"};
    auto& controls = screen.controls;

    // Windowless layer, back to front.
    controls.push_back({.name = form1::backWheel.name, .kind = Kind::Image, .box = {240, 7440, 855, 840}, .picture = "timone",
                        .toolTip = "INDIETRO", .mouseIcon = "manina", .stretch = true});
    controls.push_back({.name = form1::emptyCell.name, .kind = Kind::Image, .box = {1080, 5400, 615, 615},
                        .borderStyle = BorderStyle::Single, .visible = false});
    controls.push_back(decoration(form1::submarine.name, "sommergibile", {120, 5760, 1500, 1500}, false));
    controls.push_back(decoration(form1::cornerShip.name, "nave1", {10800, 7440, 1140, 1140}, true));
    controls.push_back(decoration("Image41", "nave5", {120, 3600, 1500, 1500}, true));
    controls.push_back(decoration("Image40", "nave4", {6000, -240, 1305, 1305}, true));
    controls.push_back(decoration("Image39", "nave5", {120, 1800, 1380, 1500}, true));
    controls.push_back(decoration("Image37", "nave3", {10680, 120, 1020, 1020}, true));
    controls.push_back(decoration("Image38", "nave2", {0, 0, 1815, 1695}, true));
    // Markers go in before the templates and cells, and so lie behind them.
    for (int cell = Round::cells; cell >= 1; --cell)
        controls.push_back(marker(cell));

    using form1::shipTemplate, form1::sunkTemplate;
    // Neighbours overlap slightly: sunk ship 1 spans 840..1575 and ship 2 starts at 1560. The
    // array is in reading order and is added in reverse, so its earlier entries end up in front
    // and ship 2 covers that strip.
    const Control templates[] = {
        templateImage(shipTemplate(1), "nave1", {0, 0, 840, 600}),
        templateImage(shipTemplate(2), "nave2", {1560, 0, 735, 615}),
        templateImage(shipTemplate(3), "nave3", {3000, 0, 735, 615}),
        templateImage(shipTemplate(4), "nave4", {4440, 0, 615, 615}),
        templateImage(shipTemplate(5), "nave5", {5760, 0, 735, 615}),
        templateImage(shipTemplate(6), "nave6", {7200, 0, 855, 615}),
        templateImage(sunkTemplate(1), "relitto1", {840, 0, 735, 615}),
        templateImage(sunkTemplate(2), "relitto2", {2280, 0, 735, 615}),
        templateImage(sunkTemplate(3), "relitto3", {3720, 0, 735, 615}),
        templateImage(sunkTemplate(4), "relitto4", {5040, 0, 735, 615}),
        templateImage(sunkTemplate(5), "relitto5", {6480, 0, 735, 615}),
        templateImage(sunkTemplate(6), "relitto6", {8040, 0, 855, 615}),
    };
    for (auto it = std::rbegin(templates); it != std::rend(templates); ++it)
        controls.push_back(*it);

    // Cell 1 goes in ahead of the loop and so lies behind the other cells; counting down from 24
    // leaves cell 2 in front.
    controls.push_back(cellPicture(1));
    for (int cell = Round::cells; cell >= 2; --cell)
        controls.push_back(cellPicture(cell));

    using form1::columnNumber, form1::rowNumber;
    // The boxes are written out because they don't follow the cells: row labels are 1505 twips
    // apart while rows are 1560 apart. Column labels do step by 1560, but at 1620 wide each of the
    // first five runs 60 twips into the next.
    const Control numbers[] = {
        numberLabel(columnNumber(1), {1800, 600, 1620, 615}, 5), numberLabel(columnNumber(2), {3360, 600, 1620, 615}, 7),
        numberLabel(columnNumber(3), {4920, 600, 1620, 615}, 8), numberLabel(columnNumber(4), {6480, 600, 1620, 615}, 9),
        numberLabel(columnNumber(5), {8040, 600, 1620, 615}, 10), numberLabel(columnNumber(6), {9600, 600, 1620, 615}, 11),
        numberLabel(rowNumber(1), {1200, 1645, 615, 615}, 12),   numberLabel(rowNumber(2), {1200, 3150, 615, 615}, 13),
        numberLabel(rowNumber(3), {1200, 4655, 615, 615}, 14),   numberLabel(rowNumber(4), {1200, 6160, 615, 615}, 15),
    };
    for (auto it = std::rbegin(numbers); it != std::rend(numbers); ++it)
        controls.push_back(*it);

    // Windowed layer, back to front.
    for (int cell = Round::cells; cell >= 1; --cell)
        controls.push_back(answerBox(cell));
    controls.push_back(channel(form1::wrongAnswerTune, {2400, 7800, 420, 615}, 6, "SILLY.MID"));
    // The bar's parts overlap by 15 twips: the strip spans 4320..8655, player 2's box starts at
    // 8640 and player 1's ends at 4335. Adding the strip first, then the player boxes, then the
    // buttons lets the outer part cover the inner one at each joint.
    controls.push_back({.name = form1::messageStrip.name, .kind = Kind::PictureBox, .box = {4320, bottomBarTop, 4335, barHeight},
                        .foreColor = numberBlue, .backColor = QColor(0xFF, 0xFF, 0x80), .font = barFont,
                        .tabIndex = 4});
    controls.push_back(playerBox(2, 8640, QColor(0x00, 0x00, 0xFF), "GIOCATORE 2", 3));
    controls.push_back(playerBox(1, 2640, QColor(0xFF, 0x00, 0x00), "GIOCATORE 1", 2));
    controls.push_back(barButton(form1::esci, 1800, "esci", "TORNA IN PORTO", false, 1));
    controls.push_back(barButton(form1::navi, 10320, "navi", "DISPONI LE NAVI", true, 0));
    controls.push_back(channel(form1::rightAnswerTune, {2880, 7800, 420, 615}, 16, "TAPS.MID"));
    // Both players have the same tune but a channel each, so one can be started or stopped without
    // the other.
    controls.push_back(channel(form1::player1Music, {3480, 7800, 840, 615}, 41, "FUTURE.MID"));
    controls.push_back(channel(form1::player2Music, {4440, 7800, 420, 615}, 42, "FUTURE.MID"));
    return screen;
}

} // namespace

const Screen& boardScreen()
{
    // Built on the first call, so the colours, fonts and names it copies are not needed before
    // then. The reference stays valid until the program exits.
    static const Screen screen = makeBoardScreen();
    return screen;
}

} // namespace layout

} // namespace corsalba
