/*
 * Reads the board as it stands on screen: which answer box a widget is, and what sum its cell
 * expects.
 */
#include "board_reading.h"

#include "board/round.h"
#include "controls/form_window.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "screens/form1_board_layout.h"

namespace corsalba::testing {

int cellOfAnswerBox(const QWidget& widget)
{
    if (!qobject_cast<const TextBox*>(&widget))
        return 0;
    // Cells count from 1, which leaves 0 free to mean no answer box.
    for (int cell = 1; cell <= Round::cells; ++cell) {
        if (widget.objectName() == form1::risposta(cell).name)
            return cell;
    }
    return 0;
}

std::optional<int> shownSum(const FormWindow& board, int cell)
{
    bool rowShown = false;
    bool columnShown = false;
    const int row = board[form1::rowNumber(Round::rowOf(cell))].caption().toInt(&rowShown);
    const int column = board[form1::columnNumber(Round::columnOf(cell))].caption().toInt(&columnShown);
    if (!rowShown || !columnShown)
        return std::nullopt;
    // A row showing 6 and a column showing 7 give 13.
    return row + column;
}

} // namespace corsalba::testing
