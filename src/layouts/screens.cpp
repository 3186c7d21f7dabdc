/*
 * Gathers the four screens into one list of pointers to the objects their own functions return by
 * reference.
 */
#include "layouts/screens.h"

#include "layouts/board_layout.h"
#include "layouts/credits_layout.h"
#include "layouts/instructions_layout.h"
#include "layouts/title_layout.h"

namespace corsalba::layout {

std::vector<const Screen*> allScreens()
{
    return {&boardScreen(), &titleScreen(), &instructionsScreen(), &creditsScreen()};
}

} // namespace corsalba::layout
