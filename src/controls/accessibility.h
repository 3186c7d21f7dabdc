#pragma once

namespace corsalba::accessibility {

// Makes the controls readable by assistive technology: the surface lists its visible,
// named windowless controls as its children, and picture boxes tell what they print.
// Installed once; later calls do nothing.
void install();

} // namespace corsalba::accessibility
