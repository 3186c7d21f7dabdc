#include "sea.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace corsalba::pictures {

namespace {

// A ripple is a plane wave; only its slope matters for how it catches the light.
struct Ripple {
    double kx, ky;  // wave vector, radians per logical pixel
    double phase;
    double weight;
};

constexpr int rippleCount = 64;
constexpr double shortestWavelength = 3.0;  // logical pixels
constexpr double longestWavelength = 14.0;
constexpr double directionSpread = 0.5;     // radians either side of the main swell
constexpr double warpAmplitude = 5.0;       // logical pixels: breaks up straight crests
constexpr unsigned seaSeed = 20260314;

// Blue-grey water: the colour of a flat patch, how much a slope shifts it, and the
// sky glinting on steep ripple faces. The evening step below sets the overall light.
constexpr double waterRed = 108, waterGreen = 143, waterBlue = 170;
constexpr double slopeRed = 19, slopeGreen = 22, slopeBlue = 24;
constexpr double glintRed = 76, glintGreen = 80, glintBlue = 80;
constexpr double glintThreshold = 1.05;

// The light is evened out over patches of this radius: ripples stay, but no patch of the
// water is lighter or darker than another, so a text reads the same wherever it lies.
constexpr double evenedRadius = 12.0; // logical pixels

std::vector<Ripple> makeWaves(std::mt19937& random, int count, double shortest, double longest, double spread)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Ripple> waves;
    const double weight = 1.0 / std::sqrt(double(count));
    for (int i = 0; i < count; ++i) {
        const double wavelength = shortest * std::pow(longest / shortest, unit(random));
        const double direction = std::numbers::pi / 2 + spread * (2 * unit(random) - 1);
        const double k = 2 * std::numbers::pi / wavelength;
        waves.push_back({k * std::cos(direction), k * std::sin(direction),
                         2 * std::numbers::pi * unit(random), weight * (0.6 + 0.4 * unit(random))});
    }
    return waves;
}

// sRGB channel (0..255) to linear light (0..1), and back.
double toLinear(double channel)
{
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

int toChannel(double linear)
{
    const double value = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return std::clamp(int(std::lround(255 * value)), 0, 255);
}

struct LinearColour {
    double red, green, blue;
    double luminance() const { return 0.2126 * red + 0.7152 * green + 0.0722 * blue; }
};

// Scales each pixel's light so that the mean relative luminance around it, within radius
// pixels, is the luminance asked for.
QImage evenOut(const std::vector<LinearColour>& water, QSize size, int radius, double luminance)
{
    const int width = size.width(), height = size.height();
    // Sums of luminance over the rectangles from the top-left corner.
    std::vector<double> sums(size_t(width + 1) * (height + 1), 0.0);
    const auto sumAt = [&](int x, int y) -> double& { return sums[size_t(y) * (width + 1) + x]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sumAt(x + 1, y + 1) = water[size_t(y) * width + x].luminance() + sumAt(x, y + 1) + sumAt(x + 1, y)
                                  - sumAt(x, y);

    QImage sea(size, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(sea.scanLine(y));
        const int top = std::max(0, y - radius), bottom = std::min(height, y + radius + 1);
        for (int x = 0; x < width; ++x) {
            const int left = std::max(0, x - radius), right = std::min(width, x + radius + 1);
            const double around = (sumAt(right, bottom) - sumAt(left, bottom) - sumAt(right, top) + sumAt(left, top))
                                  / ((right - left) * (bottom - top));
            const double gain = luminance / around;
            const LinearColour& pixel = water[size_t(y) * width + x];
            line[x] = qRgb(toChannel(gain * pixel.red), toChannel(gain * pixel.green), toChannel(gain * pixel.blue));
        }
    }
    return sea;
}

} // namespace

QImage paintSea(QSize logicalSize, int scale, QPointF origin, double luminance)
{
    std::mt19937 random(seaSeed);
    const std::vector<Ripple> ripples = makeWaves(random, rippleCount, shortestWavelength, longestWavelength, directionSpread);
    // Light comes from above the top edge, a little from the left.
    const double lightX = -0.3, lightY = -1.0;

    const QSize size = logicalSize * scale;
    std::vector<LinearColour> water;
    water.reserve(size_t(size.width()) * size.height());
    for (int row = 0; row < size.height(); ++row) {
        for (int column = 0; column < size.width(); ++column) {
            double x = origin.x() + (column + 0.5) / scale;
            double y = origin.y() + (row + 0.5) / scale;
            x += warpAmplitude * std::sin(y / 37.0 + std::sin(x / 71.0));
            y += warpAmplitude * std::sin(x / 43.0 + std::sin(y / 89.0));

            double slope = 0;
            for (const Ripple& r : ripples)
                slope += r.weight * (r.kx * lightX + r.ky * lightY) / std::hypot(r.kx, r.ky)
                         * std::cos(r.kx * x + r.ky * y + r.phase);

            const double glint = std::pow(std::max(0.0, slope - glintThreshold), 1.5);
            water.push_back({toLinear(waterRed + slopeRed * slope + glintRed * glint),
                             toLinear(waterGreen + slopeGreen * slope + glintGreen * glint),
                             toLinear(waterBlue + slopeBlue * slope + glintBlue * glint)});
        }
    }
    return evenOut(water, size, int(std::lround(evenedRadius * scale)), luminance);
}

} // namespace corsalba::pictures
