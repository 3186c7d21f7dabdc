#pragma once

#include <QObject>
#include <QPointF>

#include <optional>

namespace corsalba {

// A click that changes the screen acts once. The window system sends the rest of a
// double-click to whatever window lies under the pointer by then, usually the screen that the
// first click has just opened, where it would act again: a child's double-click on the board's
// back wheel would land on the title screen's quit wheel. So a press at the spot of the click
// that changed the screen, the pointer not moved away in between, is swallowed with its
// release and any double-click it makes, for as long as a slow child's second click may take;
// so is each such click after it. A press elsewhere, or after the pointer moved, acts at once.
//
// It watches the mouse where the window system hands it to the windows, so it sees every
// click however a control takes it.
class ClickThroughGuard : public QObject {
    Q_OBJECT
public:
    // A child's slow double-click: second clicks came 450 and 800 ms after the first.
    static constexpr int kSlowSecondClickMilliseconds = 1000;

    // Watches the application's windows for as long as it lives.
    explicit ClickThroughGuard(QObject* parent = nullptr);

    // A screen was shown or unloaded; if a click is doing it, the clicks that follow it at
    // the same spot do nothing for a while.
    void screenChanged();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    struct Click {
        quint64 timestamp;
        QPointF globalPosition;
    };
    static bool atTheSameSpot(const Click& earlier, QPointF globalPosition);
    bool followsTheScreenChange(quint64 timestamp, QPointF globalPosition) const;

    std::optional<Click> lastRelease_;
    std::optional<Click> screenChangingClick_;
    Qt::MouseButtons swallowing_;
};

} // namespace corsalba
