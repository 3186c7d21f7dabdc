#pragma once

#include "first_frame.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace corsalba::bench {

// Waits, without holding up the event loop, for the first painted frame and the first
// audible sample of a program that is starting, then runs the continuation once.
class StartWatch : public QObject {
public:
    explicit StartWatch(std::function<void()> whenBothSeen);

    qint64 frameNanoseconds() const { return frame_; }
    qint64 soundNanoseconds() const { return sound_; }

private:
    void check();

    std::function<void()> whenBothSeen_;
    FirstFrameWatch frameWatch_;
    QTimer soundPoll_;
    qint64 frame_ = 0;
    qint64 sound_ = 0;
};

} // namespace corsalba::bench
