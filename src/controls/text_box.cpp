#include "controls/text_box.h"

#include "controls/pointer.h"
#include "controls/units.h"

#include <QKeyEvent>
#include <QPalette>

namespace corsalba {
namespace {

// The character code a key types, or 0 for keys that type no character
// (arrows, Delete, function keys, shortcuts with Ctrl, Alt or Meta).
quint16 characterCodeOf(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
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
    return text.size() == 1 && text.at(0).isPrint() ? text.at(0).unicode() : 0;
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
    if (code == 0 || code == enterCode || code == escapeCode)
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

} // namespace corsalba
