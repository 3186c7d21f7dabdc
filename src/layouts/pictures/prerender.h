#pragma once

#include "controls/picture.h"
#include "layouts/vocabulary.h"

#include <atomic>
#include <thread>
#include <vector>

namespace corsalba::pictures {

// A picture at the ratio a paint asks for it.
struct Rendering {
    Picture picture;
    qreal devicePixelRatio;
};

// What a screen's first paint on a display of devicePixelRatio asks the catalogue for, each
// once, in the order it is wanted: its controls' pointers (made as the controls are built),
// its background, then its visible images as they are shown.
std::vector<Rendering> firstPaintRenderings(const layout::Screen& screen, qreal devicePixelRatio);

// Renders a screen's pictures (and decodes the program icon) on a worker thread ahead of its
// first paint, at the primary screen's ratio. All are booked at once, so that a paint
// meanwhile takes a finished one, waits for the one under way, or renders a booked one
// itself: never one twice.
class Prerender {
public:
    explicit Prerender(const layout::Screen& screen);
    // Lets the rendering in hand finish; the rest stay booked for the user-interface thread.
    ~Prerender();
    Prerender(const Prerender&) = delete;
    Prerender& operator=(const Prerender&) = delete;

private:
    const std::vector<Rendering> renderings_; // read by the worker
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

} // namespace corsalba::pictures
