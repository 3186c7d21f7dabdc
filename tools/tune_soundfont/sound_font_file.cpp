/*
 * Reads a SoundFont 2 bank into tables of raw records, cuts it down to chosen presets and writes
 * it back. The tables form a chain: preset headers lead through zones and generators to
 * instruments, and instruments lead the same way to sample headers, which point into the sample
 * data. keepPresets first follows the chain down to find what is in use and give it new indices,
 * then copies the records with those indices put in. A record's share of the table below ends
 * where the next record's begins, so the tables need a terminal record at the end, which the copy
 * carries over. Bad data is reported by throwing SoundFontError.
 */
#include "sound_font_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <span>

namespace tune_soundfont {

namespace {

constexpr std::size_t kIdSize = 4;
constexpr std::size_t kSizeSize = 4;

// Field offsets within the records.
constexpr std::size_t kPresetProgram = 20, kPresetBank = 22, kPresetZone = 24;
constexpr std::size_t kInstrumentZone = 20;
constexpr std::size_t kZoneGenerator = 0, kZoneModulator = 2;
constexpr std::size_t kGeneratorOperator = 0, kGeneratorAmount = 2;
constexpr std::size_t kSampleStart = 20, kSampleEnd = 24, kSampleLoopStart = 28, kSampleLoopEnd = 32,
                      kSampleLink = 42, kSampleType = 44;

constexpr std::uint16_t kInstrumentGenerator = 41;
constexpr std::uint16_t kSampleGenerator = 53;
constexpr std::uint16_t kStereoSampleTypes = 0x2 | 0x4 | 0x8; // right, left, linked
constexpr std::uint16_t kRomSample = 0x8000;
// Every sample is followed by at least this many zero points, which the synth may read.
constexpr std::uint32_t kPointsAfterSample = 46;
constexpr std::size_t kPointBytes = 2;

// Starts at the last byte, the highest: E0 01 reads as 0x01E0, or 480. The cast to an unsigned
// byte keeps a negative char from filling the upper bits with its sign.
std::uint32_t littleEndian(std::span<const char> bytes)
{
    std::uint32_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | std::uint8_t(bytes[i]);
    return value;
}

// The span's length sets how many bytes are written; higher bits of the value are dropped.
void putLittleEndian(std::span<char> bytes, std::uint32_t value)
{
    for (char& byte : bytes) {
        byte = char(value & 0xFF);
        value >>= 8;
    }
}

struct Chunk {
    std::string id;
    // A view, not a copy: the bytes the chunk was cut from must outlive it.
    std::span<const char> body;
};

// Splits one level only. A LIST comes back as a single chunk whose body, after its four-letter
// type, can be split by another call. `where` serves the error messages alone.
std::vector<Chunk> chunksIn(std::span<const char> bytes, const std::string& where)
{
    std::vector<Chunk> chunks;
    while (!bytes.empty()) {
        if (bytes.size() < kIdSize + kSizeSize)
            throw SoundFontError(where + ": a chunk's header is cut short");
        const std::uint32_t size = littleEndian(bytes.subspan(kIdSize, kSizeSize));
        const std::span<const char> rest = bytes.subspan(kIdSize + kSizeSize);
        if (size > rest.size())
            throw SoundFontError(where + ": a chunk runs past its end");
        chunks.push_back({std::string(bytes.data(), kIdSize), rest.first(size)});
        // A chunk of odd size is followed by a pad byte that its size does not count. The minimum
        // allows the last chunk to lack it: with size 5 and 5 bytes left, the step is 5 and not 6.
        bytes = rest.subspan(std::min<std::size_t>(size + size % 2, rest.size()));
    }
    return chunks;
}

// The chunks of the LIST chunk of the given type.
std::vector<Chunk> listIn(const std::vector<Chunk>& chunks, const std::string& type)
{
    for (const Chunk& chunk : chunks)
        if (chunk.id == "LIST" && chunk.body.size() >= kIdSize && std::string(chunk.body.data(), kIdSize) == type)
            return chunksIn(chunk.body.subspan(kIdSize), type);
    throw SoundFontError("no " + type + " list");
}

// Takes the first chunk with the id. An optional chunk that is absent gives an empty vector, the
// same as one that is present but has no bytes.
std::vector<char> bodyOf(const std::vector<Chunk>& chunks, const std::string& id, bool required = true)
{
    for (const Chunk& chunk : chunks)
        if (chunk.id == id)
            return {chunk.body.begin(), chunk.body.end()};
    if (required)
        throw SoundFontError("no " + id + " chunk");
    return {};
}

void putChunk(std::vector<char>& out, const std::string& id, const std::vector<char>& body)
{
    out.insert(out.end(), id.begin(), id.end());
    char size[kSizeSize];
    // The size is that of the body alone; the pad byte added below for an odd body is not counted,
    // which is what chunksIn expects when reading.
    putLittleEndian(size, std::uint32_t(body.size()));
    out.insert(out.end(), std::begin(size), std::end(size));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2)
        out.push_back(0);
}

// The bodies are passed by pointer so that the large sample data is not copied an extra time on
// the way in; they must stay alive until this returns.
std::vector<char> list(const std::string& type, const std::vector<std::pair<std::string, const std::vector<char>*>>& chunks)
{
    std::vector<char> body(type.begin(), type.end());
    for (const auto& [id, chunkBody] : chunks)
        putChunk(body, id, *chunkBody);
    return body;
}

// A level of the bank's hierarchy: presets over instruments, or instruments over samples.
struct Level {
    // The level only refers to its tables, which must outlive it.
    const RecordTable& headers;
    std::size_t zoneField; // where a header names its first zone
    const RecordTable& zones;
    const RecordTable& modulators;
    const RecordTable& generators;
    std::uint16_t namingGenerator; // the generator that names an item of the level below
};

// Half open: `end` is one past the last record.
struct Span {
    std::size_t first, end;
};

// The records that header (or zone) `index` owns in `below`, from its own first to the next's.
Span ownedBy(const RecordTable& table, std::size_t index, std::size_t field, const RecordTable& below)
{
    // Reads the record after `index` too, so `index` must never be the terminal record. If this
    // one starts at 10 and the next at 13, the span is 10, 11 and 12; equal starts give an empty
    // span.
    const Span span {table.word(index, field), table.word(index + 1, field)};
    // `end` may at most be the index of the last record below, so the terminal record there is
    // never part of a span and each record in the span has a successor to read.
    if (span.first > span.end || span.end >= below.count())
        throw SoundFontError(table.id() + ": record " + std::to_string(index) + " names no valid " + below.id());
    return span;
}

// What the headers' zones name with the level's naming generator.
std::set<std::uint16_t> namedBy(const Level& level, const std::vector<std::size_t>& headers)
{
    // A set, because several zones may name the same item, and because its ascending order is what
    // lets renumber keep the items in their old order.
    std::set<std::uint16_t> named;
    for (const std::size_t header : headers) {
        const Span zones = ownedBy(level.headers, header, level.zoneField, level.zones);
        for (std::size_t zone = zones.first; zone < zones.end; ++zone) {
            const Span generators = ownedBy(level.zones, zone, kZoneGenerator, level.generators);
            // A zone without the naming generator adds nothing, and is still copied later by
            // copyLevel.
            for (std::size_t generator = generators.first; generator < generators.end; ++generator)
                if (level.generators.word(generator, kGeneratorOperator) == level.namingGenerator)
                    named.insert(level.generators.word(generator, kGeneratorAmount));
        }
    }
    return named;
}

struct LevelCopy {
    RecordTable& headers;
    RecordTable& zones;
    RecordTable& modulators;
    RecordTable& generators;
};

// Copies the headers with their zones, modulators and generators, renaming what they name;
// then the terminal records.
void copyLevel(const Level& from, LevelCopy to, const std::vector<std::size_t>& headers,
               const std::map<std::uint16_t, std::uint16_t>& renamed)
{
    for (const std::size_t header : headers) {
        const std::size_t newHeader = to.headers.append(from.headers, header);
        // The count is taken before this header's zones are appended, so it is the index the first
        // of them will get. If the first header kept has 3 zones, the second one's start at 3.
        // Generators and modulators are placed in the same way below.
        to.headers.setWord(newHeader, from.zoneField, std::uint16_t(to.zones.count()));
        const Span zones = ownedBy(from.headers, header, from.zoneField, from.zones);
        for (std::size_t zone = zones.first; zone < zones.end; ++zone) {
            const std::size_t newZone = to.zones.append(from.zones, zone);
            to.zones.setWord(newZone, kZoneGenerator, std::uint16_t(to.generators.count()));
            to.zones.setWord(newZone, kZoneModulator, std::uint16_t(to.modulators.count()));
            const Span modulators = ownedBy(from.zones, zone, kZoneModulator, from.modulators);
            for (std::size_t modulator = modulators.first; modulator < modulators.end; ++modulator)
                to.modulators.append(from.modulators, modulator);
            const Span generators = ownedBy(from.zones, zone, kZoneGenerator, from.generators);
            for (std::size_t generator = generators.first; generator < generators.end; ++generator) {
                const std::size_t newGenerator = to.generators.append(from.generators, generator);
                // Other generators keep their amounts, which are not indices into the level below.
                // The lookup with at() finds its key because `renamed` was built from what namedBy
                // found under these same headers.
                if (from.generators.word(generator, kGeneratorOperator) == from.namingGenerator)
                    to.generators.setWord(newGenerator, kGeneratorAmount,
                                          renamed.at(from.generators.word(generator, kGeneratorAmount)));
            }
        }
    }
    // The terminal header's start is the final number of zones, which closes the span of the last
    // header kept. The old value would point past the shortened table. The terminal zone does the
    // same for generators and modulators.
    const std::size_t terminalHeader = to.headers.append(from.headers, from.headers.count() - 1);
    to.headers.setWord(terminalHeader, from.zoneField, std::uint16_t(to.zones.count()));
    const std::size_t terminalZone = to.zones.append(from.zones, from.zones.count() - 1);
    to.zones.setWord(terminalZone, kZoneGenerator, std::uint16_t(to.generators.count()));
    to.zones.setWord(terminalZone, kZoneModulator, std::uint16_t(to.modulators.count()));
    // These two own nothing, so they are copied unchanged, but they must be there: ownedBy refuses
    // a span whose end is not below the table's count.
    to.modulators.append(from.modulators, from.modulators.count() - 1);
    to.generators.append(from.generators, from.generators.count() - 1);
}

// New indices, in the old order, for the items named; each must be a real item, not the
// terminal record.
std::map<std::uint16_t, std::uint16_t> renumber(const std::set<std::uint16_t>& named, const RecordTable& items)
{
    std::map<std::uint16_t, std::uint16_t> renamed;
    for (const std::uint16_t index : named) {
        // In a table of 5 records, 0 to 3 are real items and 4 is the terminal record.
        if (index + 1u >= items.count())
            throw SoundFontError(items.id() + ": no record " + std::to_string(index));
        // The size is read before the new entry goes in, so the indices run up from 0 without
        // gaps: 4, 9 and 12 become 0, 1 and 2.
        renamed.emplace(index, std::uint16_t(renamed.size()));
    }
    return renamed;
}

// The samples named, and the stereo partners of those, and theirs.
std::set<std::uint16_t> withStereoPartners(std::set<std::uint16_t> samples, const RecordTable& headers)
{
    std::vector<std::uint16_t> unchecked(samples.begin(), samples.end());
    while (!unchecked.empty()) {
        const std::uint16_t sample = unchecked.back();
        unchecked.pop_back();
        // An index out of range is only passed over here. It stays in the set, and renumber then
        // throws for it.
        if (sample + 1u >= headers.count() || !(headers.word(sample, kSampleType) & kStereoSampleTypes))
            continue;
        const std::uint16_t partner = headers.word(sample, kSampleLink);
        // Only a sample that was not yet in the set is queued, so two samples that link to each
        // other do not keep the loop going.
        if (partner + 1u < headers.count() && samples.insert(partner).second)
            unchecked.push_back(partner);
    }
    return samples;
}

// Copies the samples' points, a stretch of the old data at a time, and their headers moved to
// match.
void copySamples(const SoundFontFile& whole, const std::map<std::uint16_t, std::uint16_t>& renamed, SoundFontFile& part)
{
    const RecordTable& headers = whole.sampleHeaders;
    const std::size_t points = whole.samples.size() / kPointBytes;
    struct Stretch {
        std::size_t first, end;
    };
    std::map<std::uint16_t, Stretch> used;
    for (const auto& [sample, unused] : renamed) {
        if (headers.word(sample, kSampleType) & kRomSample)
            throw SoundFontError("shdr: sample " + std::to_string(sample) + " lies in ROM");
        const std::size_t start = headers.doubleWord(sample, kSampleStart);
        const std::size_t end = headers.doubleWord(sample, kSampleEnd);
        // The loop points may lie outside the sample's own start and end, so the stretch is
        // widened to take them in.
        const std::size_t first = std::min<std::size_t>(start, headers.doubleWord(sample, kSampleLoopStart));
        const std::size_t last = std::max<std::size_t>(end, headers.doubleWord(sample, kSampleLoopEnd));
        if (start > end || first >= points)
            throw SoundFontError("shdr: sample " + std::to_string(sample) + " lies outside the sample data");
        // A sample covering 0 to 1000, with its loop inside, takes points 0 to 1046, or fewer if
        // the data ends sooner.
        used.emplace(sample, Stretch {first, std::min(last + kPointsAfterSample, points)});
    }
    // Stretches that overlap or touch are copied as one, so samples sharing points keep sharing them.
    std::vector<Stretch> stretches;
    for (const auto& [sample, stretch] : used)
        stretches.push_back(stretch);
    std::ranges::sort(stretches, {}, &Stretch::first);
    std::vector<Stretch> merged;
    // As the stretches are sorted by first point, each can only meet the last merged one. 0-146,
    // 100-300 and 400-500 become 0-300 and 400-500.
    for (const Stretch& stretch : stretches) {
        if (!merged.empty() && stretch.first <= merged.back().end)
            merged.back().end = std::max(merged.back().end, stretch.end);
        else
            merged.push_back(stretch);
    }
    // The 24-bit data has one byte for each point, so its size and offsets are used as points
    // without kPointBytes. It may be longer than the points need, but not shorter.
    const bool has24 = !whole.samples24.empty();
    if (has24 && whole.samples24.size() < points)
        throw SoundFontError("sm24: shorter than smpl");
    std::map<std::size_t, std::ptrdiff_t> moveOfStretch; // merged stretch's first point -> its move
    for (const Stretch& stretch : merged) {
        // New position minus old, in points, worked out before the stretch is appended. For
        // stretches 100-300 and 400-500 the moves are -100 and -200, the second starting at 200 in
        // the new data.
        moveOfStretch[stretch.first] = std::ptrdiff_t(part.samples.size() / kPointBytes) - std::ptrdiff_t(stretch.first);
        part.samples.insert(part.samples.end(), whole.samples.begin() + std::ptrdiff_t(stretch.first * kPointBytes),
                            whole.samples.begin() + std::ptrdiff_t(stretch.end * kPointBytes));
        if (has24)
            part.samples24.insert(part.samples24.end(), whole.samples24.begin() + std::ptrdiff_t(stretch.first),
                                  whole.samples24.begin() + std::ptrdiff_t(stretch.end));
    }
    // The map runs in ascending old index, the order in which renumber gave out the new ones, so
    // each header lands at the index the copied generators already name.
    for (const auto& [sample, newIndex] : renamed) {
        const std::size_t first = used.at(sample).first;
        // upper_bound finds the first merged stretch that begins after this sample's, so the one
        // before it is the stretch that holds the sample. With stretches at 100 and 400, a sample
        // from 250 takes the move of the one at 100.
        const std::ptrdiff_t move = std::prev(moveOfStretch.upper_bound(first))->second;
        const std::size_t record = part.sampleHeaders.append(headers, sample);
        for (const std::size_t field : {kSampleStart, kSampleEnd, kSampleLoopStart, kSampleLoopEnd})
            part.sampleHeaders.setDoubleWord(record, field, std::uint32_t(std::ptrdiff_t(headers.doubleWord(sample, field)) + move));
        // Stereo partners were added before the renumbering and are found here. A link to a sample
        // that is not kept becomes 0, since its old index would now mean another sample or none.
        const auto partner = renamed.find(headers.word(sample, kSampleLink));
        part.sampleHeaders.setWord(record, kSampleLink, partner == renamed.end() ? 0 : partner->second);
    }
    part.sampleHeaders.append(headers, headers.count() - 1);
}

} // namespace

