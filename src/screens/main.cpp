#include "board/random_source.h"
#include "screens/display.h"
#include "screens/program.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (!corsalba::displayAvailable()) {
        std::fputs("corsalba: no graphical display found; start it from a desktop session "
                   "(or set DISPLAY to a running X server).\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corsalba"));
    // Lets Wayland desktops match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(CORSALBA_APP_ID));

    corsalba::SystemRandomSource random;
    corsalba::Program program(random, [] { QApplication::exit(0); });
    program.start();
    return QApplication::exec();
}
