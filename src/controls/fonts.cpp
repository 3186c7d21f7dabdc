#include "controls/fonts.h"

#include <QFont>
#include <QString>

namespace corsalba::fonts {
namespace {

struct Substitute {
    const char* face;
    const char* installed;
};
// Installed faces of close metrics for the faces the layouts name. DejaVu Sans Condensed is
// within a few per cent of Tahoma's widths, so long lines wrap where they were meant to, and
// its bold is really bold.
constexpr Substitute substitutes[] = {
    {"Courier New", "Liberation Mono"},
    {"Tahoma", "DejaVu Sans Condensed"},
    {"MS Sans Serif", "DejaVu Sans Condensed"},
};

} // namespace

void ensureLoaded()
{
    static const bool loaded = [] {
        for (const auto& [face, installed] : substitutes)
            QFont::insertSubstitution(QString::fromLatin1(face), QString::fromLatin1(installed));
        return true;
    }();
    (void)loaded;
}

} // namespace corsalba::fonts
