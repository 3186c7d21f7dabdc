#include "start_watch.h"

#include "audio_tap.h"

namespace corsalba::bench {

namespace {
// Only how soon the poll notices; the time itself is taken on the audio thread.
constexpr int kSoundPollMilliseconds = 1;
} // namespace

StartWatch::StartWatch(std::function<void()> whenBothSeen)
    : whenBothSeen_(std::move(whenBothSeen)), frameWatch_([this](qint64 nanoseconds) {
          frame_ = nanoseconds;
          check();
      })
{
    connect(&soundPoll_, &QTimer::timeout, this, [this] {
        sound_ = firstAudibleNanoseconds();
        check();
    });
    soundPoll_.start(kSoundPollMilliseconds);
}

void StartWatch::check()
{
    if (sound_ != 0)
        soundPoll_.stop();
    if (frame_ != 0 && sound_ != 0 && whenBothSeen_)
        std::exchange(whenBothSeen_, nullptr)();
}

} // namespace corsalba::bench
