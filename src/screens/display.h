#pragma once

namespace corsalba {

// Chooses the toolkit's display platform; call it before the application object exists. On a
// desktop that offers both, the game runs on its X server (XWayland on a Wayland desktop): its
// windows are placed, stacked and framed as laid out only there. Native Wayland is the fallback
// where no X server answers. A choice the user made in QT_QPA_PLATFORM is kept.
void choosePlatform();

// While it lives (around the construction of the application), a display that cannot be used,
// for whatever reason, ends the program with a message that names what is missing (a display,
// or the platform plugin asked for) and exit status 1, instead of the toolkit's abort and its
// advice to reinstall. The toolkit's own messages meanwhile go unsaid.
class DisplayCheck {
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;
};

} // namespace corsalba
