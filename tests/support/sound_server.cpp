#include "sound_server.h"

#include "monotonic_clock.h"
#include "process_time.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cmath>
#include <numbers>

#include <signal.h>

namespace corsalba::testing {

namespace {

constexpr auto kSinkName = "corsalba_rig";
constexpr auto kReferenceSinkName = "corsalba_rig_reference";
constexpr auto kOtherSinkName = "corsalba_rig_other";
constexpr auto kChannelMap = "front-left,front-right,rear-center";
constexpr int kStartMilliseconds = 10000;
constexpr int kPollMilliseconds = 20;
constexpr int kStopMilliseconds = 3000;
constexpr int kToolMilliseconds = 5000;
constexpr int kLogLinesOnFailure = 12;

// The reference sound: a tone burst that starts at full level on its first samples, so its
// onset is plain to see in a recording.
constexpr double kReferenceHertz = 1000.0;
constexpr double kReferenceSeconds = 0.04;
constexpr double kReferenceLevel = 0.25;

// The steady tone: a quiet sine around a level above zero, so that no sample of it is zero.
constexpr double kSteadyHertz = 70.0;
constexpr float kSteadyLevel = 0.1f;
// Smaller than the level, so the samples run from 0.05 to 0.15.
constexpr float kSteadySwing = 0.05f;

// PulseAudio: no remixing (a stereo stream stays on the front channels, a mono one on the
// channel its map names), float samples at the program's rate: the sink holds exactly what
// was played.
constexpr auto kPulseAudioConfiguration = R"(enable-remixing = no
default-sample-format = float32le
default-sample-rate = 44100
default-sample-channels = 2
exit-idle-time = -1
flat-volumes = no
)";
// PipeWire: the whole graph at the program's rate, so nothing is resampled.
constexpr auto kPipeWireConfiguration = R"(context.properties = {
    default.clock.rate = 44100
    default.clock.allowed-rates = [ 44100 ]
}
)";
// Its PulseAudio service maps channels by name, nothing mixed into the others.
constexpr auto kPipeWirePulseConfiguration = R"(stream.properties = {
    channelmix.upmix = false
    channelmix.normalize = false
}
pulse.properties = {
    server.address = [ "unix:set-up" ]
}
)";
// WirePlumber looks for no device of the machine's own: the rig has only its null sinks.
constexpr auto kWirePlumberMainConfiguration = R"(alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
)";
constexpr auto kWirePlumberBluetoothConfiguration = "bluez_monitor.enabled = false\n";
// The plain clients (paplay, pactl) never start a server of their own.
constexpr auto kClientConfiguration = "autospawn = no\n";

// Lowest byte first: 44100 is 0xAC44, so two bytes give 44 AC and four give 44 AC 00 00.
QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int byte = 0; byte < bytes; ++byte)
        out.append(char((value >> (8 * byte)) & 0xFF));
    return out;
}

} // namespace

// Does not throw on failure: running_ stays false and failure_ says why.
SoundServer::SoundServer(Kind kind, Rewinds rewinds) : kind_(kind), rewinds_(rewinds)
{
    if (!folder_.isValid()) {
        failure_ = QStringLiteral("no private folder");
        return;
    }
    writeConfiguration();
    writeReferenceSound();
    start();
}

SoundServer::~SoundServer()
{
    // A stopped process does not act on SIGTERM until it is continued, so a frozen server would
    // sit out the whole wait below.
    thaw();
    // Last started, first ended, so that a daemon goes before those it depends on.
    for (auto daemon = daemons_.rbegin(); daemon != daemons_.rend(); ++daemon) {
        (*daemon)->terminate();
        if (!(*daemon)->waitForFinished(kStopMilliseconds)) {
            (*daemon)->kill();
            (*daemon)->waitForFinished(kStopMilliseconds);
        }
    }
}

QString SoundServer::nameOf(Kind kind)
{
    return kind == Kind::PulseAudio ? QStringLiteral("PulseAudio") : QStringLiteral("PipeWire");
}

