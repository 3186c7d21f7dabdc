#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

// Measures of a screen as a person sees it, on snapshots in device pixels.
namespace corsalba::testing {

// WCAG 2 relative luminance of an sRGB colour, 0 (black) to 1 (white).
double relativeLuminance(QColor colour);
// WCAG 2 contrast ratio of two relative luminances, 1 to 21.
double contrastRatio(double first, double second);

// The pixels of the area where two same-sized snapshots differ: where a control's drawing lies.
QList<QPoint> differingPixels(const QImage& with, const QImage& without, const QRect& area);
// Of these pixels, those where the image shows exactly the same colour as the reference.
QList<QPoint> pixelsShowing(const QImage& image, const QImage& reference, const QList<QPoint>& pixels);
// Mean relative luminance of the image at these pixels (light adds up linearly).
double meanLuminance(const QImage& image, const QList<QPoint>& pixels);

// A straight frame line as found on a snapshot: the device pixels it covers.
struct FrameLine {
    QRect pixels;
    // Against the mean of what lies just above or left of it, and just below or right of it,
    // where another window does not hide that.
    std::optional<double> contrastBefore;
    std::optional<double> contrastAfter;
};

// What a search for a frame line along one edge of a box found, or why it failed.
struct FrameSearch {
    std::optional<FrameLine> line;
    QString fault;
};

// Looks for the frame line of ink along the edge of a box at device coordinate edge (a column
// for a vertical edge, a row for a horizontal one), between device coordinates from and to
// along it. Where the image is not hidden (hidden: device pixels covered by other windows),
// each step along must cross exactly one run of ink near the edge, the same run all along,
// so the line is whole, unsplit and straight; a step where other windows hide all of it is
// passed over.
FrameSearch findFrameLine(const QImage& image, QColor ink, Qt::Orientation orientation, int edge, int from, int to,
                          const QList<QRect>& hidden);

} // namespace corsalba::testing
