/*
 * Runs a session bus daemon and the AT-SPI launcher as child processes, and builds the environment
 * with which other programs join them. The start is a chain: the daemon prints its address, the
 * launcher's environment carries that address, and the launcher is then asked over D-Bus for the
 * accessibility bus's address. Both addresses are kept in members, which the environments and the
 * shutdown depend on. Shutdown goes the other way, and has to learn the registry's process id
 * while the accessibility bus can still answer.
 */
#include "accessibility_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

namespace corsalba::testing {
namespace {

constexpr int kStartMilliseconds = 15000;
constexpr int kStopMilliseconds = 5000;
constexpr int kPollMilliseconds = 20;

const QString launcherService = QStringLiteral("org.a11y.Bus");
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString sessionConnection = QStringLiteral("corsalba-test-session");
const QString accessibilityConnection = QStringLiteral("corsalba-test-accessibility");

// Whether the process still runs (a finished one nobody has reaped yet does not).
bool isRunning(qint64 processId)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(processId));
    // Zero stands for a registry that was not found, and counts as not running.
    if (processId <= 0 || !status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = status.readAll();
    // The name before the state is in parentheses and may hold some itself, so the last ") "
    // counts: in "42 (a) b) S 1" the state is S. Without one, as when nothing could be read, the
    // process is taken for dead.
    const qsizetype afterName = fields.lastIndexOf(") ");
    const char state = afterName < 0 ? 'X' : fields.at(afterName + 2);
    return state != 'Z' && state != 'X';
}

} // namespace

// Runs in the child before its program is executed, and the setting outlasts that. Linux sends the
// signal when the thread that started the child ends, so start processes from a thread that lasts
// as long as the test. The child's own children do not inherit it.
void endWithTheTest()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// The condition is tested before the deadline, so at least once; a slow condition can overrun the
// time.
bool pollUntil(const std::function<bool()>& condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kPollMilliseconds);
    }
    return true;
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(kStopMilliseconds)) {
        process.kill();
        process.waitForFinished(kStopMilliseconds);
    }
}

AccessibilityBus::AccessibilityBus() = default;

AccessibilityBus::~AccessibilityBus()
{
    stop();
}

// Built afresh at each call: one taken before start() has read the bus's address lacks it.
QProcessEnvironment AccessibilityBus::sessionEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    const QString home = runtime_.filePath(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), home);
    // Set one by one, since values inherited from the desktop would win over HOME.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    if (sessionAddress_.isEmpty())
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // the bus's own, before it runs
    else
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress_);
    // Either variable, if inherited, would bypass what this session says about accessibility.
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    return environment;
}

QProcessEnvironment AccessibilityBus::environment() const
{
    QProcessEnvironment environment = sessionEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return environment;
}

QString AccessibilityBus::start()
{
    if (!runtime_.isValid() || !QDir(runtime_.path()).mkpath(QStringLiteral("home")))
        return QStringLiteral("no temporary folder for the buses");
    sessionBus_.setProcessEnvironment(sessionEnvironment());
    sessionBus_.setChildProcessModifier(endWithTheTest);
    sessionBus_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Without forking, the daemon stays our direct child, which stopProcess() and the death signal
    // can reach.
    sessionBus_.start(QStringLiteral(CORSALBA_DBUS_DAEMON),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const QDeadlineTimer printed(kStartMilliseconds);
    // Output may come in pieces, so this waits for a whole line, all waits sharing one deadline.
    while (!sessionBus_.canReadLine() && sessionBus_.waitForReadyRead(int(printed.remainingTime()))) {
    }
    if (!sessionBus_.canReadLine())
        return QStringLiteral("the session bus did not start");
    sessionAddress_ = QString::fromUtf8(sessionBus_.readLine()).trimmed();

    launcher_.setProcessEnvironment(environment());
    launcher_.setChildProcessModifier(endWithTheTest);
    launcher_.setProcessChannelMode(QProcess::ForwardedChannels);
    launcher_.start(QStringLiteral(CORSALBA_AT_SPI_BUS_LAUNCHER), {QStringLiteral("--launch-immediately")});
    if (!launcher_.waitForStarted(kStartMilliseconds))
        return QStringLiteral("the accessibility bus launcher did not start");
    // Asked only once it is registered: asking earlier would have the session bus start a
    // launcher of its own.
    QDBusConnection session = QDBusConnection::connectToBus(sessionAddress_, sessionConnection);
    if (!pollUntil([&] { return session.interface()->isServiceRegistered(launcherService).value(); },
                   kStartMilliseconds))
        return QStringLiteral("the accessibility bus launcher never took its name on the session bus");
    // An error and an empty address both mean "not yet".
    if (!pollUntil([&] { return !askAccessibilityAddress().isEmpty(); }, kStartMilliseconds))
        return QStringLiteral("the accessibility bus launcher gave no bus address");
    accessibilityAddress_ = askAccessibilityAddress();
    return {};
}

QString AccessibilityBus::askAccessibilityAddress()
{
    // A bare call: an interface object would read the launcher's description first, and keep it.
    const QDBusMessage ask = QDBusMessage::createMethodCall(launcherService, QStringLiteral("/org/a11y/bus"),
                                                            launcherService, QStringLiteral("GetAddress"));
    // Looks up by name the connection start() opened.
    const QDBusReply<QString> address = QDBusConnection(sessionConnection).call(ask);
    return address.isValid() ? address.value() : QString();
}

void AccessibilityBus::stop()
{
    // The registry was started by the accessibility bus, not by us: it goes with the session.
    qint64 registry = 0;
    if (!accessibilityAddress_.isEmpty()) {
        QDBusConnection bus = QDBusConnection::connectToBus(accessibilityAddress_, accessibilityConnection);
        const QDBusReply<uint> processId = bus.interface()->servicePid(registryService);
        registry = processId.isValid() ? qint64(processId.value()) : 0;
        QDBusConnection::disconnectFromBus(accessibilityConnection);
    }
    QDBusConnection::disconnectFromBus(sessionConnection);
    stopProcess(launcher_);
    stopProcess(sessionBus_);
    // The registry is not our child, so it is watched by id. With id 0 the poll succeeds at once,
    // which keeps kill() from getting 0 and signalling the test's own process group.
    if (!pollUntil([&] { return !isRunning(registry); }, kStopMilliseconds))
        ::kill(pid_t(registry), SIGTERM);
}

} // namespace corsalba::testing
