#pragma once

#include "pictures/picture.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace corsalba {

class KeyboardGrid;
class WindowlessControl;

// The window's own client area: paints the background picture and the windowless
// controls in stacking order, and gives them the mouse as the game sees it.
class Surface : public QWidget {
    Q_OBJECT
public:
    Surface(QWidget& window, QColor backColor, Picture background);

    const Picture& background() const { return background_; }

    // Stacking order: each added control lies over those added before it.
    void add(WindowlessControl& control);
    // The topmost control that takes the mouse at this point, if any.
    WindowlessControl* controlAt(QPoint point) const;
    // Called when a control's state changes under a resting pointer; the pointer follows
    // once the running handler has returned.
    void refreshPointer();
    // Every control, in stacking order.
    const std::vector<WindowlessControl*>& controls() const { return controls_; }
    // A press from the keyboard or assistive technology: the control gets the mouse-up and
    // click of a left click, if the mouse could reach it.
    void press(WindowlessControl& control);

    // Lets the keyboard reach these controls (row by row, columns to a row) as a grid.
    void setKeyboardGrid(std::vector<WindowlessControl*> cells, int columns);
    KeyboardGrid* keyboardGrid() const { return grid_; }
    // Lets the keyboard reach this one control: the surface takes the keyboard first in its
    // window, and Space or Enter press the control.
    void setKeyboardControl(WindowlessControl& control);
    // The control the keyboard acts on while the surface has it (the grid's cell under the
    // cursor, or the one keyboard control); null for none.
    WindowlessControl* keyboardTarget() const;
    // A control was enabled or disabled.
    void enabledChanged(const WindowlessControl& control);

signals:
    // The mouse moved over the surface where no control takes it.
    void backgroundMouseMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void release(QPointer<WindowlessControl> target, Qt::MouseButton button, bool click);
    void applyPointer();
    void showPointerOf(const WindowlessControl* control);

    QColor backColor_;
    Picture background_;
    std::vector<WindowlessControl*> controls_;
    QPointer<WindowlessControl> pressed_;
    KeyboardGrid* grid_ = nullptr;
    QPointer<WindowlessControl> keyboardControl_;
    bool pointerRefreshPending_ = false;
};

} // namespace corsalba
