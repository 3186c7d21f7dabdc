#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace corsalba {

class Form;
class Form1;
class RandomSource;

// The whole program: its screens, one instance each for the whole run, and its ways out.
class Program : public QObject {
    Q_OBJECT
public:
    // endProgram stops the process (the event loop) once every window and sound is gone.
    Program(RandomSource& random, std::function<void()> endProgram);
    ~Program() override;

    Form1& board() { return *board_; }

    // Shows the first screen.
    void start();
    // Stops the program at once: every window disappears and every sound stops.
    void end();

private:
    void endWhenNothingIsLoaded();

    std::function<void()> endProgram_;
    std::unique_ptr<Form1> board_;
};

} // namespace corsalba
