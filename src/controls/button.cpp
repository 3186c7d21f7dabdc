#include "controls/button.h"

#include "controls/pointer.h"
#include "controls/units.h"

namespace corsalba {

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
}

} // namespace corsalba
