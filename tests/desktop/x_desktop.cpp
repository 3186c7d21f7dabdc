/*
 * Sends synthetic pointer and key events to an X server through XTest, and reads or requests
 * window state through window manager properties and root window messages. Two connections carry
 * the work: display_ serves windows and properties, input_ serves events and pictures, and the two
 * are the same pointer unless an outer server is named. Points given to the pointer methods are in
 * input_ coordinates, so window positions read on display_ are shifted by the nested desktop's
 * origin before they are used. Input methods sync with the server but do not wait for the program
 * to react, so a test lets the event loop run before it checks the result.
 */
#include "x_desktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

namespace corsalba::testing {
namespace {

// _NET_ACTIVE_WINDOW from a pager or task bar, which window managers obey at once.
constexpr long kSourcePager = 2;
// Waited once before the key is sent and once before the map is put back, so a character typed
// this way takes about 200 ms.
constexpr int kKeyboardMapMilliseconds = 100;
// The longest a nested compositor is waited for to pass a pointer move on.
constexpr int kNestedMoveMilliseconds = 300;

// Where the server has the pointer, on its root window.
QPoint pointerOn(Display* display)
{
    Window root = None;
    Window child = None;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    // Xlib writes through these pointers, so even the values not used here need storage.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &buttons);
    return {x, y};
}

} // namespace

// input_ starts as the same connection as display_, and that equality is what the other methods
// test to tell a plain desktop from a nested one.
XDesktop::XDesktop() : display_(XOpenDisplay(nullptr)), input_(display_)
{
    const QByteArray outer = qgetenv("CORSALBA_INPUT_DISPLAY");
    if (!outer.isEmpty())
        input_ = XOpenDisplay(outer.constData());
}

XDesktop::~XDesktop()
{
    // On a plain desktop both members hold one connection, which must be closed once.
    if (input_ && input_ != display_)
        XCloseDisplay(input_);
    if (display_)
        XCloseDisplay(display_);
}

QPoint XDesktop::desktopOrigin() const
{
    // Without nesting both servers are one, so there is no offset.
    if (input_ == display_)
        return {};
    // The nested compositor's window: the largest one mapped on the outer server.
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    QRect largest;
    // Children of the root are its top-level windows, so their positions are already relative to
    // the outer screen.
    if (XQueryTree(input_, DefaultRootWindow(input_), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // The area starts at 0 and must be exceeded, so of two equally large windows the first
            // listed stays. Unmapped windows may be bigger but show nothing, hence the check for
            // IsViewable.
            if (XGetWindowAttributes(input_, children[i], &attributes) && attributes.map_state == IsViewable &&
                attributes.width * attributes.height > largest.width() * largest.height())
                largest = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        }
    }
    if (children)
        XFree(children);
    // With no window found the rectangle is still null and its corner is (0, 0).
    return largest.topLeft();
}

QImage XDesktop::screenshot() const
{
    // Taken from input_, so a pixel at (x, y) in the picture is the point that moveTo(x, y)
    // reaches, even on a nested desktop.
    const Window root = DefaultRootWindow(input_);
    XWindowAttributes attributes;
    XGetWindowAttributes(input_, root, &attributes);
    XImage* image = XGetImage(input_, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                              ZPixmap);
    if (!image)
        return {};
    QImage shot(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shot.scanLine(y));
        // Format_RGB32 expects the top byte to be 0xff, which the server's pixel value need not
        // have.
        for (int x = 0; x < shot.width(); ++x)
            line[x] = QRgb(XGetPixel(image, x, y)) | 0xff000000u;
    }
    XDestroyImage(image);
    return shot;
}

unsigned long XDesktop::atom(const char* name) const
{
    return XInternAtom(display_, name, False);
}

// Reads a property of 32-bit items as a list. A missing property, a different type, a different
// item size and a failed request all give an empty list, so callers test for emptiness alone.
QList<unsigned long> XDesktop::numbersProperty(unsigned long window, const char* property, unsigned long type) const
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    constexpr long kMostNumbers = 1024;
    QList<unsigned long> numbers;
    if (XGetWindowProperty(display_, window, atom(property), 0, kMostNumbers, False, type, &actualType, &format,
                           &items, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* items32 = reinterpret_cast<const unsigned long*>(data);
        // Where a long has 64 bits, each item takes 8 bytes in this buffer though its format is
        // 32; reading it as 32-bit integers would give wrong numbers.
        numbers = QList<unsigned long>(items32, items32 + items);
    }
    // The buffer belongs to the caller even when its format was not the one wanted, so it is freed
    // outside the check above.
    if (data)
        XFree(data);
    return numbers;
}

