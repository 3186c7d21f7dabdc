// Cuts the General MIDI soundfont down to the instruments our tunes play:
//   tune_soundfont <general-midi.sf2> <output.sf2> <tune.mid>...
// The game loads the small soundfont at start instead of the whole one, which it reads only
// for a file that plays anything else.
#include "sound_font_file.h"

#include "sound/midi_file.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <iostream>

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::cerr << "usage: tune_soundfont <general-midi.sf2> <output.sf2> <tune.mid>...\n";
        return 2;
    }
    std::set<tune_soundfont::PresetNumber> played;
    const auto play = [&played](const corsalba::sound::MidiProgram& program) {
        played.insert({program.bank(), program.number});
    };
    std::ranges::for_each(corsalba::sound::kStartingPrograms, play);
    for (int tune = 3; tune < argc; ++tune) {
        QFile file(QString::fromLocal8Bit(argv[tune]));
        const std::optional<corsalba::sound::MidiFileSummary> summary =
            file.open(QIODevice::ReadOnly) ? corsalba::sound::inspectMidiFile(file.readAll()) : std::nullopt;
        if (!summary || summary->mayLeaveGeneralMidiBanks) {
            std::cerr << argv[tune] << ": error: not a MIDI file that plays General MIDI instruments alone\n";
            return 1;
        }
        std::ranges::for_each(summary->programs, play);
    }
    try {
        const tune_soundfont::SoundFontFile whole = tune_soundfont::readSoundFont(argv[1]);
        const tune_soundfont::SoundFontFile part = tune_soundfont::keepPresets(whole, played);
        if (tune_soundfont::presetNumbers(part) != played)
            throw tune_soundfont::SoundFontError("lacks instruments our tunes play");
        tune_soundfont::writeSoundFont(part, argv[2]);
    } catch (const tune_soundfont::SoundFontError& error) {
        std::cerr << argv[1] << ": error: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
