#include "sound/sound_fonts.h"

namespace corsalba::sound {

SoundFonts::SoundFonts(QString tunesPath, QString generalMidiPath)
    : tunes_(std::move(tunesPath)), generalMidi_(std::move(generalMidiPath))
{
}

std::shared_ptr<LoadedSoundFont> SoundFonts::fontFor(const MidiFileSummary& summary)
{
    // Without a bank select or a system-exclusive message, a file sounds only the programs it
    // selects and those a synth starts with.
    if (!summary.mayLeaveGeneralMidiBanks) {
        std::shared_ptr<LoadedSoundFont> tunes = tunes_.get();
        if (tunes && tunes->holds(summary.programs))
            return tunes;
    }
    return generalMidi_.get();
}

} // namespace corsalba::sound
