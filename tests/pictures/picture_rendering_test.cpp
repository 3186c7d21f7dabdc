// A picture is rendered once per ratio and every ask gets the same pixmap, until its
// renderings are let go.
#include "pictures/picture.h"

#include <QtTest>

using namespace corsalba;

namespace {

constexpr QSize pictureSize(10, 8);

// Counts the renderings it makes.
class CountingRenderer {
public:
    QImage render(qreal ratio)
    {
        ++started_;
        QImage image(pictureSize * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    }

    int started() const { return started_; }

private:
    int started_ = 0;
};

PictureData pictureRenderedBy(CountingRenderer& renderer)
{
    return PictureData(QStringLiteral("test"), pictureSize, {}, [&renderer](qreal ratio) { return renderer.render(ratio); });
}

} // namespace

class PictureRenderingTest : public QObject {
    Q_OBJECT

private slots:
    void eachRatioIsRenderedOnceAtItsSize()
    {
        CountingRenderer renderer;
        const PictureData picture = pictureRenderedBy(renderer);
        const QPixmap twice = picture.pixmap(2);
        QCOMPARE(picture.pixmap(2).cacheKey(), twice.cacheKey());
        QCOMPARE(renderer.started(), 1);
        QCOMPARE(twice.size(), pictureSize * 2);
        QCOMPARE(twice.devicePixelRatio(), 2.0);
        QCOMPARE(twice.toImage().pixelColor(0, 0), QColor(Qt::red));

        const QPixmap thrice = picture.pixmap(3); // another ratio is another rendering
        QCOMPARE(renderer.started(), 2);
        QCOMPARE(thrice.size(), pictureSize * 3);
    }

    void aReleasedPictureRendersAgainWhenNextAsked()
    {
        CountingRenderer renderer;
        const PictureData picture = pictureRenderedBy(renderer);
        const QPixmap before = picture.pixmap(1);
        picture.releaseRenderings();
        const QPixmap after = picture.pixmap(1);
        QCOMPARE(renderer.started(), 2);
        QVERIFY(after.cacheKey() != before.cacheKey());
        QCOMPARE(after.toImage(), before.toImage());
        QCOMPARE(picture.pixmap(1).cacheKey(), after.cacheKey());
    }
};

QTEST_MAIN(PictureRenderingTest)
#include "picture_rendering_test.moc"
