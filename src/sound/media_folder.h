#pragma once

#include <QString>
#include <QStringView>

namespace corsalba::sound {

// The program's local folder that stands for the layouts' media folder: Midi/ beside the executable
// in the build tree, <prefix>/share/corsalba/Midi/ when installed. Needs no application object.
QString defaultMediaFolder();

// The path in mediaFolder of a layout file name, or an empty string when the name does not
// lie directly in the layouts' media folder. The file's name is kept exactly, case included.
QString localMediaPath(const QString& mediaFolder, QStringView layoutFileName);

} // namespace corsalba::sound
