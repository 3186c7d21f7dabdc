#pragma once

namespace corsalba {

// Whether a graphical display can be reached; Qt would abort without one.
bool displayAvailable();

} // namespace corsalba
