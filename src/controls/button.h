#pragma once

#include "layouts/vocabulary.h"

#include <QPushButton>

namespace corsalba {

// A push button with a coloured face; Space or Enter press it when it has the focus.
class Button : public QPushButton {
    Q_OBJECT
public:
    Button(QWidget& window, const layout::Control& definition);

protected:
    bool event(QEvent* event) override;

private:
    void paintWithNextFrame();
};

} // namespace corsalba
