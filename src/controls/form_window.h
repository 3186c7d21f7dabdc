#pragma once

#include "layouts/vocabulary.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <stdexcept>

namespace corsalba {

class Surface;
class SoundSystem;

// A screen's window with its controls, built from the screen's layout.
class FormWindow : public QWidget {
    Q_OBJECT
public:
    // The window's sound channels play on sound.
    FormWindow(const layout::Screen& screen, SoundSystem& sound);
    ~FormWindow() override;

    Surface& surface() const { return *surface_; }

    // The control of this name and kind; a wrong name is a programming error and throws.
    template <typename T>
    T& operator[](const layout::Named<T>& control) const { return find<T>(control.name); }
    // The control of this name, of any kind; null for none.
    QObject* control(const QString& name) const { return controls_.value(name); }

    // Gives the focus to the first control in the focus order that can take it.
    void focusFirstControl();
    // Every windowed control and the surface, in the order the Tab key visits them, from the
    // first of the layout's focus order.
    std::vector<QWidget*> controlsInTabOrder() const;
    // Keeps this window above that one, centred over it, while both are shown, as a dialog
    // stays above its window, whatever is clicked, raised or minimised; Escape then closes it
    // as its frame's close box does. Nothing else ties the two.
    void stayAbove(FormWindow& below);
    // Gives the window the keyboard, bringing it to the front. A Wayland compositor does that
    // only for a token of the user's action that asked for it (a launcher's, handed over by
    // the start it launched); without one it at most marks the window as wanting attention.
    void activate(const QString& activationToken);
    // Closes every sound channel of the window at once.
    void closeChannels();

    // Asked when the user closes the window through its frame; the window stays open.
    std::function<void()> onCloseRequested;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    template <typename T>
    T& find(const QString& name) const
    {
        if (auto* found = qobject_cast<T*>(controls_.value(name)))
            return *found;
        throw std::out_of_range("no such control: " + name.toStdString());
    }
    // Every window's frame is set here: its kind (window, dialog, popup) and its boxes.
    void setFrame(Qt::WindowType kind);
    void build(const layout::Control& definition);
    void orderFocus(const layout::Screen& screen);

    SoundSystem& sound_;
    bool closable_;
    bool keptAbove_ = false;
    Surface* surface_;
    QHash<QString, QObject*> controls_;
    std::vector<QWidget*> focusOrder_;
};

} // namespace corsalba
