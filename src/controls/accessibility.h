#pragma once

class QString;

namespace corsalba::accessibility {

// Makes the program readable by assistive technology: the application goes by the program's
// name, each window lists its controls in the Tab key's order, the surface lists its visible,
// named windowless controls as its children, picture boxes tell what they print, and answer
// boxes read as text that only typing changes. The focus is reported once for each input the
// program handles, where the keyboard ends up, so that a screen reader never meets the
// controls it passed on the way. Installed once; later calls do nothing.
void install();

// Tells what the input being handled changed, in words: the control the keyboard lands on
// next carries them as its description, which a screen reader speaks after its name, until
// the keyboard moves on.
void announce(const QString& news);

} // namespace corsalba::accessibility
