#include "board/round.h"

#include "board/random_source.h"

#include <algorithm>
#include <cmath>

namespace corsalba {
namespace {

constexpr int numberChoices = 12; // a draw gives 0..11, and 11 is rejected
constexpr int highestNumber = 10;
constexpr quint16 backspaceCode = 8;

bool isDigit(quint16 code)
{
    return code >= '0' && code <= '9';
}

bool allDifferent(const int* first, const int* last)
{
    for (const int* a = first; a != last; ++a) {
        if (std::find(a + 1, last, *a) != last)
            return false;
    }
    return true;
}

} // namespace

Round::Round(RandomSource& random, Clock clock) : random_(random), clock_(std::move(clock)) {}

int Round::shipAt(int cell) const
{
    for (int ship = 1; ship <= ships; ++ship) {
        if (posizioni_[std::size_t(ship)] == cell)
            return ship;
    }
    return 0;
}

bool Round::anyCellOpen() const
{
    return std::any_of(cells_.begin() + 1, cells_.end(), [](const Cell& cell) { return cell.open; });
}

void Round::screenLoaded()
{
    cells_ = {};
    playerBoxes_ = {};
    message_.clear();
    naviEnabled_ = true;
    numbersShown_ = false;
}

// "navi": a clean board, then the numbers and the ships of the new round. Player 1 may claim
// the first turn; player 2's box stays as it was (closed after a finished round).
void Round::setUp()
{
    for (int number = 1; number <= cells; ++number) {
        Cell& cell = cells_[std::size_t(number)];
        cell.sight = Sight::Sea;
        // No cell can be fired at before player 1 claims the first turn, whatever the last
        // claim of the previous round opened.
        cell.open = false;
        cell.markedFor = 0;
        cell.answerShown = false;
        cell.answer.clear();
        cell.answerClosed = false;
    }
    naviEnabled_ = false;
    message_.clear();
    conteggio = 0;
    foundThisTurn_ = 0;
    playerBoxes_[1].lines.clear();
    playerBoxes_[2].lines.clear();
    playerBoxes_[1].enabled = true;

    drawDifferentNumbers(colonne_, columns);
    drawDifferentNumbers(righe_, rows);
    numbersShown_ = true;
    placeShips();
}

// count numbers 0..10 into table[1..count], all different. Each attempt re-seeds from the
// clock and draws 0..11; an attempt with an 11 or a repeated number is drawn again whole.
void Round::drawDifferentNumbers(std::array<int, columns + 1>& table, int count)
{
    for (;;) {
        random_.reseed(clock_());
        for (int i = 1; i <= count; ++i)
            table[std::size_t(i)] = int(std::floor(random_.draw() * numberChoices));
        const int* first = &table[1];
        const int* last = first + count;
        if (std::all_of(first, last, [](int number) { return number <= highestNumber; }) && allDifferent(first, last))
            return;
    }
}

// Six ships in six different cells, ship k in cell posizioni(k); an attempt with two ships in
// one cell is drawn again whole after a fresh re-seed.
void Round::placeShips()
{
    for (;;) {
        random_.reseed(clock_());
        for (int ship = 1; ship <= ships; ++ship)
            posizioni_[std::size_t(ship)] = int(std::floor(random_.draw() * cells + 1));
        if (allDifferent(&posizioni_[1], &posizioni_[1] + ships))
            return;
    }
}

// A claim starts the player's turn music and opens every cell whose answer box is empty:
// the sea not yet fired at, misses, and ships found but not answered. Within a round the
// boxes alternate. The claim that finds six hits ends the round instead: the message, both
// boxes closed, "navi" ready (and the cells still open, so a ship found but not answered
// can be fired at once more before the next round).
//
// An answer is the turn's that found its ship: a box left half typed closes unjudged, so its
// ship stays found and unsunk for the rest of the round, and no box takes digits until this
// turn's shot finds a ship. A box still empty keeps its cell open to be fired at again.
Round::Cue Round::claim(int player)
{
    for (int number = 1; number <= cells; ++number) {
        Cell& cell = cells_[std::size_t(number)];
        if (cell.answerShown && !cell.answer.isEmpty())
            cell.answerClosed = true;
    }
    foundThisTurn_ = 0;

    PrintedBox& own = playerBoxes_[std::size_t(player)];
    PrintedBox& other = playerBoxes_[std::size_t(3 - player)];
    const bool over = roundOver();
    giocatore = player;
    if (over) {
        message_ << roundOverMessage;
        own.enabled = false;
        other.enabled = false;
        naviEnabled_ = true;
    }
    // Player 1's label is printed before the box of player 2 is cleared, player 2's after:
    // at the end of a round player 2's box shows an empty line and then his label.
    if (player == 1 && !over)
        own.lines << playerLabel(1);
    if (over)
        own.lines << QString();
    for (int number = 1; number <= cells; ++number) {
        Cell& cell = cells_[std::size_t(number)];
        if (cell.answer.isEmpty())
            cell.open = true;
    }
    other.lines.clear();
    if (player == 2)
        own.lines << playerLabel(2);
    if (!over)
        other.enabled = true;
    own.enabled = false;
    return player == 1 ? Cue::Player1Turn : Cue::Player2Turn;
}

// A shot: on a ship the cell shows it and its answer box opens; a miss changes nothing. A
// ship shown again before its answer is typed is counted once.
bool Round::fire(int number)
{
    casella = number;
    foundThisTurn_ = 0;
    if (shipAt(number) == 0)
        return false;
    foundThisTurn_ = number;
    Cell& cell = cells_[std::size_t(number)];
    if (cell.sight != Sight::Ship)
        ++conteggio;
    cell.sight = Sight::Ship;
    cell.answerShown = true;
    return true;
}

// One shot a turn: whichever button is let go over a cell closes them all. A middle click
// fires no shot (only the left and right buttons click) and so loses the turn's shot.
void Round::release()
{
    for (int number = 1; number <= cells; ++number)
        cells_[std::size_t(number)].open = false;
}

// The digit filter: digits and Backspace pass, anything else types nothing. Digits go only
// into the box of the ship this turn's shot found: a box left from an earlier shot must not
// sink its ship for whoever types there now. The length rule: a key in a box that already
// holds as many characters as the sum has digits empties it first, so a digit then starts a
// new answer.
Round::KeyVerdict Round::keyPressed(int box, quint16 code)
{
    Cell& cell = cells_[std::size_t(box)];
    if (cell.answerClosed)
        return {0, false};
    const bool passes = code == backspaceCode || (isDigit(code) && box == foundThisTurn_);
    const bool emptyFirst = cell.answer.size() + 1 > cifre(box);
    if (emptyFirst)
        cell.answer.clear();
    return {passes ? code : quint16(0), emptyFirst};
}

void Round::answerEdited(int box, const QString& text)
{
    cells_[std::size_t(box)].answer = text;
}

// Every key let go judges the box's own cell once it shows a ship not yet answered. A text
// longer than the sum's digits (none can be typed) is emptied first. The answer is compared
// as text with the sum: right sinks the ship and marks the cell in the player's colour; a
// text of the sum's length that differs is wrong, and the ship stays shown, unsolved, for
// the rest of the round. Anything shorter waits for more digits. Either verdict closes the
// box (keeping the answer) and the cell.
Round::Cue Round::keyReleased(int box)
{
    Cell& cell = cells_[std::size_t(box)];
    if (cell.answer.size() > cifre(box))
        cell.answer.clear();
    if (cell.sight != Sight::Ship || cell.answerClosed)
        return Cue::None;
    const QString expected = QString::number(somme(box));
    Cue cue = Cue::None;
    if (cell.answer == expected) {
        cell.sight = Sight::SunkShip;
        cell.markedFor = giocatore;
        cue = Cue::RightAnswer;
    } else if (cell.answer.size() == cifre(box)) {
        cue = Cue::WrongAnswer;
    } else {
        return Cue::None;
    }
    cell.answerClosed = true;
    cell.open = false;
    return cue;
}

} // namespace corsalba
