#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace corsalba::testing {

// For QProcess::setChildProcessModifier: the started process is killed when the test ends,
// however the test ends.
void endWithTheTest();
// Polls until the condition holds or the time is up.
bool pollUntil(const std::function<bool()>& condition, int milliseconds);
// Asks the process to end, and kills it if it does not.
void stopProcess(QProcess& process);

// A private accessibility bus, as a desktop session has one: a session bus of its own and, on
// it, Debian's AT-SPI bus launcher, which starts the accessibility bus and, on demand, its
// registry. The session has a home of its own, where the services the bus starts (the settings
// store, dconf) keep what they write. Everything it started is stopped when it goes.
class AccessibilityBus {
public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Starts both buses and waits until the launcher answers: empty when all is up, else what
    // went wrong.
    QString start();
    // The environment of a program on this desktop session, with assistive technology on.
    QProcessEnvironment environment() const;
    // The same, as a program finds it that learns from the session whether assistive
    // technology is on.
    QProcessEnvironment sessionEnvironment() const;
    const QString& sessionAddress() const { return sessionAddress_; }

private:
    QString askAccessibilityAddress();
    void stop();

    QTemporaryDir runtime_;
    QProcess sessionBus_;
    QProcess launcher_;
    QString sessionAddress_;
    QString accessibilityAddress_;
};

} // namespace corsalba::testing
