#include "virtual_display.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace corsalba::bench {

bool displayAvailable()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return true;
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return false;
    // A local X display ":N" is reachable only through its socket.
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const auto match = local.match(display);
    if (match.hasMatch())
        return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + match.captured(1));
    return true;
}

namespace {
constexpr int kStartMilliseconds = 10000;
constexpr int kStopMilliseconds = 5000;
} // namespace

VirtualDisplay::~VirtualDisplay()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(kStopMilliseconds))
        server_.kill();
    server_.waitForFinished();
}

bool VirtualDisplay::start()
{
    // -displayfd: Xvfb picks a free number and writes it to its stdout once it takes clients;
    // -noreset: it keeps running when a client leaves, ready for the next one.
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1280x1024x24")});
    if (!server_.waitForStarted(kStartMilliseconds))
        return false;
    while (!server_.canReadLine()) {
        if (!server_.waitForReadyRead(kStartMilliseconds))
            return false;
    }
    bool isNumber = false;
    const int display = server_.readLine().trimmed().toInt(&isNumber);
    if (!isNumber)
        return false;
    name_ = QStringLiteral(":%1").arg(display);
    return true;
}

} // namespace corsalba::bench
