#include "layouts/pictures/wrecks.h"

#include "layouts/pictures/svg_rendering.h"

#include <QPainter>
#include <QString>

#include <array>

namespace corsalba::pictures {

namespace {

const QPointF spriteCentre(50, 50);

// How each ship lies as it goes down. The ship's drawing is turned about its own
// centre, scaled, moved so that centre lands on `centre`, and cut at `waterline`;
// the foam ring hides the cut. Everything is kept right of the cell's marker corner.
struct SinkingPose {
    qreal angle; // degrees, clockwise
    qreal scale;
    QPointF centre;
    int waterline;
    QRectF foam;
};

constexpr std::array<SinkingPose, shipCount> poses{{
    {-22, 1.00, {58, 70}, 86, {34, 76, 56, 15}},
    {-66, 1.00, {62, 100}, 86, {40, 76, 44, 15}},
    {0, 0.95, {60, 80}, 86, {28, 76, 64, 15}},
    {-70, 0.95, {60, 70}, 86, {34, 76, 54, 15}},
    {-80, 0.95, {62, 70}, 86, {40, 76, 46, 15}},
    {35, 0.95, {58, 66}, 86, {30, 76, 62, 15}},
}};

} // namespace

QImage renderWreck(int ship, qreal devicePixelRatio)
{
    const SinkingPose& pose = poses.at(ship - 1);
    QImage canvas = transparentCanvas(spriteSize, devicePixelRatio);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.save();
    painter.setClipRect(QRect(0, 0, spriteSize.width(), pose.waterline));
    painter.translate(pose.centre);
    painter.rotate(pose.angle);
    painter.scale(pose.scale, pose.scale);
    painter.translate(-spriteCentre);
    // The ship without its wake: a sinking ship leaves none.
    paintSvgElement(painter, QStringLiteral(":/pictures/sprites/nave%1.svg").arg(ship), QStringLiteral("ship"),
                    QRectF(QPointF(0, 0), spriteSize));
    painter.restore();

    paintSvg(painter, QStringLiteral(":/pictures/sprites/schiuma.svg"), pose.foam);
    return canvas;
}

} // namespace corsalba::pictures
