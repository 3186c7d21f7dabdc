#pragma once

namespace corsalba {

// Whether a graphical display seems to be there, from the environment alone (used to choose
// where to measure; the program itself relies on DisplayCheck).
bool displayAvailable();

// While it lives (around the construction of the application), a display that cannot be used,
// for whatever reason, ends the program with a clear message and exit status 1, instead of the
// toolkit's abort and its advice to reinstall. The toolkit's own messages meanwhile go unsaid.
class DisplayCheck {
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;
};

} // namespace corsalba