// An empty table is refused as well, because later code counts on a terminal record being there.
void RecordTable::assign(std::vector<char> bytes)
{
    if (bytes.size() % recordSize_ || bytes.empty())
        throw SoundFontError(id_ + ": not a whole number of records");
    bytes_ = std::move(bytes);
}

// The record must exist and the field must lie within it; this holds for the other field accessors
// too.
std::uint16_t RecordTable::word(std::size_t record, std::size_t offset) const
{
    return std::uint16_t(littleEndian(std::span(bytes_).subspan(record * recordSize_ + offset, 2)));
}

std::uint32_t RecordTable::doubleWord(std::size_t record, std::size_t offset) const
{
    return littleEndian(std::span(bytes_).subspan(record * recordSize_ + offset, 4));
}

void RecordTable::setWord(std::size_t record, std::size_t offset, std::uint16_t value)
{
    putLittleEndian(std::span(bytes_).subspan(record * recordSize_ + offset, 2), value);
}

void RecordTable::setDoubleWord(std::size_t record, std::size_t offset, std::uint32_t value)
{
    putLittleEndian(std::span(bytes_).subspan(record * recordSize_ + offset, 4), value);
}

// Both tables must have the same record size, and `from` must be another table: a vector cannot
// insert a range of its own elements. Returns the new record's index, so that the caller can then
// correct its fields.
std::size_t RecordTable::append(const RecordTable& from, std::size_t record)
{
    const auto first = from.bytes_.begin() + std::ptrdiff_t(record * recordSize_);
    bytes_.insert(bytes_.end(), first, first + std::ptrdiff_t(recordSize_));
    return count() - 1;
}

