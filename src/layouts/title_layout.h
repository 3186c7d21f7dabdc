#pragma once

#include "layouts/vocabulary.h"

namespace corsalba::layout {

// Form2, the title screen.
const Screen& titleScreen();

} // namespace corsalba::layout
