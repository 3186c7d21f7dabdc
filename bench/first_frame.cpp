/*
 * Filters the application's events until the first paint, then takes itself out and calls back
 * once with the monotonic time.
 */
#include "first_frame.h"

#include "probes.h"

#include <QCoreApplication>
#include <QEvent>

namespace corsalba::bench {

FirstFrameWatch::FirstFrameWatch(std::function<void(qint64)> onFirstFrame) : onFirstFrame_(std::move(onFirstFrame))
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool FirstFrameWatch::eventFilter(QObject*, QEvent* event)
{
    if (!seen_ && event->type() == QEvent::Paint) {
        seen_ = true;
        QCoreApplication::instance()->removeEventFilter(this);
        QMetaObject::invokeMethod(this, [this] { onFirstFrame_(monotonicNanoseconds()); }, Qt::QueuedConnection);
    }
    // False lets the event go on to its widget; true would swallow the paint.
    return false;
}

} // namespace corsalba::bench
