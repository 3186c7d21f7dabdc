#pragma once

#include <QCursor>
#include <QString>

namespace corsalba {

// The mouse pointer made from a catalogue pointer picture, with its hot spot;
// the normal arrow for an empty name. Made once per name and shared.
QCursor pointerFor(const QString& catalogueName);

// The device pixel ratio pointers are rendered at: the highest of the screens'.
qreal pointerRenderRatio();

// Keeps a control's pointer while its tool tip shows. Where the window system has one pointer
// for all windows (Wayland), the tool tip's window sets the arrow when it is made, and the
// window under the pointer, believing its pointer unchanged, would not send it again.
void keepPointersUnderToolTips();

} // namespace corsalba
