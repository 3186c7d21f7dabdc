#include "sound/pulse_library.h"

#include "sound/dynamic_symbols.h"

#include <optional>

#include <dlfcn.h>

namespace corsalba::sound {

namespace {

constexpr const char* kLibraryFile = "libpulse.so.0";

// libpulse writes what it meets on standard error (a cookie file it cannot read, for one),
// where sound failures are to be silent. Its log belongs to the helper library that comes
// with it, which has no public header; where the helper has these functions, the log is
// pointed nowhere.
void silenceLog()
{
    using ParseTarget = void* (*)(const char* name);
    using SetTarget = void (*)(void* target);
    using FreeTarget = void (*)(void* target);
    ParseTarget parseTarget = nullptr;
    SetTarget setTarget = nullptr;
    FreeTarget freeTarget = nullptr;
    if (!resolveGlobal(parseTarget, "pa_log_parse_target") || !resolveGlobal(setTarget, "pa_log_set_target")
        || !resolveGlobal(freeTarget, "pa_log_target_free"))
        return;
    if (void* nowhere = parseTarget("null")) {
        setTarget(nowhere); // keeps a copy
        freeTarget(nowhere);
    }
}

std::optional<PulseLibrary> load()
{
    if (!dlopen(kLibraryFile, RTLD_NOW | RTLD_GLOBAL))
        return std::nullopt;
    PulseLibrary library;
    bool complete = true;
#define CORSALBA_PULSE_RESOLVE(name) complete = resolveGlobal(library.name, #name) && complete;
    CORSALBA_PULSE_FUNCTIONS(CORSALBA_PULSE_RESOLVE)
#undef CORSALBA_PULSE_RESOLVE
    if (!complete)
        return std::nullopt;
    silenceLog();
    return library;
}

} // namespace

const PulseLibrary* loadPulse()
{
    static const std::optional<PulseLibrary> library = load();
    return library ? &*library : nullptr;
}

} // namespace corsalba::sound
