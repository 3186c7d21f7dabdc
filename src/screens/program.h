#pragma once

#include "controls/click_through_guard.h"

#include <QObject>

#include <functional>
#include <memory>

namespace corsalba {

class Form;
class Form1;
class Form2;
class Form3;
class Form4;
class RandomSource;
class SoundSystem;
namespace pictures {
class Prerender;
}

// The whole program: its four screens, one instance each for the whole run, and its ways out.
class Program : public QObject {
    Q_OBJECT
public:
    // The screens draw from random and sound on sound. endProgram stops the process (the event
    // loop); it runs once every window and sound is gone.
    Program(RandomSource& random, SoundSystem& sound, std::function<void()> endProgram);
    ~Program() override;

    Form1& board() { return *board_; }
    Form2& title() { return *title_; }
    Form3& instructions() { return *instructions_; }
    Form4& credits() { return *credits_; }

    // Shows the title screen.
    void start();
    // Stops the program at once: every window disappears and every sound stops.
    void end();
    // Brings the screens shown to the front, minimised or not, the credits above the title;
    // the one on top takes the keyboard. The token of the user's action that asked for it, if
    // any, is what a Wayland compositor wants to see (FormWindow::activate).
    void bringToFront(const QString& activationToken);

private:
    std::vector<Form*> forms() const;
    void endWhenNothingIsLoaded();

    std::function<void()> endProgram_;
    ClickThroughGuard clickThroughGuard_;
    std::unique_ptr<Form1> board_;
    std::unique_ptr<Form2> title_;
    std::unique_ptr<Form3> instructions_;
    std::unique_ptr<Form4> credits_;
    std::unique_ptr<pictures::Prerender> titlePictures_; // ready before the title's first paint
    bool ended_ = false;
};

} // namespace corsalba
