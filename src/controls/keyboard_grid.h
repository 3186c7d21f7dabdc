#pragma once

#include <QObject>
#include <QPoint>

#include <vector>

class QKeyEvent;
class QPainter;

namespace corsalba {

class Surface;
class WindowlessControl;

// The board's cells for a player without a mouse: while the surface holds the focus, the arrow
// keys move a cursor over the grid and Space or Enter press the cell under it, through the same
// handlers as a left click (a closed cell stays closed). The surface takes the focus only while
// a cell of the grid is open. The cursor shows while the keyboard is in use, so that a mouse
// player never sees a cell singled out.
class KeyboardGrid : public QObject {
    Q_OBJECT
public:
    // cells row by row, columns to a row.
    KeyboardGrid(Surface& surface, std::vector<WindowlessControl*> cells, int columns);

    bool contains(const WindowlessControl& control) const;
    bool anyOpen() const;
    // The cell under the cursor.
    WindowlessControl& current() const;
    bool cursorShown() const;
    // Whether the keyboard, not the mouse, was used last in the surface's window.
    bool keyboardInUse() const { return keyboardInUse_; }

    // Keys for the surface: true when the grid used the key.
    bool keyPressed(const QKeyEvent& event);
    // The surface took the focus: the cursor goes to an open cell if it is on a closed one.
    void focusTaken();
    void paintCursor(QPainter& painter) const;
    // Where the cursor is painted, around the current cell.
    QRect cursorArea() const;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    void moveTo(QPoint place);
    void setKeyboardInUse(bool inUse);
    void announceCurrent() const;
    int indexOf(QPoint place) const { return place.y() * columns_ + place.x(); }

    Surface& surface_;
    std::vector<WindowlessControl*> cells_;
    int columns_;
    QPoint place_; // column, row
    bool keyboardInUse_ = false;
};

} // namespace corsalba
