#pragma once

#include <chrono>
#include <cstdint>

namespace corsalba::sound {

// Holds a writer of sound to the pace of the monotonic clock when its device does not: ALSA's
// null device, for one, takes whatever it is given at once, and a writer that waits only for
// the device would render as fast as the cores allow. The writer may run up to `aheadFrames`
// ahead of the clock (a device's queue fills faster than real time when it starts and after a
// hold-up), and a little faster than the clock (kMostFasterThanClock), so that a device whose
// own clock runs fast is never starved; past that it sleeps. A writer that falls behind the
// clock gains no credit from it. One writer's thread.
class ClockPace {
public:
    // Sound cards' clocks are off by a few hundredths of a percent at most.
    static constexpr double kMostFasterThanClock = 1.01;

    explicit ClockPace(std::int64_t aheadFrames) : aheadFrames_(aheadFrames) {}

    // Before writing `frames` new frames: returns once they are due.
    void advance(std::int64_t frames);

private:
    using Clock = std::chrono::steady_clock;

    static Clock::duration durationOf(std::int64_t frames);

    const std::int64_t aheadFrames_;
    bool started_ = false;
    Clock::time_point start_ {}; // when frame 0 was due
    std::int64_t written_ = 0;   // frames since start_
};

} // namespace corsalba::sound
