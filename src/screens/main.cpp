#include "board/random_source.h"
#include "identity.h"
#include "screens/display.h"
#include "screens/program.h"
#include "sound/fluid_synth_sound.h"
#include "sound/media_folder.h"

#include <QApplication>

#include <optional>

int main(int argc, char* argv[])
{
    // The soundfont loads on a thread of its own while the toolkit starts: the title music
    // waits for it, the first window does not.
    corsalba::sound::FluidSynthSound sound(corsalba::sound::defaultMediaFolder());
    std::optional<corsalba::DisplayCheck> displayCheck(std::in_place);
    QApplication application(argc, argv);
    displayCheck.reset();
    QApplication::setApplicationName(QStringLiteral("corsalba"));
    // Lets Wayland desktops match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(corsalba::identity::appId));

    corsalba::SystemRandomSource random;
    corsalba::Program program(random, sound, [] { QApplication::exit(0); });
    program.start();
    return QApplication::exec();
}
