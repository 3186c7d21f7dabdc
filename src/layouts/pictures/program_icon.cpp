#include "layouts/pictures/catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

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
// them; shows the smallest bitmap at least as large as asked, scaled down if need be, with
// its transparency.
class ProgramIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const std::vector<QImage>& images = decodedImages();
        if (images.empty() || size.isEmpty())
            return QPixmap();
        const auto fitting = std::find_if(images.begin(), images.end(), [size](const QImage& image) {
            return image.width() >= size.width() && image.height() >= size.height();
        });
        const QImage& image = fitting != images.end() ? *fitting : images.back();
        if (image.size() == size)
            return QPixmap::fromImage(image);
        return QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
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
