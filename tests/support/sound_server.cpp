#include "sound_server.h"

#include "monotonic_clock.h"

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
constexpr auto kChannelMap = "front-left,front-right,rear-center";
constexpr int kStartMilliseconds = 10000;
constexpr int kPollMilliseconds = 20;
constexpr int kStopMilliseconds = 3000;
constexpr int kToolMilliseconds = 5000;

// The reference sound: a tone burst that starts at full level on its first samples, so its
// onset is plain to see in a recording.
constexpr double kReferenceHertz = 1000.0;
constexpr double kReferenceSeconds = 0.04;
constexpr double kReferenceLevel = 0.25;

// No remixing: a stereo stream stays on the front channels, a mono one on the channel its
// map names. Float samples at the program's rate: the sink holds exactly what was played.
constexpr auto kDaemonConfiguration = R"(enable-remixing = no
default-sample-format = float32le
default-sample-rate = 44100
default-sample-channels = 2
exit-idle-time = -1
flat-volumes = no
)";
// The plain clients (paplay, pactl) never start a server of their own.
constexpr auto kClientConfiguration = "autospawn = no\n";

QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int byte = 0; byte < bytes; ++byte)
        out.append(char((value >> (8 * byte)) & 0xFF));
    return out;
}

} // namespace

SoundServer::SoundServer(Rewinds rewinds)
{
    running_ = folder_.isValid() && start(rewinds);
    if (!running_ && failure_.isEmpty())
        failure_ = QStringLiteral("no private folder");
}

SoundServer::~SoundServer()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    thaw();
    server_.terminate();
    if (!server_.waitForFinished(kStopMilliseconds)) {
        server_.kill();
        server_.waitForFinished(kStopMilliseconds);
    }
}

bool SoundServer::start(Rewinds rewinds)
{
    writeConfiguration();
    writeReferenceSound();
    QProcessEnvironment environment = clientEnvironment();
    environment.insert(QStringLiteral("PULSE_CONFIG"), path(QStringLiteral("daemon.conf")));
    environment.insert(QStringLiteral("HOME"), folder_.path()); // its cookie and state stay in the folder
    server_.setProcessEnvironment(environment);
    server_.setStandardOutputFile(path(QStringLiteral("server.log")));
    server_.setStandardErrorFile(path(QStringLiteral("server.log")));
    QStringList arguments {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                           QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                           QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=")
                               + path(QStringLiteral("native"))};
    for (const char* sink : {kSinkName, kReferenceSinkName}) // the first is the default
        arguments << QStringLiteral("--load=module-null-sink sink_name=%1 format=float32le rate=%2 channels=%3 channel_map=%4 norewinds=%5")
                         .arg(QString::fromLatin1(sink))
                         .arg(kSampleRate)
                         .arg(kChannels)
                         .arg(QString::fromLatin1(kChannelMap))
                         .arg(rewinds == Rewinds::Never ? 1 : 0);
    server_.start(QStringLiteral("pulseaudio"), arguments);
    if (!server_.waitForStarted(kStartMilliseconds)) {
        failure_ = QStringLiteral("pulseaudio did not start: ") + server_.errorString();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kStartMilliseconds) {
        if (server_.state() == QProcess::NotRunning)
            break;
        if (QFileInfo::exists(path(QStringLiteral("native"))) && answers())
            return true;
        QThread::msleep(kPollMilliseconds);
    }
    QFile log(path(QStringLiteral("server.log")));
    log.open(QIODevice::ReadOnly);
    failure_ = QStringLiteral("pulseaudio never answered:\n") + QString::fromLocal8Bit(log.readAll());
    return false;
}

bool SoundServer::answers() const
{
    QProcess info;
    info.setProcessEnvironment(clientEnvironment());
    info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return info.waitForFinished(kToolMilliseconds) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
}

void SoundServer::writeConfiguration() const
{
    for (const auto& [name, text] : {std::pair {"daemon.conf", kDaemonConfiguration}, {"client.conf", kClientConfiguration}}) {
        QFile file(path(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

// A mono 16-bit WAV file.
void SoundServer::writeReferenceSound() const
{
    constexpr int kBytesPerSample = 2;
    constexpr double kFullScale = 32767.0;
    const int frames = int(kReferenceSeconds * kSampleRate);
    QByteArray samples;
    for (int frame = 0; frame < frames; ++frame) {
        const double value = kReferenceLevel * std::sin(2.0 * std::numbers::pi * kReferenceHertz * frame / kSampleRate);
        samples += littleEndian(quint16(qint16(std::lround(value * kFullScale))), kBytesPerSample);
    }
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + path(QStringLiteral("native")));
    environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), path(QStringLiteral("client.conf")));
    return environment;
}

QString SoundServer::sinkName(Sink sink) const
{
    return QString::fromLatin1(sink == Sink::Program ? kSinkName : kReferenceSinkName);
}

void SoundServer::freeze()
{
    if (running_ && !frozen_ && ::kill(pid_t(server_.processId()), SIGSTOP) == 0)
        frozen_ = true;
}

void SoundServer::thaw()
{
    if (frozen_ && ::kill(pid_t(server_.processId()), SIGCONT) == 0)
        frozen_ = false;
}

qint64 SoundServer::playReference() const
{
    QProcess client;
    client.setProcessEnvironment(clientEnvironment());
    client.setProgram(QStringLiteral("paplay"));
    client.setArguments({QStringLiteral("--device=") + sinkName(Sink::Reference), QStringLiteral("--channel-map=rear-center"),
                         path(QStringLiteral("reference.wav"))});
    client.setStandardOutputFile(QProcess::nullDevice());
    client.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = monotonicNanoseconds();
    client.startDetached();
    return started;
}

int SoundServer::clientsOfProcess(qint64 processId) const
{
    QProcess list;
    list.setProcessEnvironment(clientEnvironment());
    list.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("clients")});
    if (!list.waitForFinished(kToolMilliseconds))
        return -1;
    const QRegularExpression ofProcess(QStringLiteral(R"(application\.process\.id = "%1")").arg(processId));
    return int(QString::fromUtf8(list.readAllStandardOutput()).count(ofProcess));
}

} // namespace corsalba::testing
