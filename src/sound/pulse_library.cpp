/*
 * Loads libpulse at run time and fills a table with its functions, all or nothing: one missing
 * name makes the whole library count as absent.
 */
#include "sound/pulse_library.h"

#include "sound/dynamic_symbols.h"

#include <optional>

#include <dlfcn.h>

namespace corsalba::sound {

namespace {

constexpr const char* kLibraryFile = "libpulse.so.0";

std::optional<PulseLibrary> load()
{
    if (!dlopen(kLibraryFile, RTLD_NOW | RTLD_GLOBAL))
        return std::nullopt;
    PulseLibrary library;
    bool complete = true;
// resolveGlobal stands before "&& complete" so that it still runs for the remaining names after
// one has failed.
#define CORSALBA_PULSE_RESOLVE(name) complete = resolveGlobal(library.name, #name) && complete;
    CORSALBA_PULSE_FUNCTIONS(CORSALBA_PULSE_RESOLVE)
#undef CORSALBA_PULSE_RESOLVE
    if (!complete)
        return std::nullopt;
    return library;
}

} // namespace

const PulseLibrary* loadPulse()
{
    static const std::optional<PulseLibrary> library = load();
    return library ? &*library : nullptr;
}

} // namespace corsalba::sound
