#include "controls/windowless.h"

#include "controls/pointer.h"
#include "controls/surface.h"
#include "controls/units.h"
#include "pictures/catalogue.h"

#include <QFontMetrics>
#include <QMetaMethod>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <vector>

namespace corsalba {
namespace {

const QColor markerOutline(0x10, 0x20, 0x30);
constexpr qreal markerOutlineWidth = 1.5;
// Dark navy: 5:1 and more against the sea the pictures lie on.
const QColor pictureFrameInk(0x0b, 0x16, 0x22);
// How far a frame's lines reach beyond its box, in logical pixels, at any device pixel ratio:
// up to two above and left of it, one below and right of it (see drawFrame).
const QMargins frameReach(2, 2, 1, 1);
// The letters of a label keep this far off the sides of its box. A frame's line lies just
// before its box's edge, and the row numbers reach one pixel into the grid's first column: so
// their letters keep a clear pixel from the grid's left line.
constexpr int inkClearance = 3;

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

// Draws one line of a label, whose box is lineBox. A line wider than the box's clear part
// (a word that cannot wrap, such as "10" in a row number's box) is drawn narrower, each letter
// condensed alike, until it fits there.
void drawLine(QPainter& painter, const QRect& lineBox, const QString& text, const QFont& font,
              layout::Alignment alignment)
{
    const QRect clear = lineBox.adjusted(inkClearance, 0, -inkClearance, 0);
    const int inkWidth = QFontMetrics(font).tightBoundingRect(text).width();
    if (inkWidth <= clear.width()) {
        painter.drawText(lineBox, int(toQtAlignment(alignment) | Qt::AlignTop), text);
        return;
    }
    QFont condensed(font);
    condensed.setStretch(clear.width() * QFont::Unstretched / inkWidth);
    const QFontMetrics metrics(condensed);
    const QRect ink = metrics.tightBoundingRect(text);
    int left = clear.left() + (clear.width() - ink.width()) / 2;
    if (alignment == layout::Alignment::Left)
        left = clear.left();
    else if (alignment == layout::Alignment::Right)
        left = clear.right() + 1 - ink.width();
    painter.save();
    painter.setFont(condensed);
    painter.drawText(QPoint(left - ink.left(), lineBox.top() + metrics.ascent()), text);
    painter.restore();
}

// A frame is four lines one device-independent pixel wide, in whole device pixels so that it
// stays sharp and whole at any device pixel ratio. Each line lies on the device pixels just
// before the edge it marks: two boxes that touch share one line between them, and a frame
// never reaches under a control that starts where its box ends (the board's bottom bar).
void drawFrame(QPainter& painter, const QRect& box, QColor ink)
{
    const QTransform toDevice = painter.deviceTransform();
    const int width = std::max(1, qRound(toDevice.m11()));
    const QPoint start = toDevice.map(QPointF(box.topLeft())).toPoint();
    const QPoint end = toDevice.map(QPointF(box.left() + box.width(), box.top() + box.height())).toPoint();
    const QRect outer(start - QPoint(width, width), end - QPoint(1, 1));
    painter.save();
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform()); // draws in device pixels
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), width), ink);
    painter.fillRect(QRect(outer.left(), end.y() - width, outer.width(), width), ink);
    painter.fillRect(QRect(outer.left(), outer.top(), width, outer.height()), ink);
    painter.fillRect(QRect(end.x() - width, outer.top(), width, outer.height()), ink);
    painter.restore();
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
    if (changed)
        announceEnabledChange();
}

void WindowlessControl::announceEnabledChange()
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State disabledState;
    disabledState.disabled = true;
    QAccessibleStateChangeEvent event(this, disabledState);
    QAccessible::updateAccessibility(&event);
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

void WindowlessControl::setAccessibleDescription(const QString& description)
{
    if (accessibleDescription_ == description)
        return;
    accessibleDescription_ = description;
    notifyAccessibility(QAccessible::DescriptionChanged);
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
        drawFrame(painter, box, frameColour());
}

QRect Image::paintedArea() const
{
    return framed_ ? geometry().marginsAdded(frameReach) : geometry();
}

QColor Image::frameColour()
{
    return pictureFrameInk;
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
    const bool wasFramed = borderStyle_ == layout::BorderStyle::Single;
    if (wasFramed)
        repaint(); // where the frame was
    borderStyle_ = style;
    if (!wasFramed)
        repaint();
}

QRect Label::textArea() const
{
    const QRect& box = geometry();
    return box.adjusted(0, 0, 0, std::max(0, QFontMetrics(font_).height() - box.height()));
}

QRect Label::paintedArea() const
{
    const QRect text = textArea();
    return borderStyle_ == layout::BorderStyle::Single ? text.united(geometry().marginsAdded(frameReach)) : text;
}

void Label::paint(QPainter& painter) const
{
    const QRect& box = geometry();
    if (backStyle_ == layout::BackStyle::Opaque)
        painter.fillRect(box, backColor_);
    painter.save();
    painter.setClipRect(textArea());
    painter.setFont(font_);
    painter.setPen(foreColor_);
    for (const auto& line : wrappedLines(caption_, font_, box.width(), box.height()))
        drawLine(painter, QRect(box.left(), box.top() + line.top, box.width(), line.height), line.text, font_, alignment_);
    painter.restore();
    if (borderStyle_ == layout::BorderStyle::Single)
        drawFrame(painter, box, frameColour());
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
    painter.setPen(QPen(markerOutline, markerOutlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(-1, -1, 1, 1));
    painter.restore();
}

QColor colourFromNumber(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace corsalba
