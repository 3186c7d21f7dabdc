#pragma once

#include <QImage>

namespace corsalba::pictures {

inline constexpr int shipCount = 6;

// Ship number ship (1..shipCount) sinking: its own drawing tilted, cut off at the
// waterline and ringed with foam, at 100 x 100 logical pixels * devicePixelRatio.
QImage renderWreck(int ship, qreal devicePixelRatio);

} // namespace corsalba::pictures
