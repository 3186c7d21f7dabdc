#include "controls/form.h"

#include "controls/surface.h"

#include <QApplication>

#include <algorithm>

namespace corsalba {
namespace {

// Whether a window other than this one shows this picture as its background.
bool shownByAnotherWindow(const Picture& background, const FormWindow& leaving)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::ranges::any_of(windows, [&](const QWidget* widget) {
        const auto* window = qobject_cast<const FormWindow*>(widget);
        return window && window != &leaving && !window->isHidden() && window->surface().background() == background;
    });
}

} // namespace

Form::Form(const layout::Screen& screen, SoundSystem& sound) : screen_(screen), sound_(sound) {}

Form::~Form()
{
    delete window_;
}

void Form::show()
{
    if (!window_) {
        window_ = new FormWindow(screen_, sound_);
        window_->onCloseRequested = [this] { onCloseRequested(); };
        emit loaded();
        onLoad();
    }
    window_->show();
    activate();
}

void Form::activate()
{
    if (!window_)
        return;
    window_->activateWindow();
    window_->focusFirstControl();
}

void Form::unload()
{
    if (!window_)
        return;
    FormWindow* window = window_;
    window_ = nullptr;
    window->closeChannels();
    window->onCloseRequested = nullptr;
    window->hide();
    window->deleteLater();
    // A screen's background is its largest picture (up to 3 MB, four times that on a
    // high-density display): let go of it, unless the screen shown next paints it too.
    const Picture& background = window->surface().background();
    if (!shownByAnotherWindow(background, *window))
        background.releaseRenderings();
    emit unloaded();
}

void Form::setEnabled(bool enabled)
{
    if (window_)
        window_->setEnabled(enabled);
}

} // namespace corsalba
