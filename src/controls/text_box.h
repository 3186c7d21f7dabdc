#pragma once

#include "layouts/vocabulary.h"

#include <QLineEdit>

#include <functional>

namespace corsalba {

// A single-line edit box with the game's key events: a key-press hook that sees each
// character code before the box applies it (and may replace it, 0 cancelling it), and a
// key-release hook for every key. Typing is the only way text enters it: pastes (by keyboard
// or by the mouse's middle button), drops, input-method text and editing shortcuts are refused.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    static constexpr quint16 backspaceCode = 8;
    static constexpr quint16 enterCode = 13;
    static constexpr quint16 escapeCode = 27;

    TextBox(QWidget& window, const layout::Control& definition);

    std::function<void(quint16& characterCode)> onKeyPress;
    std::function<void()> onKeyUp;

    bool tabStop() const { return focusPolicy() == Qt::StrongFocus; }
    void setTabStop(bool tabStop);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void apply(quint16 code, QKeyEvent* original);
};

} // namespace corsalba
