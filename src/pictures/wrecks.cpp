#include "pictures/wrecks.h"

#include "pictures/svg_rendering.h"

#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <stdexcept>

namespace corsalba::pictures {

namespace {

const QString foamDrawing = QStringLiteral(":/pictures/sprites/schiuma.svg");

QString shipDrawing(int ship)
{
    return QStringLiteral(":/pictures/sprites/nave%1.svg").arg(ship);
}

QString wreckDrawing(int ship)
{
    return QStringLiteral(":/pictures/sprites/relitto%1.svg").arg(ship);
}

// An element every sinking drawing must have.
void requireElement(const QSvgRenderer& drawing, const QString& path, const QString& id)
{
    if (!drawing.elementExists(id))
        throw std::runtime_error(QStringLiteral("%1 has no element \"%2\"").arg(path, id).toStdString());
}

} // namespace

QImage renderWreck(int ship, qreal devicePixelRatio)
{
    const QString path = wreckDrawing(ship);
    const QSvgRenderer wreck(path);
    for (const char* id : {"pose", "seen", "water", "foam", "bubbles"})
        requireElement(wreck, path, QString::fromLatin1(id));
    const QRectF frame(QPointF(0, 0), spriteSize);

    QImage canvas = transparentCanvas(spriteSize, devicePixelRatio);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);

    // The ship, placed as its sinking drawing poses it, and nothing of it deeper than seen.
    painter.save();
    painter.setClipRect(wreck.boundsOnElement(QStringLiteral("seen")));
    painter.setTransform(wreck.transformForElement(QStringLiteral("pose")), true);
    paintSvgElement(painter, shipDrawing(ship), QStringLiteral("ship"), frame);
    painter.restore();

    // The sea over the part of it under water, then the foam and bubbles around it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    paintSvgElement(painter, path, QStringLiteral("water"), frame);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintSvg(painter, foamDrawing, wreck.boundsOnElement(QStringLiteral("foam")));
    paintSvgElement(painter, path, QStringLiteral("bubbles"), frame);
    return canvas;
}

} // namespace corsalba::pictures
