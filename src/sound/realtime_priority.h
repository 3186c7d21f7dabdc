#pragma once

#include <sys/types.h>

namespace corsalba::sound {

// The thread that feeds the sound server must not wait behind ordinary programs: on a busy
// classroom PC it would leave gaps in the music. It is given real-time scheduling at this
// priority, below the sound servers' own threads (PulseAudio 5, PipeWire 88), so that it never
// holds them up.
inline constexpr int kOutputPriority = 3;
// A real-time thread that runs this long without sleeping is stopped by the kernel: a thread
// that spins cannot take a core from the desktop. RealtimeKit asks every client for such a
// limit; a block of sound takes a few milliseconds.
inline constexpr long kLongestRealtimeRunMicroseconds = 200'000;

// How the thread ended up being scheduled.
enum class OutputPriority {
    Realtime,     // by the kernel, directly: the process may (root, or a real-time limit)
    RealtimeKit,  // asked of RealtimeKit, the desktop's D-Bus service; granted or not, later
    Ordinary,     // neither: it shares the cores with every other program
};

// The id (as gettid() gives it) of the calling thread.
pid_t currentThreadId();

// Gives a thread of this process real-time scheduling: directly where the process may, else
// through RealtimeKit on the system bus, without waiting for its answer. Never fails the
// sound: a thread that gets neither plays on at ordinary priority. User-interface thread.
OutputPriority raiseToRealtime(pid_t thread);

} // namespace corsalba::sound
