// What the title, instructions and credits screens show, written out for a person to look at.
#include "controls/form_window.h"
#include "controls/windowless.h"
#include "pictures/catalogue.h"
#include "program_fixture.h"
#include "screen_driver.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "screens/form3_instructions.h"
#include "screens/form3_instructions_layout.h"
#include "screens/form4_credits.h"
#include "screens/form4_credits_layout.h"

#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// Pixels of the image inside the box that are close to the colour.
int pixelsNear(const QImage& image, const QRect& box, QColor colour, int tolerance = 40)
{
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor seen = image.pixelColor(x, y);
            count += std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                         std::abs(seen.blue() - colour.blue()) <
                     tolerance;
        }
    }
    return count;
}

// Rows of the box that hold text of the colour.
QList<int> inkedRows(const QImage& image, const QRect& box, QColor colour)
{
    QList<int> rows;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        if (pixelsNear(image, QRect(box.left(), y, box.width(), 1), colour) > 0)
            rows << y;
    }
    return rows;
}

} // namespace

class ScreenLooksTest : public QObject {
    Q_OBJECT

private slots:
    void theTitleNameLiesUnderTheClickZone()
    {
        ProgramFixture fixture;
        FormWindow& title = fixture.program().title().window();
        const QImage seen = snapshot(title);
        QVERIFY(save(seen, "title.png"));
        const QRect zone = title[form2::nameZone].geometry();
        const QRect lettering(QPoint(112, 168), QPoint(688, 248));
        QVERIFY(zone.contains(lettering));
        QVERIFY(pixelsNear(seen, lettering, QColor(0xD0, 0x20, 0x20), 120) > 2000);
    }

    void instructionLinesWrapAndAreCutToTheirBoxes()
    {
        ProgramFixture fixture;
        click(fixture.program().title().window(), form2::instructionsWheel);
        FormWindow& instructions = fixture.program().instructions().window();
        const QImage seen = snapshot(instructions);
        QVERIFY(save(seen, "instructions.png"));
        const QColor ink(0xC0, 0xFF, 0xFF);
        // Line 8 is two lines high and its text takes both; line 10 has room for one.
        const QRect twoLines = instructions[form3::line(8)].geometry();
        const QList<int> rows = inkedRows(seen, twoLines, ink);
        QVERIFY(!rows.isEmpty());
        QVERIFY2(rows.last() - rows.first() > twoLines.height() / 2, "line 8 shows no second line");
        // Between the lines the sea shows untouched: no cut line peeps out below a label (a first
        // line taller than its box is shown whole).
        // (Columns clear of the ship pictures.)
        const QImage sea = catalogue::picture(u"mare").pixmap(1).toImage();
        const int clearLeft = 210, clearRight = 620;
        for (int number = 1; number < 12; ++number) {
            const QRect box = instructions[form3::line(number)].paintedArea();
            const QRect next = instructions[form3::line(number + 1)].geometry();
            for (int y = box.bottom() + 1; y < next.top(); ++y)
                for (int x = clearLeft; x <= clearRight; ++x)
                    QVERIFY2(seen.pixel(x, y) == sea.pixel(x, y), qPrintable(QStringLiteral("below line %1").arg(number)));
        }
    }

    void creditsAreWrittenInChalk()
    {
        ProgramFixture fixture;
        click(fixture.program().title().window(), form2::info);
        FormWindow& credits = fixture.program().credits().window();
        const QImage seen = snapshot(credits);
        QVERIFY(save(seen, "credits.png"));
        QCOMPARE(credits.size(), QSize(322, 240));
        for (const auto& label : {form4::ok, form4::webAddress, form4::freewareLine, form4::firstContact,
                                  form4::secondContact, form4::contactRequest})
            QVERIFY2(pixelsNear(seen, credits[label].geometry(), Qt::white, 60) > 20, qPrintable(label.name));
        QVERIFY(save(snapshot(fixture.program().title().window()), "title-under-credits.png"));
    }
};

QTEST_MAIN(ScreenLooksTest)
#include "tst_screen_looks.moc"
