/*
 * Passes ends of plays through a ring with one writer and one reader. post fills a slot, publishes
 * it through written_ and signals the eventfd; the notifier then runs deliver, which empties the
 * ring and calls back.
 */
#include "sound/play_ends.h"

#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

namespace corsalba::sound {

PlayEnds::PlayEnds() : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (wake_ < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(wake_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { deliver(); });
}

PlayEnds::~PlayEnds()
{
    // The notifier watches wake_, so it goes before the descriptor is closed.
    notifier_.reset();
    if (wake_ >= 0)
        ::close(wake_);
}

void PlayEnds::post(const Ticket& play, const std::function<void()>* reachedEnd)
{
    const std::size_t written = written_.load(std::memory_order_relaxed);
    // The counters only grow; the remainder picks the slot. With 70 written and 6 read the ring is
    // full, and this end is dropped.
    if (wake_ < 0 || written - read_.load(std::memory_order_acquire) == kCapacity)
        return;
    ring_[written % kCapacity] = End {play, reachedEnd};
    written_.store(written + 1, std::memory_order_release);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = ::write(wake_, &one, sizeof one);
}

void PlayEnds::deliver()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = ::read(wake_, &count, sizeof count);
    // Taken out first: a delivery may end the channel, and with it this object.
    std::vector<End> ends;
    const std::size_t written = written_.load(std::memory_order_acquire);
    for (std::size_t read = read_.load(std::memory_order_relaxed); read != written; ++read)
        ends.push_back(std::exchange(ring_[read % kCapacity], End {}));
    // Only now may the output reuse the slots, as they have been emptied.
    read_.store(written, std::memory_order_release);
    for (const End& end : ends) {
        // Asked just before each call, since an earlier callback may have made this play outdated.
        if (end.play.isCurrent())
            (*end.reachedEnd)();
    }
}

} // namespace corsalba::sound
