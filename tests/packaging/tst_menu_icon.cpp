// The menu icon's bitmaps as the package installs them: at every side a ship on the sea under
// the sky, and the tile's edges on whole pixels (a drawing that lands between pixels blurs).
// A sheet of all sides, on light and dark panels, goes to the test output for a person.
#include "identity.h"
#include "test_output.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

constexpr int kClear = 8;    // alpha at or below: nothing drawn
constexpr int kOpaque = 247; // alpha at or above: fully drawn

QImage menuIcon(int side)
{
    return QImage(QStringLiteral(CORSALBA_MENU_ICON_FOLDER "/%1x%1/%2.png").arg(side).arg(corsalba::identity::appId))
        .convertToFormat(QImage::Format_ARGB32);
}

// Pixels of the line that are neither clear nor opaque.
QList<int> halfDrawn(const QImage& icon, bool row, int at)
{
    QList<int> found;
    const int length = row ? icon.width() : icon.height();
    for (int i = 0; i < length; ++i) {
        const int alpha = qAlpha(row ? icon.pixel(i, at) : icon.pixel(at, i));
        if (alpha > kClear && alpha < kOpaque)
            found.append(i);
    }
    return found;
}

bool anyPixel(const QImage& icon, QRect area, bool (*test)(QColor))
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test(icon.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

bool isSky(QColor colour)
{
    return colour.alpha() == 255 && colour.blue() > 200 && colour.blue() > colour.red() + 30;
}

bool isSea(QColor colour)
{
    return colour.alpha() == 255 && colour.blue() > colour.red() + 30 && colour.lightness() < 150;
}

bool isHullWhite(QColor colour)
{
    return colour.alpha() == 255 && colour.red() > 215 && colour.green() > 215 && colour.blue() > 215;
}

} // namespace

class MenuIconTest : public QObject {
    Q_OBJECT

private slots:
    // Not a check: the sheet a person looks at.
    void initTestCase()
    {
        constexpr int margin = 8;
        int width = margin;
        for (const int side : corsalba::identity::iconSides)
            width += side + margin;
        const int largest = corsalba::identity::iconSides.back();
        QImage sheet(width, 2 * (largest + 2 * margin), QImage::Format_ARGB32);
        QPainter painter(&sheet);
        for (const auto& [top, panel] : {std::pair{0, QColor(Qt::white)}, std::pair{largest + 2 * margin, QColor(40, 40, 46)}}) {
            painter.fillRect(0, top, width, largest + 2 * margin, panel);
            int x = margin;
            for (const int side : corsalba::identity::iconSides) {
                painter.drawImage(x, top + margin, menuIcon(side));
                x += side + margin;
            }
        }
        painter.end();
        const QString path = corsalba::testing::outputFolder() + QStringLiteral("/menu-icon.png");
        if (!sheet.save(path))
            qWarning("could not write %s", qPrintable(path));
    }

    void shipOnTheSeaAtEverySide_data()
    {
        QTest::addColumn<int>("side");
        for (const int side : corsalba::identity::iconSides)
            QTest::addRow("%d", side) << side;
    }
    void shipOnTheSeaAtEverySide()
    {
        QFETCH(int, side);
        const QImage icon = menuIcon(side);
        QCOMPARE(icon.size(), QSize(side, side));

        // The tile's straight edges, crossed by the middle row and column, in one step.
        for (const bool row : {true, false}) {
            for (const int at : {side / 2 - 1, side / 2}) {
                const QList<int> soft = halfDrawn(icon, row, at);
                QVERIFY2(soft.isEmpty(), qPrintable(QStringLiteral("%1 %2 is half drawn at %3")
                                                        .arg(row ? "row" : "column")
                                                        .arg(at)
                                                        .arg(soft.value(0))));
            }
        }

        const auto band = [side](double top, double bottom) {
            return QRect(QPoint(side / 4, int(top * side)), QPoint(side * 3 / 4, int(bottom * side) - 1));
        };
        QVERIFY2(anyPixel(icon, band(0.1, 0.25), isSky), "no sky at the top");
        QVERIFY2(anyPixel(icon, band(0.8, 0.9), isSea), "no sea at the bottom");
        QVERIFY2(anyPixel(icon, band(0.3, 0.7), isHullWhite), "no white ship between sky and sea");
    }
};

QTEST_MAIN(MenuIconTest)
#include "tst_menu_icon.moc"
