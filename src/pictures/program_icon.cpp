#include "pictures/catalogue.h"

#include "identity.h"
#include "pictures/svg_rendering.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <iterator>
#include <vector>

namespace corsalba::catalogue {

namespace {

const QString iconPath = QStringLiteral(":/pictures/icon/corsalba.svg");

QImage renderIcon(QSize size)
{
    return pictures::renderSvg(iconPath, size, 1);
}

std::vector<int> windowSides()
{
    std::vector<int> sides;
    std::ranges::copy_if(identity::iconSides, std::back_inserter(sides),
                         [](int side) { return side <= kLargestWindowIconSide; });
    return sides;
}

// Rendered once, by whichever thread asks first; another asking meanwhile waits for it.
const std::vector<QImage>& iconAtEverySide()
{
    static const std::vector<QImage> images = [] {
        std::vector<QImage> rendered;
        for (int side : windowSides())
            rendered.push_back(renderIcon(QSize(side, side)));
        return rendered;
    }();
    return images;
}

// Names its sides without rendering, so that making a window does not wait for them; gives
// the drawing rendered at the size asked, with its transparency.
class ProgramIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        for (const QImage& image : iconAtEverySide()) {
            if (image.size() == size)
                return QPixmap::fromImage(image);
        }
        return QPixmap::fromImage(renderIcon(size));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QIconEngine* clone() const override { return new ProgramIconEngine; }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : windowSides())
            sizes.append(QSize(side, side));
        return sizes;
    }
};

} // namespace

QIcon programIcon()
{
    return QIcon(new ProgramIconEngine);
}

void renderProgramIcon()
{
    iconAtEverySide();
}

} // namespace corsalba::catalogue
