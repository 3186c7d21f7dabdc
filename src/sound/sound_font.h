#pragma once

#include "sound/midi_file.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include <fluidsynth.h>

namespace corsalba::sound {

inline constexpr const char* kSoundFontPath = CORSALBA_GENERAL_MIDI_SOUNDFONT;

// A soundfont loaded once and lent to every channel's synth. The synth that loaded it owns
// it; holders keep that synth alive until the last channel lets go.
//
// Only the instruments our files play are read into memory, a small part of the soundfont:
// FluidSynth reads an instrument's samples when a synth selects it and frees them when no
// synth has it selected, counting its users in the soundfont itself. So a synth the font is
// lent to selects, sounds and silences instruments only while holding share(), and a file's
// instruments are kept loaded before it plays, so that no sample is read from disk while the
// sound is being made.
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
    // then sounds one it has.
    void keepLoaded(std::span<const MidiProgram> programs);
    // Whether the soundfont has these programs, and those a synth starts with.
    bool holds(std::span<const MidiProgram> programs);

private:
    LoadedSoundFont(fluid_settings_t* settings, fluid_synth_t* owner, int id, fluid_sfont_t* sfont);

    fluid_settings_t* settings_;
    fluid_synth_t* owner_;
    const int id_;
    fluid_sfont_t* sfont_;
    std::mutex sharing_;
};

// Loads FluidSynth and a soundfont on a background thread (TimGM6mb takes tens of ms),
// so that no window waits for them. Any thread may start it and wait for it.
class SoundFontLoader {
public:
    explicit SoundFontLoader(QString path);
    ~SoundFontLoader(); // waits for a load in progress
    SoundFontLoader(const SoundFontLoader&) = delete;
    SoundFontLoader& operator=(const SoundFontLoader&) = delete;

    // Starts loading unless already started.
    void start();
    bool isStarted() const;
    bool isFinished() const;
    // Blocks until loaded (starting if needed). For tests and offline rendering.
    void waitUntilFinished();
    // The soundfont once finished; null before that or when it could not be loaded.
    std::shared_ptr<LoadedSoundFont> font() const;
    // The same, for a thread that waits for it; valid after the loader has gone. Only once
    // started does the load ever finish.
    std::shared_future<std::shared_ptr<LoadedSoundFont>> loaded() const { return loaded_; }

private:
    void load(); // on the loader's own thread

    QString path_;
    std::once_flag starting_;
    std::atomic<bool> started_ = false;
    std::thread thread_;
    std::promise<std::shared_ptr<LoadedSoundFont>> promise_;
    std::shared_future<std::shared_ptr<LoadedSoundFont>> loaded_ = promise_.get_future().share();
};

} // namespace corsalba::sound
