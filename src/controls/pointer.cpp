#include "controls/pointer.h"

#include "pictures/catalogue.h"

#include <QGuiApplication>
#include <QHash>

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
    QCursor cursor(picture.pixmap(pointerRenderRatio()), hotSpot.x(), hotSpot.y());
    made.insert(catalogueName, cursor);
    return cursor;
}

qreal pointerRenderRatio()
{
    return qApp->devicePixelRatio();
}

} // namespace corsalba
