#pragma once

#include <QObject>

#include <atomic>
#include <functional>

namespace corsalba::sound {

// Carries a channel's done notification to the user-interface thread. Every Play, Stop or
// Close starts a new generation; a notice posted under an older generation is dropped when
// it arrives, so a command sent since cancels it.
class DoneNotice {
public:
    explicit DoneNotice(std::function<void()> deliver);

    // User-interface thread: cancels whatever is on its way and returns the new generation.
    int renew();
    // Any thread.
    int generation() const { return generation_.load(); }
    // Any thread: delivers later on the user-interface thread, if still current then.
    void post(int generation);

private:
    QObject context_; // drops what is still queued when the channel goes away
    std::atomic<int> generation_ {0};
    std::function<void()> deliver_;
};

} // namespace corsalba::sound
