#include "sound/sound_font.h"

#include "sound/dynamic_symbols.h"
#include "sound/fluid_library.h"

#include <QFileInfo>

#include <algorithm>

#include <glib.h>
#include <malloc.h>

namespace corsalba::sound {

namespace {

// The loading synth never sounds; it only owns the soundfont. Its own channels keep the
// instruments a synth starts with (the piano, and the standard drum kit) selected and loaded.
constexpr int kOwnerPolyphony = 1;

constexpr auto kQuietLevels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE
                                             | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);

// While alive, GLib messages without a domain go nowhere: a soundfont FluidSynth's own reader
// rejects is handed to libinstpatch, whose checks print assertions on standard error. GLib
// comes with FluidSynth, so its functions are looked up like FluidSynth's.
class QuietPatchLoader {
public:
    QuietPatchLoader()
    {
        if (resolveGlobal(set_, "g_log_set_handler") && resolveGlobal(remove_, "g_log_remove_handler"))
            handler_ = set_(nullptr, kQuietLevels, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    }
    ~QuietPatchLoader()
    {
        if (handler_ != 0)
            remove_(nullptr, handler_);
    }
    QuietPatchLoader(const QuietPatchLoader&) = delete;
    QuietPatchLoader& operator=(const QuietPatchLoader&) = delete;

private:
    decltype(&g_log_set_handler) set_ = nullptr;
    decltype(&g_log_remove_handler) remove_ = nullptr;
    unsigned handler_ = 0;
};

} // namespace

std::shared_ptr<LoadedSoundFont> LoadedSoundFont::load(const QString& path)
{
    const FluidSynthLibrary* fluid = loadFluidSynth();
    if (!fluid || !QFileInfo(path).isFile())
        return nullptr;
    fluid_settings_t* settings = fluid->new_fluid_settings();
    if (!settings)
        return nullptr;
    fluid->fluid_settings_setint(settings, "synth.polyphony", kOwnerPolyphony);
    fluid->fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* owner = fluid->new_fluid_synth(settings);
    int id = FLUID_FAILED;
    if (owner) {
        const QuietPatchLoader quiet;
        id = fluid->fluid_synth_sfload(owner, QFile::encodeName(path).constData(), 0);
    }
    fluid_sfont_t* sfont = id == FLUID_FAILED ? nullptr : fluid->fluid_synth_get_sfont_by_id(owner, id);
    if (!sfont) {
        fluid->delete_fluid_synth(owner);
        fluid->delete_fluid_settings(settings);
        return nullptr;
    }
    return std::shared_ptr<LoadedSoundFont>(new LoadedSoundFont(settings, owner, id, sfont));
}

LoadedSoundFont::LoadedSoundFont(fluid_settings_t* settings, fluid_synth_t* owner, int id, fluid_sfont_t* sfont)
    : settings_(settings), owner_(owner), id_(id), sfont_(sfont)
{
}

void LoadedSoundFont::keepLoaded(std::span<const MidiProgram> programs)
{
    const FluidSynthLibrary& fluid = fluidSynth();
    const std::unique_lock lock = share();
    for (const MidiProgram& program : programs)
        fluid.fluid_synth_pin_preset(owner_, id_, program.bank(), program.number);
}

bool LoadedSoundFont::holds(std::span<const MidiProgram> programs)
{
    const FluidSynthLibrary& fluid = fluidSynth();
    const std::unique_lock lock = share();
    const auto has = [&](const MidiProgram& program) {
        return fluid.fluid_sfont_get_preset(sfont_, program.bank(), program.number) != nullptr;
    };
    return std::ranges::all_of(programs, has) && std::ranges::all_of(kStartingPrograms, has);
}

LoadedSoundFont::~LoadedSoundFont()
{
    const FluidSynthLibrary& fluid = fluidSynth();
    fluid.delete_fluid_synth(owner_); // deletes the soundfont with it
    fluid.delete_fluid_settings(settings_);
}

SoundFontLoader::SoundFontLoader(QString path) : path_(std::move(path)) {}

SoundFontLoader::~SoundFontLoader()
{
    if (thread_.joinable())
        thread_.join();
}

void SoundFontLoader::start()
{
    std::call_once(starting_, [this] { thread_ = std::thread([this] { load(); }); });
    started_ = true;
}

bool SoundFontLoader::isStarted() const
{
    return started_;
}

void SoundFontLoader::load()
{
    std::shared_ptr<LoadedSoundFont> font = LoadedSoundFont::load(path_);
    // This thread allocates in a malloc arena of its own, where the temporaries the load
    // has freed would stay resident: no other thread allocates there.
    malloc_trim(0);
    promise_.set_value(std::move(font));
}

bool SoundFontLoader::isFinished() const
{
    return loaded_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void SoundFontLoader::waitUntilFinished()
{
    start();
    loaded_.wait();
}

std::shared_ptr<LoadedSoundFont> SoundFontLoader::font() const
{
    return isFinished() ? loaded_.get() : nullptr;
}

} // namespace corsalba::sound
