// The program as a whole process: without a display it says so and fails cleanly.
#include <QProcess>
#include <QTest>

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void withoutADisplayItSaysSoAndExits_data()
    {
        QTest::addColumn<QString>("display");
        QTest::newRow("no DISPLAY at all") << QString();
        QTest::newRow("a DISPLAY whose server is not running") << QStringLiteral(":97");
    }
    void withoutADisplayItSaysSoAndExits()
    {
        QFETCH(QString, display);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(variable));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CORSALBA_PROGRAM), {});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(program.readAllStandardError().contains("no graphical display"));
    }
};

QTEST_MAIN(StartUpTest)
#include "tst_start_up.moc"
