/*
 * Loads FluidSynth at run time and fills a table of its function pointers, once per process. The
 * first call opens the library, looks up each listed name and redirects the log output; later
 * calls reuse that result, even when it was a failure. fluidSynth() relies on an earlier
 * successful load.
 */
#include "sound/fluid_library.h"

#include "sound/dynamic_symbols.h"

#include <QtGlobal>

#include <alsa/asoundlib.h>

#include <optional>
#include <type_traits>

#include <dlfcn.h>

namespace corsalba::sound {

namespace {

static_assert(FLUIDSYNTH_VERSION_MAJOR == 2, "the library file below is FluidSynth 2's");
constexpr const char* kLibraryFile = "libfluidsynth.so.3";

void reportPanic(int, const char* message, void*)
{
    qCritical("FluidSynth: %s", message);
}

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quiet(const FluidSynthLibrary& library)
{
    for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        library.fluid_set_log_function(level, nullptr, nullptr);
    library.fluid_set_log_function(FLUID_PANIC, reportPanic, nullptr);
    decltype(&snd_lib_error_set_handler) setAlsaErrorHandler = nullptr;
    if (resolveGlobal(setAlsaErrorHandler, "snd_lib_error_set_handler"))
        setAlsaErrorHandler(ignoreAlsaMessage);
}

std::optional<FluidSynthLibrary> load()
{
    // RTLD_GLOBAL puts the library's symbols into the scope that resolveGlobal() searches; without
    // it, this load would not make them visible there.
    if (!dlopen(kLibraryFile, RTLD_NOW | RTLD_GLOBAL))
        return std::nullopt;
    FluidSynthLibrary library;
    bool complete = true;
// The lookup stands left of &&, so it still runs after an earlier name has failed.
#define CORSALBA_FLUIDSYNTH_RESOLVE(name) complete = resolveGlobal(library.name, #name) && complete;
    CORSALBA_FLUIDSYNTH_FUNCTIONS(CORSALBA_FLUIDSYNTH_RESOLVE)
#undef CORSALBA_FLUIDSYNTH_RESOLVE
    if (!complete)
        return std::nullopt;
    quiet(library);
    return library;
}

} // namespace

const FluidSynthLibrary* loadFluidSynth()
{
    static const std::optional<FluidSynthLibrary> library = load();
    return library ? &*library : nullptr;
}

const FluidSynthLibrary& fluidSynth()
{
    const FluidSynthLibrary* library = loadFluidSynth();
    Q_ASSERT(library);
    return *library;
}

} // namespace corsalba::sound
