// The mix replayed from an earlier frame, as an output with a deep queue in the sound server
// asks when a command changes the sound: what goes on sounding comes again exactly as it was
// mixed, what a command cuts fades from that frame, and the mix never goes back past a change
// or further than it keeps.
#include "offline_channels.h"

#include "sound/channel_engine.h"
#include "sound/channel_mixer.h"
#include "sound/engine_worker.h"
#include "sound/midi_file.h"

#include <QTest>

#include <vector>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr std::size_t kBlockFrames = 512;
constexpr std::int64_t kReplayed = 4096;

struct Mix {
    std::vector<float> left;
    std::vector<float> right;
};

std::shared_ptr<sound::ChannelEngine> engineFor(const QString& tune)
{
    const QByteArray bytes = builtTune(tune);
    const std::optional<sound::MidiFileSummary> summary = sound::inspectMidiFile(bytes);
    return summary ? sound::ChannelEngine::create(sharedSoundFonts()->fontFor(*summary), bytes, *summary, [] {}) : nullptr;
}

Mix mix(sound::ChannelMixer& mixer, std::int64_t frames)
{
    Mix out {std::vector<float>(std::size_t(frames)), std::vector<float>(std::size_t(frames))};
    for (std::size_t at = 0; at < out.left.size(); at += kBlockFrames) {
        const std::size_t count = std::min(kBlockFrames, out.left.size() - at);
        mixer.mix(std::span(out.left.data() + at, count), std::span(out.right.data() + at, count));
    }
    return out;
}

// The last frames of a mix.
Mix tail(const Mix& mixed, std::int64_t frames)
{
    const auto from = std::ptrdiff_t(mixed.left.size()) - frames;
    return {{mixed.left.begin() + from, mixed.left.end()}, {mixed.right.begin() + from, mixed.right.end()}};
}

} // namespace

class MixerReplayTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        worker_ = std::make_unique<sound::EngineWorker>();
        worker_->start();
        mixer_ = std::make_unique<sound::ChannelMixer>(*worker_);
        music_ = engineFor(u"FUTURE.MID"_qs);
        QVERIFY(music_);
        mixer_->play(music_, 0, {}, false);
        QVERIFY(mixer_->takeCommands()); // a sound starts
        first_ = mix(*mixer_, sound::kSampleRate);
    }

    void cleanup()
    {
        mixer_.reset();
        music_.reset();
        worker_.reset();
    }

    void whatGoesOnSoundingIsReplayedAsMixed()
    {
        const std::int64_t from = mixer_->nextFrame() - kReplayed;
        QCOMPARE(mixer_->replayFrom(from), from);
        const Mix again = mix(*mixer_, kReplayed);
        const Mix before = tail(first_, kReplayed);
        QVERIFY(again.left == before.left && again.right == before.right);
        const Mix fresh = mix(*mixer_, std::int64_t(kBlockFrames));
        QVERIFY(std::ranges::any_of(fresh.left, [](float sample) { return sample != 0.0f; }));
    }

    void aCutFadesFromTheReplayedFrame()
    {
        mixer_->stop(music_);
        QVERIFY(mixer_->takeCommands());
        const std::int64_t from = mixer_->nextFrame() - kReplayed;
        QCOMPARE(mixer_->replayFrom(from), from);
        const Mix cut = mix(*mixer_, kReplayed);
        const Mix before = tail(first_, kReplayed);
        QCOMPARE(cut.left[0], before.left[0]);
        for (int frame = 1; frame < sound::ChannelMixer::kFadeFrames; ++frame)
            QVERIFY(std::abs(cut.left[std::size_t(frame)]) <= std::abs(before.left[std::size_t(frame)]));
        QVERIFY(std::all_of(cut.left.begin() + sound::ChannelMixer::kFadeFrames, cut.left.end(),
                            [](float sample) { return sample == 0.0f; }));
    }

    void neverBackPastAChange()
    {
        const std::shared_ptr<sound::ChannelEngine> effect = engineFor(u"TAPS.MID"_qs);
        QVERIFY(effect);
        mixer_->play(effect, 0, {}, false);
        QVERIFY(mixer_->takeCommands());
        const std::int64_t started = mixer_->nextFrame();
        mix(*mixer_, kReplayed);
        QCOMPARE(mixer_->replayFrom(started - kReplayed), started);
        mixer_->release(effect);
    }

    void neverFurtherBackThanItKeeps()
    {
        mix(*mixer_, 2 * sound::ChannelMixer::kReplayFrames);
        QCOMPARE(mixer_->replayFrom(0), mixer_->nextFrame() - sound::ChannelMixer::kReplayFrames);
    }

    // Only what starts or cuts a sound asks for a replay.
    void whatChangesTheSound()
    {
        mixer_->play(music_, 0, {}, false); // the looping rule's play at the end of the file
        QVERIFY(!mixer_->takeCommands());
        mix(*mixer_, std::int64_t(kBlockFrames));
        mixer_->play(music_, 0, {}, true); // a play that breaks it off
        QVERIFY(mixer_->takeCommands());
        mix(*mixer_, std::int64_t(kBlockFrames));
        mixer_->stop(music_);
        QVERIFY(mixer_->takeCommands());
        mix(*mixer_, std::int64_t(kBlockFrames));
        mixer_->stop(music_); // silent already
        QVERIFY(!mixer_->takeCommands());
    }

private:
    std::unique_ptr<sound::EngineWorker> worker_;
    std::unique_ptr<sound::ChannelMixer> mixer_;
    std::shared_ptr<sound::ChannelEngine> music_;
    Mix first_;
};

QTEST_MAIN(MixerReplayTest)
#include "tst_mixer_replay.moc"
