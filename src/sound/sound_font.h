#pragma once

#include "sound/midi_file.h"

#include <QString>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include <fluidsynth.h>

namespace corsalba::sound {

inline constexpr const char* kSoundFontPath = CORSALBA_GENERAL_MIDI_SOUNDFONT;

// A soundfont loaded once and lent to every channel's synth. The synth that loaded it owns
// it; holders keep that synth alive until the last channel lets go.
//
// Only the instruments our files play are read into memory, a small part of the soundfont:
// FluidSynth reads an instrument's samples when a synth selects it and frees them when no
// synth has it selected, counting its users in the soundfont itself, without a lock of its
// own. So a synth the font is lent to is built, sounded, silenced and torn down only while
// holding share(), and a file's instruments are kept loaded (on the engine worker) before it
// plays, so that the output's thread never reads the file. The worker reads them under that
// lock, but from memory: the file is in the page cache, put there first without the lock.
class LoadedSoundFont {
public:
    static std::shared_ptr<LoadedSoundFont> load(const QString& path);
    ~LoadedSoundFont();
    LoadedSoundFont(const LoadedSoundFont&) = delete;
    LoadedSoundFont& operator=(const LoadedSoundFont&) = delete;

    fluid_sfont_t* sfont() const { return sfont_; }
    [[nodiscard]] std::unique_lock<std::mutex> share() { return std::unique_lock(sharing_); }
    // Reads the instruments' samples, unless already in memory, and keeps them there for as
    // long as the soundfont is loaded. A program the soundfont lacks is passed over: the synth
    // then sounds one it has. The engine worker only.
    void keepLoaded(std::span<const MidiProgram> programs);
    // Whether the soundfont has these programs, and those a synth starts with.
    bool holds(std::span<const MidiProgram> programs) const;

private:
    LoadedSoundFont(QString path, fluid_settings_t* settings, fluid_synth_t* owner, int id, fluid_sfont_t* sfont);

    const QString path_;
    fluid_settings_t* settings_;
    fluid_synth_t* owner_;
    const int id_;
    fluid_sfont_t* sfont_;
    std::mutex sharing_;
    std::vector<MidiProgram> kept_; // the engine worker's
};

// A soundfont file, loaded on the first call that wants it, on that caller's thread (the engine
// worker, for the program), and kept. Callers on other threads meanwhile wait for that load.
class SoundFontFile {
public:
    explicit SoundFontFile(QString path);
    SoundFontFile(const SoundFontFile&) = delete;
    SoundFontFile& operator=(const SoundFontFile&) = delete;

    // The soundfont, loading it first if need be; null when it cannot be loaded.
    std::shared_ptr<LoadedSoundFont> get();

private:
    const QString path_;
    std::once_flag loading_;
    std::shared_ptr<LoadedSoundFont> font_;
};

} // namespace corsalba::sound
