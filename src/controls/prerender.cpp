/*
 * Works out which pictures a screen needs and at which ratios, then renders them on a worker
 * thread. The constructor collects and queues them all before the thread starts; the worker takes
 * pointers first, then the program icon, then the painted pictures. The destructor stops the
 * worker and waits for it.
 */
#include "controls/prerender.h"

#include "controls/pointer.h"
#include "controls/units.h"
#include "pictures/catalogue.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace corsalba::pictures {

namespace {

void addOnce(std::vector<Rendering>& renderings, const Picture& picture, qreal devicePixelRatio)
{
    if (picture.isEmpty())
        return;
    // Both parts must match: one picture at ratios 1 and 2 gives two entries.
    const bool known = std::any_of(renderings.begin(), renderings.end(), [&](const Rendering& rendering) {
        return rendering.picture == picture && rendering.devicePixelRatio == devicePixelRatio;
    });
    if (!known)
        renderings.push_back({picture, devicePixelRatio});
}

std::vector<Rendering> primaryScreenPaintRenderings(const layout::Screen& screen)
{
    const QScreen* display = QGuiApplication::primaryScreen();
    // With no screen the list is empty, and only pointers and the program icon are rendered.
    return display ? paintRenderings(screen, display->devicePixelRatio()) : std::vector<Rendering>();
}

} // namespace

std::vector<Rendering> pointerRenderings(const layout::Screen& screen)
{
    std::vector<Rendering> renderings;
    for (const layout::Control& control : screen.controls)
        addOnce(renderings, catalogue::picture(control.mouseIcon), pointerRenderRatio());
    return renderings;
}

std::vector<Rendering> paintRenderings(const layout::Screen& screen, qreal devicePixelRatio)
{
    std::vector<Rendering> renderings;
    addOnce(renderings, catalogue::picture(screen.picture), devicePixelRatio);
    for (const layout::Control& control : screen.controls) {
        if (control.kind != layout::Kind::Image || !control.visible)
            continue;
        const Picture picture = catalogue::picture(control.picture);
        // The ratio depends on the box as well as the display, so one picture shown in two boxes
        // may need two renderings.
        addOnce(renderings, picture,
                renderRatioInBox(picture.size(), toPixels(control.box).size(), control.stretch, devicePixelRatio));
    }
    return renderings;
}

Prerender::Prerender(const layout::Screen& screen)
    : pointers_(pointerRenderings(screen)), pictures_(primaryScreenPaintRenderings(screen))
{
    for (const auto* renderings : {&pointers_, &pictures_}) {
        for (const Rendering& rendering : *renderings)
            rendering.picture.queue(rendering.devicePixelRatio);
    }
    // Started last, because the worker reads both lists without a lock.
    worker_ = std::thread([this] { work(); });
}

Prerender::~Prerender()
{
    // The flag is read before each listed rendering, so one already under way finishes before join
    // returns. Destroying a thread that is still joinable would terminate the program.
    stopping_.store(true);
    worker_.join();
}

void Prerender::work() const
{
    const auto renderAll = [this](const std::vector<Rendering>& renderings) {
        for (const Rendering& rendering : renderings) {
            if (stopping_.load())
                return false;
            rendering.picture.render(rendering.devicePixelRatio);
        }
        return true;
    };
    if (!renderAll(pointers_))
        return;
    catalogue::renderProgramIcon();
    renderAll(pictures_);
}

} // namespace corsalba::pictures
