// The layouts' drive-letter media folder maps onto our own data folder, file names exactly,
// and nothing outside that folder is ever reached.
#include "layouts/vocabulary.h"
#include "sound/media_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace corsalba;

// Checks how a file name from a layout is turned into a path in the local media folder, and where
// that folder is by default. Each row gives a layout name and the expected file name, with an
// empty one meaning that the name is refused. The mapping works on text alone, so the folder used
// here need not exist.
class MediaFolderTest : public QObject {
    Q_OBJECT

private slots:
    void mapping_data()
    {
        QTest::addColumn<QString>("layoutName");
        QTest::addColumn<QString>("expected"); // relative to the media folder; empty: refused
        // Ends with its separator, so a row only appends a file name, and the folder alone amounts
        // to an empty name.
        const QString folder = layout::mediaFolder.toString();
        QTest::newRow("title music") << folder + u"ADVENTUR.mid"_qs << u"ADVENTUR.mid"_qs;
        QTest::newRow("upper-case extension") << folder + u"SILLY.MID"_qs << u"SILLY.MID"_qs;
        QTest::newRow("case kept") << folder + u"future.mid"_qs << u"future.mid"_qs;
        QTest::newRow("another folder") << u"C:\\Programmi\\Altro\\TAPS.MID"_qs << QString();
        QTest::newRow("folder case differs") << u"C:\\PROGRAMMI\\Corsalba20\\Midi\\TAPS.MID"_qs << QString();
        QTest::newRow("no folder") << u"TAPS.MID"_qs << QString();
        QTest::newRow("folder alone") << folder << QString();
        QTest::newRow("sub-folder") << folder + u"sub\\TAPS.MID"_qs << QString();
        QTest::newRow("parent by backslash") << folder + u"..\\..\\secret"_qs << QString();
        QTest::newRow("parent by slash") << folder + u"../secret"_qs << QString();
        QTest::newRow("parent itself") << folder + u".."_qs << QString();
        QTest::newRow("absolute Unix path") << folder + u"/etc/passwd"_qs << QString();
        // Has no slash or backslash in the file name, so the colon must be enough to refuse it.
        QTest::newRow("drive inside") << folder + u"D:TAPS.MID"_qs << QString();
        QTest::newRow("control character") << folder + u"TAPS\nMID"_qs << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void mapping()
    {
        QFETCH(QString, layoutName);
        QFETCH(QString, expected);
        // A refused name must give an empty path, not the bare folder: "TAPS.MID" without its
        // folder gives nothing.
        QCOMPARE(sound::localMediaPath(u"/data/corsalba/Midi"_qs, layoutName), expected.isEmpty() ? QString() : u"/data/corsalba/Midi/"_qs + expected);
    }

    void defaultFolderIsBesideTheProgramOrInstalled()
    {
        const QString programDir = QCoreApplication::applicationDirPath();
        const QString folder = sound::defaultMediaFolder();
        // For a program in /usr/bin the second choice is /usr/share/corsalba/Midi, once cleanPath
        // has resolved the "..".
        QVERIFY2(folder == programDir + u"/Midi"_qs || folder == QDir::cleanPath(programDir + u"/../share/corsalba/Midi"_qs),
                 qPrintable(folder));
    }
};

QTEST_MAIN(MediaFolderTest)
#include "tst_media_folder.moc"
