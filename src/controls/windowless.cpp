#include "controls/windowless.h"

#include "controls/pointer.h"
#include "controls/surface.h"
#include "controls/units.h"
#include "layouts/pictures/catalogue.h"

#include <QFontMetrics>
#include <QMetaMethod>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <vector>

namespace corsalba {
namespace {

const QColor frameColour(0x10, 0x20, 0x30);
constexpr qreal markerOutlineWidth = 1.5;

Qt::Alignment toQtAlignment(layout::Alignment alignment)
{
    switch (alignment) {
    case layout::Alignment::Right:
        return Qt::AlignRight;
    case layout::Alignment::Center:
        return Qt::AlignHCenter;
    case layout::Alignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

struct WrappedLine {
    QString text;
    int top;
    int height;
};

// Wraps at word boundaries to the width; a line that does not fit the height is not
// shown, except the first, which is always shown whole.
std::vector<WrappedLine> wrappedLines(const QString& text, const QFont& font, int width, int height)
{
    std::vector<WrappedLine> lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int top = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int lineHeight = qCeil(line.height());
        if (!lines.empty() && top + lineHeight > height)
            break;
        lines.push_back({text.mid(line.textStart(), line.textLength()).trimmed(), top, lineHeight});
        top += lineHeight;
    }
    layout.endLayout();
    return lines;
}

void drawFrame(QPainter& painter, const QRect& box)
{
    painter.setPen(QPen(frameColour, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

} // namespace

WindowlessControl::WindowlessControl(Surface& surface, const layout::Control& definition)
    : QObject(&surface), surface_(surface), geometry_(toPixels(definition.box)), toolTip_(definition.toolTip),
      cursor_(pointerFor(definition.mouseIcon)), visible_(definition.visible), enabled_(definition.enabled)
{
    setObjectName(definition.name);
}

void WindowlessControl::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    repaint();
    notifyAccessibility(visible ? QAccessible::ObjectShow : QAccessible::ObjectHide);
}

void WindowlessControl::setEnabled(bool enabled)
{
    const bool changed = enabled_ != enabled;
    enabled_ = enabled;
    surface_.enabledChanged(*this);
    if (changed && QAccessible::isActive()) {
        QAccessible::State disabledState;
        disabledState.disabled = true;
        QAccessibleStateChangeEvent event(this, disabledState);
        QAccessible::updateAccessibility(&event);
    }
}

bool WindowlessControl::takesMouseAt(QPoint point) const
{
    return visible_ && enabled_ && geometry_.contains(point);
}

bool WindowlessControl::isPressable() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&WindowlessControl::clicked));
}

QString WindowlessControl::accessibleName() const
{
    if (!accessibleName_.isEmpty())
        return accessibleName_;
    if (!toolTip_.isEmpty())
        return toolTip_;
    return shownText().trimmed();
}

void WindowlessControl::setAccessibleName(const QString& name)
{
    if (accessibleName_ == name)
        return;
    accessibleName_ = name;
    notifyAccessibility(QAccessible::NameChanged);
}

void WindowlessControl::repaint()
{
    surface_.update(paintedArea());
}

void WindowlessControl::notifyAccessibility(QAccessible::Event change)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, change);
    QAccessible::updateAccessibility(&event);
}

Image::Image(Surface& surface, const layout::Control& definition)
    : WindowlessControl(surface, definition), picture_(catalogue::picture(definition.picture)),
      stretch_(definition.stretch), framed_(definition.borderStyle == layout::BorderStyle::Single)
{
}

void Image::setPicture(const Picture& picture)
{
    if (picture_ == picture)
        return;
    picture_ = picture;
    repaint();
}

void Image::paint(QPainter& painter) const
{
    const QRect& box = geometry();
    if (!picture_.isEmpty()) {
        const QPixmap pixmap = picture_.pixmap(
            renderRatioInBox(picture_.size(), box.size(), stretch_, painter.device()->devicePixelRatioF()));
        if (stretch_)
            painter.drawPixmap(box, pixmap);
        else
            painter.drawPixmap(box.topLeft(), pixmap);
    }
    if (framed_)
        drawFrame(painter, box);
}

Label::Label(Surface& surface, const layout::Control& definition)
    : WindowlessControl(surface, definition), caption_(definition.caption), foreColor_(definition.foreColor),
      backColor_(definition.backColor), font_(toQFont(definition.font)), alignment_(definition.alignment),
      backStyle_(definition.backStyle), borderStyle_(definition.borderStyle)
{
}

void Label::setCaption(const QString& caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    repaint();
    notifyAccessibility(QAccessible::NameChanged);
}

void Label::setBorderStyle(layout::BorderStyle style)
{
    if (borderStyle_ == style)
        return;
    borderStyle_ = style;
    repaint();
}

QRect Label::paintedArea() const
{
    const QRect& box = geometry();
    return box.adjusted(0, 0, 0, std::max(0, QFontMetrics(font_).height() - box.height()));
}

void Label::paint(QPainter& painter) const
{
    const QRect& box = geometry();
    if (backStyle_ == layout::BackStyle::Opaque)
        painter.fillRect(box, backColor_);
    painter.save();
    painter.setClipRect(paintedArea());
    painter.setFont(font_);
    painter.setPen(foreColor_);
    for (const auto& line : wrappedLines(caption_, font_, box.width(), box.height()))
        painter.drawText(QRect(box.left(), box.top() + line.top, box.width(), line.height),
                         int(toQtAlignment(alignment_) | Qt::AlignTop), line.text);
    painter.restore();
    if (borderStyle_ == layout::BorderStyle::Single)
        drawFrame(painter, box);
}

Shape::Shape(Surface& surface, const layout::Control& definition)
    : WindowlessControl(surface, definition), fillColor_(definition.fillColor)
{
}

void Shape::setFillColor(QColor colour)
{
    if (fillColor_ == colour)
        return;
    fillColor_ = colour;
    repaint();
}

void Shape::paint(QPainter& painter) const
{
    // A round badge: the player's colour with a white ring and a dark outline, visible on any sea.
    const QRectF box = QRectF(geometry()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2 * markerOutlineWidth));
    painter.setBrush(fillColor_);
    painter.drawEllipse(box);
    painter.setPen(QPen(frameColour, markerOutlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(-1, -1, 1, 1));
    painter.restore();
}

QColor colourFromNumber(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace corsalba
