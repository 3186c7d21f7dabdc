// The channels on the real synthesiser, rendered offline from the bundled tunes.
#include "offline_channels.h"
#include "quiet_stderr.h"

#include "sound/channel_mixer.h"
#include "sound/cues.h"
#include "sound/engine_worker.h"
#include "sound/fluid_synth_sound.h"
#include "sound/media_control.h"
#include "sound/midi_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kOutputTriedMilliseconds = 2000;
constexpr float kAudible = 0.01f;  // a tune plays well above this
constexpr float kSilent = 1e-3f;   // -60 dB: nothing heard
constexpr double kReleaseTail = 2.5; // seconds for released notes and reverb to die away
constexpr double kFadeSeconds = double(sound::ChannelMixer::kFadeFrames) / sound::kSampleRate;
// A fade is about as steep as the music it ends (its first samples are the music's own); a
// cut in one sample is several times steeper.
constexpr double kSteepestFade = 1.5;

// The largest sample-to-sample change of both channels between two frames.
float largestStep(const Rendering& rendering, qsizetype from, qsizetype to)
{
    float largest = 0.0f;
    for (qsizetype frame = std::max<qsizetype>(from, 1); frame < to; ++frame) {
        largest = std::max({largest, std::abs(rendering.left[frame] - rendering.left[frame - 1]),
                            std::abs(rendering.right[frame] - rendering.right[frame - 1])});
    }
    return largest;
}

// How steep the music itself gets: the 99.9th percentile of its sample-to-sample changes.
float steepestOwnStep(const Rendering& rendering)
{
    std::vector<float> steps;
    for (std::size_t frame = 1; frame < rendering.left.size(); ++frame) {
        steps.push_back(std::abs(rendering.left[frame] - rendering.left[frame - 1]));
        steps.push_back(std::abs(rendering.right[frame] - rendering.right[frame - 1]));
    }
    const auto at = steps.begin() + qsizetype(double(steps.size() - 1) * 0.999);
    std::ranges::nth_element(steps, at);
    return *at;
}

sound::MidiFileSummary summaryOf(const QString& name)
{
    return *sound::inspectMidiFile(builtTune(name));
}

void send(MediaControl& channel, std::initializer_list<QStringView> words)
{
    for (QStringView word : words)
        channel.setCommand(word);
}

} // namespace

class PlaybackTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(sharedSoundFonts()->tunes().get());
    }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(u".*"_qs));
    }

    void openThenPlaySounds()
    {
        OfflineChannels channels;
        MediaControl channel(u"MMControl3"_qs, layoutFileName(u"FUTURE.MID"_qs), channels);
        channel.setCommand(u"Open");
        QVERIFY(channel.isOpen());
        QCOMPARE(channel.position(), 0);
        QCOMPARE(channels.render(channel, 0.5).peak(), 0.0f);
        // The file is read off the user-interface thread: its length is there once it has been.
        QCOMPARE(channel.length(), summaryOf(u"FUTURE.MID"_qs).lengthTicks);
        QCOMPARE(channel.position(), 0);

        channel.setCommand(u"Play");
        QVERIFY(channel.isPlaying());
        const Rendering played = channels.render(channel, 1.0);
        QVERIFY(played.peak() > kAudible);
        QVERIFY(channel.position() > 0);
    }

    void stopSilencesAndKeepsPosition()
    {
        OfflineChannels channels;
        MediaControl channel(u"MMControl1"_qs, layoutFileName(u"ADVENTUR.mid"_qs), channels);
        cues::loopOnDone(channel);
        send(channel, {u"Open", u"Play"});
        channels.render(channel, 1.0);
        channel.setCommand(u"Stop");
        const qint32 stoppedAt = channel.position();
        QVERIFY(stoppedAt > 0);
        QVERIFY(!channel.isPlaying());
        QVERIFY(channel.isOpen());

        channels.render(channel, kReleaseTail);
        cues::applyLoopingRule(channel); // as a done notification would
        const Rendering after = channels.render(channel, 1.0);
        QVERIFY2(after.peak() < kSilent, qPrintable(QString::number(after.peak())));
        QCOMPARE(channel.position(), stoppedAt);
        QVERIFY(!channel.isPlaying());
    }

    void playAfterStopResumes()
    {
        OfflineChannels channels;
        MediaControl channel(u"MMControl1"_qs, layoutFileName(u"ADVENTUR.mid"_qs), channels);
        send(channel, {u"Open", u"Play"});
        channels.render(channel, 1.0);
        channel.setCommand(u"Stop");
        const qint32 stoppedAt = channel.position();
        channel.setCommand(u"Play");
        const Rendering resumed = channels.render(channel, 0.5);
        QVERIFY(resumed.peak() > kAudible);
        QVERIFY(resumed.positions.front() >= stoppedAt);
    }

    void endOfFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("looping");
        QTest::newRow("title music") << u"ADVENTUR.mid"_qs << true;
        QTest::newRow("turn music") << u"FUTURE.MID"_qs << true;
        QTest::newRow("right-answer effect") << u"TAPS.MID"_qs << false;
        QTest::newRow("wrong-answer effect") << u"SILLY.MID"_qs << false;
        QTest::newRow("an effect file on a looping channel") << u"TAPS.MID"_qs << true;
    }

    // A music channel starts again from the beginning at the end of its file; an effect
    // channel plays once.
    void endOfFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, looping);
        OfflineChannels channels;
        MediaControl channel(u"MMControl1"_qs, layoutFileName(file), channels);
        if (looping)
            cues::loopOnDone(channel);
        QSignalSpy done(&channel, &MediaControl::done);
        send(channel, {u"Open", u"Play"});
        const Rendering rendering = channels.render(channel, summaryOf(file).seconds + 1.0);

        QCOMPARE(done.count(), 1);
        const qint32 length = channel.length();
        const auto end = std::ranges::find(rendering.positions, length);
        QVERIFY(end != rendering.positions.end());
        const bool startedAgain = std::any_of(end, rendering.positions.end(), [length](qint32 position) {
            return position < length;
        });
        QCOMPARE(startedAgain, looping);
        QCOMPARE(channel.isPlaying(), looping);
        const float afterwards = channels.render(channel, kReleaseTail).peak(kReleaseTail - 1.0, kReleaseTail);
        if (looping)
            QVERIFY(afterwards > kAudible);
        else
            QVERIFY2(afterwards < kSilent, qPrintable(QString::number(afterwards)));
    }

    void playAtTheEndStartsAgain()
    {
        OfflineChannels channels;
        MediaControl channel(u"MMControl2"_qs, layoutFileName(u"TAPS.MID"_qs), channels);
        send(channel, {u"Open", u"Play"});
        channels.render(channel, summaryOf(u"TAPS.MID"_qs).seconds + kReleaseTail);
        QCOMPARE(channel.position(), channel.length());

        channel.setCommand(u"Play");
        const Rendering again = channels.render(channel, 0.5);
        QVERIFY(again.peak() > kAudible);
        QVERIFY(channel.position() < channel.length() / 2);
    }

    void openOnAnOpenChannelStartsAtTheBeginning()
    {
        OfflineChannels channels;
        MediaControl channel(u"MMControl2"_qs, layoutFileName(u"TAPS.MID"_qs), channels);
        send(channel, {u"Open", u"Play"});
        channels.render(channel, 1.0);
        channel.setCommand(u"Open");
        QCOMPARE(channel.position(), 0);
        QVERIFY(!channel.isPlaying());
        QCOMPARE(channels.render(channel, 0.5).peak(kFadeSeconds, 0.5), 0.0f);
    }

    void cutFadesOut_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("soundsAgain"); // the cut starts the tune again after the fade
        QTest::newRow("Stop") << QStringList {u"Stop"_qs} << false;
        QTest::newRow("Close") << QStringList {u"Close"_qs} << false;
        QTest::newRow("Open on an open channel") << QStringList {u"Open"_qs} << false;
        QTest::newRow("Play from the start mid-file") << QStringList {u"From 0"_qs, u"Play"_qs} << true;
    }

    // A command that breaks off a sound fades it out over a few milliseconds, never steeper
    // than the music itself (a cut in one sample clicks), and nothing of it is left after.
    void cutFadesOut()
    {
        QFETCH(QStringList, commands);
        QFETCH(bool, soundsAgain);
        OfflineChannels channels;
        MediaControl channel(u"MMControl3"_qs, layoutFileName(u"FUTURE.MID"_qs), channels);
        send(channel, {u"Open", u"Play"});
        const Rendering before = channels.render(channel, 1.0);
        QVERIFY(before.peak() > kAudible);
        for (const QString& command : commands) {
            if (command.startsWith(u"From "))
                channel.setFrom(command.sliced(5).toInt());
            else
                channel.setCommand(command);
        }
        const Rendering after = channels.render(channel, 0.2);
        const qsizetype fadeEnd = sound::ChannelMixer::kFadeFrames;
        QVERIFY(after.peak(0.0, kFadeSeconds / 2) > 0.0f); // fading, not cut
        // Up to the first frame after the fade, unless that is the new start's own onset.
        const float steepest = largestStep(after, 0, soundsAgain ? fadeEnd : fadeEnd + 1);
        QVERIFY2(steepest <= kSteepestFade * steepestOwnStep(before),
                 qPrintable(u"%1 against %2"_qs.arg(steepest).arg(steepestOwnStep(before))));
        if (soundsAgain)
            QVERIFY(after.peak(kFadeSeconds, 0.2) > kAudible);
        else
            QCOMPARE(after.peak(kFadeSeconds, 0.2), 0.0f);
    }

    // Close leaves nothing behind: silent once faded out, and a later Open plays exactly like
    // a channel that never played.
    void closeLeavesNothingBehind()
    {
        OfflineChannels channels;
        MediaControl channel(u"MMControl3"_qs, layoutFileName(u"FUTURE.MID"_qs), channels);
        MediaControl fresh(u"MMControl4"_qs, layoutFileName(u"FUTURE.MID"_qs), channels);
        send(channel, {u"Open", u"Play"});
        QVERIFY(channels.render(channel, 1.0).peak() > kAudible);
        channel.setCommand(u"Close");
        QVERIFY(!channel.isOpen());
        QVERIFY(!channel.isPlaying());
        QCOMPARE(channels.render(channel, 0.1).peak(kFadeSeconds, 0.1), 0.0f);

        send(channel, {u"Open", u"Play"});
        send(fresh, {u"Open", u"Play"});
        QCOMPARE(channels.render(channel, 0.5).magnitudes, channels.render(fresh, 0.5).magnitudes);
    }

    // No command waits for a channel's synth and audio output, which the engine worker makes
    // and releases. Here the worker is held up while channels are opened, played, closed,
    // reopened and thrown away; once it goes on, only the latest Open of each live channel
    // sounds, exactly as a channel opened afresh, and a channel left closed gets nothing.
    void commandsNeverWaitForTheEngineWorker()
    {
        OfflineChannels channels;
        MediaControl channel(u"MMControl3"_qs, layoutFileName(u"FUTURE.MID"_qs), channels);
        MediaControl fresh(u"MMControl4"_qs, layoutFileName(u"FUTURE.MID"_qs), channels);
        std::promise<void> heldUp;
        channels.worker().post(sound::EngineWorker::Job([goOn = heldUp.get_future()] { goOn.wait(); }));

        MediaControl closed(u"MMControl1"_qs, layoutFileName(u"SILLY.MID"_qs), channels);
        send(channel, {u"Open", u"Play", u"Close", u"Open", u"Play"});
        send(closed, {u"Open", u"Close"});
        QVERIFY(channel.isPlaying());
        {
            MediaControl thrownAway(u"MMControl2"_qs, layoutFileName(u"TAPS.MID"_qs), channels);
            send(thrownAway, {u"Open", u"Play"});
        }
        heldUp.set_value();

        send(fresh, {u"Open", u"Play"});
        QCOMPARE(channels.render(channel, 0.5).magnitudes, channels.render(fresh, 0.5).magnitudes);
        QVERIFY(channels.render(channel, 0.5).peak() > kAudible);
        // Nothing was built for the channel closed meanwhile: it learns no file.
        QCOMPARE(closed.length(), 0);
    }

    void doneArrivesAfterTheHandler()
    {
        OfflineChannels channels;
        MediaControl channel(u"MMControl2"_qs, layoutFileName(u"TAPS.MID"_qs), channels);
        QSignalSpy done(&channel, &MediaControl::done);
        send(channel, {u"Open", u"Play"});
        channels.render(channel, summaryOf(u"TAPS.MID"_qs).seconds + 0.5, Events::HoldBack);
        QCOMPARE(done.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 1);
        QVERIFY(!channel.isPlaying());
    }

    void doneIsCancelledByALaterCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Stop") << u"Stop"_qs;
        QTest::newRow("Close") << u"Close"_qs;
        QTest::newRow("Play") << u"Play"_qs;
    }

    void doneIsCancelledByALaterCommand()
    {
        QFETCH(QString, command);
        OfflineChannels channels;
        MediaControl channel(u"MMControl2"_qs, layoutFileName(u"TAPS.MID"_qs), channels);
        QSignalSpy done(&channel, &MediaControl::done);
        send(channel, {u"Open", u"Play"});
        channels.render(channel, summaryOf(u"TAPS.MID"_qs).seconds + 0.5, Events::HoldBack);
        channel.setCommand(command);
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 0);
    }

    void unusableFileIsSilent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // written into the media folder unless null
        const QByteArray good = builtTune(u"TAPS.MID"_qs);
        QTest::newRow("missing") << u"NOTHERE.MID"_qs << QByteArray();
        QTest::newRow("empty") << u"EMPTY.MID"_qs << QByteArray("");
        QTest::newRow("truncated") << u"HALF.MID"_qs << good.first(good.size() / 2);
        QTest::newRow("not MIDI") << u"TEXT.MID"_qs << QByteArray("MThd is not enough to make a MIDI file\n");
        QTest::newRow("a folder") << u"FOLDER.MID"_qs << QByteArray();
    }

    void unusableFileIsSilent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        if (name == u"FOLDER.MID")
            QDir(folder.path()).mkdir(name);
        if (!content.isNull()) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        OfflineChannels channels(sharedSoundFonts(), folder.path());
        MediaControl channel(u"MMControl1"_qs, layoutFileName(name), channels);
        StderrCapture errors;
        send(channel, {u"Open", u"Play", u"Stop", u"Play"});
        // The file is read off the user-interface thread; the channel closes once it has been.
        QCOMPARE(channels.render(channel, 0.5).peak(), 0.0f);
        QVERIFY(!channel.isOpen());
        QVERIFY(!channel.isPlaying());
        QCOMPARE(channel.position(), 0);
        QCOMPARE(channel.length(), 0);
        QCOMPARE(errors.text(), QByteArray());
    }

    void brokenSoundFontIsSilent_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("missing") << u"missing"_qs;
        QTest::newRow("cut short") << u"cut short"_qs;
        QTest::newRow("its header alone") << u"header alone"_qs;
        QTest::newRow("bits flipped in its header") << u"header flipped"_qs;
        QTest::newRow("not a soundfont") << u"text"_qs;
    }

    // Soundfonts that cannot be read leave the channels silent, and nothing at all is printed:
    // FluidSynth's reader and the patch library behind it are kept quiet. One that cannot be
    // read in place of the tunes' own leaves them to the General MIDI soundfont.
    void brokenSoundFontIsSilent()
    {
        QFETCH(QString, damage);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Broken.sf2"_qs);
        QFile good(QString::fromUtf8(sound::kSoundFontPath));
        QVERIFY(good.open(QIODevice::ReadOnly));
        QByteArray bytes = good.readAll();
        constexpr qsizetype kHeaderBytes = 2048;
        if (damage == u"cut short")
            bytes.truncate(bytes.size() / 2);
        else if (damage == u"header alone")
            bytes.truncate(kHeaderBytes);
        else if (damage == u"header flipped")
            for (qsizetype at = 8; at < kHeaderBytes; at += 97)
                bytes[at] = char(bytes[at] ^ 0x5A);
        else if (damage == u"text")
            bytes = "RIFF this is no soundfont at all\n";
        if (damage != u"missing") {
            QFile broken(path);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write(bytes);
        }
        StderrCapture errors;
        for (const bool generalMidiBroken : {true, false}) {
            const auto fonts = std::make_shared<sound::SoundFonts>(
                path, generalMidiBroken ? path : QString::fromUtf8(sound::kSoundFontPath));
            OfflineChannels channels(fonts);
            MediaControl channel(u"MMControl1"_qs, layoutFileName(u"ADVENTUR.mid"_qs), channels);
            send(channel, {u"Open", u"Play"});
            QVERIFY(!fonts->tunes().get());
            if (generalMidiBroken) {
                QTRY_VERIFY(!channel.isOpen());
                QCOMPARE(channels.render(channel, 0.5).peak(), 0.0f);
            } else {
                QVERIFY(channels.render(channel, 1.0).peak() > kAudible);
                QVERIFY(channel.isOpen());
            }
        }
        QCOMPARE(errors.text(), QByteArray());
    }

    void missingSoundFontIsSilent()
    {
        const QString missing = u"/nonexistent/None.sf2"_qs;
        OfflineChannels channels(std::make_shared<sound::SoundFonts>(missing, missing));
        MediaControl channel(u"MMControl1"_qs, layoutFileName(u"ADVENTUR.mid"_qs), channels);
        StderrCapture errors;
        send(channel, {u"Open", u"Play"});
        QTRY_VERIFY(!channel.isOpen());
        QVERIFY(!channel.isPlaying());
        QCOMPARE(channels.render(channel, 0.5).peak(), 0.0f);
        QCOMPARE(errors.text(), QByteArray());
    }

    // A channel opened and played before the soundfont has loaded starts sounding once its
    // engine's build has loaded it; neither Open nor Play waits for the load. Here the worker
    // is held up, so that nothing has even started loading it when the commands return.
    void playBeforeTheSoundFontHasLoaded()
    {
        const auto unloaded =
            std::make_shared<sound::SoundFonts>(builtTunesSoundFont(), QString::fromUtf8(sound::kSoundFontPath));
        OfflineChannels channels(unloaded);
        MediaControl channel(u"MMControl1"_qs, layoutFileName(u"ADVENTUR.mid"_qs), channels);
        std::promise<void> heldUp;
        channels.worker().post(sound::EngineWorker::Job([goOn = heldUp.get_future()] { goOn.wait(); }));
        send(channel, {u"Open", u"Play"});
        QVERIFY(channel.isOpen());
        QVERIFY(channel.isPlaying());
        heldUp.set_value();
        // Offline, the first block waits for the load and the engine.
        QVERIFY(channels.render(channel, 1.0).peak() > kAudible);
    }

    void wholeSoundFontOnlyForOtherInstruments_data()
    {
        // One track, 480 ticks per quarter note: a quarter-note middle C after what each row adds.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("wholeSoundFont");
        QTest::newRow("the piano a synth starts with") << QByteArray() << false;
        QTest::newRow("an instrument of our tunes") << QByteArray::fromHex("00 c020") << false;
        QTest::newRow("a drum kit of our tunes") << QByteArray::fromHex("00 c900") << false;
        QTest::newRow("another instrument") << QByteArray::fromHex("00 c064") << true;
        QTest::newRow("a bank select") << QByteArray::fromHex("00 b00001") << true;
        QTest::newRow("a system-exclusive reset") << QByteArray::fromHex("00 f005 7e7f0901f7") << true;
    }

    // Our tunes' instruments come from their own small soundfont; only a file that may play
    // any other needs the whole General MIDI soundfont, and sounds from it: without it, such a
    // file is silent and the others sound all the same.
    void wholeSoundFontOnlyForOtherInstruments()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, wholeSoundFont);
        const QByteArray track = before + QByteArray::fromHex("00 903c64 8360 803c00 00 ff2f00");
        QByteArray file = QByteArray::fromHex("4d546864 00000006 0000 0001 01e0") + "MTrk";
        for (int shift = 24; shift >= 0; shift -= 8)
            file.append(char(track.size() >> shift));
        file += track;
        QTemporaryDir folder;
        QFile written(folder.filePath(u"NOTE.MID"_qs));
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write(file) == file.size());
        written.close();
        for (const QString& generalMidi : {QString::fromUtf8(sound::kSoundFontPath), folder.filePath(u"missing.sf2"_qs)}) {
            const bool present = QFile::exists(generalMidi);
            OfflineChannels channels(std::make_shared<sound::SoundFonts>(builtTunesSoundFont(), generalMidi), folder.path());
            MediaControl channel(u"MMControl1"_qs, layoutFileName(u"NOTE.MID"_qs), channels);
            send(channel, {u"Open", u"Play"});
            const bool sounds = channels.render(channel, 0.5).peak() > kAudible;
            QVERIFY2(sounds == (present || !wholeSoundFont), present ? "with the whole soundfont" : "without it");
        }
    }

    // The program's sound starts only once a window has painted its first frame: until then a
    // channel opened on the speakers neither gets its engine nor tries an output, however long
    // the wait (here well within the longest it waits for a frame).
    void speakersWaitForTheFirstFrame()
    {
        StderrCapture errors;
        {
            sound::FluidSynthSound speakers(builtTunesFolder());
            MediaControl channel(u"MMControl1"_qs, layoutFileName(u"TAPS.MID"_qs), speakers);
            channel.setCommand(u"Open");
            QTest::qWait(int(sound::FluidSynthSound::kLongestWaitForFrame.count() / 2));
            QVERIFY(channel.isOpen());
            QCOMPARE(channel.length(), 0);

            QWidget window;
            window.show();
            // Ready with its engine, or closed for want of any output: either way, started.
            QTRY_VERIFY(channel.length() > 0 || !channel.isOpen());
        } // and what was made, released
        QCOMPARE(errors.text(), QByteArray());
    }

    // Whatever the machine has (a sound server, a bare card or nothing), opening a channel on
    // the speakers prints nothing, and without any output the channel simply stays closed.
    void speakersAreQuiet()
    {
        StderrCapture errors;
        {
            sound::FluidSynthSound speakers(builtTunesFolder());
            MediaControl channel(u"MMControl1"_qs, layoutFileName(u"TAPS.MID"_qs), speakers);
            channel.setCommand(u"Open");
            // The sound server and then the card are tried; with neither, the channel closes.
            const bool outputFound = !QTest::qWaitFor([&channel] { return !channel.isOpen(); }, kOutputTriedMilliseconds);
            qInfo("%s", outputFound ? "a sound output is there" : "no sound output: the channel closed");
            channel.setCommand(u"Close");
            QVERIFY(!channel.isOpen());
        } // and what was made, released
        QCOMPARE(errors.text(), QByteArray());
    }
};

QTEST_MAIN(PlaybackTest)
#include "tst_playback.moc"
