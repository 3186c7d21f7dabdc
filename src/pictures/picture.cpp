#include "pictures/picture.h"

#include <algorithm>
#include <utility>

namespace corsalba {

PictureData::PictureData(QString name, QSize size, QPoint hotSpot, Renderer render)
    : name_(std::move(name)), size_(size), hotSpot_(hotSpot), render_(std::move(render))
{
}

QPixmap PictureData::pixmap(qreal devicePixelRatio) const
{
    QPixmap& rendering = renderings_[devicePixelRatio];
    if (rendering.isNull()) {
        rendering = QPixmap::fromImage(render_(devicePixelRatio));
        rendering.setDevicePixelRatio(devicePixelRatio);
    }
    return rendering;
}

void PictureData::releaseRenderings() const
{
    renderings_.clear();
}

qreal renderRatioInBox(QSize pictureSize, QSize box, bool stretch, qreal devicePixelRatio)
{
    if (!stretch)
        return devicePixelRatio;
    const qreal scale = std::max(qreal(box.width()) / pictureSize.width(), qreal(box.height()) / pictureSize.height());
    return devicePixelRatio * std::max(scale, qreal(1));
}

QPixmap Picture::pixmap(qreal devicePixelRatio) const
{
    return data_ ? data_->pixmap(devicePixelRatio) : QPixmap();
}

void Picture::releaseRenderings() const
{
    if (data_)
        data_->releaseRenderings();
}

} // namespace corsalba
