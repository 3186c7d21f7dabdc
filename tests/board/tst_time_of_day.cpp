// The clock the board re-seeds from (seconds since local midnight, fraction included), and the
// re-seed itself.
#include "board/random_source.h"

#include <QSet>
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

    // The clock moves on only every few milliseconds, and a round's set-up re-seeds before every
    // attempt of a draw: a rejected attempt must not come back.
    void reseedingWithAnUnchangedClockStillDrawsAnew()
    {
        constexpr float unchangedClock = 37041.5f;
        constexpr int attempts = 200;
        constexpr int drawsPerAttempt = 6;
        SystemRandomSource random;
        QSet<QList<float>> attemptsSeen;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            random.reseed(unchangedClock);
            QList<float> draws;
            for (int i = 0; i < drawsPerAttempt; ++i)
                draws << random.draw();
            QVERIFY2(!attemptsSeen.contains(draws), qPrintable(QStringLiteral("attempt %1 repeats an earlier one").arg(attempt)));
            attemptsSeen.insert(draws);
        }
    }
};

QTEST_MAIN(TimeOfDayTest)
#include "tst_time_of_day.moc"
