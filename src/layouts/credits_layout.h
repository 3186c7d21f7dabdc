#pragma once

#include "layouts/vocabulary.h"

namespace corsalba::layout {

// Form4, the credits window.
const Screen& creditsScreen();

} // namespace corsalba::layout