bool XDesktop::hasWindowManager() const
{
    return !numbersProperty(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty();
}

QString XDesktop::windowManagerName() const
{
    // The root's property names a window kept by the window manager, and the name is read from
    // that window, not from the root.
    const QList<unsigned long> check =
        numbersProperty(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return check.isEmpty() ? QString() : textProperty(check.first(), "_NET_WM_NAME");
}

QPoint XDesktop::onScreen(const QWidget& window, QPoint local) const
{
    // Qt counts in logical pixels and X in device pixels: at a ratio of 2, the local point (10, 5)
    // becomes (20, 10).
    return onScreen(window.winId(), local * window.devicePixelRatio());
}

QPoint XDesktop::onScreen(unsigned long window, QPoint local) const
{
    int x = 0;
    int y = 0;
    Window child = None;
    // The server is asked, not Qt, so the answer holds even if Qt has not yet handled a move by
    // the window manager.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), local.x(), local.y(), &x, &y, &child);
    return desktopOrigin() + QPoint(x, y);
}

void XDesktop::moveTo(QPoint global)
{
    if (input_ == display_) {
        // Screen -1 means the one the pointer is on.
        XTestFakeMotionEvent(input_, -1, global.x(), global.y(), CurrentTime);
        XSync(input_, False);
        return;
    }
    // A nested compositor looks for the window under the pointer only when the pointer moves,
    // at its next frame, and a press sent before then lands where the pointer was: come from
    // a pixel away, as a hand would, and wait each time until the desktop's X server has the
    // pointer there (it has only over X windows; over others the wait is short).
    for (const QPoint step : {global - QPoint(1, 0), global}) {
        // With the desktop's corner at (100, 50), a move to (500, 300) sends (499, 300) and then
        // (500, 300), and waits for (399, 250) and then (400, 250) on the desktop's server. A wait
        // that runs out is not an error, so a move can take up to about 600 ms.
        XTestFakeMotionEvent(input_, -1, step.x(), step.y(), CurrentTime);
        XSync(input_, False);
        const QPoint onDesktop = step - desktopOrigin();
        (void)QTest::qWaitFor([&] { return pointerOn(display_) == onDesktop; }, kNestedMoveMilliseconds);
    }
}

void XDesktop::buttonEvent(int button, bool down)
{
    XTestFakeButtonEvent(input_, unsigned(button), down ? True : False, CurrentTime);
    // The sync waits until the server has processed the event, so calls keep their order; False
    // keeps events already queued on the connection.
    XSync(input_, False);
}

void XDesktop::press(int button)
{
    // A window that has just appeared under a still pointer gets a nested compositor's press
    // only once the pointer moves; a hand is never quite still.
    if (input_ != display_)
        moveTo(pointerOn(input_));
    buttonEvent(button, true);
}

// Does not move the pointer, so a drag ends wherever the last moveTo left it.
void XDesktop::release(int button)
{
    buttonEvent(button, false);
}

void XDesktop::click(QPoint global, int button)
{
    // The move already gives a nested compositor the motion it needs, so the button goes down
    // through buttonEvent and not press, which would move again.
    moveTo(global);
    buttonEvent(button, true);
    buttonEvent(button, false);
}

void XDesktop::keyCodeEvent(unsigned char code, bool down)
{
    XTestFakeKeyEvent(input_, code, down ? True : False, CurrentTime);
    XSync(input_, False);
}

void XDesktop::keyEvent(const char* key, bool down)
{
    // A name becomes a symbol and the symbol a key code. The code is looked up on input_ because
    // key codes belong to the keyboard map of the server that gets the event. An unknown name, or
    // a symbol no key carries, fails the running test and nothing is sent.
    const KeySym symbol = XStringToKeysym(key);
    QVERIFY2(symbol != NoSymbol, key);
    const KeyCode code = XKeysymToKeycode(input_, symbol);
    QVERIFY2(code != 0, key);
    keyCodeEvent(code, down);
}

void XDesktop::typeText(const QString& text)
{
    for (QChar character : text) {
        // Letters and digits are their own keysym names, while a space has to be spelled out.
        const QByteArray name = character == u' ' ? QByteArray("space") : QString(character).toLatin1();
        pressKey(name.constData());
    }
}

// Borrows a key code that has no symbols, maps it to the character, types it and clears it again.
void XDesktop::typeCharacter(char32_t character)
{
    // Unicode keysyms are the code point with this bit set.
    constexpr KeySym kUnicodeKeysym = 0x01000000;
    int lowest = 0;
    int highest = 0;
    XDisplayKeycodes(input_, &lowest, &highest);
    int symbolsPerCode = 0;
    KeySym* map = XGetKeyboardMapping(input_, KeyCode(lowest), highest - lowest + 1, &symbolsPerCode);
    int spare = 0;
    for (int code = highest; code >= lowest && spare == 0; --code) {
        // The map is one flat array with symbolsPerCode entries per code, starting at the lowest.
        // With codes from 8 and 7 symbols each, code 10 starts at entry (10 - 8) * 7 = 14.
        const KeySym* symbols = map + (code - lowest) * symbolsPerCode;
        if (std::all_of(symbols, symbols + symbolsPerCode, [](KeySym symbol) { return symbol == NoSymbol; }))
            spare = code;
    }
    // Freed before the check below, which leaves the function when it fails.
    XFree(map);
    QVERIFY2(spare != 0, "no spare key code in the keyboard map");
    // U+1F600 becomes 0x0101F600.
    KeySym symbol = kUnicodeKeysym | character;
    XChangeKeyboardMapping(input_, spare, 1, &symbol, 1);
    XSync(input_, False);
    // The program reads the new map when the server announces it.
    settle(kKeyboardMapMilliseconds);
    keyCodeEvent(static_cast<unsigned char>(spare), true);
    keyCodeEvent(static_cast<unsigned char>(spare), false);
    // A key event carries only the code, and the program looks up the symbol when it handles the
    // event. Clearing the map sooner could leave the code without a character.
    settle(kKeyboardMapMilliseconds);
    // Clearing the code makes it spare again, so the next call can find it.
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(input_, spare, 1, &none, 1);
    XSync(input_, False);
}

void XDesktop::pressKey(const char* key, std::initializer_list<const char*> modifiers)
{
    for (const char* modifier : modifiers)
        keyEvent(modifier, true);
    keyEvent(key, true);
    keyEvent(key, false);
    // Released in reverse: Control then Shift going down means Shift then Control coming up.
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        keyEvent(*it, false);
}

// Reads a property of 8-bit items as UTF-8. The result is null when the property is missing or has
// another format, but merely empty when it is set to an empty text; titleBarText relies on that
// difference.
QString XDesktop::textProperty(unsigned long window, const char* property) const
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Xlib counts this length in 32-bit units, so up to 4096 bytes are read.
    constexpr long kLongestTitle = 1024;
    QString text;
    if (XGetWindowProperty(display_, window, atom(property), 0, kLongestTitle, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 8)
        text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(items));
    if (data)
        XFree(data);
    return text;
}

QRect XDesktop::frameOf(const QWidget& window) const
{
    // Left, right, top and bottom.
    const QList<unsigned long> extents = numbersProperty(window.winId(), "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() != 4)
        return {};
    const QRect client(onScreen(window, {0, 0}), window.size() * window.devicePixelRatio());
    // Extents of 1, 1, 24, 1 around a 400 by 300 client at (100, 100) give a 402 by 325 frame at
    // (99, 76), in device pixels.
    return client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
}

QString XDesktop::titleBarText(const QWidget& window) const
{
    return titleBarText(window.winId());
}

QString XDesktop::titleBarText(unsigned long window) const
{
    // A window manager that alters a title (a number for a duplicate, say) shows the altered
    // text and says so in _NET_WM_VISIBLE_NAME.
    for (const char* property : {"_NET_WM_VISIBLE_NAME", "_NET_WM_NAME", "WM_NAME"}) {
        const QString text = textProperty(window, property);
        // Tests for null, not empty, so a title deliberately set to nothing ends the search
        // instead of falling through to an older property.
        if (!text.isNull())
            return text;
    }
    return {};
}

QList<unsigned long> XDesktop::stackingOrder() const
{
    return numbersProperty(DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

unsigned long XDesktop::activeWindow() const
{
    const QList<unsigned long> active = numbersProperty(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // None when the window manager does not publish the property.
    return active.isEmpty() ? None : active.first();
}

QList<unsigned long> XDesktop::windowsOf(qint64 processId) const
{
    QList<unsigned long> windows;
    for (unsigned long window : numbersProperty(DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW)) {
        // Windows that do not state a process id give an empty list here and are left out.
        if (numbersProperty(window, "_NET_WM_PID", XA_CARDINAL) == QList<unsigned long>{(unsigned long)processId})
            windows << window;
    }
    return windows;
}

// Window managers listen on the root for such requests, so the event goes there and its window
// field names the window meant. The order of the two numbers depends on the message:
// _NET_ACTIVE_WINDOW takes the source first, _NET_CLOSE_WINDOW the time first.
void XDesktop::sendToRoot(unsigned long window, const char* message, long first, long second)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(message);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(display_, False);
}

void XDesktop::minimise(const QWidget& window)
{
    minimise(window.winId());
}

void XDesktop::minimise(unsigned long window)
{
    // This is a request to the window manager. The sync below shows only that the server has it,
    // so wait on isMinimised before relying on the new state.
    XIconifyWindow(display_, window, DefaultScreen(display_));
    XSync(display_, False);
}

bool XDesktop::isMinimised(unsigned long window) const
{
    // The property's type has the same name as the property. Its first number is the state, and a
    // window without the property counts as not minimised.
    const QList<unsigned long> state = numbersProperty(window, "WM_STATE", atom("WM_STATE"));
    return !state.isEmpty() && state.first() == IconicState;
}

void XDesktop::restore(const QWidget& window)
{
    sendToRoot(window.winId(), "_NET_ACTIVE_WINDOW", kSourcePager, CurrentTime);
}

void XDesktop::close(const QWidget& window)
{
    sendToRoot(window.winId(), "_NET_CLOSE_WINDOW", CurrentTime, kSourcePager);
}

QString XDesktop::announceLaunch(const char* name)
{
    // The messages come from a window of the launcher's own; the server's time now is the time
    // a property of it changes.
    const Window root = DefaultRootWindow(display_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = PropertyChangeMask;
    // Override-redirect keeps the window manager from managing this window, which is never mapped.
    // Its event mask is set at creation, so the property change below is sure to be reported.
    const Window messenger = XCreateWindow(display_, root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                           CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    // Writing zero bytes still counts as a change, and the event it causes carries the server's
    // time. XWindowEvent blocks until that event arrives.
    XChangeProperty(display_, messenger, XA_WM_NAME, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent changed;
    XWindowEvent(display_, messenger, PropertyChangeMask, &changed);
    // Tells apart launches of the same name from one process: the first for "calc" in process 4242
    // at time 98765 has the id calc-4242-1_TIME98765.
    static int launches = 0;
    // The startup id ends in the time of the user's action that launched the program.
    const QByteArray id = QByteArray(name) + '-' + QByteArray::number(QCoreApplication::applicationPid()) + '-' +
                          QByteArray::number(++launches) + "_TIME" + QByteArray::number(changed.xproperty.time);
    const QByteArray message = "new: ID=" + id + " NAME=" + name + " SCREEN=" +
                               QByteArray::number(DefaultScreen(display_)) + '\0';
    // In pieces of 20 bytes, the first marked as the beginning.
    constexpr qsizetype kPiece = sizeof(XClientMessageEvent::data.b);
    // The closing zero byte is part of the size and tells the receiver where the text ends. A
    // message of 45 bytes goes out as pieces of 20, 20 and 5, all from the messenger window, by
    // which a receiver joins them.
    for (qsizetype at = 0; at < message.size(); at += kPiece) {
        XEvent piece{};
        piece.xclient.type = ClientMessage;
        piece.xclient.window = messenger;
        piece.xclient.message_type = atom(at == 0 ? "_NET_STARTUP_INFO_BEGIN" : "_NET_STARTUP_INFO");
        piece.xclient.format = 8;
        std::copy_n(message.constData() + at, std::min(kPiece, message.size() - at), piece.xclient.data.b);
        XSendEvent(display_, root, False, PropertyChangeMask, &piece);
    }
    XDestroyWindow(display_, messenger);
    XSync(display_, False);
    return QString::fromLatin1(id);
}

WindowsShown::WindowsShown() : display_(XOpenDisplay(nullptr))
{
    if (!display_)
        return;
    // A separate connection keeps these events out of the queues of XDesktop and Qt. After the
    // sync the selection is in force, so a window mapped once the constructor returns is counted.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

WindowsShown::~WindowsShown()
{
    if (display_)
        XCloseDisplay(display_);
}

int WindowsShown::count()
{
    if (!display_)
        return 0;
    // Brings in the events the server has sent so far, so the loop does not miss a window that is
    // already mapped.
    XSync(display_, False);
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        // The selection also reports windows created, moved or destroyed, which add 0. The total
        // runs on between calls, and a window hidden and mapped again counts twice.
        count_ += event.type == MapNotify && event.xmap.event == DefaultRootWindow(display_);
    }
    return count_;
}

void settle(int milliseconds)
{
    // Waits in slices of at most 10 ms, the last cut to the time left but never below 1 ms. With 0
    // the deadline has already passed and the event loop does not run.
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QTest::qWait(int(qMax<qint64>(1, qMin<qint64>(10, deadline.remainingTime()))));
}

} // namespace corsalba::testing
