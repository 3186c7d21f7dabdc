#include "layouts/screens.h"

#include "layouts/board_layout.h"

namespace corsalba::layout {

std::vector<const Screen*> allScreens()
{
    return {&boardScreen()};
}

} // namespace corsalba::layout
