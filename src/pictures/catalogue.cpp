/*
 * Turns the picture names used in layouts into shared Picture handles. A fixed list of entries
 * gives each name its source, size and hot spot; rendererFor() makes from an entry a function that
 * draws it at a given ratio, and table() wraps that function in a PictureData stored under the
 * name. Building the table renders nothing: a renderer runs once its PictureData is asked for a
 * ratio. Later lookups hand out the same objects, so two handles for one name compare equal.
 */
#include "pictures/catalogue.h"

#include "pictures/backgrounds.h"
#include "pictures/svg_rendering.h"
#include "pictures/wrecks.h"

#include <QHash>

#include <stdexcept>
#include <vector>

namespace corsalba::catalogue {

namespace {

using pictures::renderGeneratedBackground;
using pictures::renderSvg;

enum class Source {
    Generated, // made at build time from the sea generator (backgrounds/*.jpg)
    Drawing,   // an SVG drawing of the same name
    Wreck,     // a ship's drawing posed as sinking
};

struct Entry {
    const char* name;
    Source source;
    QString folder; // of a drawing
    QSize size;
    QPoint hotSpot;
    // Last and defaulted, so that rows of the other sources can leave it out.
    int ship = 0; // of a wreck: which ship sinks
};

using pictures::spriteSize;
constexpr QSize pointerSize(32, 32);
// For rows whose renderer never reads the folder.
const QString none;
const QString sprites = QStringLiteral("sprites");
const QString pointers = QStringLiteral("pointers");
const QString backgrounds = QStringLiteral("backgrounds");

// Names must be unique: in the hash built from these rows a later duplicate would replace the
// earlier one. A wreck's number must lie within 1 to shipCount, as renderWreck() indexes its poses
// with it.
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> table{
        {"mare", Source::Generated, none, {1000, 750}, {}},
        {"titolo", Source::Generated, none, {800, 600}, {}},
        {"lavagna", Source::Drawing, backgrounds, {324, 243}, {}},
        {"nave1", Source::Drawing, sprites, spriteSize, {}},
        {"nave2", Source::Drawing, sprites, spriteSize, {}},
        {"nave3", Source::Drawing, sprites, spriteSize, {}},
        {"nave4", Source::Drawing, sprites, spriteSize, {}},
        {"nave5", Source::Drawing, sprites, spriteSize, {}},
        {"nave6", Source::Drawing, sprites, spriteSize, {}},
        {"relitto1", Source::Wreck, none, spriteSize, {}, 1},
        {"relitto2", Source::Wreck, none, spriteSize, {}, 2},
        {"relitto3", Source::Wreck, none, spriteSize, {}, 3},
        {"relitto4", Source::Wreck, none, spriteSize, {}, 4},
        {"relitto5", Source::Wreck, none, spriteSize, {}, 5},
        {"relitto6", Source::Wreck, none, spriteSize, {}, 6},
        {"sommergibile", Source::Drawing, sprites, spriteSize, {}},
        {"timone", Source::Drawing, sprites, spriteSize, {}},
        {"manina", Source::Drawing, pointers, pointerSize, {12, 1}},
        {"mirino", Source::Drawing, pointers, pointerSize, {16, 16}},
        {"penna", Source::Drawing, pointers, pointerSize, {16, 16}},
    };
    return table;
}

// The returned functions capture what they need by value, so they hold no reference to the entry
// and can be called later from another thread.
PictureData::Renderer rendererFor(const Entry& entry)
{
    const QString name = QString::fromLatin1(entry.name);
    switch (entry.source) {
    case Source::Generated:
        return [name, size = entry.size](qreal ratio) { return renderGeneratedBackground(name, size, ratio); };
    case Source::Wreck:
        return [ship = entry.ship](qreal ratio) { return pictures::renderWreck(ship, ratio); };
    case Source::Drawing:
        break;
    }
    // For "nave1" in folder "sprites" this gives ":/pictures/sprites/nave1.svg".
    const QString path = QStringLiteral(":/pictures/%1/%2.svg").arg(entry.folder, name);
    return [path, size = entry.size](qreal ratio) { return renderSvg(path, size, ratio); };
}

// Built on first use (after the application object exists); lives until exit.
const QHash<QString, Picture>& table()
{
    // Initialisation of a local static is guarded by the language: threads asking at the same
    // moment still get one table.
    static const QHash<QString, Picture> pictures = [] {
        QHash<QString, Picture> built;
        for (const Entry& entry : entries()) {
            const QString name = QString::fromLatin1(entry.name);
            built.insert(name, Picture(std::make_shared<const PictureData>(
                                   name, entry.size, entry.hotSpot, rendererFor(entry))));
        }
        return built;
    }();
    return pictures;
}

} // namespace

Picture picture(QStringView name)
{
    if (name.isEmpty())
        return Picture();
    const auto& pictures = table();
    const auto found = pictures.constFind(name.toString());
    if (found == pictures.constEnd())
        throw std::out_of_range("no catalogue picture named " + name.toString().toStdString());
    return found.value();
}

QStringList names()
{
    // Read from the rows and not from the hash, which keeps their order and does not build the
    // table.
    QStringList all;
    for (const Entry& entry : entries())
        all.append(QString::fromLatin1(entry.name));
    return all;
}

} // namespace corsalba::catalogue
