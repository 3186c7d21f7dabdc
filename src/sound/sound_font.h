#pragma once

#include "sound/midi_file.h"
#include "sound/priority_mutex.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <span>

#include <fluidsynth.h>

namespace corsalba::sound {

inline constexpr const char* kSoundFontPath = CORSALBA_GENERAL_MIDI_SOUNDFONT;

// A soundfont loaded once, samples and all, and lent to every channel's synth. The synth that
// loaded it owns it; holders keep that synth alive until the last channel lets go. Nothing is
// read from its file after the load, so no thread that sounds it ever waits for a disk.
//
// FluidSynth counts, in the soundfont itself and without a lock of its own, the synths that
// have its instruments selected: a synth it is lent to is built, sounded, silenced and torn
// down only while holding share(), which is held for those few steps in memory and no longer.
class LoadedSoundFont {
public:
    static std::shared_ptr<LoadedSoundFont> load(const QString& path);
    ~LoadedSoundFont();
    LoadedSoundFont(const LoadedSoundFont&) = delete;
    LoadedSoundFont& operator=(const LoadedSoundFont&) = delete;

    fluid_sfont_t* sfont() const { return sfont_; }
    [[nodiscard]] std::unique_lock<PriorityMutex> share() { return std::unique_lock(sharing_); }
    // Whether the soundfont has these programs, and those a synth starts with.
    bool holds(std::span<const MidiProgram> programs) const;

private:
    LoadedSoundFont(fluid_settings_t* settings, fluid_synth_t* owner, fluid_sfont_t* sfont);

    fluid_settings_t* settings_;
    fluid_synth_t* owner_;
    fluid_sfont_t* sfont_;
    PriorityMutex sharing_;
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
    // Whether a load has been made (whatever came of it).
    bool isLoaded() const { return loaded_.load(); }

private:
    const QString path_;
    std::once_flag loading_;
    std::atomic<bool> loaded_ = false;
    std::shared_ptr<LoadedSoundFont> font_;
};

} // namespace corsalba::sound
