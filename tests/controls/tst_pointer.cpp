// The mouse pointer over the windowless controls follows their state, as set by a handler.
#include "board/round.h"
#include "controls/form_window.h"
#include "controls/surface.h"
#include "controls/windowless.h"
#include "recording_sequencer.h"
#include "screens/form1_board_layout.h"

#include <QCursor>
#include <QTest>

using namespace corsalba;

class PointerTest : public QObject {
    Q_OBJECT

private slots:
    void followsAControlThatChangesUnderTheRestingPointer()
    {
        testing::ChannelRecorder sound; // unheard
        FormWindow window(layout::boardScreen(), sound);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Surface& surface = window.surface();
        Image& cell = window[form1::casella(5)];
        QCursor::setPos(surface.mapToGlobal(cell.geometry().center()));
        QTRY_COMPARE(surface.cursor(), cell.cursor());
        QVERIFY(cell.cursor() != QCursor(Qt::ArrowCursor));

        // A handler turns every cell off and one back on: the pointer is worked out once it returns.
        for (int number = 1; number <= Round::cells; ++number)
            window[form1::casella(number)].setEnabled(false);
        QCOMPARE(surface.cursor(), cell.cursor());
        QCoreApplication::processEvents();
        QCOMPARE(surface.cursor(), QCursor(Qt::ArrowCursor));

        cell.setEnabled(true);
        QCoreApplication::processEvents();
        QCOMPARE(surface.cursor(), cell.cursor());
    }
};

QTEST_MAIN(PointerTest)
#include "tst_pointer.moc"
