/*
 * Lists the pictures a screen's first paint needs, with their ratios, and has a worker thread
 * render them while the constructing thread carries on. The constructor fixes the list, books its
 * entries and only then starts the worker, which goes through them in the same order. The list is
 * const, so the stop flag is the only member that changes while both threads run.
 */
#include "layouts/pictures/prerender.h"

#include "controls/pointer.h"
#include "controls/units.h"
#include "layouts/pictures/catalogue.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace corsalba::pictures {

namespace {

// One picture at two ratios makes two entries, because each ratio has a rendering of its own.
void addOnce(std::vector<Rendering>& renderings, const Picture& picture, qreal devicePixelRatio)
{
    if (picture.isEmpty())
        return;
    const bool known = std::any_of(renderings.begin(), renderings.end(), [&](const Rendering& rendering) {
        return rendering.picture == picture && rendering.devicePixelRatio == devicePixelRatio;
    });
    if (!known)
        renderings.push_back({picture, devicePixelRatio});
}

std::vector<Rendering> primaryScreenRenderings(const layout::Screen& screen)
{
    // Without a screen the list is empty and the worker only decodes the icon.
    const QScreen* display = QGuiApplication::primaryScreen();
    return display ? firstPaintRenderings(screen, display->devicePixelRatio()) : std::vector<Rendering>();
}

} // namespace

std::vector<Rendering> firstPaintRenderings(const layout::Screen& screen, qreal devicePixelRatio)
{
    std::vector<Rendering> renderings;
    for (const layout::Control& control : screen.controls)
        addOnce(renderings, catalogue::picture(control.mouseIcon), pointerRenderRatio());
    addOnce(renderings, catalogue::picture(screen.picture), devicePixelRatio);
    for (const layout::Control& control : screen.controls) {
        if (control.kind != layout::Kind::Image || !control.visible)
            continue;
        const Picture picture = catalogue::picture(control.picture);
        // Renderings are found again only by this exact ratio.
        addOnce(renderings, picture,
                renderRatioInBox(picture.size(), toPixels(control.box).size(), control.stretch, devicePixelRatio));
    }
    return renderings;
}

Prerender::Prerender(const layout::Screen& screen) : renderings_(primaryScreenRenderings(screen))
{
    for (const Rendering& rendering : renderings_)
        rendering.picture.queue(rendering.devicePixelRatio);
    worker_ = std::thread([this] {
        catalogue::decodeProgramIcon(); // every window's, wanted as it is shown
        for (const Rendering& rendering : renderings_) {
            if (stopping_.load())
                return;
            rendering.picture.render(rendering.devicePixelRatio);
        }
    });
}

Prerender::~Prerender()
{
    // Read between renderings, so the join waits for the current step only.
    stopping_.store(true);
    worker_.join();
}

} // namespace corsalba::pictures
