#include "controls/surface.h"

#include "controls/keyboard_grid.h"
#include "controls/press_keys.h"
#include "controls/windowless.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace corsalba {

Surface::Surface(QWidget& window, QColor backColor, Picture background)
    : QWidget(&window), backColor_(backColor), background_(std::move(background))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Surface::add(WindowlessControl& control)
{
    controls_.push_back(&control);
}

WindowlessControl* Surface::controlAt(QPoint point) const
{
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        if ((*it)->takesMouseAt(point))
            return *it;
    }
    return nullptr;
}

void Surface::refreshPointer()
{
    // A handler may change many controls at once, and asking where the pointer is costs a
    // round trip to the window system: look once, after the handler has returned.
    if (pointerRefreshPending_)
        return;
    pointerRefreshPending_ = true;
    QMetaObject::invokeMethod(this, &Surface::applyPointer, Qt::QueuedConnection);
}

void Surface::applyPointer()
{
    pointerRefreshPending_ = false;
    const QPoint at = mapFromGlobal(QCursor::pos());
    showPointerOf(rect().contains(at) ? controlAt(at) : nullptr);
}

void Surface::showPointerOf(const WindowlessControl* control)
{
    const QCursor wanted = control ? control->cursor() : QCursor(Qt::ArrowCursor);
    // Each change of pointer is a request to the window system; most moves keep the same one.
    if (cursor() != wanted)
        setCursor(wanted);
}

void Surface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), backColor_);
    if (!background_.isEmpty())
        painter.drawPixmap(0, 0, background_.pixmap(devicePixelRatioF()));
    for (const WindowlessControl* control : controls_) {
        if (control->isVisible() && event->region().intersects(control->paintedArea()))
            control->paint(painter);
    }
    if (grid_)
        grid_->paintCursor(painter);
}

// The grid takes the keyboard by Tab or from the game; a click on a cell leaves the focus be.
void Surface::setKeyboardGrid(std::vector<WindowlessControl*> cells, int columns)
{
    delete grid_;
    grid_ = new KeyboardGrid(*this, std::move(cells), columns);
    setFocusPolicy(grid_->anyOpen() ? Qt::TabFocus : Qt::NoFocus);
}

void Surface::setKeyboardControl(WindowlessControl& control)
{
    keyboardControl_ = &control;
    setFocusPolicy(Qt::StrongFocus);
}

WindowlessControl* Surface::keyboardTarget() const
{
    if (grid_)
        return &grid_->current();
    return keyboardControl_;
}

void Surface::enabledChanged(const WindowlessControl& control)
{
    refreshPointer();
    if (grid_ && grid_->contains(control))
        setFocusPolicy(grid_->anyOpen() ? Qt::TabFocus : Qt::NoFocus);
}

void Surface::keyPressEvent(QKeyEvent* event)
{
    if (grid_ && grid_->keyPressed(*event))
        return;
    if (keyboardControl_ && isPressKey(*event)) {
        if (!event->isAutoRepeat())
            press(*keyboardControl_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void Surface::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (grid_)
        grid_->focusTaken();
}

void Surface::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (grid_)
        update(grid_->cursorArea());
}

void Surface::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The controls it paints go with their window when it is disabled or enabled again.
    if (event->type() == QEvent::EnabledChange) {
        for (WindowlessControl* control : controls_)
            control->announceEnabledChange();
    }
}

void Surface::mousePressEvent(QMouseEvent* event)
{
    pressed_ = controlAt(event->position().toPoint());
}

void Surface::mouseReleaseEvent(QMouseEvent* event)
{
    // Mouse-up goes to the control that took the press, then a left or right click
    // released over it raises its click (even if the mouse-up handler disabled it).
    QPointer<WindowlessControl> target = pressed_;
    pressed_ = nullptr;
    if (!target)
        return;
    const bool clickButton = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    release(target, event->button(), clickButton && target->geometry().contains(event->position().toPoint()));
}

void Surface::press(WindowlessControl& control)
{
    // A disabled window (the title screen under the credits) takes no click.
    if (isEnabled() && control.takesMouseAt(control.geometry().center()))
        release(&control, Qt::LeftButton, true);
}

void Surface::release(QPointer<WindowlessControl> target, Qt::MouseButton button, bool click)
{
    emit target->mouseUp(button);
    if (target && click)
        emit target->clicked();
    if (target)
        refreshPointer();
}

void Surface::mouseMoveEvent(QMouseEvent* event)
{
    WindowlessControl* control = controlAt(event->position().toPoint());
    showPointerOf(control);
    if (control)
        emit control->mouseMoved();
    else
        emit backgroundMouseMoved();
}

bool Surface::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const WindowlessControl* control = controlAt(help->pos());
        if (control && !control->toolTip().isEmpty())
            QToolTip::showText(help->globalPos(), control->toolTip(), this, control->geometry());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace corsalba
