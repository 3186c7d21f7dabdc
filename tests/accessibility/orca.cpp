#include "orca.h"

#include "accessibility_bus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace corsalba::testing {
namespace {

// Generous: each answers within a second or two, but the machine may be busy.
constexpr int kToolMilliseconds = 30000;
constexpr int kStartMilliseconds = 60000;
constexpr int kPollMilliseconds = 20;
// Of Orca's debug output, as many of the last lines are kept to show why it did not start.
constexpr qsizetype kLinesKept = 40;

const QString italian = QStringLiteral("it_IT.UTF-8");
// What Orca says once it is on, in Italian.
const QString orcaIsOn = QStringLiteral("Lettore schermo attivo.");
// Speech goes to ALSA's null device, which takes it at once and plays nothing.
const QByteArray silentSpeech = "\nAudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n";
const QString systemSpeechSettings = QStringLiteral("/etc/speech-dispatcher/speechd.conf");

// "09:14:46.380338 - SPEECH OUTPUT: 'GIOCATORE 2 pulsante.'{'established': False}": the text
// between the quotes, before the voice Orca names (a dictionary, a list of them, or its name
// first). Orca writes its echo of a key with a space before the voice: "'spazio ' {…}".
const QRegularExpression speechLine(QStringLiteral("SPEECH OUTPUT: '(.*)'( \\{|\\{|\\[| voice=)"));
const QString echoMark = QStringLiteral(" {");

// Runs a tool to its end: empty when it succeeded, else what it said.
QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(kToolMilliseconds)) {
        tool.kill();
        tool.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(tool.readAll());
    return {};
}

} // namespace

Orca::Orca(const AccessibilityBus& session) : session_(session) {}

Orca::~Orca()
{
    // Killing the namespace's first process ends everything in it, Orca too.
    orca_.kill();
    orca_.waitForFinished();
    stopProcess(speechServer_);
}

