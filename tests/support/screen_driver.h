#pragma once

#include "layouts/vocabulary.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

namespace corsalba {
class FormWindow;
}

// Drives a screen as a player would: real mouse and key events sent to whatever widget
// lies under the point or holds the focus.
namespace corsalba::testing {

// Centre of a control's box, in the window's coordinates.
QPoint centreOf(const FormWindow& window, const QString& controlName);
template <typename ControlType>
QPoint centreOf(const FormWindow& window, const layout::Named<ControlType>& control)
{
    return centreOf(window, control.name);
}

// Press and release of a button at a point of the window, delivered to the widget there.
void clickAt(QWidget& window, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void click(const FormWindow& window, const QString& controlName, Qt::MouseButton button = Qt::LeftButton);
template <typename ControlType>
void click(const FormWindow& window, const layout::Named<ControlType>& control, Qt::MouseButton button = Qt::LeftButton)
{
    click(window, control.name, button);
}

// The pointer moved (no button held) to a point of the window, seen by the widget there.
void moveMouse(QWidget& window, QPoint at);

// A key pressed and released in the widget that holds the focus.
void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Each character typed as a key press and release.
void typeText(const QString& text);

// The window as the player sees it, at its device pixel ratio.
QImage snapshot(QWidget& window);
// Saves an image into the test output folder for a person to look at.
bool save(const QImage& image, const QString& fileName);

} // namespace corsalba::testing
