// The score tool and what our scores say: mistakes are caught with the bar they are in, and
// the turn music and the wrong-answer tune are written as they should sound.
#include "score.h"

#include <QFile>
#include <QTest>

#include <algorithm>

namespace {

constexpr std::uint8_t kStatusMask = 0xF0;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kPitchBend = 0xE0;
constexpr int kPercussionChannel = 9; // channel 10 as musicians count
constexpr int kBendCentre = 8192;
constexpr int kSemitoneDown = kBendCentre - 4096; // with the default bend range of two semitones

midigen::Score scoreNamed(const QString& name)
{
    QFile file(QStringLiteral(CORSALBA_SCORES_DIR) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing score %s", qPrintable(name));
    return midigen::parseScore(file.readAll().toStdString());
}

bool isNoteOff(const midigen::TimedEvent& event)
{
    const std::uint8_t status = event.bytes[0] & kStatusMask;
    return status == kNoteOff || (status == kNoteOn && event.bytes[2] == 0);
}

const char* kHeader = "tempo 120\nmeter 4/4\n"; // lines 1 and 2 of every score below

} // namespace

class ScoresTest : public QObject {
    Q_OBJECT

private slots:
    void mistakeIsNamed_data()
    {
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("message"); // what the error must say
        QTest::newRow("two voices on one channel")
            << u"voice a channel 3 program 1\nvoice b channel 3 program 2\na: | c4/1 |\nb: | c4/1 |\n"_qs
            << u"line 4: voices 'a' and 'b' are both on channel 3"_qs;
        QTest::newRow("a short third bar")
            << u"voice a channel 1 program 1\na: | c4/1 | d4/1 | e4/2 |\n"_qs << u"line 4: voice 'a', bar 3: it lasts 960 ticks"_qs;
        QTest::newRow("a long first bar on a later line")
            << u"voice a channel 1 program 1\na: |\na: c4/1 d4/4 |\n"_qs << u"line 5: voice 'a', bar 1: it lasts 2400 ticks"_qs;
        QTest::newRow("a bar from a pattern") // named at the pattern's line
            << u"voice a channel 1 program 1\npattern p: c4/2 |\na: | c4/1 | @p\n"_qs << u"line 4: voice 'a', bar 2"_qs;
        QTest::newRow("no bar line at the end")
            << u"voice a channel 1 program 1\na: | c4/1 | d4/1\n"_qs
            << u"at the end: voice 'a', bar 2: the voice must end with a bar line"_qs;
    }

    void mistakeIsNamed()
    {
        QFETCH(QString, score);
        QFETCH(QString, message);
        try {
            midigen::parseScore(kHeader + score.toStdString());
            QFAIL("the score was taken");
        } catch (const midigen::ScoreError& error) {
            QVERIFY2(QString::fromStdString(error.what()).contains(message), error.what());
        }
    }

    // A clock ticking on the beat would promise a countdown the game does not have.
    void turnMusicMarksNoTime()
    {
        const midigen::Score turn = scoreNamed(u"future.score"_qs);
        for (const midigen::Voice& voice : turn.voices)
            QVERIFY2(voice.channel != kPercussionChannel, voice.name.c_str());
    }

    // The wrong-answer tune ends on a note that droops a semitone: the bend reaches the whole
    // semitone before the note is let go, and does not spring back while the note rings out.
    void wrongAnswerDroopReachesItsNote()
    {
        const midigen::Score wrong = scoreNamed(u"silly.score"_qs);
        int drooping = 0;
        for (const midigen::Voice& voice : wrong.voices) {
            std::vector<midigen::TimedEvent> events = voice.events;
            std::ranges::stable_sort(events, {}, &midigen::TimedEvent::tick);
            const auto lastOff = std::ranges::find_if(events.rbegin(), events.rend(), isNoteOff);
            if (lastOff == events.rend())
                continue;
            int bendAtRelease = kBendCentre;
            bool springsBack = false;
            for (const midigen::TimedEvent& event : events) {
                if ((event.bytes[0] & kStatusMask) != kPitchBend)
                    continue;
                const int value = event.bytes[1] | (event.bytes[2] << 7);
                if (event.tick < lastOff->tick)
                    bendAtRelease = value;
                else if (event.tick < wrong.lengthTicks() && value != bendAtRelease)
                    springsBack = true;
            }
            if (bendAtRelease == kBendCentre)
                continue;
            ++drooping;
            QCOMPARE(bendAtRelease, kSemitoneDown);
            QVERIFY2(!springsBack, voice.name.c_str());
        }
        QVERIFY(drooping > 0);
    }
};

QTEST_MAIN(ScoresTest)
#include "tst_scores.moc"
