// Damaged, missing and strange media files played through a channel on the real synthesiser:
// each one sounds or stays silent, and none crashes, hangs or holds up the user-interface thread.
#include "offline_channels.h"

#include "sound/channel_mixer.h"
#include "sound/cues.h"
#include "sound/media_control.h"
#include "sound/midi_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

#include <sys/stat.h>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// Builds a folder of damaged tunes and entries that are not plain files, then plays each through a
// channel rendered offline, one data row per entry. The corpus must be built in initTestCase,
// because the rows are taken from the names recorded while the entries were made. What a channel
// ought to do is worked out by isPlayable, which examines the entry without the channel. That
// answer is compared with whether the channel is still open after rendering.
constexpr quint32 kCorpusSeed = 20240611; // the same damage on every run
constexpr int kCutsPerTune = 16;
constexpr int kFlippedCopiesPerTune = 20;
constexpr int kMaxFlipsPerCopy = 4;
constexpr int kRandomFiles = 16;
constexpr int kRandomFilesWithHeader = 8;
constexpr int kMaxRandomFileSize = 4096;
constexpr qsizetype kOversizedFile = 2 * sound::FluidSynthDevice::kMaxFileBytes; // twice what a channel reads
constexpr qsizetype kHeaderSize = 14;         // "MThd", its length, format, tracks, division
constexpr qsizetype kTrackCountOffset = 10;
constexpr qsizetype kChunkLengthOffset = 4;
constexpr double kListenSeconds = 1.5;
// Far beyond anything a command needs; only a blocked thread takes this long.
constexpr qint64 kBlockedMilliseconds = 1000;

const QStringList kTunes {u"ADVENTUR.mid"_qs, u"FUTURE.MID"_qs, u"TAPS.MID"_qs, u"SILLY.MID"_qs};

// Highest byte first, as MIDI chunk lengths are stored: 0x80000000 gives 80 00 00 00.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(value >> shift));
    return bytes;
}

// Works on its own copy, so the caller's bytes stay intact for the next case. As many bytes go out
// as come in, so the size and all other offsets hold.
QByteArray withBytesAt(QByteArray bytes, qsizetype offset, const QByteArray& replacement)
{
    return bytes.replace(offset, replacement.size(), replacement);
}

// Where each chunk's 4-byte length field lies: the header's, then every track's.
QList<qsizetype> chunkLengthOffsets(const QByteArray& file)
{
    QList<qsizetype> offsets;
    // Goes on only while a whole 8-byte chunk header fits. With a 6-byte header chunk the offsets
    // start 4, then 8 + 6 + 4 = 18. The walk trusts the lengths it reads, so callers pass the
    // undamaged tune.
    for (qsizetype chunk = 0; chunk + 2 * kChunkLengthOffset <= file.size();) {
        offsets << chunk + kChunkLengthOffset;
        const auto length = qFromBigEndian<quint32>(file.constData() + chunk + kChunkLengthOffset);
        chunk += 2 * kChunkLengthOffset + length;
    }
    return offsets;
}

// A folder of damaged files made from our tunes, plus things that are not files at all.
class BrokenMediaCorpus {
public:
    // Stops the whole program if a tune is missing, so the test never runs over a partial corpus.
    void build(const QString& tunesFolder)
    {
        for (const QString& tune : kTunes) {
            QFile file(tunesFolder + u'/' + tune);
            if (!file.open(QIODevice::ReadOnly))
                qFatal("missing built tune %s", qPrintable(tune));
            const QByteArray bytes = file.readAll();
            addCuts(tune, bytes);
            addBitFlips(tune, bytes);
            addAbsurdLengths(tune, bytes);
            addZeroTracks(tune, bytes);
            addOversized(tune, bytes);
        }
        addRandomBytes();
        addFile(u"empty"_qs, {});
        addSpecialEntries(tunesFolder + u'/' + kTunes.first());
    }

    bool isValid() const { return dir_.isValid(); }
    QString folder() const { return dir_.path(); }
    const QStringList& names() const { return names_; }

private:
    // The description becomes the file name, so it may not contain a slash. A short write is fatal
    // too, as it would leave damage other than the name says.
    void addFile(const QString& description, const QByteArray& bytes)
    {
        QFile file(path(description));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }

