#include "controls/form.h"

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
    emit unloaded();
}

void Form::setEnabled(bool enabled)
{
    if (window_)
        window_->setEnabled(enabled);
}

} // namespace corsalba
