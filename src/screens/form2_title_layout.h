#pragma once

#include "layouts/vocabulary.h"

namespace corsalba {

class Button;
class Image;
class Label;
class MediaControl;

namespace layout {

// Form2, the title screen.
const Screen& titleScreen();

} // namespace layout

// Form2's controls, as its handlers and tests reach them.
namespace form2 {

using layout::Named;

inline const Named<Label> nameZone{QStringLiteral("Label1")}; // over the lettering: to the board
inline const Named<Label> notice{QStringLiteral("Label2")};   // the line under it: to the board too
inline const Named<Image> instructionsWheel{QStringLiteral("Image7")};
inline const Named<Button> info{QStringLiteral("Command1")}; // opens the credits
inline const Named<Image> quitWheel{QStringLiteral("Image46")};
// A picture only: the ship at the top right.
inline const Named<Image> topRightShip{QStringLiteral("Image6")};
inline const Named<MediaControl> music{QStringLiteral("MMControl1")};

} // namespace form2

} // namespace corsalba
