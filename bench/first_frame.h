#pragma once

#include <QObject>

#include <functional>

namespace corsalba::bench {

// Watches the whole application for its first paint and reports the time once that paint
// has been drawn and handed to the window system (the queued call runs after the paint pass).
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(std::function<void(qint64 nanoseconds)> onFirstFrame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(qint64)> onFirstFrame_;
    bool seen_ = false;
};

} // namespace corsalba::bench
