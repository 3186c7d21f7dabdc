/*
 * Turns layout boxes, screen sizes and fonts into Qt ones, with box edges and screen sizes sharing
 * one rounding rule.
 */
#include "controls/units.h"

#include "controls/fonts.h"

#include <cmath>

namespace corsalba {

int twipsToPixels(int twips)
{
    // Dividing as double keeps the fraction for lround, which takes halves away from zero.
    return static_cast<int>(std::lround(static_cast<double>(twips) / layout::twipsPerPixel));
}

QRect toPixels(const layout::Box& box)
{
    const int left = twipsToPixels(box.left);
    const int top = twipsToPixels(box.top);
    // Rounds the far edge's own position, not the width, so a box's pixel width may vary by one
    // with its position. QRect's corners are inclusive, hence the - 1; a zero-width box comes out
    // empty.
    return QRect(QPoint(left, top), QPoint(twipsToPixels(box.left + box.width) - 1,
                                           twipsToPixels(box.top + box.height) - 1));
}

QSize clientSizeInPixels(const layout::Screen& screen)
{
    return {twipsToPixels(screen.clientWidth), twipsToPixels(screen.clientHeight)};
}

QFont toQFont(const layout::Font& font)
{
    QFont result(fonts::faceFor(font.face));
    // Pixel sizes are whole numbers, so close point sizes can come out alike.
    result.setPixelSize(static_cast<int>(std::lround(font.points * layout::designDotsPerInch / layout::pointsPerInch)));
    result.setBold(font.bold);
    result.setStyleStrategy(QFont::PreferAntialias);
    return result;
}

} // namespace corsalba
