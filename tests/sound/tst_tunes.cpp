// Our four tunes, as built: lengths in their ranges, sound levels that are heard without
// clipping, and music that runs on over its loop point without a gap or a jump in level.
#include "offline_channels.h"

#include "sound/channel_engine.h"
#include "sound/cues.h"
#include "sound/media_control.h"
#include "sound/midi_file.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include <fluidsynth.h>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr float kLoudestAllowed = 0.9f; // headroom below clipping
constexpr float kQuietestPeak = 0.15f;  // a tune must be clearly heard
constexpr double kWindow = 0.05;        // seconds: short enough to catch a gap at the loop point
constexpr double kAroundLoopPoint = 1.0;
constexpr double kReleaseTail = 2.5; // seconds for released notes to die away

double rms(const Rendering& rendering, double from, double to)
{
    const auto frame = [](double seconds) { return qsizetype(seconds * sound::kSampleRate); };
    double sum = 0.0;
    for (qsizetype at = frame(from); at < frame(to); ++at)
        sum += double(rendering.magnitudes[at]) * rendering.magnitudes[at];
    return std::sqrt(sum / double(frame(to) - frame(from)));
}

// The tune as FluidSynth's own player renders it on a plain synth with room for far more
// voices than a channel has, with the channel's settings, and the most voices it sounds at once.
struct PlainRendering {
    std::vector<float> left;
    std::vector<float> right;
    int mostVoices = 0;
};

PlainRendering renderPlainly(const QByteArray& tune, double seconds)
{
    constexpr int kBlockFrames = 64; // as a channel renders
    constexpr int kRoomy = 1024;
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setint(settings, "synth.polyphony", kRoomy);
    fluid_settings_setint(settings, "player.reset-synth", 0);
    fluid_settings_setnum(settings, "synth.sample-rate", sound::kSampleRate);
    fluid_settings_setnum(settings, "synth.gain", sound::ChannelEngine::kGain);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_sfont_t* font = generalMidiSoundFont()->sfont();
    fluid_synth_add_sfont(synth, font);
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add_mem(player, tune.constData(), size_t(tune.size()));
    fluid_player_play(player);
    PlainRendering rendering;
    const auto frames = std::size_t(seconds * sound::kSampleRate);
    rendering.left.resize(frames + kBlockFrames);
    rendering.right.resize(frames + kBlockFrames);
    for (std::size_t frame = 0; frame < frames; frame += kBlockFrames) {
        fluid_synth_write_float(synth, kBlockFrames, rendering.left.data() + frame, 0, 1, rendering.right.data() + frame, 0, 1);
        rendering.mostVoices = std::max(rendering.mostVoices, fluid_synth_get_active_voice_count(synth));
    }
    rendering.left.resize(frames);
    rendering.right.resize(frames);
    fluid_player_stop(player);
    delete_fluid_player(player);
    fluid_synth_remove_sfont(synth, font);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return rendering;
}

} // namespace

class TunesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(sharedSoundFonts()->tunes().get());
        QVERIFY(generalMidiSoundFont());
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
        const std::optional<sound::MidiFileSummary> summary = sound::inspectMidiFile(builtTune(name));
        QVERIFY(summary);
        QVERIFY2(summary->seconds >= shortest && summary->seconds <= longest, qPrintable(QString::number(summary->seconds)));

        OfflineChannels channels;
        MediaControl channel(u"MMControl1"_qs, layoutFileName(name), channels);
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

    void tuneFitsAChannel_data() { tune_data(); }

    // A channel's synth has a voice for every note of every tune, release tails included, so
    // no note is cut off to make room for another.
    void tuneFitsAChannel()
    {
        QFETCH(QString, name);
        const QByteArray tune = builtTune(name);
        const int voices = renderPlainly(tune, sound::inspectMidiFile(tune)->seconds + kReleaseTail).mostVoices;
        QVERIFY2(voices > 0 && voices <= sound::ChannelEngine::kPolyphony, qPrintable(QString::number(voices)));
    }

    void tunePlaysUntouched_data() { tune_data(); }

    // What bounds a channel's work and level (its voices, the events its synth is handed, the
    // shortest play, the mixer's ceiling) never touches our tunes, nor does their own cut of the
    // soundfont: a channel plays each one from it exactly as FluidSynth's own player renders it
    // from the whole General MIDI soundfont, sample for sample.
    void tunePlaysUntouched()
    {
        QFETCH(QString, name);
        const QByteArray tune = builtTune(name);
        const std::optional<sound::MidiFileSummary> summary = sound::inspectMidiFile(tune);
        QVERIFY(sharedSoundFonts()->tunes().get());
        QCOMPARE(sharedSoundFonts()->fontFor(*summary), sharedSoundFonts()->tunes().get());
        const double seconds = summary->seconds;
        const PlainRendering plain = renderPlainly(tune, seconds);
        OfflineChannels channels;
        MediaControl channel(u"MMControl1"_qs, layoutFileName(name), channels);
        channel.setCommand(u"Open");
        channel.setCommand(u"Play");
        const Rendering played = channels.render(channel, seconds);
        for (std::size_t frame = 0; frame < plain.left.size(); ++frame) {
            if (played.left[frame] != plain.left[frame] || played.right[frame] != plain.right[frame])
                QFAIL(qPrintable(u"differs from frame %1 on"_qs.arg(frame)));
        }
    }
};

QTEST_MAIN(TunesTest)
#include "tst_tunes.moc"
