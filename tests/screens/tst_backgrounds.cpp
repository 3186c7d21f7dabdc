// A screen's background, its largest picture, is let go when the screen unloads, unless the
// screen shown next paints the same picture: the instructions and the board share the sea.
#include "controls/form_window.h"
#include "pictures/catalogue.h"
#include "program_fixture.h"
#include "screen_driver.h"
#include "screens/form1_board.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "screens/form3_instructions.h"
#include "screens/form3_instructions_layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

class BackgroundsTest : public QObject {
    Q_OBJECT

private slots:
    void keptForTheNextScreenOnlyIfItPaintsItToo()
    {
        ProgramFixture fixture;
        Program& program = fixture.program();
        const Picture sea = catalogue::picture(u"mare");
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        // The same rendering is handed out until it is let go; then a new one is made.
        const auto rendering = [&] { return sea.pixmap(ratio).cacheKey(); };

        click(program.title().window(), form2::instructionsWheel);
        const qint64 onInstructions = rendering();
        click(program.instructions().window(), form3::toBoard);
        QVERIFY(program.board().isLoaded());
        QCOMPARE(rendering(), onInstructions);

        click(program.board().window(), form1::backWheel);
        QVERIFY(program.title().isLoaded());
        QVERIFY(rendering() != onInstructions);
    }
};

QTEST_MAIN(BackgroundsTest)
#include "tst_backgrounds.moc"
