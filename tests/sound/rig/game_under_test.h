#pragma once

#include <QProcess>
#include <QString>

namespace corsalba::testing {

class SoundServer;

// The game with its real sound output (corsalba_sound_probe), running beside the test as a
// client of the rig's sound server and played step by step through its standard input.
class GameUnderTest {
public:
    explicit GameUnderTest(const SoundServer& server);
    ~GameUnderTest(); // kills the game if it is still running
    GameUnderTest(const GameUnderTest&) = delete;
    GameUnderTest& operator=(const GameUnderTest&) = delete;

    // When the title screen was about to be shown (monotonic clock); 0 if the game never started.
    qint64 startedNanoseconds() const { return started_; }
    qint64 processId() const { return game_.processId(); }

    // Sends one step ("click Form2 Label1", "navi", ...) and returns the monotonic time of its
    // input event once the handler has returned; 0 if the game did not answer.
    qint64 step(const QString& line);
    // Whether the game has ended by itself within the time given.
    bool waitForEnd(int milliseconds);
    bool hasEnded() const { return game_.state() == QProcess::NotRunning; }
    // Everything the game wrote on standard error.
    QByteArray errors();

private:
    qint64 readAnswer();

    QProcess game_;
    qint64 started_ = 0;
};

} // namespace corsalba::testing
