/*
 * Renders a picture when first asked for at a device pixel ratio and keeps the pixmap for later
 * requests at that ratio.
 */
#include "controls/picture.h"

namespace corsalba {

PictureData::PictureData(QString name, QSize size, QPoint hotSpot, Renderer render)
    : name_(std::move(name)), size_(size), hotSpot_(hotSpot), render_(std::move(render))
{
}

QPixmap PictureData::pixmap(qreal devicePixelRatio) const
{
    auto found = rendered_.find(devicePixelRatio);
    if (found != rendered_.end())
        return found->second;
    QPixmap pixmap = QPixmap::fromImage(render_(devicePixelRatio));
    // Tagged so that 200 pixels at ratio 2 draw 100 units wide.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    rendered_.emplace(devicePixelRatio, pixmap);
    return pixmap;
}

QPixmap Picture::pixmap(qreal devicePixelRatio) const
{
    return data_ ? data_->pixmap(devicePixelRatio) : QPixmap();
}

} // namespace corsalba
