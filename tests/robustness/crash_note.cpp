/*
 * Writes a last note to stderr when a fatal signal arrives. The handler can't be given arguments,
 * so the seed and event lie in file-level variables, shared by all CrashNote objects; one should
 * live at a time.
 */
#include "crash_note.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

namespace corsalba::testing {
namespace {

constexpr std::array fatalSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Same order as fatalSignals, so an index found in one serves the other.
std::array<struct sigaction, fatalSignals.size()> previousActions{};
volatile std::sig_atomic_t armed = 0;
std::uint64_t noteSeed = 0;
volatile std::int64_t noteEvent = -1;

// Only async-signal-safe calls from here on: write(2), no formatting library.
void writeText(const char* text)
{
    [[maybe_unused]] const auto written = write(STDERR_FILENO, text, std::strlen(text));
}

void writeNumber(std::uint64_t number)
{
    // The largest 64-bit number has 20 digits, which fit with the terminator. Digits are filled in
    // from the end; the do loop makes 0 print as "0".
    char digits[24];
    int at = sizeof digits;
    digits[--at] = '\0';
    do {
        digits[--at] = char('0' + number % 10);
        number /= 10;
    } while (number != 0);
    writeText(digits + at);
}

void noteAndPassOn(int signalNumber)
{
    if (armed) {
        writeText("\nmonkey: died on signal ");
        writeNumber(std::uint64_t(signalNumber));
        writeText(" at event ");
        writeNumber(std::uint64_t(noteEvent));
        writeText(" of seed ");
        writeNumber(noteSeed);
        writeText("\n");
    }
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        if (fatalSignals[i] == signalNumber)
            sigaction(signalNumber, &previousActions[i], nullptr);
    }
    // The signal is blocked while its handler runs, so this one is delivered on return, to the
    // action restored above.
    raise(signalNumber);
}

} // namespace

CrashNote::CrashNote(std::uint64_t seed)
{
    noteSeed = seed;
    noteEvent = -1;
    struct sigaction action {};
    action.sa_handler = noteAndPassOn;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < fatalSignals.size(); ++i)
        sigaction(fatalSignals[i], &action, &previousActions[i]);
    armed = 1;
}

CrashNote::~CrashNote()
{
    armed = 0;
    for (std::size_t i = 0; i < fatalSignals.size(); ++i)
        sigaction(fatalSignals[i], &previousActions[i], nullptr);
}

void CrashNote::atEvent(std::int64_t index)
{
    noteEvent = index;
}

} // namespace corsalba::testing
