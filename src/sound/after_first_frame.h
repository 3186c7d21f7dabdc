#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace corsalba::sound {

// Calls `then` once: as soon as a window of the application has painted its first frame and
// handed it to the window system, or after `longest` if no window has painted by then, or at
// once without an application object. User-interface thread.
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(std::chrono::milliseconds longest, std::function<void()> then);
    // Calls it now, unless it has been called already.
    void now();
    // Whether it has been called, or is being called.
    bool isDone() const { return done_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> then_;
    QTimer longest_;
    bool done_ = false;
};

} // namespace corsalba::sound
