// The program renders the title screen's pictures ahead as it is made, so that its first paint
// finds each of them rendered or under way, at the ratio the paint asks for: the paint starts
// no rendering of its own. Run at the screen's ratio and again at twice it.
#include "controls/form_window.h"
#include "pictures/catalogue.h"
#include "recording_sequencer.h"
#include "screen_driver.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "screens/program.h"
#include "scripted_random.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// Every rendering the catalogue has, done, under way or booked, as "name@ratio".
QStringList catalogueRenderings()
{
    QStringList renderings;
    for (const QString& name : catalogue::names()) {
        for (qreal ratio : catalogue::picture(name).renderingRatios())
            renderings << QStringLiteral("%1@%2").arg(name).arg(ratio);
    }
    return renderings;
}

// Every picture the title screen's layout names: its background, pictures and pointers.
QSet<QString> titlePictures()
{
    const layout::Screen& title = layout::titleScreen();
    QSet<QString> names{title.picture};
    for (const layout::Control& control : title.controls)
        names << control.picture << control.mouseIcon;
    names.remove(QString());
    return names;
}

} // namespace

class FirstPaintTest : public QObject {
    Q_OBJECT

private slots:
    void titlePicturesAreUnderWayBeforeTheFirstPaint()
    {
        QVERIFY2(catalogueRenderings().isEmpty(), "nothing is rendered before the program is made");
        ChannelRecorder recorder;
        ScriptedRandom random;
        Program program(random, recorder, [] {});

        const QStringList ahead = catalogueRenderings();
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        QVERIFY2(ahead.contains(QStringLiteral("titolo@%1").arg(ratio)), qPrintable(ahead.join(u' ')));
        for (const QString& rendering : ahead)
            QVERIFY2(titlePictures().contains(rendering.section(u'@', 0, 0)), qPrintable(rendering));

        program.start();
        const QImage firstPaint = snapshot(program.title().window());
        QCOMPARE(firstPaint.devicePixelRatio(), ratio);
        QCOMPARE(catalogueRenderings(), ahead);
    }
};

QTEST_MAIN(FirstPaintTest)
#include "tst_first_paint.moc"
