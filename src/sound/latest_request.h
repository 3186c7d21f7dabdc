#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace corsalba::sound {

// What a piece of work was asked for under: it carries the work's result back to the
// user-interface thread, which takes it only if no newer request has been made since.
// Any thread may hold, copy and ask it.
class Ticket {
public:
    Ticket() = default; // never current

    // Whether the work is still wanted: no newer request, and the requester is still there.
    bool isCurrent() const;
    // Runs deliver on the user-interface thread, if the ticket is still current when it gets
    // there; otherwise drops it there. Through context, if given, whose going away drops it
    // too (what it holds then goes with it); else through the application.
    void deliver(std::function<void()> deliver, QObject* context = nullptr) const;

private:
    friend class LatestRequest;
    Ticket(std::weak_ptr<std::atomic<int>> latest, int number) : latest_(std::move(latest)), number_(number) {}

    std::weak_ptr<std::atomic<int>> latest_;
    int number_ = 0;
};

// The one way the sound drops work that comes back too late: a build of an engine for a file
// that has been closed since, the end of a play that has been stopped since, a connection
// attempt that has been given up since. Each request takes a new ticket; whatever comes back
// under an older one, or for a requester that has gone, is dropped. Owned, renewed and
// destroyed on the user-interface thread.
class LatestRequest {
public:
    // Everything asked for so far is late from now on; the ticket for what is asked next.
    Ticket renew();

private:
    std::shared_ptr<std::atomic<int>> latest_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace corsalba::sound
