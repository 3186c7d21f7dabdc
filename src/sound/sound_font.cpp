#include "sound/sound_font.h"

#include "sound/dynamic_symbols.h"
#include "sound/fluid_library.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <glib.h>
#include <malloc.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corsalba::sound {

namespace {

// The loading synth never sounds; it only owns the soundfont. Its own channels keep the
// instruments a synth starts with (the piano, and the standard drum kit) selected and loaded.
constexpr int kOwnerPolyphony = 1;

// Reads the whole file into the page cache (it is not the process's memory), so that reading
// from it next takes no disk.
void readIntoPageCache(const QString& path)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    struct stat status {};
    if (fstat(file, &status) == 0)
        readahead(file, 0, size_t(status.st_size));
    ::close(file);
}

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
    return std::shared_ptr<LoadedSoundFont>(new LoadedSoundFont(path, settings, owner, id, sfont));
}

LoadedSoundFont::LoadedSoundFont(QString path, fluid_settings_t* settings, fluid_synth_t* owner, int id,
                                 fluid_sfont_t* sfont)
    : path_(std::move(path)), settings_(settings), owner_(owner), id_(id), sfont_(sfont)
{
}

void LoadedSoundFont::keepLoaded(std::span<const MidiProgram> programs)
{
    std::vector<MidiProgram> wanted;
    for (const MidiProgram& program : programs) {
        if (std::ranges::find(kept_, program) == kept_.end())
            wanted.push_back(program);
    }
    if (wanted.empty())
        return;
    readIntoPageCache(path_);
    const FluidSynthLibrary& fluid = fluidSynth();
    const std::unique_lock lock = share();
    for (const MidiProgram& program : wanted)
        fluid.fluid_synth_pin_preset(owner_, id_, program.bank(), program.number);
    kept_.insert(kept_.end(), wanted.begin(), wanted.end());
}

bool LoadedSoundFont::holds(std::span<const MidiProgram> programs) const
{
    const FluidSynthLibrary& fluid = fluidSynth();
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

SoundFontFile::SoundFontFile(QString path) : path_(std::move(path)) {}

std::shared_ptr<LoadedSoundFont> SoundFontFile::get()
{
    std::call_once(loading_, [this] {
        font_ = LoadedSoundFont::load(path_);
        // The load's temporaries, freed, would stay resident in this thread's malloc arena.
        malloc_trim(0);
    });
    return font_;
}

} // namespace corsalba::sound
