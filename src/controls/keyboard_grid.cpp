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

// A thick two-tone frame inside the cell, in whole device pixels so that it is as sharp at
// any device ratio: a yellow line edged in dark on both sides, clear on the sea, on a ship and
// on a wreck, away from the cell's own frame and the numbers beside it. In device-independent
// pixels: its distance from the cell's edges, its yellow and the width of each dark edge.
constexpr qreal kCursorInset = 2;
constexpr qreal kCursorWidth = 3;
constexpr qreal kCursorEdge = 1;
const QColor kCursorOuter(0xFF, 0xD7, 0x00); // warm yellow
const QColor kCursorInner(0x10, 0x10, 0x10);

// Fills a band this many device pixels wide just inside a rectangle of device pixels.
void fillBand(QPainter& painter, const QRect& outer, int width, QColor colour)
{
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), width), colour);
    painter.fillRect(QRect(outer.left(), outer.bottom() - width + 1, outer.width(), width), colour);
    painter.fillRect(QRect(outer.left(), outer.top(), width, outer.height()), colour);
    painter.fillRect(QRect(outer.right() - width + 1, outer.top(), width, outer.height()), colour);
}

int devicePixels(qreal logical, qreal ratio)
{
    return std::max(1, qRound(logical * ratio));
}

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
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = toDevice.m11();
    const int inset = devicePixels(kCursorInset, ratio);
    const int edge = devicePixels(kCursorEdge, ratio);
    const int width = devicePixels(kCursorWidth, ratio);
    const QRect cell = toDevice.mapRect(QRectF(current().geometry())).toRect();
    const QRect outer = cell.adjusted(inset, inset, -inset, -inset);
    painter.save();
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform()); // draws in device pixels
    fillBand(painter, outer, edge + width + edge, kCursorInner);
    fillBand(painter, outer.adjusted(edge, edge, -edge, -edge), width, kCursorOuter);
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
