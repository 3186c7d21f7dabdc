#pragma once

#include <QImage>
#include <QSize>
#include <QStringView>

namespace corsalba::pictures {

// A background made at build time (see generator/), at logicalSize * devicePixelRatio:
// the 2x version serves every ratio above 1, scaled only when the ratio is not 1 or 2.
QImage renderGeneratedBackground(QStringView name, QSize logicalSize, qreal devicePixelRatio);

} // namespace corsalba::pictures
