#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace corsalba::testing {

class SoundServer;

// The game with its real sound output (corsalba_sound_probe), running beside the test as a
// client of the rig's sound server and played step by step through its standard input.
class GameUnderTest {
public:
    // The game runs in the server's client environment with these settings added, started
    // through launcher (a program and its arguments, the game's path added last) if given.
    explicit GameUnderTest(const SoundServer& server, const QProcessEnvironment& settings = QProcessEnvironment(),
                           const QStringList& launcher = QStringList());
    // The setting that makes the game take its tunes from a folder of the test's.
    static QProcessEnvironment mediaFolder(const QString& folder);
    ~GameUnderTest(); // kills the game if it is still running
    GameUnderTest(const GameUnderTest&) = delete;
    GameUnderTest& operator=(const GameUnderTest&) = delete;

    // When the title screen was about to be shown (monotonic clock); 0 if the game never started.
    qint64 startedNanoseconds() const { return started_; }
    qint64 processId() const { return game_.processId(); }

    static constexpr int kAnswerMilliseconds = 10000;

    // Sends one step ("click Form2 Label1", "navi", ...) and returns the monotonic time of its
    // input event once the handler has returned; 0 if the game did not answer in time.
    qint64 step(const QString& line, int answerMilliseconds = kAnswerMilliseconds);
    // The memory the game holds of its own (bytes) and the processor time it has used
    // (nanoseconds), measured inside it; 0 if the game did not answer.
    qint64 residentBytes() { return step(QStringLiteral("memory")); }
    qint64 processorNanoseconds() { return step(QStringLiteral("cpu")); }
    // Whether the game has ended by itself within the time given.
    bool waitForEnd(int milliseconds);
    bool hasEnded() const { return game_.state() == QProcess::NotRunning; }
    // Everything the game wrote on standard error.
    QByteArray errors();

private:
    qint64 readAnswer(int answerMilliseconds = kAnswerMilliseconds);

    QProcess game_;
    qint64 started_ = 0;
};

} // namespace corsalba::testing
