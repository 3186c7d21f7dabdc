#pragma once

#include "layouts/vocabulary.h"

#include <QFont>
#include <QRect>
#include <QSize>

namespace corsalba {

// Twips to logical pixels; edges are rounded so that boxes that touch in twips touch in pixels.
int twipsToPixels(int twips);
QRect toPixels(const layout::Box& box);
QSize clientSizeInPixels(const layout::Screen& screen);

// A layout font at the design resolution: points become pixels, so text keeps its place
// in the layout whatever dots per inch the desktop claims.
QFont toQFont(const layout::Font& font);

} // namespace corsalba
