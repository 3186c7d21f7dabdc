#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace corsalba::testing {

class AccessibilityBus;

// The real Orca screen reader on a private desktop session, as a child would switch it on:
// Debian's Orca in Italian (a locale of its own, made from the system's sources), speaking
// through speech-dispatcher and espeak-ng into ALSA's silent null device, with the session's
// settings saying that assistive technology is on. What it says is read from its debug output,
// whose "SPEECH OUTPUT" lines are exactly what it speaks; Orca runs under a pseudo-terminal
// so that the output comes as it is written.
//
// Orca quits at start when it finds another Orca of the same user, and it ignores SIGTERM: it
// runs in a process namespace of its own, where it sees no other Orca (a test beside another,
// a developer's own screen reader), and it ends with that namespace, killed, also when the test
// itself dies.
class Orca {
public:
    explicit Orca(const AccessibilityBus& session);
    ~Orca();
    Orca(const Orca&) = delete;
    Orca& operator=(const Orca&) = delete;

    // Sets the session up, starts speech-dispatcher and Orca and waits until Orca has said it
    // is on: empty when it has, else what went wrong.
    QString start();

    struct Utterance {
        QString text;
        bool keyEcho; // Orca naming a key typed ("spazio ", "4 ")
    };
    // Everything Orca has said so far, in order.
    const QList<Utterance>& spoken() const { return spoken_; }
    // The same as lines to read, each key echoed in brackets: "(spazio)".
    QStringList transcript() const;
    // Reads what Orca says until the condition holds or the time is up.
    bool waitUntil(const std::function<bool()>& condition, int milliseconds);

private:
    QString makeLocale();
    QString switchAssistiveTechnologyOn();
    QString startSpeech();
    void read();

    const AccessibilityBus& session_;
    QTemporaryDir folder_;
    QProcess speechServer_;
    QProcess orca_;
    QByteArray pending_; // the start of a line still being written
    QStringList lastLines_;
    QList<Utterance> spoken_;
};

} // namespace corsalba::testing
