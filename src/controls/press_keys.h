#pragma once

#include <QKeyEvent>

namespace corsalba {

// Space or Enter, with no modifier: the keys that press a control that has the keyboard, as
// they press a button.
inline bool isPressKey(const QKeyEvent& event)
{
    const int key = event.key();
    return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && event.modifiers() == Qt::NoModifier;
}

} // namespace corsalba
