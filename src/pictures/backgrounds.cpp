/*
 * Loads a background JPEG from the resources and fits it to the pixel size asked for.
 */
#include "pictures/backgrounds.h"

#include "pictures/svg_rendering.h"

#include <QString>

namespace corsalba::pictures {

QImage renderGeneratedBackground(QStringView name, QSize logicalSize, qreal devicePixelRatio)
{
    // A ratio of 1.25 already picks the @2x file.
    const bool sharp = devicePixelRatio > 1;
    QImage image(QStringLiteral(":/pictures/backgrounds/%1%2.jpg")
                     .arg(name, sharp ? QStringLiteral("@2x") : QString()));
    image = image.convertToFormat(QImage::Format_RGB32);
    const QSize wanted = pixelSize(logicalSize, devicePixelRatio);
    // A file that fails to load is returned as a null image.
    if (!image.isNull() && image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace corsalba::pictures