SoundFontFile readSoundFont(const std::filesystem::path& path)
{
    std::ifstream input(path, std::ios::binary);
    if (!input)
        throw SoundFontError("cannot read the file");
    // The chunks below are views into this buffer, so it has to last until the function ends. What
    // goes into the font is copied out of it.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    const std::vector<Chunk> file = chunksIn(bytes, "file");
    if (file.size() != 1 || file[0].id != "RIFF" || file[0].body.size() < kIdSize
        || std::string(file[0].body.data(), kIdSize) != "sfbk")
        throw SoundFontError("not a SoundFont 2 bank");
    const std::vector<Chunk> top = chunksIn(file[0].body.subspan(kIdSize), "sfbk");
    SoundFontFile font;
    for (const Chunk& chunk : top)
        if (chunk.id == "LIST" && chunk.body.size() >= kIdSize && std::string(chunk.body.data(), kIdSize) == "INFO")
            font.info.assign(chunk.body.begin() + kIdSize, chunk.body.end());
    if (font.info.empty())
        throw SoundFontError("no INFO list");
    const std::vector<Chunk> sampleData = listIn(top, "sdta");
    font.samples = bodyOf(sampleData, "smpl");
    font.samples24 = bodyOf(sampleData, "sm24", false);
    const std::vector<Chunk> hydra = listIn(top, "pdta");
    // Each table looks up its chunk by id, so the order of the chunks in the file does not matter
    // when reading.
    for (RecordTable* table : tablesOf(font))
        table->assign(bodyOf(hydra, table->id()));
    return font;
}

