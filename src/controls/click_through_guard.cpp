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

bool ClickThroughGuard::followsAtOnce(const Click& earlier, quint64 timestamp, QPointF globalPosition) const
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const QPointF moved = globalPosition - earlier.globalPosition;
    return timestamp >= earlier.timestamp &&
           timestamp - earlier.timestamp <= quint64(hints->mouseDoubleClickInterval()) &&
           qMax(qAbs(moved.x()), qAbs(moved.y())) <= hints->mouseDoubleClickDistance();
}

bool ClickThroughGuard::eventFilter(QObject* receiver, QEvent* event)
{
    // The window system's mouse reaches a window first, then Qt hands it to the widget there.
    if (!receiver->isWindowType() || !event->spontaneous())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (swallowing_.testFlag(press->button()))
            return true;
        if (screenChangingClick_ && followsAtOnce(*screenChangingClick_, press->timestamp(), press->globalPosition())) {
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
            // A third quick click belongs to the same burst.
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
