#pragma once

#include "layouts/vocabulary.h"

namespace corsalba {

class Button;
class Image;
class Label;

namespace layout {

// Form3, the instructions screen.
const Screen& instructionsScreen();

} // namespace layout

// Form3's controls, as its handlers and tests reach them.
namespace form3 {

using layout::Named;

inline const Named<Button> toBoard{QStringLiteral("Command2")};
inline const Named<Image> quitWheel{QStringLiteral("Image46")};
// A picture only: the submarine at the bottom right.
inline const Named<Image> submarine{QStringLiteral("Image43")};
// The instructions' lines, the heading first.
Named<Label> line(int number);

} // namespace form3

} // namespace corsalba
