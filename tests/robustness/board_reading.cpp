#include "board_reading.h"

#include "board/round.h"
#include "controls/form_window.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "screens/form1_board_layout.h"

namespace corsalba::testing {
namespace {
const QString answerBoxKind = QStringLiteral("Text");
constexpr int firstRowLabel = 7; // Label7..Label10; Label1..Label6 are the columns
} // namespace

int cellOfAnswerBox(const QWidget& widget)
{
    if (!qobject_cast<const TextBox*>(&widget) || !widget.objectName().startsWith(answerBoxKind))
        return 0;
    return widget.objectName().mid(answerBoxKind.size()).toInt();
}

std::optional<int> shownSum(const FormWindow& board, int cell)
{
    bool rowShown = false;
    bool columnShown = false;
    const int row = board.label(QStringLiteral("Label%1").arg(firstRowLabel + Round::rowOf(cell) - 1))
                        .caption()
                        .toInt(&rowShown);
    const int column =
        board.label(QStringLiteral("Label%1").arg(Round::columnOf(cell))).caption().toInt(&columnShown);
    if (!rowShown || !columnShown)
        return std::nullopt;
    return row + column;
}

} // namespace corsalba::testing
