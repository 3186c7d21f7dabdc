#pragma once

#include "layouts/vocabulary.h"
#include "pictures/picture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace corsalba::pictures {

// A picture at the ratio it is asked for.
struct Rendering {
    Picture picture;
    qreal devicePixelRatio;
};

// The pointers a screen's controls are made with, each once.
std::vector<Rendering> pointerRenderings(const layout::Screen& screen);
// What a screen's first paint on a display of devicePixelRatio asks the catalogue for, each
// once, in the order it is painted: the background, then the visible images as they are shown.
std::vector<Rendering> paintRenderings(const layout::Screen& screen, qreal devicePixelRatio);

// Makes ready on a worker thread what a screen's window wants before its first frame, in the
// order it wants it: its pointers, the program icon, then its pictures at the primary screen's
// ratio. The renderings are all booked at once, so that the window meanwhile takes a finished
// one, waits for the one under way, or renders a booked one itself: never one twice.
class Prerender {
public:
    explicit Prerender(const layout::Screen& screen);
    // Lets the step in hand finish; the renderings not started stay booked.
    ~Prerender();
    Prerender(const Prerender&) = delete;
    Prerender& operator=(const Prerender&) = delete;

private:
    void work() const;

    // Read by the worker; left alone by the user-interface thread until it has finished.
    const std::vector<Rendering> pointers_;
    const std::vector<Rendering> pictures_;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

} // namespace corsalba::pictures
