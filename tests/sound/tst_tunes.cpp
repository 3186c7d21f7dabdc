// Our four tunes, as built: lengths in their ranges, sound levels that are heard without
// clipping, and music that runs on over its loop point without a gap or a jump in level.
#include "offline_channels.h"

#include "controls/media_control.h"
#include "sound/cues.h"
#include "sound/media_folder.h"
#include "sound/midi_file.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr float kLoudestAllowed = 0.9f; // headroom below clipping
constexpr float kQuietestPeak = 0.15f;  // a tune must be clearly heard
constexpr double kWindow = 0.05;        // seconds: short enough to catch a gap at the loop point
constexpr double kAroundLoopPoint = 1.0;

double rms(const Rendering& rendering, double from, double to)
{
    const auto frame = [](double seconds) { return qsizetype(seconds * sound::FluidSynthDevice::kSampleRate); };
    double sum = 0.0;
    for (qsizetype at = frame(from); at < frame(to); ++at)
        sum += double(rendering.magnitudes[at]) * rendering.magnitudes[at];
    return std::sqrt(sum / double(frame(to) - frame(from)));
}

} // namespace

class TunesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        sound::sharedSoundFont().waitUntilFinished();
        sound::setMediaFolder(builtTunesFolder());
    }

    void tune_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("shortest");
        QTest::addColumn<double>("longest");
        QTest::addColumn<bool>("loops");
        QTest::newRow("title music") << u"ADVENTUR.mid"_qs << 20.0 << 40.0 << true;
        QTest::newRow("turn music") << u"FUTURE.MID"_qs << 10.0 << 20.0 << true;
        QTest::newRow("right answer") << u"TAPS.MID"_qs << 2.0 << 4.0 << false;
        QTest::newRow("wrong answer") << u"SILLY.MID"_qs << 2.0 << 4.0 << false;
    }

    void tune()
    {
        QFETCH(QString, name);
        QFETCH(double, shortest);
        QFETCH(double, longest);
        QFETCH(bool, loops);
        QFile file(builtTunesFolder() + u'/' + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<sound::MidiFileSummary> summary = sound::inspectMidiFile(file.readAll());
        QVERIFY(summary);
        QVERIFY2(summary->seconds >= shortest && summary->seconds <= longest, qPrintable(QString::number(summary->seconds)));

        OfflineChannels channels(sound::sharedSoundFont());
        MediaControl channel(u"MMControl1"_qs, layoutFileName(name));
        if (loops)
            cues::loopOnDone(channel);
        channel.setCommand(u"Open");
        channel.setCommand(u"Play");
        const Rendering rendering = channels.render(channel, summary->seconds + kAroundLoopPoint);
        const float peak = rendering.peak();
        QVERIFY2(peak >= kQuietestPeak && peak <= kLoudestAllowed, qPrintable(QString::number(peak)));
        if (!loops)
            return;

        const double loopPoint = summary->seconds;
        const double before = rms(rendering, loopPoint - kAroundLoopPoint, loopPoint);
        const double after = rms(rendering, loopPoint, loopPoint + kAroundLoopPoint);
        QVERIFY2(after > before / 2 && after < before * 2, qPrintable(u"%1 -> %2"_qs.arg(before).arg(after)));
        const double overall = rms(rendering, 0.0, loopPoint);
        for (double at = loopPoint - kAroundLoopPoint; at + kWindow <= loopPoint + kAroundLoopPoint; at += kWindow)
            QVERIFY2(rms(rendering, at, at + kWindow) > overall / 10, qPrintable(u"gap at %1 s"_qs.arg(at)));
    }
};

QTEST_MAIN(TunesTest)
#include "tst_tunes.moc"
