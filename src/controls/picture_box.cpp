/*
 * Keeps printed text as a list of lines, each with its own vertical offset, and repaints the whole
 * box from that list. Printing and clearing change the list and the next offset together, then
 * request a repaint and notify assistive technology if it is active. Clicks arrive by two paths:
 * mouse press and release pair up through a shared flag, while keys go through the same press
 * method that outside callers use.
 */
#include "controls/picture_box.h"

#include "controls/pointer.h"
#include "controls/press_keys.h"
#include "controls/units.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

namespace corsalba {
namespace {
constexpr int frameWidth = 1;
}

PictureBox::PictureBox(QWidget& window, const layout::Control& definition)
    : QWidget(&window), backColor_(definition.backColor), foreColor_(definition.foreColor)
{
    setObjectName(definition.name);
    setGeometry(toPixels(definition.box));
    setFont(toQFont(definition.font));
    setCursor(pointerFor(definition.mouseIcon));
    setToolTip(definition.toolTip);
    setFocusPolicy(definition.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    // paintEvent must therefore fill the whole rectangle itself, as Qt no longer erases it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setVisible(definition.visible);
    setEnabled(definition.enabled);
}

void PictureBox::print(const QString& text)
{
    // With a font height of 15, successive lines get tops 0, 15 and 30; an empty text still takes
    // its 15. Nothing scrolls: lines below the box stay in the list but are clipped.
    lines_.push_back({text, printTop_});
    printTop_ += QFontMetrics(font()).height();
    printedTextChanged();
}

void PictureBox::clear()
{
    lines_.clear();
    printTop_ = 0;
    printedTextChanged();
}

void PictureBox::printedTextChanged()
{
    update();
    if (QAccessible::isActive()) {
        // Assistive technology shows the printed text as the box's name or description.
        for (QAccessible::Event change : {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
            QAccessibleEvent event(this, change);
            QAccessible::updateAccessibility(&event);
        }
    }
}

QStringList PictureBox::printedLines() const
{
    QStringList texts;
    for (const auto& line : lines_)
        texts << line.text;
    return texts;
}

bool PictureBox::isPressable() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&PictureBox::clicked));
}

void PictureBox::press()
{
    // isHidden is true only for an explicitly hidden box, so one whose window is not yet shown
    // still clicks.
    if (isEnabled() && !isHidden())
        emit clicked();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), backColor_);
    painter.setPen(backColor_.darker(170));
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the -1 to
    // keep the frame inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        painter.setPen(QPen(foreColor_, 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
    painter.setFont(font());
    painter.setPen(foreColor_);
    const QFontMetrics metrics(font());
    const QRect client = rect().adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth);
    painter.setClipRect(client);
    // drawText takes the baseline, so the ascent is added to the line's top.
    for (const auto& line : lines_)
        painter.drawText(client.left(), client.top() + line.top + metrics.ascent(), line.text);
}

void PictureBox::keyPressEvent(QKeyEvent* event)
{
    if (!isPressKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A held key clicks once; its repeats are swallowed here rather than passed to the parent.
    if (!event->isAutoRepeat())
        press();
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    QWidget::mousePressEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the box cancels the click.
    const bool click = pressed_ && rect().contains(event->position().toPoint()) &&
                       (event->button() == Qt::LeftButton || event->button() == Qt::RightButton);
    pressed_ = false;
    if (click)
        emit clicked();
}

} // namespace corsalba
