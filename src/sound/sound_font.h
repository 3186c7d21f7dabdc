#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

#include <fluidsynth.h>

namespace corsalba::sound {

inline constexpr const char* kSoundFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A soundfont loaded once and lent to every channel's synth. The synth that loaded it owns
// it; holders keep that synth alive until the last channel lets go.
class LoadedSoundFont {
public:
    static std::shared_ptr<LoadedSoundFont> load(const QString& path);
    ~LoadedSoundFont();
    LoadedSoundFont(const LoadedSoundFont&) = delete;
    LoadedSoundFont& operator=(const LoadedSoundFont&) = delete;

    fluid_sfont_t* sfont() const { return sfont_; }

private:
    LoadedSoundFont(fluid_settings_t* settings, fluid_synth_t* owner, fluid_sfont_t* sfont);

    fluid_settings_t* settings_;
    fluid_synth_t* owner_;
    fluid_sfont_t* sfont_;
};

// Loads FluidSynth and a soundfont on a background thread (TimGM6mb takes 40-110 ms),
// so that no window waits for them. Lives on the user-interface thread.
class SoundFontLoader : public QObject {
    Q_OBJECT
public:
    explicit SoundFontLoader(QString path);
    ~SoundFontLoader() override; // waits for a load in progress

    // Starts loading unless already started.
    void start();
    bool isFinished() const { return finished_.load(); }
    // Blocks until loaded (starting if needed). For tests and offline rendering.
    void waitUntilFinished();
    // The soundfont once finished; null before that or when it could not be loaded.
    std::shared_ptr<LoadedSoundFont> font() const;

signals:
    // Delivered on the user-interface thread once the load has finished, well or not.
    void finished();

private:
    QString path_;
    std::thread thread_;
    std::shared_ptr<LoadedSoundFont> font_;
    std::atomic<bool> finished_ {false};
};

} // namespace corsalba::sound
