// Linked into a suite, starts it on the display platform the game chooses for itself, as the
// toolkit reads it when the application object is made.
#include "screens/display.h"

#include <QtGlobal>

namespace {

void chooseAsTheGameDoes()
{
    corsalba::choosePlatform();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(chooseAsTheGameDoes)
