/*
 * Gathers the addresses of the four screen descriptions, board first, in a new vector; the
 * descriptions themselves are not copied.
 */
#include "screens/all_screens.h"

#include "screens/form1_board_layout.h"
#include "screens/form2_title_layout.h"
#include "screens/form3_instructions_layout.h"
#include "screens/form4_credits_layout.h"

namespace corsalba::layout {

std::vector<const Screen*> allScreens()
{
    return {&boardScreen(), &titleScreen(), &instructionsScreen(), &creditsScreen()};
}

} // namespace corsalba::layout
