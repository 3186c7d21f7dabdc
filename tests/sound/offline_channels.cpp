/*
 * Renders channels through FluidSynth devices with no audio server, and locates the soundfonts and
 * tunes the tests use. makeDevice() gives a channel its speakers and its device; render() then
 * looks those speakers up, pulls their mixer block by block and collects samples, magnitudes and
 * positions. A channel must have been through makeDevice() before it is rendered, or the lookup
 * throws.
 */
#include "offline_channels.h"

#include "layouts/vocabulary.h"
#include "sound/media_folder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace corsalba::testing {

namespace {

constexpr int kBlockFrames = 512; // about 12 ms, a typical audio period

} // namespace

// The stretch is half open and its ends are clamped to the rendering, so an empty or reversed
// stretch, or one wholly outside, gives 0.
float Rendering::peak(double fromSeconds, double toSeconds) const
{
    const auto frameAt = [this](double seconds) {
        return std::clamp<qsizetype>(qsizetype(seconds * sound::kSampleRate), 0,
                                     qsizetype(magnitudes.size()));
    };
    const auto begin = magnitudes.begin() + frameAt(fromSeconds);
    const auto end = magnitudes.begin() + frameAt(toSeconds);
    return begin < end ? *std::max_element(begin, end) : 0.0f;
}

OfflineChannels::OfflineChannels(std::shared_ptr<sound::SoundFonts> soundFonts, QString mediaFolder)
    : soundFonts_(std::move(soundFonts)), mediaFolder_(std::move(mediaFolder))
{
    worker_.start();
}

std::unique_ptr<SequencerDevice> OfflineChannels::makeDevice(const MediaControl& channel,
                                                             SequencerDevice::Reports reports)
{
    // Keyed by the channel's address. The speakers come before the device because it is handed a
    // reference to them.
    auto& speakers = speakers_[&channel];
    speakers = std::make_unique<sound::SpeakerOutput>(worker_);
    return std::make_unique<sound::FluidSynthDevice>(sound::localMediaPath(mediaFolder_, channel.fileName()),
                                                     std::move(reports), soundFonts_, worker_, *speakers);
}

Rendering OfflineChannels::render(const MediaControl& channel, double seconds, Events events)
{
    // The engines asked for so far arrive first, whatever else waits in the event queue.
    worker_.waitUntilIdle();
    // Queued calls are delivered here even with Events::HoldBack. The worker must be idle first,
    // or an engine still being built could arrive in the middle of the rendering.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    sound::ChannelMixer& mixer = speakers_.at(&channel)->mixer();
    Rendering rendering;
    std::vector<float> left(kBlockFrames);
    std::vector<float> right(kBlockFrames);
    // Rounded up to whole blocks: 1000 frames asked for take ceil(1000 / 512) = 2 blocks, which
    // makes 1024 frames.
    const auto blocks = qsizetype(std::ceil(seconds * sound::kSampleRate / kBlockFrames));
    for (qsizetype block = 0; block < blocks; ++block) {
        mixer.mix(left, right);
        rendering.left.insert(rendering.left.end(), left.begin(), left.end());
        rendering.right.insert(rendering.right.end(), right.begin(), right.end());
        for (int frame = 0; frame < kBlockFrames; ++frame)
            rendering.magnitudes.push_back(std::max(std::abs(left[frame]), std::abs(right[frame])));
        if (events == Events::Deliver)
            QCoreApplication::processEvents();
        rendering.positions.push_back(channel.position());
    }
    return rendering;
}

QString builtTunesFolder()
{
    return QStringLiteral(CORSALBA_TUNES_DIR);
}

QString builtTunesSoundFont()
{
    return builtTunesFolder() + u'/' + QString::fromUtf8(sound::kTunesSoundFontName);
}

std::shared_ptr<sound::LoadedSoundFont> generalMidiSoundFont()
{
    // Loaded on the first call; later calls share the same font without reading the file again.
    static const std::shared_ptr<sound::LoadedSoundFont> font =
        sound::LoadedSoundFont::load(QString::fromUtf8(sound::kSoundFontPath));
    return font;
}

std::shared_ptr<sound::SoundFonts> sharedSoundFonts()
{
    static const auto fonts =
        std::make_shared<sound::SoundFonts>(builtTunesSoundFont(), QString::fromUtf8(sound::kSoundFontPath));
    return fonts;
}

QByteArray builtTune(const QString& name)
{
    QFile file(builtTunesFolder() + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing built tune %s", qPrintable(name));
    return file.readAll();
}

QString layoutFileName(const QString& name)
{
    return layout::mediaFolder.toString() + name;
}

} // namespace corsalba::testing
