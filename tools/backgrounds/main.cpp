// Makes the catalogue's sea backgrounds at 1x and 2x:
//   corsalba-backgrounds <output folder> <title lettering SVG>
// writes mare.jpg, mare@2x.jpg, titolo.jpg and titolo@2x.jpg.
#include "sea.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdlib>

namespace {

using corsalba::pictures::paintSea;

constexpr int jpegQuality = 90;
constexpr int scales[] = {1, 2};
constexpr QSize seaSize(1000, 750);
constexpr QSize titleSize(800, 600);
const QPointF seaOrigin(0, 0);
const QPointF titleOrigin(1500, 900);
// Relative luminance of the board's and instructions' sea: light enough for the blue numbers
// (#0000FF) to stand out at 2.5:1 (0.2555 or more), dark enough for the light-cyan instruction
// lines (#C0FFFF) at 3:1 (0.2665 or less).
constexpr double seaLuminance = 0.2625;
constexpr double titleLuminance = 0.20; // a touch darker so the lettering stands out

bool save(const QImage& image, const QDir& folder, const QString& name, int scale)
{
    const QString file = folder.filePath(scale == 1 ? name + ".jpg" : QStringLiteral("%1@%2x.jpg").arg(name).arg(scale));
    if (image.save(file, "JPEG", jpegQuality))
        return true;
    QTextStream(stderr) << "cannot write " << file << "\n";
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: corsalba-backgrounds <output folder> <title lettering SVG>\n";
        return EXIT_FAILURE;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QSvgRenderer lettering(QString::fromLocal8Bit(argv[2]));
    if (!lettering.isValid()) {
        QTextStream(stderr) << "cannot read " << argv[2] << "\n";
        return EXIT_FAILURE;
    }

    for (int scale : scales) {
        if (!save(paintSea(seaSize, scale, seaOrigin, seaLuminance), folder, "mare", scale))
            return EXIT_FAILURE;

        QImage title = paintSea(titleSize, scale, titleOrigin, titleLuminance);
        QPainter painter(&title);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        lettering.render(&painter, QRectF(QPointF(0, 0), titleSize * scale));
        painter.end();
        if (!save(title, folder, "titolo", scale))
            return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
