#include "layouts/pictures/catalogue.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace corsalba::catalogue {

namespace {

const QString iconPath = QStringLiteral(":/pictures/icon/corsalba.svg");
constexpr int iconSides[] = {16, 32, 48, 64, 128, 256};

// Draws the icon's SVG at whatever size is asked, and names the sizes window
// managers and installers look for (Qt's own SVG engine names none).
class ProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        QSvgRenderer(iconPath).render(painter, rect);
    }

    QIconEngine* clone() const override { return new ProgramIconEngine; }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : iconSides)
            sizes.append(QSize(side, side));
        return sizes;
    }
};

} // namespace

QIcon programIcon()
{
    return QIcon(new ProgramIconEngine);
}

} // namespace corsalba::catalogue