void writeSoundFont(const SoundFontFile& font, const std::filesystem::path& path)
{
    std::vector<std::pair<std::string, const std::vector<char>*>> sampleData {{"smpl", &font.samples}};
    if (!font.samples24.empty())
        sampleData.emplace_back("sm24", &font.samples24);
    std::vector<std::pair<std::string, const std::vector<char>*>> hydra;
    // When writing, the order of tablesOf becomes the order of the chunks in the pdta list.
    for (const RecordTable* table : tablesOf(font))
        hydra.emplace_back(table->id(), &table->bytes());

    std::vector<char> bank {'s', 'f', 'b', 'k'};
    std::vector<char> infoList {'I', 'N', 'F', 'O'};
    infoList.insert(infoList.end(), font.info.begin(), font.info.end());
    putChunk(bank, "LIST", infoList);
    putChunk(bank, "LIST", list("sdta", sampleData));
    putChunk(bank, "LIST", list("pdta", hydra));
    std::vector<char> file;
    putChunk(file, "RIFF", bank);

    // Written whole or not at all: a file cut short would pass for up to date in the next build.
    std::filesystem::path partial = path;
    // Adds to the file name, so bank.sf2 is first written as bank.sf2.part in the same directory,
    // from where a rename can put it in place.
    partial += ".part";
    std::ofstream output(partial, std::ios::binary | std::ios::trunc);
    output.write(file.data(), std::streamsize(file.size()));
    // Closing flushes what is still buffered, so a late write error shows in the stream's state
    // before the test below.
    output.close();
    std::error_code failure;
    // The rename runs only if the output succeeded; the comma then makes its error code the result
    // of the test.
    if (!output || (std::filesystem::rename(partial, path, failure), failure))
        throw SoundFontError("cannot write " + path.string());
}

