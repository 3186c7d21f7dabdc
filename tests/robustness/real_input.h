#pragma once

#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace corsalba::testing {

// One event as it reached the program.
struct Delivered {
    QString what;
    // The widget a key was let go in (not an automatic repeat); null for any other event.
    QPointer<QWidget> keyReleasedIn;
};

// Mouse and keyboard input as the window system hands it to Qt: spontaneous events for the
// widget under the pointer (or the one that took the press while a button is held) and for
// the widget that holds the focus, with the modifiers of the keys held down. Hidden widgets
// get nothing, nor do windows gone between the events of one gesture (a click that leaves a
// screen unloads it).
class RealInput {
public:
    // afterEach runs after every event delivered, before the next one.
    explicit RealInput(std::function<void(const Delivered&)> afterEach);

    void press(const QPointer<QWidget>& window, QPoint at, Qt::MouseButton button);
    void release(const QPointer<QWidget>& window, QPoint at, Qt::MouseButton button);
    // A second press soon after a click, as Qt reports it: a double click, then the release.
    void doubleClick(const QPointer<QWidget>& window, QPoint at, Qt::MouseButton button);
    void move(const QPointer<QWidget>& window, QPoint at);
    bool isHeld(Qt::MouseButton button) const { return buttons_.testFlag(button); }

    // A key goes down (or repeats while held) or up in the widget with the focus.
    void keyDown(Qt::Key key, const QString& text, bool autoRepeat = false);
    void keyUp(Qt::Key key, const QString& text, bool autoRepeat = false);
    bool isHeld(Qt::Key key) const { return heldKeys_.contains(key); }
    // In the order they went down, so that a seeded run replays exactly.
    const QList<Qt::Key>& heldKeys() const { return heldKeys_; }
    Qt::KeyboardModifiers modifiers() const;
    // The widget keys go to now, if any.
    QWidget* keyTarget() const;

    // An input method hands over composed text (no key events).
    void commitText(const QString& text);
    // The frame's close box.
    void close(QWidget& window);

    // No button and no key is held any more (the program was started again).
    void forget();

private:
    QWidget* widgetAt(QWidget& window, QPoint at) const;
    void sendMouse(QEvent::Type type, const QPointer<QWidget>& window, QPoint at, Qt::MouseButton button,
                   const char* verb);
    void sendKey(QEvent::Type type, Qt::Key key, const QString& text, bool autoRepeat);
    void deliver(QWidget& target, QEvent& event, const QString& what, QWidget* keyReleasedIn = nullptr);

    std::function<void(const Delivered&)> afterEach_;
    QPointer<QWidget> grabber_;
    Qt::MouseButtons buttons_;
    QList<Qt::Key> heldKeys_;
};

} // namespace corsalba::testing
