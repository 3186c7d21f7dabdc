#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace corsalba {

// One catalogue picture: immutable, rendered from its source once per device pixel ratio.
// User-interface thread only.
class PictureData {
public:
    using Renderer = std::function<QImage(qreal devicePixelRatio)>;

    PictureData(QString name, QSize size, QPoint hotSpot, Renderer render);

    const QString& name() const { return name_; }
    QSize size() const { return size_; }
    QPoint hotSpot() const { return hotSpot_; }
    // Renders on first ask at this ratio; later asks get the same pixmap.
    QPixmap pixmap(qreal devicePixelRatio) const;
    // Drops the renderings; the next ask renders again. For large pictures no window shows
    // any more.
    void releaseRenderings() const;

private:
    QString name_;
    QSize size_;
    QPoint hotSpot_;
    Renderer render_;
    mutable std::map<qreal, QPixmap> renderings_;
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
    // See PictureData.
    void releaseRenderings() const;

    friend bool operator==(const Picture&, const Picture&) = default;

private:
    std::shared_ptr<const PictureData> data_;
};

} // namespace corsalba
