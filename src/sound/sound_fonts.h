#pragma once

#include "sound/sound_font.h"

#include <QString>

#include <memory>

namespace corsalba::sound {

inline constexpr const char* kTunesSoundFontName = CORSALBA_TUNES_SOUNDFONT_NAME;

// Where a channel's synth takes its instruments from: the tunes' soundfont, which the build
// cuts from the General MIDI soundfont with only the instruments our tunes play and which
// loads in a fraction of its time and memory, or the whole General MIDI soundfont, loaded only
// once a file plays an instrument the tunes' soundfont lacks. A file sounds the same from
// either. Loaded and picked on the engine worker.
class SoundFonts {
public:
    SoundFonts(QString tunesPath, QString generalMidiPath);

    // The soundfont to play a file so summed up from, loading it if need be; null when it
    // cannot be loaded.
    std::shared_ptr<LoadedSoundFont> fontFor(const MidiFileSummary& summary);

    SoundFontFile& tunes() { return tunes_; }

private:
    SoundFontFile tunes_;
    SoundFontFile generalMidi_;
};

} // namespace corsalba::sound
