/*
 * Turns each requested gesture into Qt events and delivers them synchronously, so the widget's
 * handlers have finished before a call returns. Mouse calls pass through sendMouse and key calls
 * through sendKey; these two and commitText end in deliver, which notifies the widget and then
 * runs afterEach_. The close box skips deliver and reports for itself. buttons_, grabber_ and
 * heldKeys_ carry over from one call to the next and decide the target and modifiers of later
 * events, until forget() empties them.
 */
#include "real_input.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

namespace corsalba::testing {
namespace {

// A child called "a" in a window called "W" reads "W.a"; a widget without an object name shows its
// class name instead.
QString nameOf(const QWidget& widget)
{
    const QString own = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                                      : widget.objectName();
    return widget.isWindow() ? own : widget.window()->objectName() + u'.' + own;
}

QString buttonName(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("left");
    case Qt::RightButton:
        return QStringLiteral("right");
    case Qt::MiddleButton:
        return QStringLiteral("middle");
    default:
        return QString::number(int(button));
    }
}

QString keyName(Qt::Key key, const QString& text)
{
    // The text is quoted only when it adds something: Key_A typing "a" reads A "a", while Key_A
    // typing "A" reads just A.
    const QString name = QKeySequence(key).toString();
    return text.isEmpty() || text == name ? name : name + QStringLiteral(" \"") + text + u'"';
}

} // namespace

RealInput::RealInput(std::function<void(const Delivered&)> afterEach) : afterEach_(std::move(afterEach)) {}

QWidget* RealInput::widgetAt(QWidget& window, QPoint at) const
{
    // childAt gives null where no visible child lies under the point, and then the window itself
    // takes the event.
    QWidget* child = window.childAt(at);
    return child ? child : &window;
}

void RealInput::press(const QPointer<QWidget>& window, QPoint at, Qt::MouseButton button)
{
    sendMouse(QEvent::MouseButtonPress, window, at, button, "press");
}

void RealInput::release(const QPointer<QWidget>& window, QPoint at, Qt::MouseButton button)
{
    sendMouse(QEvent::MouseButtonRelease, window, at, button, "release");
}

void RealInput::doubleClick(const QPointer<QWidget>& window, QPoint at, Qt::MouseButton button)
{
    // Four events, with afterEach_ run after each one delivered. The window is passed on as a
    // QPointer, so if the first click destroys it the remaining steps do nothing.
    press(window, at, button);
    release(window, at, button);
    sendMouse(QEvent::MouseButtonDblClick, window, at, button, "double-click");
    release(window, at, button);
}

void RealInput::move(const QPointer<QWidget>& window, QPoint at)
{
    sendMouse(QEvent::MouseMove, window, at, Qt::NoButton, "move");
}

void RealInput::sendMouse(QEvent::Type type, const QPointer<QWidget>& window, QPoint at, Qt::MouseButton button,
                          const char* verb)
{
    if (!window)
        return;
    // A grabber hidden since the press can't receive the rest of the gesture, so the held state is
    // dropped, keys included. A destroyed one has already become null.
    if (grabber_ && !grabber_->isVisible())
        forget();
    const bool grabbed = grabber_ && buttons_ != Qt::NoButton;
    QWidget* target = grabbed ? grabber_.data() : widgetAt(*window, at);
    // Leaving here comes before buttons_ changes, so a press that reaches nobody isn't recorded as
    // held.
    if (!target->isVisible())
        return;
    // Qt counts the button among buttons() on its press but no longer on its release, so the state
    // changes before the event is built. A lone left press carries left in both; its release
    // carries left as button and none in buttons.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        buttons_ |= button;
        grabber_ = target;
    } else if (type == QEvent::MouseButtonRelease) {
        buttons_ &= ~Qt::MouseButtons(button);
    }
    // Going through global coordinates keeps the position right for a grabber elsewhere. With the
    // window at (100,100), point (10,20) is global (110,120); for a grabber at (150,100) that is
    // local (-40,20), outside it, as in a real drag.
    const QPoint global = window->mapToGlobal(at);
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, global, button, buttons_, modifiers());
    const QString what = QStringLiteral("%1 %2 at %3 (%4, %5) to %6")
                             .arg(QString::fromLatin1(verb), button == Qt::NoButton ? QString() : buttonName(button),
                                  window->objectName())
                             .arg(at.x())
                             .arg(at.y())
                             .arg(nameOf(*target));
    // The grab lasts until the last button is up: with left and right held, releasing left keeps
    // it.
    if (buttons_ == Qt::NoButton)
        grabber_ = nullptr;
    deliver(*target, event, what);
}