QString SoundServer::socketPath() const
{
    return path(QStringLiteral("pulse/native"));
}

// The server listens here; the clients' socket (socketPath) links to it once the sinks are set
// up, so that a client waiting for the server (the game, after a restart) finds it ready.
// WirePlumber 0.4 can leave a stream that arrives while it starts unlinked ("pending linkable(s)
// not activated"), and pipewire-pulse then answers no new client until libpulse gives that
// stream up, 30 s later.
QString SoundServer::setUpSocketPath() const
{
    return path(QStringLiteral("pulse/set-up"));
}

bool SoundServer::start()
{
    failure_.clear();
    QDir().mkpath(path(QStringLiteral("pulse")));
    QFile::remove(socketPath()); // a killed server's leftovers
    QFile::remove(setUpSocketPath());
    running_ = (kind_ == Kind::PulseAudio ? startPulseAudio() : startPipeWire()) && loadSinks()
               && QFile::link(setUpSocketPath(), socketPath());
    if (!running_) {
        failure_.prepend(nameOf(kind_) + QStringLiteral(": "));
        // Too long for a test's failure message, which the test framework cuts.
        qWarning().noquote() << failure_ << lastLogLines();
    }
    return running_;
}

// The end of each started process's log, which says why a server that started did not serve.
QString SoundServer::lastLogLines() const
{
    QString lines;
    for (const auto& daemon : daemons_) {
        QFile log(path(daemon->program() + QStringLiteral(".log")));
        if (!log.open(QIODevice::ReadOnly))
            continue;
        const QStringList all = QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
        lines += QStringLiteral("\n--- %1:\n").arg(daemon->program()) + all.mid(all.size() - kLogLinesOnFailure).join(u'\n');
    }
    return lines;
}

bool SoundServer::startPulseAudio()
{
    return startDaemon(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + setUpSocketPath()},
                       setUpSocketPath())
           && answers();
}

bool SoundServer::startPipeWire()
{
    const QString bus = path(QStringLiteral("bus"));
    QFile::remove(bus);
    QFile::remove(path(QStringLiteral("pipewire-0")));
    return startDaemon(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--address=unix:path=") + bus},
                       bus)
           && startDaemon(QStringLiteral("pipewire"), {}, path(QStringLiteral("pipewire-0")))
           && startDaemon(QStringLiteral("wireplumber"), {}, QString())
           && startDaemon(QStringLiteral("pipewire-pulse"), {}, setUpSocketPath()) && answers();
}

// Starts one of the server's processes in the server's environment and waits for its socket.
bool SoundServer::startDaemon(const QString& program, const QStringList& arguments, const QString& socket)
{
    auto daemon = std::make_unique<QProcess>();
    // Daemons get the client settings plus folders of their own, which keeps the user's
    // configuration and running session out of the rig.
    QProcessEnvironment environment = clientEnvironment();
    environment.insert(QStringLiteral("HOME"), folder_.path()); // its cookie and state stay in the folder
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("state")));
    environment.insert(QStringLiteral("PULSE_CONFIG"), path(QStringLiteral("daemon.conf")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + path(QStringLiteral("bus")));
    environment.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), folder_.path());
    daemon->setProcessEnvironment(environment);
    // Appended to on a restart, so the log also holds the output of earlier runs.
    const QString log = path(program + QStringLiteral(".log"));
    daemon->setStandardOutputFile(log, QIODevice::Append);
    daemon->setStandardErrorFile(log, QIODevice::Append);
    daemon->start(program, arguments);
    // This tells only that the program was launched; whether it is ready is judged by its socket
    // below.
    if (!daemon->waitForStarted(kStartMilliseconds)) {
        failure_ = program + QStringLiteral(" did not start: ") + daemon->errorString();
        return false;
    }
    // Handed to daemons_ before the wait, so a daemon that does not make its socket is still ended
    // by kill() or the destructor.
    QProcess& started = *daemons_.emplace_back(std::move(daemon));
    QElapsedTimer waited;
    waited.start();
    while (!socket.isEmpty() && !QFileInfo::exists(socket)) {
        // A daemon that has exited will make no socket, so the wait ends early and the log goes
        // into the failure text.
        if (started.state() == QProcess::NotRunning || waited.elapsed() > kStartMilliseconds) {
            QFile written(log);
            written.open(QIODevice::ReadOnly);
            failure_ = program + QStringLiteral(" never made its socket:\n") + QString::fromLocal8Bit(written.readAll());
            return false;
        }
        QThread::msleep(kPollMilliseconds);
    }
    return true;
}

