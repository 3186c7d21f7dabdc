/*
 * Replaces the process-wide log handlers of FluidSynth and ALSA once, dropping every message
 * except FluidSynth panics, which go to Qt's critical log.
 */
#include "sound/quiet_audio_libraries.h"

#include <QtGlobal>

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <mutex>

namespace corsalba::sound {

namespace {

void reportPanic(int, const char* message, void*)
{
    qCritical("FluidSynth: %s", message);
}

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void quietAudioLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // FLUID_PANIC is missing from this list because it gets its own handler below.
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        fluid_set_log_function(FLUID_PANIC, reportPanic, nullptr);
        snd_lib_error_set_handler(ignoreAlsaMessage);
    });
}

} // namespace corsalba::sound
