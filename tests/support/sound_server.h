#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <memory>
#include <vector>

namespace corsalba::testing {

// A private sound server with three null sinks, started and stopped by the test that owns it,
// in a runtime folder of its own: no sound card, no desktop session, nothing shared with other
// tests running at the same time. Either PulseAudio, or PipeWire with WirePlumber and its
// PulseAudio service (as Debian's GNOME desktop runs it, on a session bus of its own); clients
// reach both through the PulseAudio protocol. What the clients play lands in a sink, whose
// monitor SinkRecorder records: the program plays to the default sink, the reference sounds of
// plain clients (playReference) go to a sink of their own, so that a new stream there never
// makes the program's sink re-render what its monitor has already handed on, and a third sink
// stands for another output (headphones plugged in) that a stream can be moved to.
//
// Each sink has three channels: the program's stereo output goes to front left and right,
// the reference sounds to rear centre.
class SoundServer {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 3;
    static constexpr int kReferenceChannel = 2;

    enum class Kind { PulseAudio, PipeWire };
    // What PulseAudio's sinks do when a stream starts, or drops what it had queued: re-render
    // what they have mixed ahead, as PulseAudio does on a sound card (their monitors may have
    // handed some of it on already, so a recording can then miss up to a block of the new
    // sound), or never take back what they have mixed, as PipeWire's sinks always do, so that a
    // recording holds exactly what was played.
    enum class Rewinds { Allowed, Never };

    // Starts the server and waits until it answers.
    explicit SoundServer(Kind kind = Kind::PulseAudio, Rewinds rewinds = Rewinds::Allowed);
    ~SoundServer(); // thaws it if frozen, stops it, removes its folder
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    static QString nameOf(Kind kind);
    bool isRunning() const { return running_; }
    // Why the server did not come up; empty while it runs.
    const QString& failure() const { return failure_; }

    // The environment a client of this server runs in: this process's, pointed at the server.
    QProcessEnvironment clientEnvironment() const;
    enum class Sink { Program, Reference, Other };
    QString sinkName(Sink sink = Sink::Program) const;

    // The server stops answering (SIGSTOP) and takes up where it was (SIGCONT).
    void freeze();
    void thaw();
    // The server is killed (SIGKILL), as a crash would end it; start() brings up a new one on
    // the same socket, as a new session's server would. start() returns whether it answers.
    void kill();
    bool start();

    // Starts paplay on the reference channel with a short tone burst and returns at once,
    // with the monotonic time it was started at: a plain client to compare the game with.
    qint64 playReference() const;
    // The processor time its processes have used so far, in nanoseconds.
    qint64 processorNanoseconds() const;
    // The clients connected to the server from one process (pactl list clients).
    int clientsOfProcess(qint64 processId) const;
    // Moves every stream of one process to another sink, as a desktop does when the user picks
    // another output; returns how many the server lists there once none is left elsewhere.
    int moveStreamsOfProcess(qint64 processId, Sink to) const;

private:
    bool startPulseAudio();
    bool startPipeWire();
    bool startDaemon(const QString& program, const QStringList& arguments, const QString& socket);
    bool loadSinks();
    bool answers();
    QString sinkIndex(Sink sink) const;
    QString lastLogLines() const;
    QString pactl(const QStringList& arguments, bool* ok = nullptr) const;
    void writeConfiguration() const;
    void writeReferenceSound() const;
    QString path(const QString& name) const { return folder_.filePath(name); }
    QString socketPath() const;
    QString setUpSocketPath() const;

    const Kind kind_;
    const Rewinds rewinds_;
    QTemporaryDir folder_;
    std::vector<std::unique_ptr<QProcess>> daemons_; // in the order they start
    bool running_ = false;
    bool frozen_ = false;
    QString failure_;
};

// A plain client (pacat) beside the program: it plays a steady tone, never exactly zero, on the
// reference channel of a sink (the program's, or the one it is moved to), with a buffer as long
// as the program's, from construction for as long as it lives (at most kSeconds). Where the tone
// falls silent too, the server lost the sound of every stream, not only the program's.
class SteadyTone {
public:
    static constexpr double kSeconds = 60.0;

    SteadyTone(const SoundServer& server, int bufferMilliseconds, SoundServer::Sink sink = SoundServer::Sink::Program);
    ~SteadyTone();
    SteadyTone(const SteadyTone&) = delete;
    SteadyTone& operator=(const SteadyTone&) = delete;

    bool isPlaying() const { return client_.state() == QProcess::Running; }

private:
    QTemporaryFile samples_;
    QProcess client_;
};

} // namespace corsalba::testing
