#include "controls/text_box.h"

#include "controls/pointer.h"
#include "controls/units.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>

namespace corsalba {
namespace {

// A character the filter never lets through, standing for one the 16-bit code cannot hold
// (outside the basic plane, or several at once).
constexpr quint16 unrepresentableCode = QChar::ReplacementCharacter;

// Shortcuts edit the text without typing it (paste, undo, redo, cut and the like).
bool isEditingShortcut(const QKeyEvent& event)
{
    return (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
           event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut) ||
           event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo);
}

// The character code a key types, or 0 for keys that type no character (arrows, Delete,
// function keys).
quint16 characterCodeOf(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
        return TextBox::backspaceCode;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TextBox::enterCode;
    case Qt::Key_Escape:
        return TextBox::escapeCode;
    default:
        break;
    }
    const QString text = event.text();
    if (text.size() == 1 && text.at(0).isPrint())
        return text.at(0).unicode();
    const bool typesSomething = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
    return typesSomething ? unrepresentableCode : 0;
}

} // namespace

TextBox::TextBox(QWidget& window, const layout::Control& definition) : QLineEdit(&window)
{
    setObjectName(definition.name);
    setGeometry(toPixels(definition.box));
    setText(definition.caption);
    setFont(toQFont(definition.font));
    setAlignment(definition.alignment == layout::Alignment::Center ? Qt::AlignCenter
                 : definition.alignment == layout::Alignment::Right ? Qt::AlignRight | Qt::AlignVCenter
                                                                      : Qt::AlignLeft | Qt::AlignVCenter);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, definition.backColor);
    colours.setColor(QPalette::Text, definition.foreColor);
    setPalette(colours);
    setTextMargins(0, 0, 0, 0);
    setCursor(pointerFor(definition.mouseIcon));
    // Answers are typed: no (English) edit menu on a child's right click, no text dropped in.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    // Digits come as keys from every keyboard; an input method would hand over text untyped.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setTabStop(definition.tabStop);
    setVisible(definition.visible);
    setEnabled(definition.enabled);
}

void TextBox::setTabStop(bool tabStop)
{
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    if (isEditingShortcut(*event)) {
        event->accept();
        return;
    }
    const quint16 typed = characterCodeOf(*event);
    if (typed == 0 || !onKeyPress) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    quint16 code = typed;
    onKeyPress(code);
    apply(code, code == typed ? event : nullptr);
}

void TextBox::apply(quint16 code, QKeyEvent* original)
{
    if (code == 0 || code == enterCode || code == escapeCode || code == unrepresentableCode)
        return; // a single line: Enter and Escape type nothing
    if (original) {
        QLineEdit::keyPressEvent(original);
        return;
    }
    if (code == backspaceCode)
        backspace();
    else
        insert(QString(QChar(code)));
}

void TextBox::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    if (!event->isAutoRepeat() && onKeyUp)
        onKeyUp();
}

void TextBox::mousePressEvent(QMouseEvent* event)
{
    // The middle button pastes the selection under X11.
    if (event->button() != Qt::MiddleButton)
        QLineEdit::mousePressEvent(event);
}

void TextBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::MiddleButton)
        QLineEdit::mouseReleaseEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event)
{
    event->accept();
}

} // namespace corsalba