bool SoundServer::answers()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kStartMilliseconds) {
        bool ok = false;
        pactl({QStringLiteral("info")}, &ok);
        if (ok)
            return true;
        QThread::msleep(kPollMilliseconds);
    }
    failure_ = QStringLiteral("the server never answered pactl");
    return false;
}

// The sinks, the first of them the default; the server is ready once it says so.
bool SoundServer::loadSinks()
{
    for (Sink sink : {Sink::Program, Sink::Reference, Sink::Other}) {
        QString arguments = QStringLiteral("sink_name=%1 format=float32le rate=%2 channels=%3 channel_map=%4")
                                .arg(sinkName(sink))
                                .arg(kSampleRate)
                                .arg(kChannels)
                                .arg(QString::fromLatin1(kChannelMap));
        if (kind_ == Kind::PulseAudio)
            arguments += QStringLiteral(" norewinds=%1").arg(rewinds_ == Rewinds::Never ? 1 : 0);
        bool ok = false;
        pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), arguments}, &ok);
        if (!ok) {
            failure_ = QStringLiteral("the rig's sink %1 could not be loaded").arg(sinkName(sink));
            return false;
        }
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kStartMilliseconds) {
        pactl({QStringLiteral("set-default-sink"), sinkName()});
        if (pactl({QStringLiteral("get-default-sink")}).trimmed() == sinkName())
            return true;
        QThread::msleep(kPollMilliseconds);
    }
    failure_ = QStringLiteral("the default sink stayed '%1'").arg(pactl({QStringLiteral("get-default-sink")}).trimmed());
    return false;
}