namespace {

// Bank first, then program, the same order in which main builds the numbers it asks for.
PresetNumber numberOf(const SoundFontFile& font, std::size_t preset)
{
    return {font.presets.word(preset, kPresetBank), font.presets.word(preset, kPresetProgram)};
}

} // namespace

std::set<PresetNumber> presetNumbers(const SoundFontFile& font)
{
    std::set<PresetNumber> numbers;
    // Stops short of the terminal record, which is not a preset.
    for (std::size_t preset = 0; preset + 1 < font.presets.count(); ++preset)
        numbers.insert(numberOf(font, preset));
    return numbers;
}

// A number in `kept` that the bank does not have is passed over without an error; main finds out
// by comparing presetNumbers of the result with what it asked for.
SoundFontFile keepPresets(const SoundFontFile& whole, const std::set<PresetNumber>& kept)
{
    std::vector<std::size_t> presets;
    for (std::size_t preset = 0; preset + 1 < whole.presets.count(); ++preset)
        if (kept.contains(numberOf(whole, preset)))
            presets.push_back(preset);

    const Level presetLevel {whole.presets, kPresetZone, whole.presetZones, whole.presetModulators,
                             whole.presetGenerators, kInstrumentGenerator};
    // Every new index must be settled before anything is copied, because copyLevel writes the
    // indices of the level below into the generators.
    const auto instruments = renumber(namedBy(presetLevel, presets), whole.instruments);
    std::vector<std::size_t> instrumentList;
    for (const auto& [instrument, unused] : instruments)
        instrumentList.push_back(instrument);
    const Level instrumentLevel {whole.instruments, kInstrumentZone, whole.instrumentZones,
                                 whole.instrumentModulators, whole.instrumentGenerators, kSampleGenerator};
    // Partners join before the renumbering, so that they get indices and are copied even if no
    // kept instrument names them.
    const auto samples = renumber(withStereoPartners(namedBy(instrumentLevel, instrumentList), whole.sampleHeaders),
                                  whole.sampleHeaders);

    SoundFontFile part;
    part.info = whole.info;
    copyLevel(presetLevel, {part.presets, part.presetZones, part.presetModulators, part.presetGenerators}, presets,
              instruments);
    copyLevel(instrumentLevel,
              {part.instruments, part.instrumentZones, part.instrumentModulators, part.instrumentGenerators},
              instrumentList, samples);
    copySamples(whole, samples, part);
    return part;
}

} // namespace tune_soundfont
