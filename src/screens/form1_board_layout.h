#pragma once

#include "layouts/vocabulary.h"

namespace corsalba {

class Button;
class Image;
class Label;
class MediaControl;
class PictureBox;
class Shape;
class TextBox;

namespace layout {

// Form1, the board screen.
const Screen& boardScreen();

} // namespace layout

// Form1's controls, as its handlers and tests reach them.
namespace form1 {

using layout::Named;

inline const Named<Button> navi{QStringLiteral("Command1")}; // a new round
inline const Named<Button> esci{QStringLiteral("Command2")}; // ends the program
inline const Named<Image> backWheel{QStringLiteral("Image46")};
inline const Named<PictureBox> messageStrip{QStringLiteral("Picture40")};
// The hidden cell whose (empty) picture shows the sea.
inline const Named<Image> emptyCell{QStringLiteral("Image44")};
// Pictures only: the ship in the bottom right corner, partly under navi, and the submarine
// low on the left.
inline const Named<Image> cornerShip{QStringLiteral("Image42")};
inline const Named<Image> submarine{QStringLiteral("Image43")};

// Player 1's red box and player 2's blue box, where each claims a turn.
Named<PictureBox> playerBox(int player);
Named<Label> columnNumber(int column); // 1..6
Named<Label> rowNumber(int row);       // 1..4
// The hidden pictures a cell shows: each ship (1..6) found, and sunk by a right answer.
Named<Image> shipTemplate(int ship);
Named<Image> sunkTemplate(int ship);
// A cell (1..24, row by row), its answer box and its marker of who sank its ship.
Named<Image> casella(int cell);
Named<TextBox> risposta(int cell);
Named<Shape> segno(int cell);

inline const Named<MediaControl> wrongAnswerTune{QStringLiteral("MMControl1")};
inline const Named<MediaControl> rightAnswerTune{QStringLiteral("MMControl2")};
inline const Named<MediaControl> player1Music{QStringLiteral("MMControl3")};
inline const Named<MediaControl> player2Music{QStringLiteral("MMControl4")};

} // namespace form1

} // namespace corsalba
