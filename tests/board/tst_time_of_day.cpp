// The clock the board re-seeds from: seconds since local midnight, fraction included.
#include "board/random_source.h"

#include <QTest>
#include <QTime>

using namespace corsalba;

class TimeOfDayTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheLocalTimeOfDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        // Zones far from each other, so that a reading in the wrong zone cannot pass.
        QTest::newRow("UTC") << QByteArray("UTC0");
        QTest::newRow("14 hours east") << QByteArray("EAST-14");
        QTest::newRow("10 hours west") << QByteArray("WEST10");
    }

    void readsTheLocalTimeOfDay()
    {
        QFETCH(QByteArray, zone);
        qputenv("TZ", zone);
        tzset();
        // Late in the day a float holds the seconds to about 1/128.
        constexpr float rounding = 1.0f / 64;
        const QTime before = QTime::currentTime();
        const float seconds = secondsSinceMidnight();
        const QTime after = QTime::currentTime();
        if (after < before)
            QSKIP("midnight came during the reading");
        QVERIFY2(seconds >= before.msecsSinceStartOfDay() / 1000.0f - rounding &&
                     seconds <= after.msecsSinceStartOfDay() / 1000.0f + rounding,
                 qPrintable(QStringLiteral("%1 s, between %2 and %3").arg(seconds).arg(before.toString(), after.toString())));
    }

    void cleanupTestCase() { qunsetenv("TZ"); }
};

QTEST_MAIN(TimeOfDayTest)
#include "tst_time_of_day.moc"
