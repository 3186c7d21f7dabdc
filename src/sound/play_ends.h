#pragma once

#include "sound/latest_request.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace corsalba::sound {

// Carries the ends of plays from the output's thread to the user-interface thread without a
// lock the output could wait on: a ring the output fills and the user-interface thread empties,
// and an eventfd that wakes it. Made on the user-interface thread.
class PlayEnds {
public:
    PlayEnds();
    ~PlayEnds();
    PlayEnds(const PlayEnds&) = delete;
    PlayEnds& operator=(const PlayEnds&) = delete;

    // The output's thread; never waits. Runs reachedEnd on the user-interface thread if play
    // is still current then (and so reachedEnd still there).
    void post(const Ticket& play, const std::function<void()>* reachedEnd);

private:
    struct End {
        Ticket play;
        const std::function<void()>* reachedEnd = nullptr;
    };
    // A handful of channels each end a play at most four times a second.
    static constexpr std::size_t kCapacity = 64;

    void deliver();

    std::array<End, kCapacity> ring_;
    std::atomic<std::size_t> written_ {0}; // by the output's thread
    std::atomic<std::size_t> read_ {0};    // by the user-interface thread
    int wake_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace corsalba::sound
