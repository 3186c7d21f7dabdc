#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace corsalba::pictures {

// Pixel size of a picture of this logical size shown at this device pixel ratio.
QSize pixelSize(QSize logicalSize, qreal devicePixelRatio);

// A transparent image of logicalSize * devicePixelRatio pixels whose painter works
// in logical pixels.
QImage transparentCanvas(QSize logicalSize, qreal devicePixelRatio);

// Draws the SVG drawing at resourcePath into target (logical pixels of painter).
void paintSvg(QPainter& painter, const QString& resourcePath, const QRectF& target);

// Draws only the element with this id of the SVG drawing, where it would be if the
// whole drawing were drawn into target.
void paintSvgElement(QPainter& painter, const QString& resourcePath, const QString& elementId, const QRectF& target);

// The SVG drawing rendered on a transparent canvas at logicalSize * devicePixelRatio.
QImage renderSvg(const QString& resourcePath, QSize logicalSize, qreal devicePixelRatio);

} // namespace corsalba::pictures
