/*
 * Paints the pictures of the catalogue onto two PNG sheets per device pixel ratio, one for the
 * pictures up to 100 logical pixels wide and one for the wider ones. ContactSheet runs the same
 * layout twice, first without a painter to learn the height and then with one to draw, so both
 * runs must place things alike. The test data supplies the ratios, and the test checks that both
 * files are saved and reads the sprite sheet back for its width.
 */
#include "pictures/catalogue.h"
#include "test_output.h"

#include <QPainter>
#include <QtTest>

using namespace corsalba;

namespace {

constexpr int margin = 12;
constexpr int labelHeight = 18;
constexpr int sheetWidth = 1040; // logical pixels: room for the widest background
constexpr int checkerSquare = 8;

// Lays the pictures out left to right, wrapping like text, on a checkerboard that
// shows transparency; sprites are shown a second time over the sea.
class ContactSheet {
public:
    explicit ContactSheet(qreal ratio) : ratio_(ratio) {}

    // The image can't be made before its height is known, so the first layout call measures with a
    // null painter and the second draws on a sheet of that height.
    QImage paint(const QStringList& names)
    {
        QList<Picture> pictures;
        for (const QString& name : names)
            pictures.append(catalogue::picture(name));
        const int height = layout(pictures, nullptr);
        QImage sheet(QSize(sheetWidth, height) * ratio_, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that all drawing below uses logical coordinates. At
        // ratio 2 the sheet is 2080 physical pixels wide but is still drawn as 1040.
        sheet.setDevicePixelRatio(ratio_);
        QPainter painter(&sheet);
        paintChecker(painter, QRect(0, 0, sheetWidth, height));
        layout(pictures, &painter);
        return sheet;
    }

private:
    int layout(const QList<Picture>& pictures, QPainter* painter)
    {
        const Picture sea = catalogue::picture(u"mare");
        QPoint at(margin, margin);
        int rowHeight = 0;
        auto place = [&](const Picture& picture, bool overSea) {
            const QSize size = picture.size();
            // A picture 1016 wide at x = 12 ends at 1028, which just fits; one pixel more starts a
            // new row.
            if (at.x() + size.width() > sheetWidth - margin) {
                at = QPoint(margin, at.y() + rowHeight + labelHeight + margin);
                rowHeight = 0;
            }
            if (painter) {
                const QRect box(at, size);
                // The target box is logical, but the source rectangle counts the pixmap's own
                // pixels, hence the ratio on the size alone.
                if (overSea)
                    painter->drawPixmap(box, sea.pixmap(ratio_), QRect(QPoint(0, 0), size * ratio_));
                painter->drawPixmap(at, picture.pixmap(ratio_));
                painter->setPen(Qt::black);
                painter->drawText(QRect(at.x(), at.y() + size.height(), std::max(size.width(), 100), labelHeight),
                                  Qt::AlignLeft | Qt::AlignVCenter, picture.name());
            }
            // Narrow pictures still take 60 pixels: one 32 wide moves the next by 60 + 12 = 72.
            at.rx() += std::max(size.width(), 60) + margin;
            rowHeight = std::max(rowHeight, size.height());
        };
        for (const Picture& picture : pictures)
            place(picture, false);
        for (const Picture& picture : pictures)
            if (picture.size() == QSize(100, 100) || picture.size() == QSize(32, 32))
                place(picture, true);
        return at.y() + rowHeight + labelHeight + margin;
    }

    static void paintChecker(QPainter& painter, const QRect& area)
    {
        painter.fillRect(area, QColor(235, 235, 235));
        // Odd rows start one square further in: at y = 8 the first dark square is at x = 8, at y =
        // 16 it is at x = 0 again.
        for (int y = 0; y < area.height(); y += checkerSquare)
            for (int x = (y / checkerSquare) % 2 * checkerSquare; x < area.width(); x += 2 * checkerSquare)
                painter.fillRect(x, y, checkerSquare, checkerSquare, QColor(205, 205, 205));
    }

    qreal ratio_;
};

} // namespace

class PictureContactSheetTest : public QObject {
    Q_OBJECT

private slots:
    void writesContactSheets_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1x") << qreal(1);
        QTest::newRow("2x") << qreal(2);
    }

    // A sheet of every picture for a person to look at.
    void writesContactSheets()
    {
        QFETCH(qreal, ratio);
        QStringList small, backgrounds;
        for (const QString& name : catalogue::names())
            (catalogue::picture(name).size().width() > 100 ? backgrounds : small).append(name);

        const QString folder = testing::outputFolder();
        const QString sprites = QString("%1/pictures-sprites-%2x.png").arg(folder).arg(ratio);
        const QString large = QString("%1/pictures-backgrounds-%2x.png").arg(folder).arg(ratio);
        QVERIFY(ContactSheet(ratio).paint(small).save(sprites));
        QVERIFY(ContactSheet(ratio).paint(backgrounds).save(large));
        // A loaded image reports physical pixels, so the logical width is multiplied by the ratio.
        QCOMPARE(QImage(sprites).width(), qRound(sheetWidth * ratio));
    }
};

QTEST_MAIN(PictureContactSheetTest)
#include "picture_contact_sheet_test.moc"
