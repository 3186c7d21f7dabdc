#pragma once

#include "real_input.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace corsalba {
class FormWindow;
class Program;
}

namespace corsalba::testing {

class ChannelRecorder;

// A child let loose on the program: a seeded stream of clicks and drags with all three
// buttons, keys of every kind, pasted and composed text, tunes reaching their end and closed
// windows, over every visible screen. It favours the controls of play so that rounds really
// get played among the junk.
class Monkey {
public:
    // afterEach runs after every event the program receives.
    Monkey(std::uint64_t seed, ChannelRecorder& recorder, std::function<void(const Delivered&)> afterEach);

    // One thing the child does: one event, or the few a click, a word or a paste takes.
    void act(Program& program);
    // The program was started again: nothing is held down any more.
    void programRestarted() { input_.forget(); }

private:
    int below(int bound);
    bool chance(int percent) { return below(100) < percent; }
    Qt::MouseButton anyButton();
    QPoint anywhereIn(const FormWindow& window);
    QPoint anywhereIn(const QRect& box);
    FormWindow* anyVisibleWindow(Program& program);
    // The name of a control the child likes on this screen, or "" for the frame's close box.
    QString aFavouriteControl(const FormWindow& window);
    QPoint onAFavouriteControl(const FormWindow& window);
    QString textOf(Qt::Key key) const;
    void type(Qt::Key key);
    void typeKeepingHeld(Qt::Key modifier, Qt::Key key);

    void click(const QPointer<QWidget>& window, QPoint at, Qt::MouseButton button);
    // Releases a button or a key held down, if any.
    bool letGo(Program& program);

    // A child who follows the game: clicks something on the board that takes clicks now.
    void playAMove(Program& program);
    void clickAFavouriteControl(Program& program);
    void clickAnywhere(Program& program);
    void doubleClick(Program& program);
    void pressOrReleaseAButton(Program& program);
    void moveAnywhere(Program& program);
    void typeADigit(Program& program);
    void typeTheRightAnswer(Program& program);
    void pressOrReleaseAKey(Program& program);
    void pressANavigationKey(Program& program);
    void paste(Program& program);
    void composeText(Program& program);
    void finishATune(Program& program);

    std::mt19937_64 engine_;
    ChannelRecorder& recorder_;
    std::function<void(const Delivered&)> afterEach_;
    RealInput input_;
};

} // namespace corsalba::testing
