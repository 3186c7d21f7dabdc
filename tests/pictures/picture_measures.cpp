/*
 * Measures rendered images pixel by pixel, so that tests can state what a picture shows in
 * numbers. Each function that reads an image first converts it to ARGB32, which isn't
 * premultiplied, so half-transparent pixels are judged by their real colour. Coordinates are
 * physical pixels.
 */
#include "picture_measures.h"

#include <cmath>
#include <cstdlib>

namespace corsalba::testing {

namespace {
constexpr int clearDifference = 60; // summed over the four channels
}

int countPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Parts of area outside the image are ignored; with no overlap the loops don't run and the
    // count is 0.
    const QRect inside = area.intersected(argb.rect());
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += test(QColor::fromRgba(argb.pixel(x, y))) ? 1 : 0;
    return count;
}

QRect boundingBox(const QImage& image, const std::function<bool(QColor)>& test)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Starts as a null rectangle, which a union ignores, so the first match sets the box by
    // itself.
    QRect box;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (test(QColor::fromRgba(argb.pixel(x, y))))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool isOpaque(QColor pixel)
{
    return pixel.alpha() >= opaqueAlpha;
}

// Opaque pixels weigh the same whatever their alpha, and the others are left out. With no opaque
// pixel the result is an invalid QColor, not black.
QColor meanOpaqueColour(const QImage& image, const QRect& area)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRect inside = area.intersected(argb.rect());
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = QColor::fromRgba(argb.pixel(x, y));
            if (!isOpaque(pixel))
                continue;
            red += pixel.red();
            green += pixel.green();
            blue += pixel.blue();
            ++count;
        }
    return count ? QColor(qRound(red / count), qRound(green / count), qRound(blue / count)) : QColor();
}

double colourDistance(QColor first, QColor second)
{
    // Alpha plays no part. Black to white gives the square root of 3 * 255 * 255, about 441.7.
    return std::hypot(first.red() - second.red(), first.green() - second.green(), first.blue() - second.blue());
}

// The loops follow the size of first, so second must be as large, and the image must not be empty
// because its area is the divisor.
double differingShare(const QImage& first, const QImage& second)
{
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int distance = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                                 + std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
            // A difference of 20 in each of red, green and blue sums to 60 and doesn't count yet;
            // 61 does.
            differing += distance > clearDifference ? 1 : 0;
        }
    return double(differing) / (a.width() * a.height());
}

} // namespace corsalba::testing
