#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace corsalba {

// One catalogue picture: immutable, rendered from its source once per device pixel ratio.
// Its image may be rendered ahead on another thread; its pixmaps belong to the
// user-interface thread.
class PictureData {
public:
    using Renderer = std::function<QImage(qreal devicePixelRatio)>;

    PictureData(QString name, QSize size, QPoint hotSpot, Renderer render);

    const QString& name() const { return name_; }
    QSize size() const { return size_; }
    QPoint hotSpot() const { return hotSpot_; }
    // User-interface thread only. Renders on first ask, or waits for a rendering another
    // thread has under way rather than starting a second one.
    QPixmap pixmap(qreal devicePixelRatio) const;

    // Any thread. Books a rendering at this ratio for a later render(); until that starts,
    // pixmap() does it itself.
    void queue(qreal devicePixelRatio) const;
    // Any thread. Renders the image at this ratio unless that is done or under way.
    void render(qreal devicePixelRatio) const;
    // Any thread. The ratios it has renderings at, done, under way or booked, in increasing order.
    QList<qreal> renderingRatios() const;
    // User-interface thread only. Drops the finished renderings (a rendering under way is
    // kept); the next ask renders again. For large pictures no window shows any more.
    void releaseRenderings() const;

private:
    enum class Stage { Booked, Rendering, Rendered };
    struct Rendering {
        Stage stage = Stage::Booked;
        QImage image;   // from the rendering until the pixmap is made of it
        QPixmap pixmap; // touched on the user-interface thread only
    };

    // Renders the booked rendering at this ratio, with the lock released meanwhile.
    void renderBooked(Rendering& rendering, qreal devicePixelRatio, std::unique_lock<std::mutex>& lock) const;

    QString name_;
    QSize size_;
    QPoint hotSpot_;
    Renderer render_;
    mutable std::mutex mutex_;
    mutable std::condition_variable rendered_;
    mutable std::map<qreal, Rendering> renderings_; // entries are never removed
};

// The ratio a picture of pictureSize is rendered at to be shown in box on a display of
// devicePixelRatio: a picture stretched larger is rendered at the size it is shown, so that
// it stays sharp.
qreal renderRatioInBox(QSize pictureSize, QSize box, bool stretch, qreal devicePixelRatio);

// A handle to a catalogue picture. Copies share the picture; two handles hold
// "the same picture" only when they point at the very same picture. The default
// handle is the empty picture.
class Picture {
public:
    Picture() = default;
    explicit Picture(std::shared_ptr<const PictureData> data) : data_(std::move(data)) {}

    bool isEmpty() const { return !data_; }
    QString name() const { return data_ ? data_->name() : QString(); }
    // Size in logical pixels (pixels at the design resolution); empty for the empty picture.
    QSize size() const { return data_ ? data_->size() : QSize(); }
    // Where a pointer made from this picture points, in logical pixels.
    QPoint hotSpot() const { return data_ ? data_->hotSpot() : QPoint(); }
    // Rendered at size() * devicePixelRatio, with that ratio set; null for the empty picture.
    // User-interface thread only.
    QPixmap pixmap(qreal devicePixelRatio) const;
    // The ratios it has renderings at, done, under way or booked; none for the empty picture.
    QList<qreal> renderingRatios() const { return data_ ? data_->renderingRatios() : QList<qreal>(); }
    // Rendering ahead on another thread; see PictureData.
    void queue(qreal devicePixelRatio) const;
    void render(qreal devicePixelRatio) const;
    void releaseRenderings() const;

    friend bool operator==(const Picture&, const Picture&) = default;

private:
    std::shared_ptr<const PictureData> data_;
};

} // namespace corsalba
