// Every screen at a device pixel ratio of 2 (the test runs with QT_SCALE_FACTOR=2): the layout
// keeps its logical pixels, and pictures and pointers are drawn from their sources at full
// resolution, not upscaled from 1x. Writes screen-<name>@2x.png for a person to look at.
#include "controls/form_window.h"
#include "controls/units.h"
#include "controls/windowless.h"
#include "pictures/catalogue.h"
#include "program_fixture.h"
#include "screen_driver.h"
#include "screens/all_screens.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "screens/form3_instructions.h"
#include "screens/form3_instructions_layout.h"
#include "screens/form4_credits.h"
#include "screens/form4_credits_layout.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr qreal highDensity = 2;
// Mean difference per colour channel (0..255) still taken for the same rendering.
constexpr double sameRendering = 1.0;
// How much closer the screen must be to the 2x rendering than to an upscaled 1x one.
constexpr double sharpnessMargin = 3.0;

struct Destination {
    const char* screen;
    QString leadingControl; // on the title screen, where the program starts; empty: none
    Form& (*form)(Program&);
};
const Destination destinations[] = {
    {"title", QString(), [](Program& program) -> Form& { return program.title(); }},
    {"board", form2::nameZone.name, [](Program& program) -> Form& { return program.board(); }},
    {"instructions", form2::instructionsWheel.name, [](Program& program) -> Form& { return program.instructions(); }},
    {"credits", form2::info.name, [](Program& program) -> Form& { return program.credits(); }},
};

Form& open(Program& program, const QString& screen)
{
    for (const Destination& destination : destinations) {
        if (screen != QLatin1String(destination.screen))
            continue;
        if (!destination.leadingControl.isEmpty())
            click(program.title().window(), destination.leadingControl);
        return destination.form(program);
    }
    qFatal("no screen %s", qPrintable(screen));
}

double meanDifference(const QImage& a, const QImage& b)
{
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    double total = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y), q = second.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return total / (3.0 * first.width() * first.height());
}

// What the box of the screen shows at this ratio, painted from the catalogue's renderings
// at that ratio: the background, and the picture (if any) over it, filling the box.
QImage rendering(const layout::Screen& screen, const QRect& box, const Picture& picture, qreal ratio)
{
    QImage canvas(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    QPainter painter(&canvas);
    painter.translate(-box.topLeft());
    painter.fillRect(box, screen.backColor);
    painter.drawPixmap(0, 0, catalogue::picture(screen.picture).pixmap(ratio));
    if (!picture.isEmpty())
        painter.drawPixmap(box, picture.pixmap(ratio * box.width() / picture.size().width()));
    return canvas;
}

QCursor pointerOf(const FormWindow& window, const QString& controlName)
{
    QObject* control = window.control(controlName);
    if (auto* windowless = qobject_cast<WindowlessControl*>(control))
        return windowless->cursor();
    return qobject_cast<QWidget*>(control)->cursor();
}

} // namespace

class HighDensityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), highDensity); }

    void screensAreSharpAtRatio2_data()
    {
        QTest::addColumn<QString>("sample"); // a picture, or empty: the background
        QTest::addColumn<QRect>("area");     // the part compared, where no text covers it; empty: the picture's box
        QTest::addColumn<QString>("pointed"); // a control with a pointer of its own
        QTest::addColumn<QString>("pointer");
        QTest::newRow("title") << form2::topRightShip.name << QRect() << form2::instructionsWheel.name << "manina";
        QTest::newRow("board") << form1::submarine.name << QRect() << form1::casella(1).name << "mirino";
        QTest::newRow("instructions") << form3::submarine.name << QRect(672, 470, 116, 86) << form3::quitWheel.name
                                      << "manina";
        QTest::newRow("credits") << QString() << QRect(0, 190, 130, 50) << form4::ok.name << "manina";
    }
    void screensAreSharpAtRatio2()
    {
        QFETCH(QString, sample);
        QFETCH(QRect, area);
        QFETCH(QString, pointed);
        QFETCH(QString, pointer);
        ProgramFixture fixture;
        Form& form = open(fixture.program(), QString::fromLatin1(QTest::currentDataTag()));
        FormWindow& window = form.window();
        const layout::Screen& screen = form.screen();

        QCOMPARE(window.size(), clientSizeInPixels(screen));
        const QImage seen = snapshot(window);
        QCOMPARE(seen.devicePixelRatio(), highDensity);
        QCOMPARE(seen.size(), window.size() * highDensity);
        QVERIFY(save(seen, QStringLiteral("screen-%1@2x.png").arg(QTest::currentDataTag())));

        const layout::Named<Image> sampled {sample};
        const Picture picture = sample.isEmpty() ? Picture() : window[sampled].picture();
        const QRect box = sample.isEmpty() ? area : window[sampled].geometry();
        const QRect compared = area.isEmpty() ? box : area;
        const auto cut = [&](const QImage& image, const QRect& from) {
            return image.copy(QRect((compared.topLeft() - from.topLeft()) * highDensity, compared.size() * highDensity));
        };
        const QImage shown = cut(seen, window.rect());
        const QImage sharp = cut(rendering(screen, box, picture, highDensity), box);
        const QImage upscaled = cut(rendering(screen, box, picture, 1).scaled(box.size() * highDensity,
                                                                               Qt::IgnoreAspectRatio,
                                                                               Qt::SmoothTransformation),
                                    box);
        const double fromSharp = meanDifference(shown, sharp);
        const double fromUpscaled = meanDifference(shown, upscaled);
        QVERIFY2(fromSharp < sameRendering, qPrintable(QString::number(fromSharp)));
        QVERIFY2(fromUpscaled > sharpnessMargin * fromSharp + sameRendering,
                 qPrintable(QStringLiteral("%1 against %2").arg(fromUpscaled).arg(fromSharp)));

        const QPixmap drawn = pointerOf(window, pointed).pixmap();
        QCOMPARE(drawn.devicePixelRatio(), highDensity);
        const QPixmap source = catalogue::picture(pointer).pixmap(highDensity);
        QCOMPARE(drawn.size(), source.size());
        QCOMPARE(drawn.toImage(), source.toImage());
    }

    // A face made only of bitmaps stays at its bitmap size when drawn at ratio 2.
    void everyTextIsDrawnWithAnOutlineFace()
    {
        for (const layout::Screen* screen : layout::allScreens()) {
            for (const layout::Control& control : screen->controls) {
                const QString face = QFontInfo(toQFont(control.font)).family();
                QVERIFY2(QFontDatabase::isSmoothlyScalable(face),
                         qPrintable(screen->name + "." + control.name + " is drawn in " + face));
            }
        }
    }
};

QTEST_MAIN(HighDensityTest)
#include "tst_hidpi.moc"
