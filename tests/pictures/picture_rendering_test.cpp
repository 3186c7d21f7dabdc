// A picture is rendered once per ratio, whichever thread asks first: a rendering under way is
// waited for, a booked one is done by the first to come, and every ask gets the same pixmap.
#include "pictures/picture.h"

#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace corsalba;

namespace {

// Width and height differ, so a mix-up of the two would show in the size checks.
constexpr QSize pictureSize(10, 8);
constexpr int threadsRenderingAhead = 4;

// Counts the renderings it starts; while held, a started rendering stays under way.
class HeldRenderer {
public:
    QImage render(qreal ratio)
    {
        // The count goes up before the wait, so that waitUntilStarted can return while this
        // rendering is still held. Waiting gives the mutex up, which lets release and started in
        // meanwhile.
        std::unique_lock lock(mutex_);
        ++started_;
        // Renderers and waitUntilStarted wait on the same condition variable for different things,
        // so everyone is woken and tests its own condition.
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        QImage image(pictureSize * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    }

    void waitUntilStarted()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_ > 0; });
    }

    void release()
    {
        const std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

    int started() const
    {
        const std::lock_guard lock(mutex_);
        return started_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0;
    // Starts held: a test with no second thread must call release first, or its own rendering
    // would wait for ever.
    bool held_ = true;
};

// The picture keeps a reference to the renderer, so the renderer must outlive it; the tests
// declare it first for that reason.
PictureData pictureRenderedBy(HeldRenderer& renderer)
{
    return PictureData(QStringLiteral("test"), pictureSize, {}, [&renderer](qreal ratio) { return renderer.render(ratio); });
}

} // namespace

class PictureRenderingTest : public QObject {
    Q_OBJECT

private slots:
    void askingWhileOthersRenderAheadWaitsForTheirOneRendering()
    {
        HeldRenderer renderer;
        const PictureData picture = pictureRenderedBy(renderer);
        picture.queue(1);
        // Booking alone lists the ratio as being rendered but must not start the renderer.
        QCOMPARE(picture.renderingRatios(), QList<qreal>{1});
        QCOMPARE(renderer.started(), 0);

        std::vector<std::thread> ahead;
        for (int i = 0; i < threadsRenderingAhead; ++i)
            ahead.emplace_back([&picture] { picture.render(1); });
        // From here one thread is known to be inside the renderer, so the asks below meet a
        // rendering already begun.
        renderer.waitUntilStarted();
        // Released from another thread because the next line may block this one until the
        // rendering ends. The test holds whichever of the two comes first.
        std::thread releasing([&renderer] { renderer.release(); });
        const QPixmap first = picture.pixmap(1);
        const QPixmap again = picture.pixmap(1);
        releasing.join();
        for (std::thread& thread : ahead)
            thread.join();

        // Four threads and two asks for the same ratio have led to one rendering.
        QCOMPARE(renderer.started(), 1);
        QCOMPARE(first.cacheKey(), again.cacheKey());
        QCOMPARE(first.size(), pictureSize);
        QCOMPARE(first.devicePixelRatio(), 1.0);
        QCOMPARE(first.toImage().pixelColor(0, 0), QColor(Qt::red));
    }

    void aBookedRenderingIsDoneByTheFirstToAsk()
    {
        HeldRenderer renderer;
        renderer.release();
        const PictureData picture = pictureRenderedBy(renderer);
        picture.queue(2);
        const QPixmap booked = picture.pixmap(2); // no other thread has started it
        // A late render of a finished ratio must not start the renderer again.
        std::thread([&picture] { picture.render(2); }).join();
        QCOMPARE(renderer.started(), 1);
        QCOMPARE(booked.size(), pictureSize * 2);
        QCOMPARE(booked.devicePixelRatio(), 2.0);

        const QPixmap unbooked = picture.pixmap(3); // another ratio renders on demand
        QCOMPARE(renderer.started(), 2);
        QCOMPARE(unbooked.size(), pictureSize * 3);
        QCOMPARE(picture.renderingRatios(), (QList<qreal>{2, 3}));
    }

    void aReleasedPictureRendersAgainWhenNextAsked()
    {
        HeldRenderer renderer;
        renderer.release();
        const PictureData picture = pictureRenderedBy(renderer);
        // This copy stays alive through the release, so its key and its image can be compared with
        // the new rendering.
        const QPixmap before = picture.pixmap(1);
        picture.releaseRenderings();
        const QPixmap after = picture.pixmap(1);
        QCOMPARE(renderer.started(), 2);
        // The keys differ because the pixmap is new, while the equal images show that its content
        // is the same.
        QVERIFY(after.cacheKey() != before.cacheKey());
        QCOMPARE(after.toImage(), before.toImage());
        QCOMPARE(picture.pixmap(1).cacheKey(), after.cacheKey());
    }
};

QTEST_MAIN(PictureRenderingTest)
#include "picture_rendering_test.moc"
