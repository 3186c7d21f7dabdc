#include "controls/click_through_guard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace corsalba {

ClickThroughGuard::ClickThroughGuard(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

void ClickThroughGuard::screenChanged()
{
    screenChangingClick_ = lastRelease_;
}

bool ClickThroughGuard::atTheSameSpot(const Click& earlier, QPointF globalPosition)
{
    const QPointF moved = globalPosition - earlier.globalPosition;
    return qMax(qAbs(moved.x()), qAbs(moved.y())) <= QGuiApplication::styleHints()->mouseDoubleClickDistance();
}

bool ClickThroughGuard::followsTheScreenChange(quint64 timestamp, QPointF globalPosition) const
{
    if (!screenChangingClick_ || !atTheSameSpot(*screenChangingClick_, globalPosition))
        return false;
    const quint64 since = screenChangingClick_->timestamp;
    const int window = qMax(kSlowSecondClickMilliseconds, QGuiApplication::styleHints()->mouseDoubleClickInterval());
    return timestamp >= since && timestamp - since <= quint64(window);
}

bool ClickThroughGuard::eventFilter(QObject* receiver, QEvent* event)
{
    // The window system's mouse reaches a window first, then Qt hands it to the widget there.
    if (!receiver->isWindowType() || !event->spontaneous())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        // The pointer moved away: whatever it comes back to click, the child meant it.
        const auto* move = static_cast<QMouseEvent*>(event);
        if (screenChangingClick_ && !atTheSameSpot(*screenChangingClick_, move->globalPosition()))
            screenChangingClick_.reset();
        return false;
    }
    case QEvent::KeyPress:
        // A screen that a key changes was not changed by the last click.
        lastRelease_.reset();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (swallowing_.testFlag(press->button()))
            return true;
        if (followsTheScreenChange(press->timestamp(), press->globalPosition())) {
            swallowing_ |= press->button();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        const Click click{release->timestamp(), release->globalPosition()};
        if (swallowing_.testFlag(release->button())) {
            swallowing_.setFlag(release->button(), false);
            // A third slow click belongs to the same burst.
            screenChangingClick_ = click;
            return true;
        }
        lastRelease_ = click;
        return false;
    }
    default:
        return false;
    }
}

} // namespace corsalba