QString SoundServer::pactl(const QStringList& arguments, bool* ok) const
{
    QProcess tool;
    tool.setProcessEnvironment(clientEnvironment());
    // The server's own socket: the rig sets the server up before the clients' socket exists.
    tool.start(QStringLiteral("pactl"), QStringList {QStringLiteral("--server=unix:") + setUpSocketPath()} + arguments);
    const bool done = tool.waitForFinished(kToolMilliseconds) && tool.exitStatus() == QProcess::NormalExit
                      && tool.exitCode() == 0;
    if (!done && tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished();
    }
    if (ok)
        *ok = done;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Writes the files of both kinds whichever one runs. Those under config/ are found through
// XDG_CONFIG_HOME, daemon.conf through PULSE_CONFIG and client.conf through PULSE_CLIENTCONFIG, so
// a renamed file needs its variable changed too.
void SoundServer::writeConfiguration() const
{
    const std::pair<const char*, const char*> files[] {
        {"daemon.conf", kPulseAudioConfiguration},
        {"client.conf", kClientConfiguration},
        {"config/pipewire/pipewire.conf.d/rig.conf", kPipeWireConfiguration},
        {"config/pipewire/pipewire-pulse.conf.d/rig.conf", kPipeWirePulseConfiguration},
        {"config/wireplumber/main.lua.d/90-rig.lua", kWirePlumberMainConfiguration},
        {"config/wireplumber/bluetooth.lua.d/90-rig.lua", kWirePlumberBluetoothConfiguration},
    };
    for (const auto& [name, text] : files) {
        QFile file(path(QString::fromLatin1(name)));
        // Opening a file does not create its folders, and several of these lie some levels deep.
        QDir().mkpath(QFileInfo(file).path());
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

// A mono 16-bit WAV file.
void SoundServer::writeReferenceSound() const
{
    constexpr int kBytesPerSample = 2;
    constexpr double kFullScale = 32767.0;
    // At 44100 frames a second, 0.04 seconds is 1764 frames, or 3528 bytes of samples.
    const int frames = int(kReferenceSeconds * kSampleRate);
    QByteArray samples;
    for (int frame = 0; frame < frames; ++frame) {
        const double value = kReferenceLevel * std::sin(2.0 * std::numbers::pi * kReferenceHertz * frame / kSampleRate);
        // Going through qint16 keeps a negative sample's two's complement bits: -1 becomes 0xFFFF
        // and is written as FF FF.
        samples += littleEndian(quint16(qint16(std::lround(value * kFullScale))), kBytesPerSample);
    }
    // The first size counts what follows it: 36 bytes of header and the samples, so 3528 bytes of
    // samples give 3564. The format fields are PCM, one channel, the rate, bytes a second, bytes a
    // frame and bits a sample.
    QByteArray wav = "RIFF" + littleEndian(36 + quint32(samples.size()), 4) + "WAVEfmt " + littleEndian(16, 4)
                     + littleEndian(1, 2) + littleEndian(1, 2) + littleEndian(kSampleRate, 4)
                     + littleEndian(kSampleRate * kBytesPerSample, 4) + littleEndian(kBytesPerSample, 2)
                     + littleEndian(8 * kBytesPerSample, 2) + "data" + littleEndian(quint32(samples.size()), 4) + samples;
    QFile file(path(QStringLiteral("reference.wav")));
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

QProcessEnvironment SoundServer::clientEnvironment() const
{
    // Starts from the test's own environment and replaces just the entries that would lead a
    // client to the user's sound server.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socketPath());
    environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), path(QStringLiteral("client.conf")));
    return environment;
}

QString SoundServer::sinkName(Sink sink) const
{
    switch (sink) {
    case Sink::Program:
        return QString::fromLatin1(kSinkName);
    case Sink::Reference:
        return QString::fromLatin1(kReferenceSinkName);
    case Sink::Other:
        break;
    }
    return QString::fromLatin1(kOtherSinkName);
}

void SoundServer::freeze()
{
    // Without a running server there is nothing to stop, and a second call changes nothing.
    if (!running_ || frozen_)
        return;
    // SIGSTOP cannot be caught and leaves the sockets open, so clients see a server that is there
    // but does not answer. pactl() calls made meanwhile run into their time limit.
    for (const auto& daemon : daemons_)
        ::kill(pid_t(daemon->processId()), SIGSTOP);
    frozen_ = true;
}

void SoundServer::thaw()
{
    if (!frozen_)
        return;
    for (const auto& daemon : daemons_)
        ::kill(pid_t(daemon->processId()), SIGCONT);
    frozen_ = false;
}

void SoundServer::kill()
{
    // Also clears frozen_; left set, it would make freeze() do nothing after a restart.
    thaw();
    for (auto daemon = daemons_.rbegin(); daemon != daemons_.rend(); ++daemon) {
        (*daemon)->kill();
        (*daemon)->waitForFinished(kStopMilliseconds);
    }
    // An empty list lets start() fill it afresh, and keeps freeze() from signalling process ids
    // that have ended.
    daemons_.clear();
    running_ = false;
}

qint64 SoundServer::playReference() const
{
    QProcess client;
    client.setProcessEnvironment(clientEnvironment());
    client.setProgram(QStringLiteral("paplay"));
    // The sound goes to the rear centre channel, the third, which SinkRecorder hands over as the
    // reference.
    client.setArguments({QStringLiteral("--device=") + sinkName(Sink::Reference), QStringLiteral("--channel-map=rear-center"),
                         path(QStringLiteral("reference.wav"))});
    client.setStandardOutputFile(QProcess::nullDevice());
    client.setStandardErrorFile(QProcess::nullDevice());
    // Read before the launch, so it is a lower bound: paplay has yet to start and connect before
    // the sound is heard.
    const qint64 started = monotonicNanoseconds();
    // Detached, so the client plays on after this QProcess is gone and the caller does not wait
    // for it.
    client.startDetached();
    return started;
}

qint64 SoundServer::processorNanoseconds() const
{
    qint64 total = 0;
    for (const auto& daemon : daemons_)
        total += processorNanosecondsOf(daemon->processId());
    return total;
}

int SoundServer::clientsOfProcess(qint64 processId) const
{
    bool ok = false;
    const QString clients = pactl({QStringLiteral("list"), QStringLiteral("clients")}, &ok);
    // -1 tells a failed query from 0, a process with no clients.
    if (!ok)
        return -1;
    // The closing quote is part of the pattern, so process 12 does not match 123.
    const QRegularExpression ofProcess(QStringLiteral(R"(application\.process\.id = "%1")").arg(processId));
    return int(clients.count(ofProcess));
}

// pipewire-pulse 0.3.65 answers a move at once and may drop it when pactl leaves straight
// after (under load, now and then): each stream is moved again until the server lists it there.
int SoundServer::moveStreamsOfProcess(qint64 processId, Sink to) const
{
    // Each stream is listed with its number first, then its sink's, and its process among its properties.
    const QRegularExpression stream(QStringLiteral(R"(Sink Input #(\d+).*?Sink: (\d+)(.*?)(?=Sink Input #|$))"),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QString ofProcess = QStringLiteral(R"(application.process.id = "%1")").arg(processId);
    const QString target = sinkIndex(to);
    QElapsedTimer waited;
    waited.start();
    int there = 0;
    do {
        there = 0;
        int elsewhere = 0;
        const QString streams = pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
        for (const QRegularExpressionMatch& match : stream.globalMatch(streams)) {
            if (!match.captured(3).contains(ofProcess))
                continue;
            if (match.captured(2) == target) {
                ++there;
                continue;
            }
            ++elsewhere;
            pactl({QStringLiteral("move-sink-input"), match.captured(1), sinkName(to)});
        }
        if (elsewhere == 0)
            return there;
        QThread::msleep(kPollMilliseconds);
    } while (waited.elapsed() < kToolMilliseconds);
    return there;
}

// The number the server lists a sink by ("pactl list short sinks": number, tab, name, ...).
QString SoundServer::sinkIndex(Sink sink) const
{
    const QStringList sinks = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}).split(u'\n');
    for (const QString& line : sinks) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() > 1 && fields[1] == sinkName(sink))
            return fields[0];
    }
    return QString();
}

