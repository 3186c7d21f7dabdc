/*
 * Turns SVG resources into images, or draws them whole or one element at a time through a painter
 * the caller supplies. renderSvg joins the steps: transparentCanvas makes an image sized by
 * pixelSize, and paintSvg fills its logical rectangle. The painting functions load the resource
 * anew at each call and keep nothing between calls.
 */
#include "pictures/svg_rendering.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace corsalba::pictures {

QSize pixelSize(QSize logicalSize, qreal devicePixelRatio)
{
    return QSize(qRound(logicalSize.width() * devicePixelRatio),
                 qRound(logicalSize.height() * devicePixelRatio));
}

QImage transparentCanvas(QSize logicalSize, qreal devicePixelRatio)
{
    QImage canvas(pixelSize(logicalSize, devicePixelRatio), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(devicePixelRatio);
    return canvas;
}

void paintSvg(QPainter& painter, const QString& resourcePath, const QRectF& target)
{
    QSvgRenderer renderer(resourcePath);
    renderer.render(&painter, target);
}

void paintSvgElement(QPainter& painter, const QString& resourcePath, const QString& elementId, const QRectF& target)
{
    QSvgRenderer renderer(resourcePath);
    const QRectF view = renderer.viewBoxF();
    const QRectF element = renderer.boundsOnElement(elementId);
    // Scales from the drawing's view box to the target. With a view box 200 wide starting at 0 and
    // a target 100 wide, an element at x 50 and 40 wide lands 25 from the target's left edge, 20
    // wide.
    const qreal scaleX = target.width() / view.width();
    const qreal scaleY = target.height() / view.height();
    renderer.render(&painter, elementId,
                    QRectF(target.x() + (element.x() - view.x()) * scaleX, target.y() + (element.y() - view.y()) * scaleY,
                           element.width() * scaleX, element.height() * scaleY));
}

QImage renderSvg(const QString& resourcePath, QSize logicalSize, qreal devicePixelRatio)
{
    QImage canvas = transparentCanvas(logicalSize, devicePixelRatio);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSvg(painter, resourcePath, QRectF(QPointF(0, 0), logicalSize));
    return canvas;
}

} // namespace corsalba::pictures
