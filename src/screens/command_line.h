#pragma once

#include <optional>

namespace corsalba {

// Reads the program's arguments before the toolkit starts, so that it needs no display.
// Returns the status to end the program with at once (0 after --help or --version, printed
// on standard output; 2 after an argument it does not know, said on standard error), or
// nothing when the game should start. Texts are Italian when the locale is, else English.
std::optional<int> readCommandLine(int argc, const char* const argv[]);

} // namespace corsalba
