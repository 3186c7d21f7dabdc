#include "screens/display.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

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

} // namespace corsalba
