#pragma once

#include <QString>

namespace corsalba::fonts {

// Makes the faces the layouts name resolve to installed fonts of close metrics.
// Idempotent; needs the application object.
void ensureLoaded();

// The face to draw a layout face with on this display: the face itself, except where it has
// bitmaps only and the display is denser than they are made for.
QString faceFor(const QString& face);

} // namespace corsalba::fonts