    void addEntry(const QString& description, const std::function<bool(const QString& path)>& make)
    {
        if (!make(path(description)))
            qFatal("cannot make %s", qPrintable(description));
    }

    // Also records the name, so it must be called once for each entry. Descriptions must differ: a
    // repeated one would overwrite the earlier file and list it twice.
    QString path(const QString& description)
    {
        names_ << description + u".mid"_qs;
        return dir_.filePath(names_.last());
    }

    void addCuts(const QString& tune, const QByteArray& bytes)
    {
        // The first cuts fall inside the header and the first track's header.
        for (int cut = 1; cut <= kCutsPerTune; ++cut) {
            // Cuts 1 to 8 give 1, 4, 7 and so on up to 22 bytes, which is just the 14-byte header
            // and the first track's 8. Cuts 9 to 16 keep one ninth to eight ninths of the tune.
            const qsizetype size = cut <= kCutsPerTune / 2 ? cut * 3 - 2 : bytes.size() * (cut - kCutsPerTune / 2) / (kCutsPerTune / 2 + 1);
            addFile(u"%1 cut to %2 bytes"_qs.arg(tune).arg(size), bytes.first(size));
        }
    }

    void addBitFlips(const QString& tune, const QByteArray& bytes)
    {
        for (int copy = 0; copy < kFlippedCopiesPerTune; ++copy) {
            QByteArray damaged = bytes;
            // Runs through 1, 2, 3, 4 and round again, so 20 copies give five of each count. The
            // same bit can be drawn twice, which puts it back.
            const int flips = 1 + copy % kMaxFlipsPerCopy;
            for (int flip = 0; flip < flips; ++flip)
                damaged[random_.bounded(damaged.size())] ^= char(1 << random_.bounded(8));
            // The copy number keeps the names apart, since several copies share a flip count.
            addFile(u"%1 with %2 bits flipped, copy %3"_qs.arg(tune).arg(flips).arg(copy), damaged);
        }
    }

    void addAbsurdLengths(const QString& tune, const QByteArray& bytes)
    {
        const QList<qsizetype> lengths = chunkLengthOffsets(bytes);
        // Entry 0 is the header's length field, so entry 1 is the first track's; the tune needs at
        // least one track.
        const qsizetype firstTrack = lengths.at(1);
        const quint32 trackLength = qFromBigEndian<quint32>(bytes.constData() + firstTrack);
        // Only a length field changes in each case, never the file's size, so the declared length
        // disagrees with the data that follows. One byte short or over makes a reader look for the
        // next chunk one byte off. The file's whole size is always too much for the last track,
        // because other bytes precede it.
        const QList<std::pair<QString, QByteArray>> cases {
            {u"header length 0xFFFFFFFF"_qs, withBytesAt(bytes, lengths.at(0), bigEndian32(0xFFFFFFFF))},
            {u"header length 0"_qs, withBytesAt(bytes, lengths.at(0), bigEndian32(0))},
            {u"track length 0xFFFFFFFF"_qs, withBytesAt(bytes, firstTrack, bigEndian32(0xFFFFFFFF))},
            {u"track length 0x80000000"_qs, withBytesAt(bytes, firstTrack, bigEndian32(0x80000000))},
            {u"track length 0"_qs, withBytesAt(bytes, firstTrack, bigEndian32(0))},
            {u"track length one short"_qs, withBytesAt(bytes, firstTrack, bigEndian32(trackLength - 1))},
            {u"track length one over"_qs, withBytesAt(bytes, firstTrack, bigEndian32(trackLength + 1))},
            {u"last track length past the end"_qs, withBytesAt(bytes, lengths.last(), bigEndian32(quint32(bytes.size())))},
        };
        for (const auto& [damage, damaged] : cases)
            addFile(tune + u' ' + damage, damaged);
    }

    void addZeroTracks(const QString& tune, const QByteArray& bytes)
    {
        // The count is two bytes, after the 4-byte name, 4-byte length and 2-byte format. The
        // track chunks stay in place behind a header that denies them.
        const QByteArray noTracks = withBytesAt(bytes, kTrackCountOffset, QByteArray(2, '\0'));
        addFile(tune + u" declaring no tracks"_qs, noTracks);
        addFile(tune + u" header alone, no tracks"_qs, noTracks.first(kHeaderSize));
        addFile(tune + u" declaring 65535 tracks"_qs, withBytesAt(bytes, kTrackCountOffset, QByteArray(2, '\xFF')));
    }

