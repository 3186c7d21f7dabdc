#include "layouts/pictures/catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace corsalba::catalogue {

namespace {

// Bitmaps rendered at build time from icon/corsalba.svg, named by their side ("16.png"):
// the files the desktop's icon theme gets when the program is installed.
const QString iconFolder = QStringLiteral(":/pictures/program-icon");

struct Bitmap {
    int side;
    QString path;
};

std::vector<Bitmap> bitmaps()
{
    std::vector<Bitmap> found;
    const QDir folder(iconFolder);
    for (const QString& file : folder.entryList(QDir::Files))
        found.push_back({QFileInfo(file).baseName().toInt(), folder.filePath(file)});
    std::sort(found.begin(), found.end(), [](const Bitmap& a, const Bitmap& b) { return a.side < b.side; });
    return found;
}

// Decoded once, by whichever thread asks first; another asking meanwhile waits for it.
const std::vector<QImage>& decodedImages()
{
    static const std::vector<QImage> images = [] {
        std::vector<QImage> decoded;
        for (const Bitmap& bitmap : bitmaps())
            decoded.emplace_back(bitmap.path);
        return decoded;
    }();
    return images;
}

// Names the bitmaps' sizes without decoding them, so that making a window does not wait for
// them; draws the smallest bitmap that is at least as large as asked.
class ProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const std::vector<QImage>& images = decodedImages();
        if (images.empty())
            return;
        const int wanted = std::max(rect.width(), rect.height());
        const auto fitting = std::find_if(images.begin(), images.end(),
                                          [wanted](const QImage& image) { return image.width() >= wanted; });
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(rect, fitting != images.end() ? *fitting : images.back());
        painter->restore();
    }

    QIconEngine* clone() const override { return new ProgramIconEngine; }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const Bitmap& bitmap : bitmaps())
            sizes.append(QSize(bitmap.side, bitmap.side));
        return sizes;
    }
};

} // namespace

QIcon programIcon()
{
    return QIcon(new ProgramIconEngine);
}

void decodeProgramIcon()
{
    decodedImages();
}

} // namespace corsalba::catalogue
