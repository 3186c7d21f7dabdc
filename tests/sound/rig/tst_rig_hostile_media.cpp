// Well-formed MIDI files that ask for absurd work, played as the title music by the game with
// its real sound output on the rig's private server: files that end within microseconds
// (which the looping rule would restart hundreds of times a second), tempo storms, floods of
// notes that never end, system resets, 127 to 129 tracks, chords at full scale. Each one
// costs the game no more than a few times the processor our own title music takes and a few
// megabytes beside it, and never clips; the ones the synthesiser cannot play stay silent.
#include "game_under_test.h"
#include "hostile_midi.h"
#include "monotonic_clock.h"
#include "sink_recorder.h"
#include "sound_server.h"

#include "offline_channels.h"
#include "sound/channel_mixer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kSettleMilliseconds = 1500; // the tune is under way, the file read and parsed
constexpr int kMeasureMilliseconds = 5000;
constexpr int kQuitMilliseconds = 5000;
// "A few times our own title music": a channel's 96 voices all sounding, the most a file can
// ask for, cost two to three times our title music's share of a core. Measured against it in
// the same run, since machines differ: one 2-core machine played our title music at 1.8 to
// 2.8 % and the worst file at up to 7.3 %, another at 4.8 % and 13 %. Before these bounds a
// file ending within a microsecond took 95 %.
constexpr double kMostTimesOurShare = 5.0;
// Beside what the game holds playing our own title music.
constexpr qint64 kMostExtraBytes = 8 << 20;
constexpr float kAudible = 0.01f;
const QString kTitleMusic = u"ADVENTUR.mid"_qs;

struct Measure {
    double processorShare = 0.0; // of one core, while the tune plays
    qint64 residentBytes = 0;    // the game's own memory at the end
    float peak = 0.0f;           // the loudest sample the sink played
};

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1 << 20), 'f', 1) + u" MiB"_qs;
}

// The game plays `title` as its title music; the measure is taken once it is well under way.
std::optional<Measure> measurePlaying(const QByteArray& title)
{
    QTemporaryDir media;
    QFile file(QDir(media.path()).filePath(kTitleMusic));
    if (!media.isValid() || !file.open(QIODevice::WriteOnly) || file.write(title) != title.size())
        return std::nullopt;
    file.close();
    SoundServer server;
    if (!server.isRunning())
        return std::nullopt;
    GameUnderTest game(server, GameUnderTest::mediaFolder(media.path()));
    if (game.startedNanoseconds() == 0)
        return std::nullopt;
    QTest::qWait(kSettleMilliseconds);
    SinkRecorder recorder(server);
    const qint64 wallBefore = monotonicNanoseconds();
    const qint64 processorBefore = game.processorNanoseconds();
    QTest::qWait(kMeasureMilliseconds);
    const qint64 processorAfter = game.processorNanoseconds();
    const qint64 wallAfter = monotonicNanoseconds();
    Measure measure;
    measure.residentBytes = game.residentBytes();
    const Recording recording = recorder.finish();
    if (processorBefore == 0 || processorAfter == 0 || measure.residentBytes == 0 || recording.frames() == 0)
        return std::nullopt;
    if (game.step(u"click Form2 Image46"_qs) == 0 || !game.waitForEnd(kQuitMilliseconds) || !game.errors().isEmpty())
        return std::nullopt;
    measure.processorShare = double(processorAfter - processorBefore) / double(wallAfter - wallBefore);
    for (const std::vector<float>* channel : {&recording.left, &recording.right}) {
        for (float sample : *channel)
            measure.peak = std::max(measure.peak, std::abs(sample));
    }
    return measure;
}

} // namespace

class RigHostileMediaTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const std::optional<Measure> ours = measurePlaying(builtTune(kTitleMusic));
        QVERIFY2(ours, "the game did not play our own title music on the rig");
        ours_ = *ours;
        QVERIFY(ours_.processorShare > 0.0);
        qInfo("our title music: %.2f %% of a core, %s, peak %.3f", ours_.processorShare * 100,
              qPrintable(megabytes(ours_.residentBytes)), double(ours_.peak));
    }

    void boundedWhateverTheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sounds");
        for (const HostileMidiFile& file : hostileMidiFiles())
            QTest::newRow(qPrintable(file.name)) << file.bytes << file.sounds;
    }

    void boundedWhateverTheFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sounds);
        const std::optional<Measure> measure = measurePlaying(bytes);
        QVERIFY2(measure, "the game did not run, answer or quit cleanly on the rig");
        qInfo("%s: %.2f %% of a core, %s (%s more than our title music), peak %.3f", QTest::currentDataTag(),
              measure->processorShare * 100, qPrintable(megabytes(measure->residentBytes)),
              qPrintable(megabytes(measure->residentBytes - ours_.residentBytes)), double(measure->peak));

        QVERIFY2(measure->peak <= sound::ChannelMixer::kCeiling, qPrintable(QString::number(measure->peak)));
        if (sounds)
            QVERIFY2(measure->peak > kAudible, qPrintable(QString::number(measure->peak)));
        else
            QCOMPARE(measure->peak, 0.0f);
#if defined(__SANITIZE_ADDRESS__)
        // Instrumented code runs several times slower, and freed memory waits in
        // AddressSanitizer's quarantine: neither figure measures the program here.
        return;
#endif
        QVERIFY2(measure->processorShare <= kMostTimesOurShare * ours_.processorShare,
                 qPrintable(u"%1 times our title music"_qs.arg(measure->processorShare / ours_.processorShare)));
        QVERIFY2(measure->residentBytes - ours_.residentBytes <= kMostExtraBytes,
                 qPrintable(megabytes(measure->residentBytes - ours_.residentBytes)));
    }

private:
    Measure ours_;
};

QTEST_MAIN(RigHostileMediaTest)
#include "tst_rig_hostile_media.moc"
