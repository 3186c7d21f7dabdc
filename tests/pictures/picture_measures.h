#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

namespace corsalba::testing {

inline constexpr int opaqueAlpha = 128;

// Counts the pixels of image (physical pixels) inside area that satisfy test.
int countPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test);

// Bounding box of the pixels that satisfy test; empty when there are none.
QRect boundingBox(const QImage& image, const std::function<bool(QColor)>& test);

bool isOpaque(QColor pixel);

// Mean colour of the opaque pixels inside area (physical pixels), as drawn (not premultiplied).
QColor meanOpaqueColour(const QImage& image, const QRect& area);
// Distance of two colours in RGB space, 0 to about 441.
double colourDistance(QColor first, QColor second);

// Share of pixels (0..1) where two same-sized images clearly differ in colour or coverage.
double differingShare(const QImage& first, const QImage& second);

} // namespace corsalba::testing
