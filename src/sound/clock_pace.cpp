#include "sound/clock_pace.h"

#include "sound/sample_rate.h"

#include <thread>

namespace corsalba::sound {

void ClockPace::advance(std::int64_t frames)
{
    const Clock::time_point now = Clock::now();
    // Behind the clock (or just started): the clock starts again from here, so that time the
    // device took never lets the writer race to make it up.
    if (!started_ || start_ + durationOf(written_) < now) {
        start_ = now - durationOf(written_);
        started_ = true;
    }
    written_ += frames;
    const Clock::time_point due = start_ + durationOf(written_ - aheadFrames_);
    if (due > now)
        std::this_thread::sleep_until(due);
}

ClockPace::Clock::duration ClockPace::durationOf(std::int64_t frames)
{
    const double seconds = double(frames) / (kSampleRate * kMostFasterThanClock);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace corsalba::sound
