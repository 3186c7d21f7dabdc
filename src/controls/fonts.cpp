#include "controls/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>

namespace corsalba::fonts {
namespace {

// Wine's metric-compatible faces, from Debian's fonts-wine.
constexpr const char* wineFontFolder = "/usr/share/wine/fonts/";
constexpr const char* wineFontFiles[] = {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"};

struct Substitute {
    const char* face;
    const char* installed;
};
// Used where a face is still missing (fontconfig already maps Courier New to Liberation Mono).
constexpr Substitute substitutes[] = {
    {"Courier New", "Liberation Mono"},
    {"Tahoma", "DejaVu Sans"},
    {"MS Sans Serif", "DejaVu Sans"},
};

// Wine's MS Sans Serif has bitmaps only (13, 16 and 20 pixels): at a device pixel ratio above 1
// it would keep its bitmap size, half as big as the layout wants. Its outline stand-in there:
constexpr Substitute denseDisplayStandIns[] = {
    {"MS Sans Serif", "Tahoma"},
};

} // namespace

void ensureLoaded()
{
    static const bool loaded = [] {
        for (const char* file : wineFontFiles)
            QFontDatabase::addApplicationFont(QString::fromLatin1(wineFontFolder) + QString::fromLatin1(file));
        for (const auto& [face, installed] : substitutes)
            QFont::insertSubstitution(QString::fromLatin1(face), QString::fromLatin1(installed));
        return true;
    }();
    (void)loaded;
}

QString faceFor(const QString& face)
{
    ensureLoaded();
    if (qGuiApp->devicePixelRatio() <= 1 || QFontDatabase::isSmoothlyScalable(face))
        return face;
    for (const auto& [bitmapFace, standIn] : denseDisplayStandIns) {
        if (face == QLatin1String(bitmapFace))
            return QString::fromLatin1(standIn);
    }
    return face;
}

} // namespace corsalba::fonts
