#pragma once

#include <fluidsynth.h>

namespace corsalba::sound {

// The FluidSynth functions the program calls.
#define CORSALBA_FLUIDSYNTH_FUNCTIONS(X)                                                                   \
    X(fluid_set_log_function)                                                                              \
    X(new_fluid_settings) X(delete_fluid_settings)                                                         \
    X(fluid_settings_setint) X(fluid_settings_setnum) X(fluid_settings_setstr)                             \
    X(new_fluid_synth) X(delete_fluid_synth)                                                               \
    X(fluid_synth_sfload) X(fluid_synth_get_sfont_by_id) X(fluid_synth_pin_preset)                         \
    X(fluid_sfont_get_preset)                                                                              \
    X(fluid_synth_add_sfont) X(fluid_synth_remove_sfont)                                                   \
    X(fluid_synth_all_sounds_off) X(fluid_synth_write_float)                                               \
    X(new_fluid_player) X(delete_fluid_player) X(fluid_player_add_mem) X(fluid_player_set_tick_callback)   \
    X(fluid_player_set_playback_callback) X(fluid_synth_handle_midi_event)                                 \
    X(fluid_player_play) X(fluid_player_stop) X(fluid_player_seek) X(fluid_player_get_current_tick)        \
    X(new_fluid_audio_driver2) X(delete_fluid_audio_driver)

// FluidSynth, loaded when the sound first needs it rather than with the program: it brings
// some forty libraries of its own (sound servers, codecs, GLib) that would otherwise be
// loaded and initialised before the first window could open.
struct FluidSynthLibrary {
#define CORSALBA_FLUIDSYNTH_POINTER(name) decltype(&::name) name = nullptr;
    CORSALBA_FLUIDSYNTH_FUNCTIONS(CORSALBA_FLUIDSYNTH_POINTER)
#undef CORSALBA_FLUIDSYNTH_POINTER
};

// Loads FluidSynth on the first call, from any thread (others wait for it), with its own
// messages and ALSA's routed away from the terminal: sound failures are silent by design.
// Null when it cannot be loaded: the program then runs without sound.
const FluidSynthLibrary* loadFluidSynth();

// The library; only once loadFluidSynth() has returned it.
const FluidSynthLibrary& fluidSynth();

} // namespace corsalba::sound
