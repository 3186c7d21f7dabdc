#pragma once

#include <QImage>
#include <QSize>

namespace corsalba::pictures {

inline constexpr QSize spriteSize(100, 100); // logical pixels, ships and wrecks alike

// Ship number ship (1..6) sinking, at 100 x 100 logical pixels * devicePixelRatio: its
// own drawing posed, under the sea and ringed with foam as its sinking drawing
// (sprites/relitto<ship>.svg) says. Throws std::runtime_error when that drawing lacks a part.
QImage renderWreck(int ship, qreal devicePixelRatio);

} // namespace corsalba::pictures
