#pragma once

#include <QString>
#include <QStringView>

namespace corsalba::sound {

// The folder the layouts name in their channels' file names.
inline constexpr QStringView kLayoutMediaFolder = u"C:\\Programmi\\Corsalba20\\Midi\\";

// The program's local folder that stands for kLayoutMediaFolder: Midi/ beside the executable
// in the build tree, <prefix>/share/corsalba/Midi/ when installed. Needs no application object.
QString defaultMediaFolder();

// The path in mediaFolder of a layout file name, or an empty string when the name does not
// lie directly in kLayoutMediaFolder. The file's name is kept exactly, case included.
QString localMediaPath(const QString& mediaFolder, QStringView layoutFileName);

} // namespace corsalba::sound
