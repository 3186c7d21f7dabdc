#include "board/random_source.h"
#include "screens/display.h"
#include "screens/program.h"

#include <QApplication>

#include <optional>

int main(int argc, char* argv[])
{
    std::optional<corsalba::DisplayCheck> displayCheck(std::in_place);
    QApplication application(argc, argv);
    displayCheck.reset();
    QApplication::setApplicationName(QStringLiteral("corsalba"));
    // Lets Wayland desktops match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(CORSALBA_APP_ID));

    corsalba::SystemRandomSource random;
    corsalba::Program program(random, [] { QApplication::exit(0); });
    program.start();
    return QApplication::exec();
}
