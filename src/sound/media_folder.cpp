/*
 * Finds the folder that holds the program's media files and builds paths into it, turning away any
 * layout name that could lead elsewhere.
 */
#include "sound/media_folder.h"

#include "layouts/vocabulary.h"

#include <QDir>
#include <QFileInfo>

namespace corsalba::sound {

namespace {

constexpr QStringView kBuildTreeFolder = u"Midi";
constexpr QStringView kInstalledFolder = u"../share/corsalba/Midi";
// The running program, known before the application object exists.
constexpr QStringView kOwnExecutable = u"/proc/self/exe";

// A bare file name: nothing that could name another folder or device.
bool isPlainFileName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar character : name) {
        if (character == u'/' || character == u'\\' || character == u':' || character.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace

QString defaultMediaFolder()
{
    // Resolving the link gives the real executable's folder, even when the program was started
    // through a symbolic link.
    const QDir programDir(QFileInfo(kOwnExecutable.toString()).canonicalPath());
    const QString besideProgram = programDir.filePath(kBuildTreeFolder.toString());
    if (QFileInfo(besideProgram).isDir())
        return besideProgram;
    // Returned without checking that it exists; a program in /usr/bin gets
    // /usr/share/corsalba/Midi.
    return QDir::cleanPath(programDir.filePath(kInstalledFolder.toString()));
}

QString localMediaPath(const QString& mediaFolder, QStringView layoutFileName)
{
    if (!layoutFileName.startsWith(layout::mediaFolder))
        return {};
    const QStringView name = layoutFileName.sliced(layout::mediaFolder.size());
    // A name that is only the prefix leaves nothing here and is refused, as is one with a further
    // subfolder.
    if (!isPlainFileName(name))
        return {};
    return QDir(mediaFolder).filePath(name.toString());
}

} // namespace corsalba::sound
