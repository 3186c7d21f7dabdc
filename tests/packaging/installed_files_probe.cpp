// Copied into the bin folder of an installed tree and run there: checks that the program
// beside it finds every tune its screens play and the tunes' soundfont, and that the desktop's icon theme holds the
// program icon, scalable and at every bitmap size. Prints one line per check; fails if any does.
#include "identity.h"
#include "screens/all_screens.h"
#include "sound/media_folder.h"
#include "sound/sound_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdlib>

using namespace corsalba;

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QTextStream out(stdout);
    int faults = 0;
    const auto check = [&](bool passed, const QString& what) {
        out << (passed ? "ok     " : "FAULT  ") << what << "\n";
        faults += passed ? 0 : 1;
    };

    const QString mediaFolder = sound::defaultMediaFolder();
    out << "media folder: " << mediaFolder << "\n";
    for (const layout::Screen* screen : layout::allScreens()) {
        for (const layout::Control& control : screen->controls) {
            if (control.kind != layout::Kind::MediaControl)
                continue;
            const QString path = sound::localMediaPath(mediaFolder, control.fileName);
            check(QFileInfo(path).isFile(), screen->name + "." + control.name + " plays " + path);
        }
    }

    const QString tunesSoundFont = QDir(mediaFolder).filePath(QString::fromUtf8(sound::kTunesSoundFontName));
    check(QFileInfo(tunesSoundFont).isFile(), "the tunes' soundfont " + tunesSoundFont);

    const QDir icons(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor"));
    const QString appId = QString::fromLatin1(identity::appId);
    check(QSvgRenderer(icons.filePath(QStringLiteral("scalable/apps/%1.svg").arg(appId))).isValid(),
          QStringLiteral("scalable icon"));
    for (const int side : identity::iconSides) {
        const QImage icon(icons.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(side).arg(appId)));
        check(icon.size() == QSize(side, side), QStringLiteral("%1x%1 icon").arg(side));
    }
    return faults == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