    // Still a well-formed file, but bigger than a channel reads: a long text event leads its
    // first track.
    void addOversized(const QString& tune, const QByteArray& bytes)
    {
        const qsizetype firstTrack = chunkLengthOffsets(bytes).at(1);
        const quint32 trackLength = qFromBigEndian<quint32>(bytes.constData() + firstTrack);
        const QByteArray text(sound::FluidSynthDevice::kMaxFileBytes, 'x');
        // Delta time 0, then a text meta event, whose length and text follow.
        QByteArray lead = QByteArray::fromHex("00ff01");
        // Seven bits go in each byte, highest first, with the top bit set on all but the last: a
        // length of 300 would become 80 80 82 2C.
        for (int shift = 21; shift >= 0; shift -= 7) // the text's length as a four-byte quantity
            lead.append(char(((text.size() >> shift) & 0x7F) | (shift ? 0x80 : 0)));
        lead += text;
        // The declared length must grow by exactly what is inserted, or the file would be refused
        // as malformed rather than for its size. The insertion goes straight after the length
        // field, where the track's data begins.
        QByteArray oversized = withBytesAt(bytes, firstTrack, bigEndian32(trackLength + quint32(lead.size())));
        oversized.insert(firstTrack + kChunkLengthOffset, lead);
        addFile(tune + u" over the size a channel reads"_qs, oversized);
    }

    void addRandomBytes()
    {
        // A well-formed header: format 1, two tracks, 480 ticks per quarter note.
        const QByteArray header = QByteArray::fromHex("4d546864 00000006 0001 0002 01e0");
        // Files 0 to 15 are bare noise; 16 to 23 get the header, so that a reader goes on to the
        // noise behind it.
        for (int file = 0; file < kRandomFiles + kRandomFilesWithHeader; ++file) {
            // Between 1 and 4096 bytes, never none: the empty file is a case of its own.
            QByteArray bytes(1 + random_.bounded(kMaxRandomFileSize), Qt::Uninitialized);
            std::ranges::generate(bytes, [this] { return char(random_.bounded(256)); });
            const bool withHeader = file >= kRandomFiles;
            addFile(u"random bytes %1%2"_qs.arg(file).arg(withHeader ? u" after a header"_qs : QString()),
                    withHeader ? header + bytes : bytes);
        }
        addFile(u"a header and 2 MB of zeros"_qs, header + QByteArray(kOversizedFile, '\0'));
    }

    void addSpecialEntries(const QString& tune)
    {
        addEntry(u"a folder"_qs, [](const QString& path) { return QDir().mkdir(path); });
        // A privileged process can read this file all the same, which is one reason the expected
        // result is asked of isPlayable and not fixed by name.
        addEntry(u"a tune nobody may read"_qs, [&tune](const QString& path) {
            return QFile::copy(tune, path) && QFile::setPermissions(path, {});
        });
        addEntry(u"a link to nowhere"_qs, [this](const QString& path) {
            return QFile::link(dir_.filePath(u"missing.mid"_qs), path);
        });
        // The target is a good tune, so only the rule against links keeps this one silent.
        addEntry(u"a link to a tune"_qs, [&tune](const QString& path) { return QFile::link(tune, path); });
        addEntry(u"a link to itself"_qs, [](const QString& path) { return QFile::link(path, path); });
        // An ordinary open for reading would wait here until a writer came. The owner may read and
        // write it, so permissions are not what stops a channel.
        addEntry(u"a pipe nobody writes to"_qs, [](const QString& path) {
            return mkfifo(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
        });
        // Reading this device never reaches an end, so reading until the end would never finish.
        addEntry(u"a link to an endless device"_qs, [](const QString& path) { return QFile::link(u"/dev/zero"_qs, path); });
    }

    QTemporaryDir dir_;
    QStringList names_;
    // Shared by the bit flips and the random files, which draw from it in turn. A new tune or case
    // that draws earlier changes the damage in everything after it.
    QRandomGenerator random_ {kCorpusSeed};
};

// Whether a channel can play the entry: a regular file, not a link, no bigger than a channel
// reads, that this process can read, well formed.
bool isPlayable(const QString& path)
{
    const QFileInfo entry(path);
    QFile file(path);
    // The order matters: isFile follows links, so links are ruled out separately, and the file is
    // opened only once the entry is known to be regular and small enough. Opening the pipe here
    // would hang the test itself.
    return !entry.isSymLink() && entry.isFile() && entry.size() <= sound::FluidSynthDevice::kMaxFileBytes
           && file.open(QIODevice::ReadOnly) && sound::inspectMidiFile(file.readAll()).has_value();
}

} // namespace

class BrokenMediaTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(corpus_.isValid());
        corpus_.build(builtTunesFolder());
        // A channel also closes when it has no soundfont to play from, so both fonts are checked
        // first. Otherwise a missing font would look like a wrongly refused file in many rows.
        QVERIFY(sharedSoundFonts()->tunes().get());
        QVERIFY(generalMidiSoundFont());
        // Some damage leaves a well-formed file: those reach the synthesiser's own parser.
        const auto playable = std::ranges::count_if(corpus_.names(), [this](const QString& name) {
            return isPlayable(QDir(corpus_.folder()).filePath(name));
        });
        // Both outcomes must occur, or the comparison in each row would test only one side.
        QVERIFY2(playable > 0 && playable < corpus_.names().size(), qPrintable(QString::number(playable)));
    }

    void soundsOrStaysSilent_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : corpus_.names())
            QTest::newRow(qPrintable(name)) << name;
    }

    void soundsOrStaysSilent()
    {
        QFETCH(QString, name);
        // Each row gets new channels but the same loaded soundfonts, so no sound carries over and
        // no font is loaded again.
        OfflineChannels channels(sharedSoundFonts(), corpus_.folder());
        MediaControl channel(u"MMControl1"_qs, layoutFileName(name), channels);
        // A tune that damage has made very short reaches its end while rendering, and so is also
        // started again.
        cues::loopOnDone(channel);

        qint64 longestCommand = 0; // milliseconds
        // Keeps the slowest command of the row; it is judged at the end, after the checks on the
        // sound.
        const auto send = [&channel, &longestCommand](QStringView word) {
            QElapsedTimer timer;
            timer.start();
            channel.setCommand(word);
            longestCommand = std::max(longestCommand, timer.elapsed());
        };

        send(u"Open");
        send(u"Play");
        const Rendering played = channels.render(channel, kListenSeconds);

        const bool playable = isPlayable(QDir(corpus_.folder()).filePath(name));
        // Meaningful only after rendering: the file is read off the user-interface thread, and
        // until then a channel with a bad file still counts as open.
        QCOMPARE(channel.isOpen(), playable);
        QVERIFY(std::ranges::all_of(played.magnitudes, [](float magnitude) { return std::isfinite(magnitude); }));
        // The length is read after rendering. For a refused file it is 0, so every position must
        // be 0 as well.
        QVERIFY(std::ranges::all_of(played.positions, [&channel](qint32 position) {
            return position >= 0 && position <= channel.length();
        }));
        // The reverse is not demanded: a file can be well formed and still have no audible note
        // left.
        if (!playable)
            QCOMPARE(played.peak(), 0.0f);

        // Takes the channel through a stop, a resumed play and a close; on a refused file these
        // commands reach a channel that has already closed.
        send(u"Stop");
        send(u"Play");
        channels.render(channel, kListenSeconds / 2);
        send(u"Close");
        QVERIFY(!channel.isOpen());
        const double fadeSeconds = double(sound::ChannelMixer::kFadeFrames) / sound::kSampleRate;
        // Close may leave a short fade, so silence is required from the fade's end up to 0.75
        // seconds, and there it must be exact.
        QCOMPARE(channels.render(channel, kListenSeconds / 2).peak(fadeSeconds, kListenSeconds / 2), 0.0f);
        // Whatever the file, a command returns promptly: the user-interface thread never waits on it.
        QVERIFY2(longestCommand < kBlockedMilliseconds, qPrintable(u"a command took %1 ms"_qs.arg(longestCommand)));
    }

private:
    // Built once and shared by all rows, so a row must not change an entry. The temporary folder
    // goes when the test object does.
    BrokenMediaCorpus corpus_;
};

QTEST_MAIN(BrokenMediaTest)
#include "tst_broken_media.moc"
