#pragma once

namespace corsalba::accessibility {

// Makes the program readable by assistive technology: the application goes by the program's
// name, each window lists its controls in the Tab key's order, the surface lists its visible,
// named windowless controls as its children, picture boxes tell what they print, and answer
// boxes read as text that only typing changes. Installed once; later calls do nothing.
void install();

} // namespace corsalba::accessibility
