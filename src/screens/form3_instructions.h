#pragma once

#include "controls/form.h"

namespace corsalba {

class Program;

// Form3: the rules of the game, leading on to the board or out of the program.
class Form3 : public Form {
    Q_OBJECT
public:
    Form3(Program& program, SoundSystem& sound);

protected:
    void onLoad() override;

private:
    Program& program_;
};

} // namespace corsalba
