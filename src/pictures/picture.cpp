/*
 * Keeps one rendering per ratio for each picture and lets threads share the work without repeating
 * it. A rendering goes from Booked through Rendering to Rendered, with each change made under the
 * mutex; the thread that finds it Booked does the drawing, with the lock released. Picture's
 * methods forward to the shared PictureData and do nothing, or give a null pixmap, when the handle
 * is empty.
 */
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
    std::unique_lock lock(mutex_);
    Rendering& rendering = renderings_[devicePixelRatio];
    if (rendering.stage == Stage::Booked)
        renderBooked(rendering, devicePixelRatio, lock);
    // Passes at once if this thread did the rendering. The condition variable serves every ratio,
    // so the stage is checked again after each wake-up.
    rendered_.wait(lock, [&rendering] { return rendering.stage == Stage::Rendered; });
    if (rendering.pixmap.isNull()) {
        // Moved, not copied, into the pixmap: nothing else holds the image.
        rendering.pixmap = QPixmap::fromImage(std::exchange(rendering.image, QImage()));
        rendering.pixmap.setDevicePixelRatio(devicePixelRatio);
    }
    return rendering.pixmap;
}

void PictureData::queue(qreal devicePixelRatio) const
{
    const std::lock_guard lock(mutex_);
    // Leaves an existing entry as it is, whatever its stage.
    renderings_.try_emplace(devicePixelRatio);
}

void PictureData::render(qreal devicePixelRatio) const
{
    std::unique_lock lock(mutex_);
    Rendering& rendering = renderings_[devicePixelRatio];
    if (rendering.stage == Stage::Booked)
        renderBooked(rendering, devicePixelRatio, lock);
}

QList<qreal> PictureData::renderingRatios() const
{
    const std::lock_guard lock(mutex_);
    QList<qreal> ratios;
    for (const auto& [ratio, rendering] : renderings_)
        ratios.append(ratio);
    return ratios;
}

void PictureData::releaseRenderings() const
{
    const std::lock_guard lock(mutex_);
    for (auto& [ratio, rendering] : renderings_) {
        // Reset in place to Booked, not erased: renderBooked() holds a reference to its entry
        // while the lock is released.
        if (rendering.stage == Stage::Rendered)
            rendering = Rendering();
    }
}

void PictureData::renderBooked(Rendering& rendering, qreal devicePixelRatio, std::unique_lock<std::mutex>& lock) const
{
    // Set before unlocking, so that no other thread takes the same rendering.
    rendering.stage = Stage::Rendering;
    lock.unlock();
    QImage image = render_(devicePixelRatio);
    lock.lock();
    rendering.image = std::move(image);
    rendering.stage = Stage::Rendered;
    rendered_.notify_all();
}

qreal renderRatioInBox(QSize pictureSize, QSize box, bool stretch, qreal devicePixelRatio)
{
    if (!stretch)
        return devicePixelRatio;
    // The larger factor counts: 100 x 100 shown in 150 x 120 at ratio 2 gives 1.5, hence 3. A
    // smaller box keeps the display's ratio.
    const qreal scale = std::max(qreal(box.width()) / pictureSize.width(), qreal(box.height()) / pictureSize.height());
    return devicePixelRatio * std::max(scale, qreal(1));
}

QPixmap Picture::pixmap(qreal devicePixelRatio) const
{
    return data_ ? data_->pixmap(devicePixelRatio) : QPixmap();
}

void Picture::queue(qreal devicePixelRatio) const
{
    if (data_)
        data_->queue(devicePixelRatio);
}

void Picture::render(qreal devicePixelRatio) const
{
    if (data_)
        data_->render(devicePixelRatio);
}

void Picture::releaseRenderings() const
{
    if (data_)
        data_->releaseRenderings();
}

} // namespace corsalba
