#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>

namespace corsalba::pictures {

// Calm, finely rippled sea water seen from above, as an opaque image of
// logicalSize * scale pixels. The same origin gives the same water at every scale;
// another origin shows another stretch of it. brightness 1 is the plain sea.
QImage paintSea(QSize logicalSize, int scale, QPointF origin, double brightness);

} // namespace corsalba::pictures
