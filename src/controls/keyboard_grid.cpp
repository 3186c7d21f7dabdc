#include "controls/keyboard_grid.h"

#include "controls/surface.h"
#include "controls/windowless.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace corsalba {
namespace {

// A thick two-tone frame inside the cell: clear on the sea, on a ship and on a wreck, at any
// device ratio, and away from the cell's edges, where the row and column numbers lie.
constexpr qreal kCursorWidth = 3;
constexpr qreal kCursorInset = 4;
const QColor kCursorOuter(0xFF, 0xD7, 0x00); // warm yellow
const QColor kCursorInner(0x10, 0x10, 0x10);

QPoint stepFor(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return {-1, 0};
    case Qt::Key_Right:
        return {1, 0};
    case Qt::Key_Up:
        return {0, -1};
    case Qt::Key_Down:
        return {0, 1};
    default:
        return {};
    }
}

} // namespace

KeyboardGrid::KeyboardGrid(Surface& surface, std::vector<WindowlessControl*> cells, int columns)
    : QObject(&surface), surface_(surface), cells_(std::move(cells)), columns_(columns)
{
    // Whether the keyboard or the mouse was used last, anywhere in the surface's window.
    qApp->installEventFilter(this);
}

bool KeyboardGrid::contains(const WindowlessControl& control) const
{
    return std::find(cells_.begin(), cells_.end(), &control) != cells_.end();
}

bool KeyboardGrid::anyOpen() const
{
    return std::any_of(cells_.begin(), cells_.end(), [](const auto* cell) { return cell->isEnabled(); });
}

WindowlessControl& KeyboardGrid::current() const
{
    return *cells_[std::size_t(indexOf(place_))];
}

bool KeyboardGrid::cursorShown() const
{
    return keyboardInUse_ && surface_.hasFocus();
}

bool KeyboardGrid::keyPressed(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QPoint step = stepFor(event.key());
    if (!step.isNull()) {
        const int rows = int(cells_.size()) / columns_;
        const QPoint next(std::clamp(place_.x() + step.x(), 0, columns_ - 1),
                          std::clamp(place_.y() + step.y(), 0, rows - 1));
        moveTo(next);
        return true;
    }
    switch (event.key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event.isAutoRepeat())
            surface_.press(current());
        return true;
    default:
        return false;
    }
}

void KeyboardGrid::focusTaken()
{
    if (!current().isEnabled()) {
        const auto open = std::find_if(cells_.begin(), cells_.end(), [](const auto* cell) { return cell->isEnabled(); });
        if (open != cells_.end()) {
            const int index = int(open - cells_.begin());
            place_ = {index % columns_, index / columns_};
        }
    }
    surface_.update(cursorArea());
    announceCurrent();
}

void KeyboardGrid::moveTo(QPoint place)
{
    const QRect before = cursorArea();
    place_ = place;
    surface_.update(before);
    surface_.update(cursorArea());
    announceCurrent();
}

void KeyboardGrid::announceCurrent() const
{
    if (!QAccessible::isActive() || !surface_.hasFocus())
        return;
    QAccessibleEvent event(&current(), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

QRect KeyboardGrid::cursorArea() const
{
    return current().geometry();
}

void KeyboardGrid::paintCursor(QPainter& painter) const
{
    if (!cursorShown())
        return;
    const QRectF box = QRectF(current().geometry()).adjusted(kCursorInset, kCursorInset, -kCursorInset, -kCursorInset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kCursorInner, kCursorWidth + 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(box);
    painter.setPen(QPen(kCursorOuter, kCursorWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(box);
    painter.restore();
}

void KeyboardGrid::setKeyboardInUse(bool inUse)
{
    if (keyboardInUse_ == inUse)
        return;
    keyboardInUse_ = inUse;
    surface_.update(cursorArea());
}

bool KeyboardGrid::eventFilter(QObject* receiver, QEvent* event)
{
    const bool key = event->type() == QEvent::KeyPress;
    const bool mouse = event->type() == QEvent::MouseButtonPress;
    if (!key && !mouse)
        return false;
    const QWidget* window = surface_.window();
    const auto* widget = qobject_cast<QWidget*>(receiver);
    const auto* handle = qobject_cast<QWindow*>(receiver);
    if ((widget && widget->window() == window) || (handle && handle == window->windowHandle()))
        setKeyboardInUse(key);
    return false;
}

} // namespace corsalba
