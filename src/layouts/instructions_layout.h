#pragma once

#include "layouts/vocabulary.h"

namespace corsalba::layout {

// Form3, the instructions screen.
const Screen& instructionsScreen();

} // namespace corsalba::layout
