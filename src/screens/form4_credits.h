#pragma once

#include "controls/form.h"

namespace corsalba {

class Program;

// Form4: the credits window, shown over the disabled title screen.
class Form4 : public Form {
    Q_OBJECT
public:
    Form4(Program& program, SoundSystem& sound);

protected:
    void onLoad() override;
    // Every way of closing the window does what OK does, so the title screen always comes back.
    void onCloseRequested() override { backToTitle(); }

private:
    void backToTitle();

    Program& program_;
};

} // namespace corsalba
