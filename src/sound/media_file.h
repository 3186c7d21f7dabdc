#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corsalba::sound {

// The bytes of a channel's file, or nullopt. The file is opened once, without following a
// link and without waiting for anything (a pipe or a device put in its place is refused at
// once), and read only if the opened file itself is a regular file of at most maxBytes.
// Reading may still wait for a slow disk: call it off the user-interface thread.
std::optional<QByteArray> readMediaFile(const QString& path, qint64 maxBytes);

} // namespace corsalba::sound
