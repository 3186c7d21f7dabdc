#pragma once

#include <QString>

class QWidget;

namespace corsalba {
class Program;
}

namespace corsalba::testing {

class ChannelRecorder;

// What must hold on screen after any event whatever came before, read from what the screens
// show. Each check gives a description of what is broken, or an empty string.
namespace invariants {

// The screens loaded, their enabled states, the sound, and the board's cells, markers,
// answer boxes and controls of play.
QString afterEvent(Program& program, const ChannelRecorder& recorder);

// A key was let go in this widget: if it is an answer box of the board, it holds no more
// characters than the sum of its row and column numbers has digits.
QString afterKeyRelease(Program& program, const QWidget& widget);

} // namespace invariants
} // namespace corsalba::testing
