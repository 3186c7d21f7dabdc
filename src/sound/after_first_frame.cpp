/*
 * Waits for the application's first paint by filtering its events, with a single-shot timer as the
 * fallback. Both routes lead to now(), which detaches them and makes the one call.
 */
#include "sound/after_first_frame.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace corsalba::sound {

AfterFirstFrame::AfterFirstFrame(std::chrono::milliseconds longest, std::function<void()> then)
    : then_(std::move(then))
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        now();
        return;
    }
    // A filter on the application object sees the events of its objects, so no particular window
    // has to be known here.
    application->installEventFilter(this);
    longest_.setSingleShot(true);
    connect(&longest_, &QTimer::timeout, this, &AfterFirstFrame::now);
    longest_.start(longest);
}

void AfterFirstFrame::now()
{
    // Several paints may each queue a call before the first one runs, and then_ may itself call
    // now(); the flag, set before then_ runs, turns the later ones away.
    if (std::exchange(done_, true))
        return;
    longest_.stop();
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    then_();
}

bool AfterFirstFrame::eventFilter(QObject*, QEvent* event)
{
    // Queued, so that it runs once the paint pass has put the frame on screen.
    if (event->type() == QEvent::Paint)
        QMetaObject::invokeMethod(this, &AfterFirstFrame::now, Qt::QueuedConnection);
    // The filter only watches; returning true would keep the paint from its window.
    return false;
}

} // namespace corsalba::sound
