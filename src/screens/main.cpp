#include "board/random_source.h"
#include "identity.h"
#include "screens/display.h"
#include "screens/one_game_per_session.h"
#include "screens/program.h"
#include "sound/fluid_synth_sound.h"
#include "sound/media_folder.h"

#include <QApplication>

#include <optional>

int main(int argc, char* argv[])
{
    corsalba::choosePlatform();
    std::optional<corsalba::DisplayCheck> displayCheck(std::in_place);
    QApplication application(argc, argv);
    if (!displayCheck->canDraw())
        return corsalba::kUnusableDisplayStatus;
    displayCheck.reset();
    QApplication::setApplicationName(QStringLiteral("corsalba"));
    // Lets Wayland desktops match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(corsalba::identity::appId));
    // A second start brings the running game to the front, and ends.
    corsalba::OneGamePerSession session;
    if (!session.claim())
        return 0;

    // Starts once the title's first frame is on screen.
    corsalba::sound::FluidSynthSound sound(corsalba::sound::defaultMediaFolder());
    corsalba::SystemRandomSource random;
    corsalba::Program program(random, sound, [] { QApplication::exit(0); });
    session.onStartedAgain = [&program](const QString& activationToken) { program.bringToFront(activationToken); };
    program.start();
    return QApplication::exec();
}
