#include "controls/form.h"

#include "pictures/catalogue.h"

namespace corsalba {

Form::Form(const layout::Screen& screen) : screen_(screen) {}

Form::~Form()
{
    delete window_;
}

void Form::show()
{
    if (!window_) {
        window_ = new FormWindow(screen_);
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
    // high-density display); a window still showing it renders it again when it repaints.
    catalogue::picture(screen().picture).releaseRenderings();
    emit unloaded();
}

void Form::setEnabled(bool enabled)
{
    if (window_)
        window_->setEnabled(enabled);
}

} // namespace corsalba
