/*
 * Reads the loaded screens, the playing channels and the board's round, and describes the first
 * rule found broken. After an event the checks run from general to particular: the ship count,
 * which screens are up, the sound, then the board's cells and its controls, with each later check
 * skipped once one has failed. The board's window is read only while the board is loaded. The
 * check after a key release stands apart and looks at a single answer box. Nothing is remembered
 * between calls, so each verdict depends only on the present state.
 */
#include "screen_invariants.h"

#include "board_reading.h"
#include "controls/button.h"
#include "controls/form_window.h"
#include "controls/picture_box.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "recording_sequencer.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title.h"
#include "screens/form3_instructions.h"
#include "screens/form4_credits.h"
#include "screens/program.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <array>

namespace corsalba::testing::invariants {
namespace {

constexpr int boardCells = Round::cells;
constexpr int shipCount = Round::ships;

const QString titleMusic = QStringLiteral("Form2.MMControl1");

using ShipPictures = std::array<Picture, shipCount>;

// The pictures of one kind of template: form1::shipTemplate or form1::sunkTemplate.
ShipPictures templatePictures(const FormWindow& board, layout::Named<Image> (*shipTemplate)(int))
{
    // Templates are numbered from 1 and the array from 0, so pictures[0] holds template 1.
    ShipPictures pictures;
    for (int ship = 0; ship < shipCount; ++ship)
        pictures[ship] = board[shipTemplate(ship + 1)].picture();
    return pictures;
}

bool isOneOf(const Picture& picture, const ShipPictures& pictures)
{
    // An empty picture never matches, or a bare cell could pass for a ship if a template were
    // empty too.
    return !picture.isEmpty() && std::find(pictures.begin(), pictures.end(), picture) != pictures.end();
}

// The only ways the program can stand between events.
QString screensLoaded(Program& program)
{
    // The names are gathered in the fixed order board, title, instructions, credits, and the lists
    // below are compared in order, so title with credits must be written title first.
    QStringList loaded;
    for (const Form* form : std::initializer_list<const Form*>{&program.board(), &program.title(),
                                                               &program.instructions(), &program.credits()}) {
        if (!form->isLoaded())
            continue;
        loaded << form->screen().name;
        if (!form->window().isVisible())
            return form->screen().name + QStringLiteral(" is loaded but not shown");
    }
    // No screen loaded at all is not among these, so an empty list is reported as well.
    const QList<QStringList> situations{{"Form2"}, {"Form2", "Form4"}, {"Form3"}, {"Form1"}};
    if (!situations.contains(loaded))
        return QStringLiteral("screens loaded: ") + loaded.join(u' ');
    // The title screen must be enabled exactly when the credits are absent, so equal values are
    // the fault: enabled with credits loaded, or disabled without them.
    if (program.title().isLoaded() && program.title().window().isEnabled() == program.credits().isLoaded())
        return program.credits().isLoaded() ? QStringLiteral("the title screen is enabled under the credits")
                                            : QStringLiteral("the title screen is disabled with no credits over it");
    return {};
}

QString sound(Program& program, const ChannelRecorder& recorder)
{
    const QStringList playing = recorder.playingChannels();
    if (playing.size() > 1)
        return QStringLiteral("channels playing together: ") + playing.join(u' ');
    // A title screen disabled under the credits counts as down, so its music must be silent then.
    const bool titleUp = program.title().isLoaded() && program.title().window().isEnabled();
    // With the title down, one other channel may still play; only the title music is ruled out.
    if (titleUp != playing.contains(titleMusic))
        return titleUp ? QStringLiteral("the title screen is up without its music")
                       : QStringLiteral("the title music plays with the title screen down");
    return {};
}

QString boardCellsAndMarkers(const Form1& form)
{
    const FormWindow& board = form.window();
    const ShipPictures ships = templatePictures(board, form1::shipTemplate);
    const ShipPictures sunk = templatePictures(board, form1::sunkTemplate);
    int shipsShown = 0;
    // A cell may stand in three ways: no ship, with marker and answer box hidden; a ship, with the
    // box open and the marker hidden; a sunk ship, with both visible. Any other combination is
    // reported.
    for (int cell = 1; cell <= boardCells; ++cell) {
        const Picture shown = board[form1::casella(cell)].picture();
        const bool showsSunk = isOneOf(shown, sunk);
        const bool showsShip = isOneOf(shown, ships);
        // Adds one per cell for either kind, so sinking a ship leaves the total alone: one whole
        // and one sunk make two.
        shipsShown += showsSunk || showsShip;
        const Shape& marker = board[form1::segno(cell)];
        if (marker.isVisible() != showsSunk)
            return QStringLiteral("cell %1 shows \"%2\" with its marker %3")
                .arg(cell)
                .arg(shown.name(), marker.isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden"));
        // The colour matters only while the marker is visible; a hidden one may hold any.
        const QColor colour = marker.fillColor();
        if (marker.isVisible() && colour != colourFromNumber(Form1::player1Colour) &&
            colour != colourFromNumber(Form1::player2Colour))
            return QStringLiteral("marker %1 is in neither player's colour").arg(cell);
        const bool boxOpen = board[form1::risposta(cell)].isVisible();
        if (boxOpen != (showsShip || showsSunk))
            return QStringLiteral("cell %1 shows \"%2\" with its answer box %3")
                .arg(cell)
                .arg(shown.name(), boxOpen ? QStringLiteral("open") : QStringLiteral("hidden"));
    }
    // Once a round is on the board (its numbers shown), every ship counted is a ship shown.
    if (shownSum(board, 1) && form.round().conteggio != shipsShown)
        return QStringLiteral("%1 ships counted, %2 shown").arg(form.round().conteggio).arg(shipsShown);
    return {};
}

// The round can always go on: either "navi" alone takes clicks, or exactly one player box does.
QString boardPlayGoesOn(const FormWindow& board)
{
    const bool navi = board[form1::navi].isEnabled();
    const bool player1 = board[form1::playerBox(1)].isEnabled();
    const bool player2 = board[form1::playerBox(2)].isEnabled();
    // With navi on, either player box being on is wrong. With navi off, the boxes must differ:
    // both off leaves nothing to click, both on leaves the turn undecided.
    if (navi ? (player1 || player2) : (player1 == player2))
        return QStringLiteral("stuck: navi %1, player 1 box %2, player 2 box %3")
            .arg(navi ? "on" : "off", player1 ? "on" : "off", player2 ? "on" : "off");
    return {};
}

} // namespace

QString afterEvent(Program& program, const ChannelRecorder& recorder)
{
    // Checked first and whether or not the board is loaded, since the count belongs to the round
    // rather than to the window.
    if (const int count = program.board().round().conteggio; count < 0 || count > shipCount)
        return QStringLiteral("%1 ships counted").arg(count);
    QString broken = screensLoaded(program);
    if (broken.isEmpty())
        broken = sound(program, recorder);
    // The loaded test must come before window() is used here and below.
    if (broken.isEmpty() && program.board().isLoaded())
        broken = boardCellsAndMarkers(program.board());
    if (broken.isEmpty() && program.board().isLoaded())
        broken = boardPlayGoesOn(program.board().window());
    return broken;
}

QString afterKeyRelease(Program& program, const QWidget& widget)
{
    Form1& board = program.board();
    const int cell = cellOfAnswerBox(widget);
    // Zero stands for a widget that is no answer box. Such widgets, and any outside the board's
    // present window, have nothing to check and pass.
    if (cell == 0 || !board.isLoaded() || widget.window() != &board.window())
        return {};
    // Cell numbers and sums go together: a box that receives keys while no sum can be read is
    // itself a broken rule.
    const std::optional<int> sum = shownSum(board.window(), cell);
    if (!sum)
        return QStringLiteral("answer box %1 takes keys with no numbers beside its row and column").arg(cell);
    // Only the length is compared, not the answer: for a sum of 12, "99" passes and "123" is
    // reported.
    const qsizetype digits = QString::number(*sum).size();
    // The cast relies on a nonzero cell meaning that the widget is a TextBox.
    const qsizetype typed = static_cast<const TextBox&>(widget).text().size();
    if (typed > digits)
        return QStringLiteral("answer box %1 holds %2 characters after a key release; its sum %3 has %4 digits")
            .arg(cell)
            .arg(typed)
            .arg(*sum)
            .arg(digits);
    return {};
}

} // namespace corsalba::testing::invariants
