#include "controls/button.h"

#include "controls/pointer.h"
#include "controls/units.h"

#include <QEvent>
#include <QPointer>

namespace corsalba {
namespace {

// The events on which QAbstractButton paints the pressed or released look at once.
bool paintsAtOnce(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

Button::Button(QWidget& window, const layout::Control& definition) : QPushButton(definition.caption, &window)
{
    setObjectName(definition.name);
    setGeometry(toPixels(definition.box));
    setFont(toQFont(definition.font));
    const QColor face = definition.backColor;
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 2px; padding: 0px; }"
                                 "QPushButton:pressed { background-color: %4; }"
                                 "QPushButton:disabled { color: %5; }"
                                 "QPushButton:focus { border: 1px dotted black; }")
                      .arg(face.name(), definition.foreColor.name(), face.darker(160).name(), face.darker(120).name(),
                           face.darker(170).name()));
    setAutoDefault(true); // Enter presses a focused button, as Space does
    setCursor(pointerFor(definition.mouseIcon));
    setToolTip(definition.toolTip);
    setFocusPolicy(definition.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    setVisible(definition.visible);
    setEnabled(definition.enabled);
    // Connected first, so these run before any handler of the press or the click.
    connect(this, &QAbstractButton::pressed, this, &Button::paintWithNextFrame);
    connect(this, &QAbstractButton::released, this, &Button::paintWithNextFrame);
}

// QAbstractButton paints a press and a release synchronously (a paint, a wait for the window
// system and a flush each, most of a click's time under X11) just before it signals them.
// Holding updates back until that signal leaves the same look to the window's next paint.
bool Button::event(QEvent* event)
{
    if (!paintsAtOnce(event->type()))
        return QPushButton::event(event);
    setUpdatesEnabled(false);
    const QPointer<Button> alive(this);
    const bool handled = QPushButton::event(event);
    if (alive)
        paintWithNextFrame();
    return handled;
}

void Button::paintWithNextFrame()
{
    // Enabling updates again schedules a paint of the whole button.
    setUpdatesEnabled(true);
}

} // namespace corsalba
