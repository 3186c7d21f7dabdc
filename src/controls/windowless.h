#pragma once

#include "layouts/vocabulary.h"
#include "pictures/picture.h"

#include <QAccessible>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QObject>
#include <QRect>

class QPainter;

namespace corsalba {

class Surface;

// A control painted by its window's surface rather than being a widget of its own.
class WindowlessControl : public QObject {
    Q_OBJECT
public:
    WindowlessControl(Surface& surface, const layout::Control& definition);

    const QRect& geometry() const { return geometry_; }
    const QString& toolTip() const { return toolTip_; }
    const QCursor& cursor() const { return cursor_; }

    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Tells assistive technology that whether it takes clicks changed, by its own flag or its
    // window's.
    void announceEnabledChange();
    // Whether the mouse can reach it here: visible, enabled and a kind that takes the mouse.
    virtual bool takesMouseAt(QPoint point) const;
    // Whether anything handles its click.
    bool isPressable() const;

    // What assistive technology calls it: the name its screen gave it, else its tip, else
    // the text it shows. Empty for a picture that is only decoration.
    QString accessibleName() const;
    void setAccessibleName(const QString& name);
    // What assistive technology says of it after its name; empty unless set.
    const QString& accessibleDescription() const { return accessibleDescription_; }
    void setAccessibleDescription(const QString& description);

    virtual void paint(QPainter& painter) const = 0;
    // Where painting may reach: the box, unless the control draws beyond it.
    virtual QRect paintedArea() const { return geometry_; }

signals:
    void clicked();
    void mouseUp(Qt::MouseButton button);
    void mouseMoved();

protected:
    void repaint();
    virtual QString shownText() const { return {}; }
    void notifyAccessibility(QAccessible::Event change);

private:
    Surface& surface_;
    QRect geometry_;
    QString accessibleName_;
    QString accessibleDescription_;
    QString toolTip_;
    QCursor cursor_;
    bool visible_;
    bool enabled_;
};

class Image : public WindowlessControl {
    Q_OBJECT
public:
    Image(Surface& surface, const layout::Control& definition);

    const Picture& picture() const { return picture_; }
    void setPicture(const Picture& picture);
    void paint(QPainter& painter) const override;
    // Its frame lies just outside its top and left edges.
    QRect paintedArea() const override;
    // Dark, to stand out from the light sea the pictures lie on.
    static QColor frameColour();

private:
    Picture picture_;
    bool stretch_;
    bool framed_;
};

class Label : public WindowlessControl {
    Q_OBJECT
public:
    Label(Surface& surface, const layout::Control& definition);

    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption);
    layout::BorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(layout::BorderStyle style);
    void paint(QPainter& painter) const override;
    // A first line taller than the box is shown whole; a frame lies just outside its top and
    // left edges.
    QRect paintedArea() const override;
    // The text's colour, which the layout chose to stand out from what lies behind the label.
    QColor frameColour() const { return foreColor_; }

protected:
    QString shownText() const override { return caption_; }

private:
    // Where its text may be drawn: the box, and a first line taller than the box.
    QRect textArea() const;

    QString caption_;
    QColor foreColor_;
    QColor backColor_;
    QFont font_;
    layout::Alignment alignment_;
    layout::BackStyle backStyle_;
    layout::BorderStyle borderStyle_;
};

// A filled figure; it never takes the mouse.
class Shape : public WindowlessControl {
    Q_OBJECT
public:
    Shape(Surface& surface, const layout::Control& definition);

    QColor fillColor() const { return fillColor_; }
    void setFillColor(QColor colour);
    bool takesMouseAt(QPoint) const override { return false; }
    void paint(QPainter& painter) const override;

private:
    QColor fillColor_;
};

// Colours set by the game as numbers hold red in the low byte (0x00BBGGRR).
QColor colourFromNumber(quint32 bgr);

} // namespace corsalba
