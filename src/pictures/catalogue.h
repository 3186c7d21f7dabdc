#pragma once

#include "pictures/picture.h"

#include <QIcon>
#include <QStringList>
#include <QStringView>

namespace corsalba::catalogue {

// The picture with this catalogue name ("mare", "nave1", "manina", ...), shared by
// every caller. An empty name gives the empty picture; an unknown name throws
// std::out_of_range (layouts are data checked by tests, so this is a programming error).
Picture picture(QStringView name);

// Every catalogue name.
QStringList names();

// The largest side the window icon offers: each side is sent with every window, and task
// switchers that want larger ones find them in the installed icon theme.
inline constexpr int kLargestWindowIconSide = 64;

// The program's plain window icon, used by every window: bitmaps of the icon sides up to
// kLargestWindowIconSide. User-interface thread only.
QIcon programIcon();
// Renders the icon at those sides ahead, on any thread; they are rendered once per process.
void renderProgramIcon();

} // namespace corsalba::catalogue
