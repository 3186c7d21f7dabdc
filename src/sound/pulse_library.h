#pragma once

#include <pulse/pulseaudio.h>

namespace corsalba::sound {

// The libpulse functions the program calls.
#define CORSALBA_PULSE_FUNCTIONS(X)                                                                        \
    X(pa_threaded_mainloop_new) X(pa_threaded_mainloop_free) X(pa_threaded_mainloop_start)                 \
    X(pa_threaded_mainloop_stop) X(pa_threaded_mainloop_lock) X(pa_threaded_mainloop_unlock)               \
    X(pa_threaded_mainloop_get_api) X(pa_threaded_mainloop_set_name)                                        \
    X(pa_context_new) X(pa_context_unref) X(pa_context_connect) X(pa_context_disconnect)                   \
    X(pa_context_get_state) X(pa_context_set_state_callback)                                               \
    X(pa_context_get_server_info) X(pa_context_get_sink_info_by_index) X(pa_operation_unref)               \
    X(pa_stream_new) X(pa_stream_unref) X(pa_stream_connect_playback) X(pa_stream_disconnect)              \
    X(pa_stream_get_state) X(pa_stream_set_state_callback) X(pa_stream_set_write_callback)                 \
    X(pa_stream_set_moved_callback) X(pa_stream_get_device_index)                                          \
    X(pa_stream_begin_write) X(pa_stream_cancel_write) X(pa_stream_write) X(pa_stream_get_timing_info)

// libpulse, the client library of PulseAudio and of PipeWire's PulseAudio service. Loaded
// with FluidSynth, which depends on it, only once the sound is first needed.
struct PulseLibrary {
#define CORSALBA_PULSE_POINTER(name) decltype(&::name) name = nullptr;
    CORSALBA_PULSE_FUNCTIONS(CORSALBA_PULSE_POINTER)
#undef CORSALBA_PULSE_POINTER
};

// Loads libpulse on the first call, from any thread, with its log kept off standard error.
// Null when it cannot be loaded: the program then tries the sound card directly.
const PulseLibrary* loadPulse();

} // namespace corsalba::sound
