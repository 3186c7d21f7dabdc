#pragma once

namespace corsalba {

// Chooses the toolkit's display platform; call it before the application object exists. On a
// desktop that offers both, the game runs on its X server (XWayland on a Wayland desktop): its
// windows are placed, stacked and framed as laid out only there. Native Wayland is the fallback
// where no X server answers. A choice the user made in QT_QPA_PLATFORM is kept.
void choosePlatform();

// The exit status of a program that found no display it can use.
constexpr int kUnusableDisplayStatus = 1;

// While it lives (around the construction of the application), a display that cannot be used,
// for whatever reason, ends the program with a message that names what is missing (a display,
// or the platform plugin asked for) and kUnusableDisplayStatus, instead of the toolkit's abort
// and its advice to reinstall. The toolkit's own messages meanwhile go unsaid.
class DisplayCheck {
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Once the application exists, before any window shows: whether the toolkit can draw on
    // the display's colours (it cannot on 256 colours, 8 bits, or fewer), tried on a window
    // that is never shown. Where it cannot, every window would stay black and the program would
    // crash at the first text box: this says so on one line, and the program should end with
    // kUnusableDisplayStatus.
    bool canDraw() const;
};

} // namespace corsalba