SteadyTone::SteadyTone(const SoundServer& server, int bufferMilliseconds, SoundServer::Sink sink)
{
    std::vector<float> samples(std::size_t(kSeconds * SoundServer::kSampleRate));
    for (std::size_t frame = 0; frame < samples.size(); ++frame) {
        const double phase = 2.0 * std::numbers::pi * kSteadyHertz * double(frame) / SoundServer::kSampleRate;
        samples[frame] = kSteadyLevel + kSteadySwing * float(std::sin(phase));
    }
    const auto bytes = qint64(samples.size() * sizeof(float));
    const bool written = samples_.open() && samples_.write(reinterpret_cast<const char*>(samples.data()), bytes) == bytes
                         && samples_.flush();
    if (!written)
        return;
    client_.setProcessEnvironment(server.clientEnvironment());
    client_.setStandardOutputFile(QProcess::nullDevice());
    client_.setStandardErrorFile(QProcess::nullDevice());
    client_.start(QStringLiteral("pacat"),
                  {QStringLiteral("--device=") + server.sinkName(sink), QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                   QStringLiteral("--rate=%1").arg(SoundServer::kSampleRate), QStringLiteral("--channels=1"),
                   QStringLiteral("--channel-map=rear-center"), QStringLiteral("--latency-msec=%1").arg(bufferMilliseconds),
                   samples_.fileName()});
    client_.waitForStarted(kToolMilliseconds);
}

SteadyTone::~SteadyTone()
{
    // Covers a client that was not started because writing failed, and one that has already played
    // to the end.
    if (client_.state() == QProcess::NotRunning)
        return;
    client_.kill();
    client_.waitForFinished(kStopMilliseconds);
}

} // namespace corsalba::testing
