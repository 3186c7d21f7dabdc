/*
 * Renders the catalogue's pictures to images and judges them by size, coverage and colour, so
 * nothing is compared with stored reference images. The table of expected pictures drives the
 * checks common to them all, while later tests look at single drawings for what play needs of
 * them, such as a title inside its click zone. Limits are written in logical pixels and scaled by
 * the device pixel ratio before they meet an image, whose coordinates are physical. Two last tests
 * hold the program icon to its own drawing. The tests share only constant tables and helpers, so
 * they can run in any order.
 */
#include "identity.h"
#include "picture_measures.h"
#include "pictures/catalogue.h"

#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

#include <stdexcept>
#include <utility>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// Picks the coverage rule in rendersAtSizeTimesRatio: a Background must fill its rectangle, while
// Sprite and Pointer share the rule for cut-out shapes. Pointer also selects the rows of the hot
// spot test.
enum class Kind { Background, Sprite, Pointer };

struct Expected {
    const char* name;
    Kind kind;
    // In logical pixels, so the pixmap is this size times the ratio.
    QSize size;
    // In logical pixels from the top left corner; {} in the table means (0, 0), which is checked
    // too.
    QPoint hotSpot;
};

// The order counts: everyNameIsCatalogued compares this list with catalogue::names() position by
// position, so a new picture must go in at the same place in both.
const Expected expectedPictures[] = {
    {"mare", Kind::Background, {1000, 750}, {}},
    {"titolo", Kind::Background, {800, 600}, {}},
    {"lavagna", Kind::Background, {324, 243}, {}},
    {"nave1", Kind::Sprite, {100, 100}, {}},
    {"nave2", Kind::Sprite, {100, 100}, {}},
    {"nave3", Kind::Sprite, {100, 100}, {}},
    {"nave4", Kind::Sprite, {100, 100}, {}},
    {"nave5", Kind::Sprite, {100, 100}, {}},
    {"nave6", Kind::Sprite, {100, 100}, {}},
    {"relitto1", Kind::Sprite, {100, 100}, {}},
    {"relitto2", Kind::Sprite, {100, 100}, {}},
    {"relitto3", Kind::Sprite, {100, 100}, {}},
    {"relitto4", Kind::Sprite, {100, 100}, {}},
    {"relitto5", Kind::Sprite, {100, 100}, {}},
    {"relitto6", Kind::Sprite, {100, 100}, {}},
    {"sommergibile", Kind::Sprite, {100, 100}, {}},
    {"timone", Kind::Sprite, {100, 100}, {}},
    {"manina", Kind::Pointer, {32, 32}, {12, 1}},
    {"mirino", Kind::Pointer, {32, 32}, {16, 16}},
    {"penna", Kind::Pointer, {32, 32}, {16, 16}},
};

const qreal ratios[] = {1, 2};

// The image keeps the physical pixels: "mare" at ratio 2 comes out as 2000 by 1500, so areas
// measured on it must go through physical() first.
QImage rendered(const char* name, qreal ratio)
{
    return catalogue::picture(QString::fromLatin1(name)).pixmap(ratio).toImage();
}

