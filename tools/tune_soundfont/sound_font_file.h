#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tune_soundfont {

struct SoundFontError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One of a SoundFont 2 file's tables of fixed-size little-endian records, the terminal record
// included.
class RecordTable {
public:
    RecordTable(std::string id, std::size_t recordSize) : id_(std::move(id)), recordSize_(recordSize) {}

    const std::string& id() const { return id_; }
    const std::vector<char>& bytes() const { return bytes_; }
    void assign(std::vector<char> bytes); // throws unless whole records, at least the terminal one
    std::size_t count() const { return bytes_.size() / recordSize_; }

    std::uint16_t word(std::size_t record, std::size_t offset) const;
    std::uint32_t doubleWord(std::size_t record, std::size_t offset) const;
    void setWord(std::size_t record, std::size_t offset, std::uint16_t value);
    void setDoubleWord(std::size_t record, std::size_t offset, std::uint32_t value);
    // Copies a record of a table of the same kind; returns its index here.
    std::size_t append(const RecordTable& from, std::size_t record);

private:
    std::string id_;
    std::size_t recordSize_;
    std::vector<char> bytes_;
};

// A SoundFont 2 bank: its INFO list as it stands, its sample data and its nine tables.
struct SoundFontFile {
    std::vector<char> info;
    std::vector<char> samples;   // smpl: 16-bit little-endian points
    std::vector<char> samples24; // sm24: the low bytes of 24-bit points; empty when absent
    RecordTable presets {"phdr", 38}, presetZones {"pbag", 4}, presetModulators {"pmod", 10},
        presetGenerators {"pgen", 4}, instruments {"inst", 22}, instrumentZones {"ibag", 4},
        instrumentModulators {"imod", 10}, instrumentGenerators {"igen", 4}, sampleHeaders {"shdr", 46};
};

// The font's nine tables, in the order the file holds them.
template <typename Font> // SoundFontFile, const or not
auto tablesOf(Font& font)
{
    return std::array {&font.presets, &font.presetZones, &font.presetModulators, &font.presetGenerators,
                       &font.instruments, &font.instrumentZones, &font.instrumentModulators,
                       &font.instrumentGenerators, &font.sampleHeaders};
}

SoundFontFile readSoundFont(const std::filesystem::path& path);
void writeSoundFont(const SoundFontFile& font, const std::filesystem::path& path);

struct PresetNumber {
    int bank = 0;
    int program = 0;
    auto operator<=>(const PresetNumber&) const = default;
};

// The bank and program numbers of the bank's presets.
std::set<PresetNumber> presetNumbers(const SoundFontFile& font);

// The bank cut down to the presets named (those it has), with every instrument, zone,
// modulator, generator and sample point they use, unchanged.
SoundFontFile keepPresets(const SoundFontFile& whole, const std::set<PresetNumber>& kept);

} // namespace tune_soundfont
