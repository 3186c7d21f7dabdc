/*
 * Turns points and control names into Qt events sent straight to the widget concerned. A click by
 * name goes through centreOf() to clickAt(), which picks the child widget under the point, while
 * keys go to the widget that has the application's focus.
 */
#include "screen_driver.h"

#include "controls/form_window.h"
#include "controls/windowless.h"
#include "test_output.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace corsalba::testing {

QPoint centreOf(const FormWindow& window, const QString& controlName)
{
    QObject* control = window.control(controlName);
    if (auto* windowless = qobject_cast<WindowlessControl*>(control))
        return windowless->geometry().center();
    // geometry() is relative to the widget's parent, so this is a window position for direct
    // children of the window.
    if (auto* widget = qobject_cast<QWidget*>(control))
        return widget->geometry().center();
    qFatal("no control named %s", qPrintable(controlName));
}

void clickAt(QWidget& window, QPoint at, Qt::MouseButton button)
{
    QWidget* target = window.childAt(at);
    // childAt() gives null where no child widget lies, and the window then takes the event itself.
    if (!target)
        target = &window;
    QTest::mouseClick(target, button, Qt::NoModifier, target->mapFrom(&window, at));
}

void moveMouse(QWidget& window, QPoint at)
{
    QWidget* target = window.childAt(at);
    if (!target)
        target = &window;
    const QPoint local = target->mapFrom(&window, at);
    QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent() delivers at once, so the widget has handled the move when this returns.
    QApplication::sendEvent(target, &move);
}

void click(const FormWindow& window, const QString& controlName, Qt::MouseButton button)
{
    clickAt(const_cast<FormWindow&>(window), centreOf(window, controlName), button);
}

void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus, "no widget has the focus");
    QTest::keyClick(focus, key, modifiers);
}

void typeText(const QString& text)
{
    for (QChar character : text) {
        // Looked up afresh for each character, since a key may move the focus.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus, "no widget has the focus");
        QTest::keyClick(focus, character.toLatin1());
    }
}

QImage snapshot(QWidget& window)
{
    return window.grab().toImage();
}

bool save(const QImage& image, const QString& fileName)
{
    return image.save(outputFolder() + QLatin1Char('/') + fileName);
}

} // namespace corsalba::testing
