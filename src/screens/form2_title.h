#pragma once

#include "controls/form.h"

namespace corsalba {

class Program;
class MediaControl;

// Form2: the title screen, where the program starts and from which players go on.
class Form2 : public Form {
    Q_OBJECT
public:
    Form2(Program& program, SoundSystem& sound);

    // The title music channel; only while loaded.
    MediaControl& music() const;

protected:
    void onLoad() override;

private:
    void goToBoard();
    void goToInstructions();
    void openCredits();
    void quit();

    Program& program_;
};

} // namespace corsalba