// A rectangle given in logical pixels, in the physical pixels of an image at ratio.
QRect physical(const QRect& logical, qreal ratio)
{
    // Position and size are scaled separately. The rectangle (0, 75, 25, 25) at ratio 2 becomes
    // (0, 150, 50, 50), which covers rows 150 to 199.
    return QRect(qRound(logical.x() * ratio), qRound(logical.y() * ratio),
                 qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

// Green must stay below 90 here and exceed 170 in isYellow, so no pixel of the title counts as
// both name and note.
bool isStrongRed(QColor c)
{
    return c.red() > 170 && c.green() < 90 && c.blue() < 90;
}

// The limit on blue keeps white and pale grey out, which would pass on red and green alone.
bool isYellow(QColor c)
{
    return c.red() > 190 && c.green() > 170 && c.blue() < 110;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once for each row.
class PictureCatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void everyNameIsCatalogued()
    {
        QStringList expectedNames;
        for (const Expected& expected : expectedPictures)
            expectedNames.append(QString::fromLatin1(expected.name));
        QCOMPARE(catalogue::names(), expectedNames);
    }

    void picturesAreSharedByIdentity()
    {
        // The second name is put together at run time, so equality has to come from the name's
        // text and not from one shared literal.
        QCOMPARE(catalogue::picture(u"nave5"), catalogue::picture(QString("nave") + "5"));
        QVERIFY(catalogue::picture(u"nave5") != catalogue::picture(u"relitto5"));
        const QStringList names = catalogue::names();
        // Goes through all ordered pairs, a name with itself included, so two names that led to
        // one picture would fail as surely as one name that gave two.
        for (const QString& first : names)
            for (const QString& second : names)
                QCOMPARE(catalogue::picture(first) == catalogue::picture(second), first == second);
        QCOMPARE(catalogue::picture(u"timone").name(), QString("timone"));
    }

    void emptyNameIsTheEmptyPicture()
    {
        const Picture empty = catalogue::picture(u"");
        QVERIFY(empty.isEmpty());
        QCOMPARE(empty, Picture());
        QVERIFY(empty.pixmap(1).isNull());
    }

    void unknownNameThrows()
    {
        // The ships end at 6, so this is the first number past them. A mistyped name must throw
        // and not pass as the empty picture.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, catalogue::picture(u"nave7"));
    }

    void rendersAtSizeTimesRatio_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("ratio");
        // Twenty pictures at two ratios make forty rows, named like "mare@1x" and "mare@2x". The
        // row carries the index, and the test looks the expectation up again.
        for (int index = 0; index < int(std::size(expectedPictures)); ++index)
            for (qreal ratio : ratios)
                QTest::addRow("%s@%gx", expectedPictures[index].name, ratio) << index << ratio;
    }

    void rendersAtSizeTimesRatio()
    {
        QFETCH(int, index);
        QFETCH(qreal, ratio);
        const Expected& expected = expectedPictures[index];
        const Picture picture = catalogue::picture(QString::fromLatin1(expected.name));
        QCOMPARE(picture.size(), expected.size);
        QCOMPARE(picture.hotSpot(), expected.hotSpot);

        const QPixmap pixmap = picture.pixmap(ratio);
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        // QPixmap::size() counts physical pixels: "lavagna", 324 by 243, must give 648 by 486 at
        // ratio 2.
        QCOMPARE(pixmap.size(), expected.size * ratio);

        const QImage image = pixmap.toImage();
        const int pixels = image.width() * image.height();
        const int opaque = countPixels(image, image.rect(), isOpaque);
        if (expected.kind == Kind::Background) {
            // Asks for full alpha, not just isOpaque, because a single translucent pixel would let
            // whatever lies behind the background show through.
            QCOMPARE(countPixels(image, image.rect(), [](QColor c) { return c.alpha() == 255; }), pixels);
        } else {
            // QRect's right and bottom are the last column and row inside it, so the four corners
            // are real pixels, (99, 99) being the last of a sprite at ratio 1.
            const QRect all = image.rect();
            for (QPoint corner : {all.topLeft(), all.topRight(), all.bottomLeft(), all.bottomRight()})
                QCOMPARE(image.pixelColor(corner).alpha(), 0);
            // Something substantial is drawn, and it is not a filled square.
            QVERIFY2(opaque > pixels / 25, qPrintable(QString::number(opaque)));
            // For a sprite at ratio 1 the count must lie strictly between 400 and 7500 of 10000
            // pixels. Both limits grow with the image, so they hold at ratio 2 as well.
            QVERIFY2(opaque < pixels * 3 / 4, qPrintable(QString::number(opaque)));
        }
    }

    // The 2x rendering is the same picture as the 1x one, only finer.
    void doubleRatioShowsTheSamePicture_data()
    {
        QTest::addColumn<QString>("name");
        for (const Expected& expected : expectedPictures)
            QTest::newRow(expected.name) << QString::fromLatin1(expected.name);
    }

    void doubleRatioShowsTheSamePicture()
    {
        QFETCH(QString, name);
        const Picture picture = catalogue::picture(name);
        const QImage single = picture.pixmap(1).toImage();
        // Smooth scaling blends the finer pixels down to the 1x size, since differingShare needs
        // images of the same size. Edges still come out a little different, hence the tolerance of
        // 12 percent.
        const QImage reduced = picture.pixmap(2).toImage().scaled(single.size(), Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation);
        const double share = differingShare(single, reduced);
        QVERIFY2(share < 0.12, qPrintable(QString::number(share)));
    }

    // Blue-grey water with fine ripples all over and no horizon.
    void seaLooksLikeWater()
    {
        const QImage sea = rendered("mare", 1).convertToFormat(QImage::Format_RGB32);
        double red = 0, green = 0, blue = 0, ripple = 0;
        double topLightness = 0, bottomLightness = 0;
        // With 750 rows a quarter is 187. The top band is rows 0 to 186 and the bottom band rows
        // 562 to 748, so both hold 187 rows and their sums compare without averaging.
        const int quarter = sea.height() / 4;
        // Stops one row early because each pixel is compared with the one below it.
        for (int y = 0; y + 1 < sea.height(); ++y)
            for (int x = 0; x < sea.width(); ++x) {
                const QColor pixel = sea.pixelColor(x, y);
                red += pixel.red();
                green += pixel.green();
                blue += pixel.blue();
                ripple += std::abs(pixel.lightness() - sea.pixelColor(x, y + 1).lightness());
                if (y < quarter)
                    topLightness += pixel.lightness();
                else if (y >= sea.height() - 1 - quarter)
                    bottomLightness += pixel.lightness();
            }
        // Sums serve as well as means here, as the three channels are added over the same pixels.
        QVERIFY2(blue > green && green > red, "blue-grey");
        QVERIFY2(blue < red * 2.2, "greyish, not pure blue");
        // Leaves out the last row, which the loop never visits; otherwise the mean ripple would
        // come out too low.
        const double pixels = double(sea.width()) * (sea.height() - 1);
        QVERIFY2(ripple / pixels > 3, qPrintable(QString::number(ripple / pixels)));
        QVERIFY2(std::abs(topLightness - bottomLightness) < 0.08 * topLightness, "no horizon");
    }

    void pointersPointWithTheirDrawing_data()
    {
        QTest::addColumn<QString>("name");
        // Only pointers get rows, as the other pictures have no meaningful hot spot to test.
        for (const Expected& expected : expectedPictures)
            if (expected.kind == Kind::Pointer)
                QTest::newRow(expected.name) << QString::fromLatin1(expected.name);
    }

    void pointersPointWithTheirDrawing()
    {
        QFETCH(QString, name);
        const Picture pointer = catalogue::picture(name);
        for (qreal ratio : ratios) {
            const QImage image = pointer.pixmap(ratio).toImage();
            // The tip of the drawing touches the hot spot.
            const QRect aroundHotSpot = physical(QRect(pointer.hotSpot() - QPoint(1, 1), QSize(3, 3)), ratio);
            // The area is the hot spot's pixel and its neighbours: for "manina", (12, 1) gives the
            // 3 by 3 square at (11, 0), or 6 by 6 at (22, 0) when doubled. One opaque pixel in it
            // is enough.
            QVERIFY2(countPixels(image, aroundHotSpot, isOpaque) > 0, qPrintable(name));
        }
    }

    void wrecksLieLowAndKeepTheMarkerCornerClear_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("ratio");
        for (int ship = 1; ship <= 6; ++ship)
            for (qreal ratio : ratios)
                QTest::addRow("relitto%d@%gx", ship, ratio) << QString("relitto%1").arg(ship) << ratio;
    }

    void wrecksLieLowAndKeepTheMarkerCornerClear()
    {
        QFETCH(QString, name);
        QFETCH(qreal, ratio);
        const QImage image = catalogue::picture(name).pixmap(ratio).toImage();
        const QRect drawn = boundingBox(image, isOpaque);
        const double lowestRow = drawn.bottom() / ratio;
        // bottom() is the last drawn row, so 93.99 admits logical row 93 at either ratio: physical
        // row 187 at 2x gives 93.5 and passes, 188 gives 94 and fails.
        QVERIFY2(lowestRow >= 80 && lowestRow <= 93.99, qPrintable(QString::number(lowestRow)));
        QVERIFY2(drawn.top() / ratio >= 20, "the wreck stands in the lower part of the cell");

        // The bottom left quarter-width square of the 100 by 100 cell. Fewer than 62 of its 625
        // pixels may be covered at ratio 1, fewer than 250 of 2500 at ratio 2.
        const QRect markerCorner = physical(QRect(0, 75, 25, 25), ratio);
        const int covered = countPixels(image, markerCorner, isOpaque);
        QVERIFY2(covered < markerCorner.width() * markerCorner.height() / 10, qPrintable(QString::number(covered)));
    }

    void shipsAreClearlyDistinct()
    {
        // The second ship starts after the first, so the fifteen pairs are each compared once and
        // no ship meets itself.
        for (int first = 1; first <= 6; ++first)
            for (int second = first + 1; second <= 6; ++second) {
                // The bytes behind qPrintable live until the end of the full expression, long
                // enough for rendered() to read them. Keeping the pointer in a variable would
                // leave it dangling.
                const double share = differingShare(rendered(qPrintable(QString("nave%1").arg(first)), 1),
                                                    rendered(qPrintable(QString("nave%1").arg(second)), 1));
                QVERIFY2(share > 0.2, qPrintable(QString("nave%1 and nave%2 differ on %3 of the pixels")
                                                      .arg(first).arg(second).arg(share)));
            }
    }

    // The warships 2, 3 and 5 are told apart by their colours, not only by the angle they are
    // seen from.
    void warshipsDifferInColour()
    {
        constexpr double clearlyOtherColour = 40;
        // Averages opaque pixels only, so the transparent surroundings and the size of the hull do
        // not pull the colour.
        const auto colourOf = [](int ship) {
            const QImage image = rendered(qPrintable(QString("nave%1").arg(ship)), 1);
            return meanOpaqueColour(image, image.rect());
        };
        for (const auto& [first, second] : {std::pair(2, 3), std::pair(2, 5), std::pair(3, 5)}) {
            const double distance = colourDistance(colourOf(first), colourOf(second));
            QVERIFY2(distance > clearlyOtherColour, qPrintable(QString("nave%1 and nave%2 differ in colour by %3")
                                                                   .arg(first).arg(second).arg(distance)));
        }
    }

    void eachWreckIsNotItsShip()
    {
        // The limit is looser than the 0.2 between two ships, because a wreck may still resemble
        // the ship it came from.
        for (int ship = 1; ship <= 6; ++ship)
            QVERIFY(differingShare(rendered(qPrintable(QString("nave%1").arg(ship)), 1),
                                   rendered(qPrintable(QString("relitto%1").arg(ship)), 1)) > 0.05);
    }

    void titleNameLiesInTheClickZone_data()
    {
        QTest::addColumn<qreal>("ratio");
        for (qreal ratio : ratios)
            QTest::addRow("%gx", ratio) << ratio;
    }

    void titleNameLiesInTheClickZone()
    {
        QFETCH(qreal, ratio);
        const QImage image = rendered("titolo", ratio);
        // Built from two corners that both belong to the zone, so it is 578 by 82 logical pixels,
        // not 577 by 81.
        const QRect clickZone = physical(QRect(QPoint(112, 168), QPoint(689, 249)), ratio);
        const int all = countPixels(image, image.rect(), isStrongRed);
        const int inside = countPixels(image, clickZone, isStrongRed);
        // Equal counts mean that no strong red lies outside the zone; red used elsewhere in the
        // title would break this.
        QCOMPARE(all, inside);
        // Area grows with the square of the ratio: 6000 pixels at 1x become 24000 at 2x.
        QVERIFY2(inside > 6000 * ratio * ratio, qPrintable(QString::number(inside)));
        // The name spans most of the zone's width.
        QVERIFY(boundingBox(image, isStrongRed).width() > clickZone.width() * 3 / 4);
    }

    void titleNoteIsInsideTheWindow()
    {
        for (qreal ratio : ratios) {
            const QImage image = rendered("titolo", ratio);
            // The box spans all yellow in the picture, so one stray yellow pixel above or below
            // the note would stretch it past the limits that follow.
            const QRect note = boundingBox(image, isYellow);
            QVERIFY2(countPixels(image, note, isYellow) > 300 * ratio * ratio, "the note is readable");
            QVERIFY2(note.bottom() / ratio < 566, qPrintable(QString::number(note.bottom() / ratio)));
            QVERIFY2(note.top() / ratio > 520, qPrintable(QString::number(note.top() / ratio)));
        }
    }

    // Lettering is drawn as shapes in the drawings themselves: no drawing looks different, or
    // loses its letters, on a machine with other fonts.
    void noDrawingDependsOnInstalledFonts()
    {
        QStringList drawings{QStringLiteral(CORSALBA_TITLE_LETTERING)};
        for (QDirIterator it(":/pictures", {"*.svg"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            drawings << it.next();
        // Without this a search that found nothing would let the loop pass unnoticed. With twenty
        // names, more than ten drawings are needed.
        QVERIFY(drawings.size() > catalogue::names().size() / 2);
        for (const QString& drawing : drawings) {
            QFile file(drawing);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(drawing));
            const QByteArray source = file.readAll();
            QVERIFY2(QSvgRenderer(source).isValid(), qPrintable(drawing));
            // Searches the raw source, so even a comment in the drawing that holds either string
            // fails.
            QVERIFY2(!source.contains("<text") && !source.contains("font-family"), qPrintable(drawing + " writes text in a font"));
        }
    }

    void blackboardSurfaceIsPlainDarkTeal()
    {
        const QImage image = rendered("lavagna", 1);
        // Where the white text is written.
        const QRect writing(20, 20, 284, 190);
        // A colour such as (20, 60, 60) passes, with a lightness of 40. The count must equal the
        // whole area, 53960 pixels, so no grain or decoration may reach into it.
        const int darkTeal = countPixels(image, writing, [](QColor c) {
            return c.green() > c.red() + 20 && c.blue() > c.red() + 15 && c.lightness() < 110;
        });
        QCOMPARE(darkTeal, writing.width() * writing.height());
        const int orange = countPixels(image, QRect(0, 3, 324, 4), [](QColor c) {
            return c.red() > 200 && c.green() > 90 && c.green() < 190 && c.blue() < 90;
        });
        // The strip has four rows of 324 pixels, so more than half of it must be orange.
        QVERIFY(orange > 324 * 2);
    }

    // Every bitmap size the desktop is given, each the icon's drawing itself and not blank.
    // Up to the largest a window carries; the larger ones are the installed theme's.
    void programIconOffersTheWindowSizes_data()
    {
        QTest::addColumn<int>("side");
        for (const int side : identity::iconSides)
            QTest::addRow("%d", side) << side;
    }

    void programIconOffersTheWindowSizes()
    {
        QFETCH(int, side);
        const QIcon icon = catalogue::programIcon();
        // Checks both directions: sides up to the limit must be listed and larger ones must not.
        // The larger ones are still drawn on request, as the next lines require.
        QCOMPARE(icon.availableSizes().contains(QSize(side, side)), side <= catalogue::kLargestWindowIconSide);
        const QImage shown = icon.pixmap(QSize(side, side)).toImage();
        QCOMPARE(shown.size(), QSize(side, side));
        QVERIFY2(countPixels(shown, shown.rect(), isOpaque) > side * side / 2, "not blank");

        QImage drawing(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before drawing or the
        // comparison would read leftovers.
        drawing.fill(Qt::transparent);
        QPainter painter(&drawing);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QStringLiteral(CORSALBA_ICON_DRAWING)).render(&painter, QRectF(drawing.rect()));
        // Ends painting before the image is read and before the painter goes out of scope.
        painter.end();
        const double share = differingShare(shown, drawing);
        QVERIFY2(share < 0.01, qPrintable(QString::number(share)));
    }

    void programIconIsDrawnAtAnySize()
    {
        // Takes a size of its own choosing and probes fixed points, so a change to the icon's
        // layout means moving these coordinates too.
        const QImage large = catalogue::programIcon().pixmap(QSize(200, 200)).toImage();
        QCOMPARE(large.size(), QSize(200, 200));
        QCOMPARE(large.pixelColor(100, 140), QColor(Qt::white));
        const QColor titleBar = large.pixelColor(60, 45);
        QVERIFY(titleBar.blue() > titleBar.red() + 40 && titleBar.lightness() > 140);
    }
};

// Creates the application object before the tests run, which QPixmap needs.
QTEST_MAIN(PictureCatalogueTest)
#include "picture_catalogue_test.moc"
