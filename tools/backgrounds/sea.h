#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>

namespace corsalba::pictures {

// Calm, finely rippled sea water seen from above, as an opaque image of
// logicalSize * scale pixels, evenly lit: around every point its mean relative luminance
// (WCAG, 0..1) is luminance. The same origin gives the same water at every scale; another
// origin shows another stretch of it.
QImage paintSea(QSize logicalSize, int scale, QPointF origin, double luminance);

} // namespace corsalba::pictures