QString Orca::start()
{
    for (const char* tool : {"orca", "speech-dispatcher", "script", "unshare", "localedef", "gsettings"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(QLatin1String(tool));
    }
    if (!folder_.isValid())
        return QStringLiteral("no temporary folder");
    for (const auto& step : {&Orca::makeLocale, &Orca::switchAssistiveTechnologyOn, &Orca::startSpeech}) {
        if (const QString failure = (this->*step)(); !failure.isEmpty())
            return failure;
    }

    QProcessEnvironment environment = session_.sessionEnvironment();
    environment.insert(QStringLiteral("LOCPATH"), folder_.filePath(QStringLiteral("locale")));
    environment.insert(QStringLiteral("LANG"), italian);
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    orca_.setProcessEnvironment(environment);
    orca_.setProcessChannelMode(QProcess::MergedChannels);
    // The namespace's first process (script) is killed when unshare goes, and unshare when the
    // test goes, however it ends.
    orca_.setChildProcessModifier(endWithTheTest);
    orca_.start(QStringLiteral("unshare"),
                {QStringLiteral("--user"), QStringLiteral("--map-current-user"), QStringLiteral("--pid"),
                 QStringLiteral("--mount-proc"), QStringLiteral("--fork"), QStringLiteral("--kill-child=SIGKILL"),
                 QStringLiteral("script"), QStringLiteral("--quiet"), QStringLiteral("--flush"),
                 QStringLiteral("--command"), QStringLiteral("orca --debug-file=/dev/tty"), QStringLiteral("/dev/null")});
    if (!orca_.waitForStarted(kToolMilliseconds))
        return QStringLiteral("Orca did not start: ") + orca_.errorString();
    const auto isOn = [&] {
        return std::any_of(spoken_.begin(), spoken_.end(), [](const Utterance& said) { return said.text == orcaIsOn; });
    };
    if (!waitUntil([&] { return isOn() || orca_.state() == QProcess::NotRunning; }, kStartMilliseconds) || !isOn()) {
        return QStringLiteral("Orca never said it was on; it said:\n") + transcript().join(u'\n') +
               QStringLiteral("\nand its last output was:\n") + lastLines_.join(u'\n');
    }
    return {};
}

// The Italian locale, made into the folder from the sources the locales package installs, so
// that nothing of the machine's own changes.
QString Orca::makeLocale()
{
    const QString locales = folder_.filePath(QStringLiteral("locale"));
    QDir().mkpath(locales);
    return run(QStringLiteral("localedef"),
               {QStringLiteral("--inputfile=it_IT"), QStringLiteral("--charmap=UTF-8"), locales + u'/' + italian},
               QProcessEnvironment::systemEnvironment());
}

// As a desktop does when its screen reader is switched on. The setting is written through the
// session's settings service, which takes a moment to store it.
QString Orca::switchAssistiveTechnologyOn()
{
    const QProcessEnvironment environment = session_.sessionEnvironment();
    const QStringList key{QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("toolkit-accessibility")};
    if (const QString failure = run(QStringLiteral("gsettings"), QStringList{QStringLiteral("set")} + key + QStringList{"true"},
                                    environment);
        !failure.isEmpty())
        return failure;
    const bool stored = pollUntil(
        [&] {
            QProcess ask;
            ask.setProcessEnvironment(environment);
            ask.start(QStringLiteral("gsettings"), QStringList{QStringLiteral("get")} + key);
            return ask.waitForFinished(kToolMilliseconds) && ask.readAllStandardOutput().trimmed() == "true";
        },
        kToolMilliseconds);
    return stored ? QString() : QStringLiteral("the session never stored that assistive technology is on");
}

// speech-dispatcher with the system's settings but silent, on the session's socket, where Orca
// finds it.
QString Orca::startSpeech()
{
    const QProcessEnvironment environment = session_.sessionEnvironment();
    const QString settingsFolder = environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/speech-dispatcher");
    QFile system(systemSpeechSettings);
    QFile own(settingsFolder + QStringLiteral("/speechd.conf"));
    if (!QDir().mkpath(settingsFolder) || !system.open(QIODevice::ReadOnly) || !own.open(QIODevice::WriteOnly))
        return QStringLiteral("no settings for speech-dispatcher");
    own.write(system.readAll() + silentSpeech);
    own.close();

    speechServer_.setProcessEnvironment(environment);
    speechServer_.setChildProcessModifier(endWithTheTest);
    speechServer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    speechServer_.setStandardOutputFile(QProcess::nullDevice());
    speechServer_.start(QStringLiteral("speech-dispatcher"),
                        {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                         QStringLiteral("--communication-method"), QStringLiteral("unix_socket"),
                         QStringLiteral("--socket-path"), QStringLiteral("default")});
    const QString socket = environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/speech-dispatcher/speechd.sock");
    const bool listening = pollUntil(
        [&] { return QFileInfo::exists(socket) || speechServer_.state() == QProcess::NotRunning; }, kToolMilliseconds);
    if (!listening || speechServer_.state() == QProcess::NotRunning)
        return QStringLiteral("speech-dispatcher did not start");
    return {};
}

QStringList Orca::transcript() const
{
    QStringList lines;
    for (const Utterance& said : spoken_)
        lines << (said.keyEcho ? QStringLiteral("(%1)").arg(said.text.trimmed()) : said.text);
    return lines;
}

bool Orca::waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        read();
        if (condition())
            return true;
        if (deadline.hasExpired() || orca_.state() == QProcess::NotRunning)
            return condition();
        orca_.waitForReadyRead(kPollMilliseconds);
    }
}

void Orca::read()
{
    pending_ += orca_.readAll();
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
        pending_.remove(0, end + 1);
        lastLines_ << line;
        if (lastLines_.size() > kLinesKept)
            lastLines_.removeFirst();
        if (const QRegularExpressionMatch said = speechLine.match(line); said.hasMatch())
            spoken_.append({said.captured(1), said.captured(2) == echoMark});
    }
}

} // namespace corsalba::testing
