#pragma once

#include "controls/form_window.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace corsalba {

// A screen: its layout (fixed), its window and controls (built at each load, destroyed
// at unload) and, in subclasses, its variables, which live as long as the Form itself.
class Form : public QObject {
    Q_OBJECT
public:
    // The screen's sound channels play on sound.
    Form(const layout::Screen& screen, SoundSystem& sound);
    ~Form() override;

    const layout::Screen& screen() const { return screen_; }
    bool isLoaded() const { return window_ != nullptr; }
    // The current window; only while loaded.
    FormWindow& window() const { return *window_; }
    FormWindow* windowIfLoaded() const { return window_; }

    // Loads the screen if needed (builds it, runs its load event), then makes it visible.
    void show();
    // Destroys the window and its controls at once for the game (sound stops now); the
    // widgets go a moment later, so a handler of this very window can still return safely.
    void unload();
    void setEnabled(bool enabled);
    // Makes the window the active one, its first control taking the keyboard.
    void activate();

signals:
    // The window and controls were built; the load event runs next.
    void loaded();
    void unloaded();

protected:
    // The load event: runs after the controls are built, before the window shows.
    virtual void onLoad() {}
    // The user closed the window through its frame.
    virtual void onCloseRequested() { unload(); }

private:
    const layout::Screen& screen_;
    SoundSystem& sound_;
    QPointer<FormWindow> window_;
};

} // namespace corsalba
