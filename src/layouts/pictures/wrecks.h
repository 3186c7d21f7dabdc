#pragma once

#include <QImage>
#include <QSize>

namespace corsalba::pictures {

inline constexpr int shipCount = 6;
inline constexpr QSize spriteSize(100, 100); // logical pixels, ships and wrecks alike

// Ship number ship (1..shipCount) sinking: its own drawing tilted, cut off at the
// waterline and ringed with foam, at 100 x 100 logical pixels * devicePixelRatio.
QImage renderWreck(int ship, qreal devicePixelRatio);

} // namespace corsalba::pictures
