// The screen layouts are data: check that the data is whole and consistent.
#include "pictures/catalogue.h"
#include "screens/all_screens.h"

#include <QSet>
#include <QTest>

using namespace corsalba;

// Walks the controls of every screen in layout::allScreens() without opening a window. Each slot
// makes its own pass and shares no state with the others, so they can run in any order. A failed
// check leaves its slot at once, so only the first fault of each kind is reported per run.
class LayoutsTest : public QObject {
    Q_OBJECT

private slots:
    void everyPictureAndPointerIsInTheCatalogue()
    {
        const QStringList known = catalogue::names();
        for (const layout::Screen* screen : layout::allScreens()) {
            // An empty name means no picture and passes; any other must match a catalogue name
            // exactly.
            if (!screen->picture.isEmpty())
                QVERIFY2(known.contains(screen->picture), qPrintable(screen->name));
            for (const auto& control : screen->controls) {
                for (const QString& picture : {control.picture, control.mouseIcon}) {
                    if (!picture.isEmpty())
                        QVERIFY2(known.contains(picture), qPrintable(screen->name + "." + control.name + ": " + picture));
                }
            }
        }
    }

    void noControlNameRepeatsWithinAScreen()
    {
        for (const layout::Screen* screen : layout::allScreens()) {
            // Made anew for each screen, so two screens may use the same control name.
            QSet<QString> seen;
            for (const auto& control : screen->controls) {
                QVERIFY2(!seen.contains(control.name), qPrintable(screen->name + "." + control.name));
                seen.insert(control.name);
            }
        }
    }

    void focusOrderHasNoTies()
    {
        for (const layout::Screen* screen : layout::allScreens()) {
            QSet<int> seen;
            for (const auto& control : screen->controls) {
                // Negative indexes are left out and may repeat; 0 counts, so a second 0 on the
                // same screen fails.
                if (control.tabIndex < 0)
                    continue;
                QVERIFY2(!seen.contains(control.tabIndex), qPrintable(screen->name + "." + control.name));
                seen.insert(control.tabIndex);
            }
        }
    }

    void channelsPlayFilesOfTheMediaFolder()
    {
        const QString mediaFolder = QStringLiteral("C:\\Programmi\\Corsalba20\\Midi\\");
        for (const layout::Screen* screen : layout::allScreens()) {
            for (const auto& control : screen->controls) {
                if (control.kind != layout::Kind::MediaControl)
                    continue;
                // Compares text only, case included, and never looks on the disk. The closing
                // backslash keeps out a sibling folder such as Midi2.
                QVERIFY(control.fileName.startsWith(mediaFolder));
                QCOMPARE(control.deviceType, QStringLiteral("Sequencer"));
                QVERIFY(!control.visible);
            }
        }
    }
};

QTEST_MAIN(LayoutsTest)
#include "tst_layouts.moc"
