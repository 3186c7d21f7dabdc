/*
 * Decodes sRGB colours to linear light, and builds luminance, contrast, pixel comparisons and a
 * search for a straight frame line on that and on exact pixel colours. The search walks along the
 * edge, gathers the ink in a narrow band across it and compares it with what earlier steps found;
 * the first fault ends the walk with a message. Luminance beside the line is summed on the way and
 * turned into contrast only at the end. No state outlives a call.
 */
#include "screen_measures.h"

#include <QtMath>

#include <algorithm>

#include <cmath>

namespace corsalba::testing {

namespace {

double linear(int channel)
{
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminanceAt(const QImage& image, int x, int y)
{
    return relativeLuminance(image.pixelColor(x, y));
}

struct Run {
    int start;
    int length;
    friend bool operator==(const Run&, const Run&) = default;
};

} // namespace

double relativeLuminance(QColor colour)
{
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

double contrastRatio(double first, double second)
{
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QList<QPoint> differingPixels(const QImage& with, const QImage& without, const QRect& area)
{
    QList<QPoint> pixels;
    // Clipped to the first image only, so the second must be at least as large. An area outside
    // the image gives an empty list.
    const QRect inside = area.intersected(with.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                pixels << QPoint(x, y);
    return pixels;
}

QList<QPoint> pixelsShowing(const QImage& image, const QImage& reference, const QList<QPoint>& pixels)
{
    QList<QPoint> showing;
    // The bounds test comes before the reference is read; the image itself must contain the
    // pixels. Forcing alpha to opaque leaves only the colour to compare.
    for (const QPoint& pixel : pixels)
        if (reference.rect().contains(pixel) && (image.pixel(pixel) | 0xFF000000) == (reference.pixel(pixel) | 0xFF000000))
            showing << pixel;
    return showing;
}

double meanLuminance(const QImage& image, const QList<QPoint>& pixels)
{
    double sum = 0;
    for (const QPoint& pixel : pixels)
        sum += luminanceAt(image, pixel.x(), pixel.y());
    // No pixels gives 0, the same value as all black.
    return pixels.isEmpty() ? 0 : sum / pixels.size();
}

FrameSearch findFrameLine(const QImage& image, QColor ink, Qt::Orientation orientation, int edge, int from, int to,
                          const QList<QRect>& hidden)
{
    // A line one device-independent pixel wide lies within that of the edge.
    const int reach = 2 * qCeil(image.devicePixelRatio()) + 1;
    const bool vertical = orientation == Qt::Vertical;
    const auto at = [vertical](int across, int along) { return vertical ? QPoint(across, along) : QPoint(along, across); };
    const auto visible = [&](const QPoint& pixel) {
        return image.rect().contains(pixel)
               && std::none_of(hidden.begin(), hidden.end(), [&](const QRect& area) { return area.contains(pixel); });
    };
    const QRgb inkPixel = ink.rgb();

    std::optional<Run> found;
    double before = 0, after = 0;
    int beforeCount = 0, afterCount = 0, seen = 0;
    for (int along = from; along < to; ++along) {
        QList<Run> runs;
        bool partlyHidden = false;
        // At ratio 2 the reach is 5, so an edge at 100 has columns 95 to 104 searched.
        for (int across = edge - reach; across < edge + reach; ++across) {
            const QPoint pixel = at(across, along);
            if (!visible(pixel)) {
                partlyHidden = true;
                continue;
            }
            if ((image.pixel(pixel) | 0xFF000000) != inkPixel)
                continue;
            // Ink at 99 and 100 becomes one run {99, 2}; ink at 99 and 101 becomes two. A hidden
            // pixel between them parts them too.
            if (!runs.isEmpty() && runs.last().start + runs.last().length == across)
                ++runs.last().length;
            else
                runs << Run{across, 1};
        }
        const QPoint place = at(edge, along);
        const QString where = QStringLiteral(" at %1,%2").arg(place.x()).arg(place.y());
        // One hidden pixel in the band is enough to excuse missing ink, as the line may lie
        // beneath it.
        if (runs.isEmpty() && partlyHidden)
            continue; // under another window
        if (runs.isEmpty())
            return {std::nullopt, "a gap in the line" + where};
        if (runs.size() > 1)
            return {std::nullopt, "the line is split" + where};
        if (found && !(*found == runs.first()))
            return {std::nullopt, "the line changes its place or width" + where};
        found = runs.first();
        ++seen;
        // The neighbours may fall off the image or under another window, so each side keeps its
        // own count for its mean.
        if (const QPoint pixel = at(found->start - 1, along); visible(pixel)) {
            before += luminanceAt(image, pixel.x(), pixel.y());
            ++beforeCount;
        }
        if (const QPoint pixel = at(found->start + found->length, along); visible(pixel)) {
            after += luminanceAt(image, pixel.x(), pixel.y());
            ++afterCount;
        }
    }
    // Skipped steps are not in seen: from 0 to 100, at least 50 must show the line. An empty range
    // fails here too, as nothing was found.
    if (!found || seen < (to - from) / 2)
        return {std::nullopt, QStringLiteral("the line is mostly hidden or missing near %1").arg(edge)};
    const double inkLuminance = relativeLuminance(ink);
    const auto contrastWith = [inkLuminance](double sum, int count) -> std::optional<double> {
        return count ? std::optional(contrastRatio(inkLuminance, sum / count)) : std::nullopt;
    };
    // Spans the whole searched length, passed-over steps included.
    const QRect pixels = vertical ? QRect(found->start, from, found->length, to - from)
                                  : QRect(from, found->start, to - from, found->length);
    return {FrameLine{pixels, contrastWith(before, beforeCount), contrastWith(after, afterCount)}, {}};
}

} // namespace corsalba::testing
