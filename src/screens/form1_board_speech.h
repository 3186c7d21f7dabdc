#pragma once

#include "board/round.h"

#include <QString>

// What the board says to a screen reader beyond what it shows: the names of the cells and
// answer boxes, which carry the two numbers a cell's sum is made of, and the news of each move,
// in the game's Italian.
namespace corsalba::speech {

// "Casella riga 2 colonna 3, 1 più 8: mare"; without the numbers until a round has drawn them.
QString cellName(const Round& round, int cell);
// "Risposta per la casella riga 2 colonna 3, 1 più 8".
QString answerBoxName(const Round& round, int cell);

// After "navi": "Colonne: 4, 9, 8, 10, 0, 3. Righe: 10, 1, 4, 3."
QString numbersDrawn(const Round& round);
// After a claim: whose turn it is, or the strip's message when the claim ended the round.
QString turnClaimed(const Round& round);
// After a shot: a ship found, or none.
QString shotFired(bool found);
// After an answer was judged at the cell.
QString answerJudged(const Round& round, int cell, Round::Cue verdict);

} // namespace corsalba::speech
