// Renders the program icon's SVG drawing as a square PNG for the desktop's icon theme:
//   corsalba-render-icon <icon SVG> <side in pixels> <output PNG>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdlib>

int main(int argc, char* argv[])
{
    // Qt takes its own options, such as -platform offscreen, out of argc and argv here, so the
    // count below must come after this line.
    QGuiApplication application(argc, argv);
    if (argc != 4) {
        QTextStream(stderr) << "usage: corsalba-render-icon <icon SVG> <side in pixels> <output PNG>\n";
        return EXIT_FAILURE;
    }
    QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
    bool sideRead = false;
    const int side = QString::fromLatin1(argv[2]).toInt(&sideRead);
    // A side such as "64px" fails to parse, and 0 or a negative side would give no image to paint
    // on.
    if (!drawing.isValid() || !sideRead || side <= 0) {
        QTextStream(stderr) << "cannot render " << argv[1] << " at " << argv[2] << " pixels\n";
        return EXIT_FAILURE;
    }
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the drawing paints
    // nothing.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing.render(&painter, QRectF(0, 0, side, side));
    // Painting must be finished before the image is saved.
    painter.end();
    if (!icon.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        QTextStream(stderr) << "cannot write " << argv[3] << "\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
