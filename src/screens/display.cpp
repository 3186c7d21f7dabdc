#include "screens/display.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace corsalba {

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

constexpr int kNoDisplayStatus = 1;
constexpr char kNoDisplayMessage[] = "corsalba: no graphical display found; start it from a desktop session "
                                     "(or set DISPLAY to a running X server).\n";

void noDisplay(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type != QtFatalMsg)
        return;
    std::fputs(kNoDisplayMessage, stderr);
    // The toolkit is half built and about to abort: leave at once, running nothing of it.
    _exit(kNoDisplayStatus);
}

} // namespace

DisplayCheck::DisplayCheck()
{
    qInstallMessageHandler(noDisplay);
}

DisplayCheck::~DisplayCheck()
{
    qInstallMessageHandler(nullptr);
}

} // namespace corsalba
