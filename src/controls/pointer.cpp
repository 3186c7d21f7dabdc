/*
 * Makes mouse pointers from catalogue pictures, cached by name, and restores a widget's pointer
 * after its tool tip appears. An application-wide event filter remembers the widget last asked for
 * a tip; when a tip window shows, a queued call sets that widget's pointer on its window again.
 */
#include "controls/pointer.h"

#include "pictures/catalogue.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace corsalba {

QCursor pointerFor(const QString& catalogueName)
{
    if (catalogueName.isEmpty())
        return QCursor(Qt::ArrowCursor);
    static QHash<QString, QCursor> made;
    auto found = made.constFind(catalogueName);
    if (found != made.constEnd())
        return *found;
    const Picture picture = catalogue::picture(catalogueName);
    const QPoint hotSpot = picture.hotSpot();
    // The cache key is the name alone, so a pointer keeps the ratio it was first made at.
    QCursor cursor(picture.pixmap(pointerRenderRatio()), hotSpot.x(), hotSpot.y());
    made.insert(catalogueName, cursor);
    return cursor;
}

qreal pointerRenderRatio()
{
    return qApp->devicePixelRatio();
}

namespace {

// Watches tool tips: the widget asked for one, and the tip's window once it shows.
class ToolTipPointerKeeper : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (event->type() == QEvent::ToolTip) {
            tipAskedBy_ = widget;
        } else if (event->type() == QEvent::Show && widget->windowType() == Qt::ToolTip) {
            // The tip's window is made within the show: send the pointer after it.
            QMetaObject::invokeMethod(this, &ToolTipPointerKeeper::sendPointerAgain, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void sendPointerAgain()
    {
        // The widget may be destroyed before the queued call runs; the QPointer is null then.
        if (!tipAskedBy_)
            return;
        if (QWindow* window = tipAskedBy_->window()->windowHandle())
            window->setCursor(tipAskedBy_->cursor());
    }

    QPointer<QWidget> tipAskedBy_;
};

} // namespace

void keepPointersUnderToolTips()
{
    // The static initialiser runs once, so further calls add no second filter.
    static ToolTipPointerKeeper* const keeper = [] {
        auto* made = new ToolTipPointerKeeper;
        made->setParent(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    (void)keeper;
}

} // namespace corsalba
