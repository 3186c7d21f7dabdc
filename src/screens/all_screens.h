#pragma once

#include "layouts/vocabulary.h"

#include <vector>

namespace corsalba::layout {

// Every screen of the program.
std::vector<const Screen*> allScreens();

} // namespace corsalba::layout
