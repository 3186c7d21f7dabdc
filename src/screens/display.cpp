#include "screens/display.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWindow>
#include <QtGlobal>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace corsalba {

namespace {

constexpr char kPlatformVariable[] = "QT_QPA_PLATFORM";
// X11 first, Wayland where no X server answers: the toolkit tries them in this order.
constexpr char kX11ThenWayland[] = "xcb;wayland";

} // namespace

void choosePlatform()
{
    if (qEnvironmentVariableIsEmpty(kPlatformVariable) && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv(kPlatformVariable, kX11ThenWayland);
}

namespace {

constexpr char kNoDisplayMessage[] = "corsalba: no graphical display found; start it from a desktop session "
                                     "(or set DISPLAY to a running X server).\n";

// The Debian packages that bring the toolkit's platform plugins that are not always there.
struct PluginPackage {
    const char* platformPrefix;
    const char* package;
};
constexpr PluginPackage kPluginPackages[] = {{"wayland", "qt6-wayland"}};

// The platforms named in QT_QPA_PLATFORM ("name:options;name..."), in order.
QStringList platformsAskedFor()
{
    QStringList names;
    for (const QString& entry : qEnvironmentVariable(kPlatformVariable).split(u';', Qt::SkipEmptyParts))
        names << entry.section(u':', 0, 0).trimmed();
    return names;
}

// The toolkit's last word lists the platform plugins it found ("...are: xcb, wayland.").
QStringList platformsInstalled(const QString& toolkitMessage)
{
    static const QRegularExpression listed(QStringLiteral("platform plugins are: ([^\\n]*)\\."));
    const auto match = listed.match(toolkitMessage);
    if (!match.hasMatch())
        return {};
    QStringList names = match.captured(1).split(u',', Qt::SkipEmptyParts);
    for (QString& name : names)
        name = name.trimmed();
    return names;
}

std::string missingPluginMessage(const QString& platform)
{
    std::string message = "corsalba: QT_QPA_PLATFORM asks for the \"" + platform.toStdString() +
                          "\" display platform, but its Qt platform plugin is not installed";
    for (const PluginPackage& known : kPluginPackages) {
        if (platform.startsWith(QLatin1String(known.platformPrefix)))
            message += std::string(" (Debian package ") + known.package + ")";
    }
    return message + "; install it, or unset QT_QPA_PLATFORM to let the game choose.\n";
}

void noDisplay(QtMsgType type, const QMessageLogContext&, const QString& toolkitMessage)
{
    if (type != QtFatalMsg)
        return;
    const QStringList askedFor = platformsAskedFor();
    const QStringList installed = platformsInstalled(toolkitMessage);
    qsizetype missing = 0;
    for (const QString& platform : askedFor) {
        if (!installed.isEmpty() && !installed.contains(platform)) {
            std::fputs(missingPluginMessage(platform).c_str(), stderr);
            ++missing;
        }
    }
    // A platform that is there but found nothing to show windows on.
    if (askedFor.isEmpty() || missing < askedFor.size())
        std::fputs(kNoDisplayMessage, stderr);
    // The toolkit is half built and about to abort: leave at once, running nothing of it.
    _exit(kUnusableDisplayStatus);
}

// Draws into a window of the display that is never shown, as every window of the game is drawn.
bool toolkitPaintsOnTheDisplay()
{
    QWindow window;
    window.setSurfaceType(QSurface::RasterSurface);
    window.resize(1, 1);
    window.create();
    QBackingStore store(&window);
    store.resize(window.size());
    store.beginPaint(QRect(QPoint(0, 0), window.size()));
    QPainter painter;
    const bool painted = store.paintDevice() && painter.begin(store.paintDevice());
    if (painted)
        painter.end();
    store.endPaint();
    return painted;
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

bool DisplayCheck::canDraw() const
{
    if (toolkitPaintsOnTheDisplay())
        return true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    std::fprintf(stderr,
                 "corsalba: the display's colour depth is %d bits, which the toolkit cannot draw on; set the "
                 "display to 24-bit colour (16 bits at the least).\n",
                 screen ? screen->depth() : 0);
    return false;
}

} // namespace corsalba
