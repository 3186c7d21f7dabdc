#include "layouts/pictures/catalogue.h"

#include <QDir>

namespace corsalba::catalogue {

namespace {

// Bitmaps rendered at build time from icon/corsalba.svg, one per side the desktop asks for
// (the files its icon theme gets when installed).
const QString iconFolder = QStringLiteral(":/pictures/program-icon");

} // namespace

QIcon programIcon()
{
    // Decoded once: every window shares them.
    static const QIcon icon = [] {
        QIcon built;
        for (const QString& file : QDir(iconFolder).entryList(QDir::Files))
            built.addFile(QDir(iconFolder).filePath(file));
        return built;
    }();
    return icon;
}

} // namespace corsalba::catalogue
