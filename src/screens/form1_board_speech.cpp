/*
 * Puts the state of a Round into Italian sentences for a screen reader. The functions keep no
 * state and only read the round, so a text is true for the moment of the call and has to be asked
 * for again after a move. Cells and answer boxes share one wording of their place.
 */
#include "screens/form1_board_speech.h"

#include <QStringList>

#include <functional>

namespace corsalba::speech {
namespace {

// The two numbers are added only once the round shows them, row's number first: row 2 with 1 and
// column 3 with 8 gives "riga 2 colonna 3, 1 più 8".
QString place(const Round& round, int cell)
{
    const int row = Round::rowOf(cell);
    const int column = Round::columnOf(cell);
    QString place = QStringLiteral("riga %1 colonna %2").arg(row).arg(column);
    if (round.numbersShown())
        place += QStringLiteral(", %1 più %2").arg(round.righe(row)).arg(round.colonne(column));
    return place;
}

// Asks for numbers 1 to count inclusive, as rows and columns count from 1.
QString listed(int count, const std::function<int(int)>& number)
{
    QStringList numbers;
    for (int index = 1; index <= count; ++index)
        numbers << QString::number(number(index));
    return numbers.join(QStringLiteral(", "));
}

} // namespace

QString cellName(const Round& round, int cell)
{
    const Round::Cell& state = round.cell(cell);
    QString shown = QStringLiteral("mare");
    if (state.sight == Round::Sight::Ship)
        shown = QStringLiteral("nave");
    else if (state.sight == Round::Sight::SunkShip)
        shown = QStringLiteral("nave affondata dal giocatore %1").arg(state.markedFor);
    return QStringLiteral("Casella %1: %2").arg(place(round, cell), shown);
}

QString answerBoxName(const Round& round, int cell)
{
    return QStringLiteral("Risposta per la casella ") + place(round, cell);
}

QString numbersDrawn(const Round& round)
{
    return QStringLiteral("Colonne: %1. Righe: %2.")
        .arg(listed(Round::columns, [&](int column) { return round.colonne(column); }),
             listed(Round::rows, [&](int row) { return round.righe(row); }));
}

// Call it after the round has taken the claim. An enabled navi means that the round is over, and
// then the strip's lines are joined into one.
QString turnClaimed(const Round& round)
{
    if (round.naviEnabled())
        return round.message().join(u' ').trimmed();
    return QStringLiteral("Tocca al giocatore %1.").arg(round.giocatore);
}

QString shotFired(bool found)
{
    return found ? QStringLiteral("Colpito!") : QStringLiteral("Acqua!");
}

// Needs the round as it stands after judging, since markedFor names the player who sank the ship.
// Any cue but RightAnswer reads as wrong.
QString answerJudged(const Round& round, int cell, Round::Cue verdict)
{
    if (verdict == Round::Cue::RightAnswer)
        return QStringLiteral("Giusto! Nave affondata dal giocatore %1.").arg(round.cell(cell).markedFor);
    return QStringLiteral("Sbagliato! La nave resta a galla.");
}

} // namespace corsalba::speech