Qt::KeyboardModifiers RealInput::modifiers() const
{
    Qt::KeyboardModifiers held;
    held.setFlag(Qt::ShiftModifier, heldKeys_.contains(Qt::Key_Shift));
    held.setFlag(Qt::ControlModifier, heldKeys_.contains(Qt::Key_Control));
    held.setFlag(Qt::AltModifier, heldKeys_.contains(Qt::Key_Alt));
    held.setFlag(Qt::MetaModifier, heldKeys_.contains(Qt::Key_Meta));
    return held;
}

QWidget* RealInput::keyTarget() const
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    return target && target->isVisible() ? target : nullptr;
}

void RealInput::keyDown(Qt::Key key, const QString& text, bool autoRepeat)
{
    // Repeats must not add the key twice, since keyUp removes a single entry.
    if (!heldKeys_.contains(key))
        heldKeys_.append(key);
    sendKey(QEvent::KeyPress, key, text, autoRepeat);
}

void RealInput::keyUp(Qt::Key key, const QString& text, bool autoRepeat)
{
    // A repeat's release comes while the key is physically down, so it stays held and its modifier
    // still applies.
    if (!autoRepeat)
        heldKeys_.removeOne(key);
    sendKey(QEvent::KeyRelease, key, text, autoRepeat);
}

void RealInput::sendKey(QEvent::Type type, Qt::Key key, const QString& text, bool autoRepeat)
{
    // heldKeys_ is already updated by now, so a key pressed with no target still counts as held,
    // and a Shift press carries the Shift modifier itself.
    QWidget* target = keyTarget();
    if (!target)
        return;
    const Qt::KeyboardModifiers held = modifiers();
    // As the window system does: a key press may be a shortcut first.
    if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(target, 0, key, held, text, autoRepeat))
        return;
    QKeyEvent event(type, key, held, text, autoRepeat);
    const bool press = type == QEvent::KeyPress;
    const QString what = QStringLiteral("key %1 %2%3 to %4")
                             .arg(press ? QStringLiteral("down") : QStringLiteral("up"), keyName(key, text),
                                  autoRepeat ? QStringLiteral(" (repeat)") : QString(), nameOf(*target));
    deliver(*target, event, what, !press && !autoRepeat ? target : nullptr);
}

void RealInput::commitText(const QString& text)
{
    QWidget* target = keyTarget();
    // Composed text is only offered to widgets that accept input methods.
    if (!target || !target->testAttribute(Qt::WA_InputMethodEnabled))
        return;
    QInputMethodEvent event;
    event.setCommitString(text);
    deliver(*target, event, QStringLiteral("input method commits \"%1\" to %2").arg(text.left(40), nameOf(*target)));
}

void RealInput::close(QWidget& window)
{
    if (!window.isVisible())
        return;
    // The name is taken first because closing may destroy the window. afterEach_ runs even when
    // the window refuses to close.
    const QString what = QStringLiteral("close box of ") + nameOf(window);
    window.close();
    afterEach_({what, nullptr});
}

void RealInput::forget()
{
    // No release events are sent; the widgets never hear of it.
    grabber_ = nullptr;
    buttons_ = Qt::NoButton;
    heldKeys_.clear();
}

void RealInput::deliver(QWidget& target, QEvent& event, const QString& what, QWidget* keyReleasedIn)
{
    // notify is called directly because sendEvent would clear the spontaneous flag set here.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(&target, &event);
    afterEach_({what, keyReleasedIn});
}

} // namespace corsalba::testing
