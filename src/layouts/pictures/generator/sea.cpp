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

constexpr int rippleCount = 56;
constexpr double shortestWavelength = 5.0;  // logical pixels
constexpr double longestWavelength = 30.0;
constexpr double directionSpread = 0.75;    // radians either side of the main swell
constexpr int swellCount = 5;
constexpr double shortestSwell = 180.0;
constexpr double longestSwell = 520.0;
constexpr double warpAmplitude = 5.0;       // logical pixels: breaks up straight crests
constexpr unsigned seaSeed = 20260314;

// Blue-grey water: the colour of a flat patch, how much a slope shifts it, and the
// sky glinting on steep ripple faces.
constexpr double waterRed = 66, waterGreen = 96, waterBlue = 120;
constexpr double slopeRed = 15, slopeGreen = 19, slopeBlue = 22;
constexpr double glintRed = 125, glintGreen = 135, glintBlue = 135;
constexpr double glintThreshold = 1.05;
constexpr double swellShading = 0.10;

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

int channel(double value)
{
    return std::clamp(int(std::lround(value)), 0, 255);
}

} // namespace

QImage paintSea(QSize logicalSize, int scale, QPointF origin, double brightness)
{
    std::mt19937 random(seaSeed);
    const std::vector<Ripple> ripples = makeWaves(random, rippleCount, shortestWavelength, longestWavelength, directionSpread);
    const std::vector<Ripple> swells = makeWaves(random, swellCount, shortestSwell, longestSwell, std::numbers::pi);
    // Light comes from above the top edge, a little from the left.
    const double lightX = -0.3, lightY = -1.0;

    QImage sea(logicalSize * scale, QImage::Format_RGB32);
    for (int row = 0; row < sea.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(sea.scanLine(row));
        for (int column = 0; column < sea.width(); ++column) {
            double x = origin.x() + (column + 0.5) / scale;
            double y = origin.y() + (row + 0.5) / scale;
            x += warpAmplitude * std::sin(y / 37.0 + std::sin(x / 71.0));
            y += warpAmplitude * std::sin(x / 43.0 + std::sin(y / 89.0));

            double slope = 0;
            for (const Ripple& r : ripples)
                slope += r.weight * (r.kx * lightX + r.ky * lightY) / std::hypot(r.kx, r.ky)
                         * std::cos(r.kx * x + r.ky * y + r.phase);
            double swell = 0;
            for (const Ripple& s : swells)
                swell += s.weight * std::sin(s.kx * x + s.ky * y + s.phase);

            const double glint = std::pow(std::max(0.0, slope - glintThreshold), 1.5);
            const double tone = brightness * (1 + swellShading * swell);
            line[column] = qRgb(channel(tone * (waterRed + slopeRed * slope) + glintRed * glint),
                                channel(tone * (waterGreen + slopeGreen * slope) + glintGreen * glint),
                                channel(tone * (waterBlue + slopeBlue * slope) + glintBlue * glint));
        }
    }
    return sea;
}

} // namespace corsalba::pictures
