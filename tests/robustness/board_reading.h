#pragma once

#include <optional>

class QWidget;

namespace corsalba {
class FormWindow;
}

namespace corsalba::testing {

// The cell whose answer box (form1::risposta) this widget is, or 0 when it is no answer box.
int cellOfAnswerBox(const QWidget& widget);

// The sum a cell expects, read as a player does from the numbers beside its row and above
// its column; none while those show no numbers.
std::optional<int> shownSum(const FormWindow& board, int cell);

} // namespace corsalba::testing
