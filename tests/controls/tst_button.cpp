// A button's pressed, released and disabled looks reach the screen, however its handlers
// change it; the screen is read back from the window system (offscreen: the window's buffer).
#include "controls/button.h"
#include "controls/form_window.h"
#include "recording_sequencer.h"
#include "screens/form1_board_layout.h"

#include <QScreen>
#include <QTest>

#include <memory>

using namespace corsalba;

namespace {

// The button's face inside its rounded corners, whose blend with the sea below depends on
// the area a paint covers.
constexpr int cornerRadius = 2;

QRect face(const Button& button)
{
    return button.geometry().adjusted(cornerRadius, cornerRadius, -cornerRadius, -cornerRadius);
}

// What the window system shows of the button, and what a fresh paint of the window draws there.
QImage onScreen(const FormWindow& window, const Button& button)
{
    const QRect box = face(button);
    const QPixmap shown = window.screen()->grabWindow(window.winId(), box.x(), box.y(), box.width(), box.height());
    return shown.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage freshlyPainted(FormWindow& window, const Button& button)
{
    return window.grab(face(button)).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class ButtonTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        window_ = std::make_unique<FormWindow>(layout::boardScreen(), sound_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTRY_COMPARE(onScreen(*window_, navi()), freshlyPainted(*window_, navi()));
        idle_ = onScreen(*window_, navi());
    }
    void cleanup() { window_.reset(); }

    void aMousePressAndAClickThatDisablesItAreShown()
    {
        Button& button = navi();
        connect(&button, &Button::clicked, &button, [&button] { button.setEnabled(false); });
        const QPoint centre = button.rect().center();

        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(button.isDown());
        QTRY_COMPARE(onScreen(*window_, button), freshlyPainted(*window_, button));
        const QImage pressed = onScreen(*window_, button);
        QVERIFY(pressed != idle_);

        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(!button.isEnabled());
        QTRY_COMPARE(onScreen(*window_, button), freshlyPainted(*window_, button));
        const QImage disabled = onScreen(*window_, button);
        QVERIFY(disabled != pressed && disabled != idle_);
    }

    void spaceShowsThePressAndItsRelease()
    {
        Button& button = navi();
        int clicks = 0;
        connect(&button, &Button::clicked, &button, [&clicks] { ++clicks; });
        button.setFocus();

        QTest::keyPress(&button, Qt::Key_Space);
        QVERIFY(button.isDown());
        QTRY_COMPARE(onScreen(*window_, button), freshlyPainted(*window_, button));
        const QImage pressed = onScreen(*window_, button);

        QTest::keyRelease(&button, Qt::Key_Space);
        QCOMPARE(clicks, 1);
        QVERIFY(!button.isDown());
        QTRY_COMPARE(onScreen(*window_, button), freshlyPainted(*window_, button));
        QVERIFY(onScreen(*window_, button) != pressed);
    }

private:
    Button& navi() { return (*window_)[form1::navi]; }

    testing::ChannelRecorder sound_; // unheard
    std::unique_ptr<FormWindow> window_;
    QImage idle_;
};

QTEST_MAIN(ButtonTest)
#include "tst_button.moc"
