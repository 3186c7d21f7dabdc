#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <initializer_list>

class QWidget;
typedef struct _XDisplay Display;

namespace corsalba::testing {

// The X display the program runs on, as a user's hands and the window manager reach it:
// input through the XTest extension, so it travels the way a real mouse and keyboard do
// (window manager bindings, click-to-raise, focus), and the properties the window manager
// reads and writes. Opens a connection of its own to $DISPLAY. On a nested desktop (a Wayland
// compositor in a window of an outer X server, named in $CORSALBA_INPUT_DISPLAY) the input and
// the pictures of the screen go through the outer server, as the compositor's own do.
class XDesktop {
public:
    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    // Whether a window manager runs on the display (one that announces itself as EWMH asks).
    bool hasWindowManager() const;
    // The name it announces ("Openbox", "Mutter"); empty without one.
    QString windowManagerName() const;

    // A point of a window on the screen, where the server has the window now.
    QPoint onScreen(const QWidget& window, QPoint local) const;
    QPoint onScreen(unsigned long window, QPoint local) const;

    // What the screen shows now, pointer included, in the coordinates input takes.
    QImage screenshot() const;

    // Pointer and buttons; button 1 is the left one. Each call reaches the server before it returns.
    void moveTo(QPoint global);
    void press(int button = 1);
    void release(int button = 1);
    void click(QPoint global, int button = 1);
    // Keys by X keysym name ("Return", "space", "F4", "Alt_L"): the modifiers go down first, in
    // order, the key goes down and up, and the modifiers come up last.
    void pressKey(const char* key, std::initializer_list<const char*> modifiers = {});
    // Each character of the text typed as the key that types it.
    void typeText(const QString& text);
    // A character no key of the keyboard types (an emoji, say): typed as a key that the
    // keyboard map is given for the moment, as on-screen keyboards do.
    void typeCharacter(char32_t character);

    // The window's frame on the screen, title bar included, as the window manager drew it; null
    // until the window manager has framed the window.
    QRect frameOf(const QWidget& window) const;
    // The text the window manager shows in the window's title bar.
    QString titleBarText(const QWidget& window) const;
    QString titleBarText(unsigned long window) const;
    // The managed windows from the bottom of the stack to the top.
    QList<unsigned long> stackingOrder() const;
    // The window that has the keyboard, as the window manager says.
    unsigned long activeWindow() const;
    // The managed windows of a process.
    QList<unsigned long> windowsOf(qint64 processId) const;
    // Minimises the window, and brings it back as a task bar does.
    void minimise(const QWidget& window);
    void minimise(unsigned long window);
    void restore(const QWidget& window);
    bool isMinimised(unsigned long window) const;
    // Asks the window manager to close the window, as its frame's close box does.
    void close(const QWidget& window);

    // Announces that a program is being launched, as a launcher does at the user's click (X11
    // startup notification, which GNOME's compositor also keeps for its Wayland clients), and
    // returns the launch's startup id, the token the program is to be given.
    QString announceLaunch(const char* name);

private:
    // Where the desktop's top-left corner lies on the server that takes the input.
    QPoint desktopOrigin() const;
    unsigned long atom(const char* name) const;
    QString textProperty(unsigned long window, const char* property) const;
    QList<unsigned long> numbersProperty(unsigned long window, const char* property, unsigned long type) const;
    void sendToRoot(unsigned long window, const char* message, long first, long second);
    void buttonEvent(int button, bool down);
    void keyEvent(const char* key, bool down);
    void keyCodeEvent(unsigned char code, bool down);

    Display* display_;
    Display* input_;
};

// Counts the windows that appear on the display from the moment it is made: those mapped at the
// top of the display's tree (a program's own, or the frames a window manager puts them in).
class WindowsShown {
public:
    WindowsShown();
    ~WindowsShown();
    WindowsShown(const WindowsShown&) = delete;
    WindowsShown& operator=(const WindowsShown&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    int count();

private:
    Display* display_;
    int count_ = 0;
};

// Runs the event loop for a while, so the program handles what the window system sent it.
void settle(int milliseconds);

} // namespace corsalba::testing
