#pragma once

#include <QCursor>
#include <QString>

namespace corsalba {

// The mouse pointer made from a catalogue pointer picture, with its hot spot;
// the normal arrow for an empty name. Made once per name and shared.
QCursor pointerFor(const QString& catalogueName);

// The device pixel ratio pointers are rendered at: the highest of the screens'.
qreal pointerRenderRatio();

} // namespace corsalba
