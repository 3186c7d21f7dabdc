#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace corsalba {

class RandomSource;

// The game on the board, without a window: the numbers of the round, where the ships lie,
// what each cell shows, whose turn it is, the ships found and every answer in progress. It is
// the only record of the game. The board screen shows what it holds and passes it the
// players' actions; each action says which sound cue follows it.
//
// It lives as long as the board screen object, across the screen's unloads; a new round
// ("navi") sets everything but whose turn it was and the cell fired at last.
//
// The rules, action by action, are in round.cpp, in the order a round meets them:
//   setUp        "navi": the draw, the ships, a clean board
//   claim        a player box: whose turn, which cells open, the end of the round
//   fire         a click on a cell: a ship found, or nothing at all
//   release      the mouse button let go over a cell: every cell closes
//   keyPressed   a key in an answer box: the digit filter and the length rule
//   keyReleased  a key let go in an answer box: the length rule, then the verdict
class Round {
public:
    // The grid: 4 rows by 6 columns, cells numbered 1..24 row by row, top row first.
    static constexpr int rows = 4;
    static constexpr int columns = 6;
    static constexpr int cells = rows * columns;
    static constexpr int ships = 6;
    static constexpr int rowOf(int cell) { return (cell - 1) / columns + 1; }
    static constexpr int columnOf(int cell) { return (cell - 1) % columns + 1; }

    static inline const QString roundOverMessage = QStringLiteral(" PREMI NAVI PER CONTINUARE");
    static QString playerLabel(int player) { return QStringLiteral("GIOCATORE %1").arg(player); }

    enum class Cue { None, Player1Turn, Player2Turn, RightAnswer, WrongAnswer };

    // What a cell shows: the sea, the ship found there, or that ship sinking once answered right.
    enum class Sight { Sea, Ship, SunkShip };

    struct Cell {
        Sight sight = Sight::Sea;
        bool open = false;         // it can be fired at
        // Its answer box: shown once a shot finds the ship, closed once the answer is judged,
        // its text kept until the next round.
        bool answerShown = false;
        bool answerClosed = false;
        QString answer;
        int markedFor = 0;         // the player whose mark it bears (answered right); 0: none
    };

    // What the player boxes and the message strip show: the lines printed into each, and
    // whether the box can be clicked.
    struct PrintedBox {
        QStringList lines;
        bool enabled = false;
    };

    // The time of day the draws re-seed from, in seconds since midnight.
    using Clock = std::function<float()>;
    Round(RandomSource& random, Clock clock);

    // The board screen was built afresh: everything on it is as laid out (cells closed and
    // showing the sea, no answer box or mark, the player boxes closed and empty, "navi" ready,
    // no numbers); the record keeps its numbers, whose turn it was and the last cell fired at.
    void screenLoaded();
    // "navi".
    void setUp();
    // A player's box clicked (player 1 or 2; the screen lets a click through only while the
    // box is enabled). An answer left half typed closes unjudged: it belonged to the turn
    // that found its ship.
    Cue claim(int player);
    // A left or right click on an open cell. True when a ship was found there: its answer box
    // then takes the keyboard.
    bool fire(int cell);
    // A mouse button let go over an open cell, whichever button.
    void release();
    // A key typed into answer box `box`: the character code the box is to apply (0: none) and
    // whether the box is emptied first.
    struct KeyVerdict {
        quint16 code;
        bool emptyFirst;
    };
    KeyVerdict keyPressed(int box, quint16 code);
    // The box's text after it applied a key (the box edits at its caret; the round keeps the
    // result).
    void answerEdited(int box, const QString& text);
    // A key let go in answer box `box`.
    Cue keyReleased(int box);

    const Cell& cell(int number) const { return cells_[std::size_t(number)]; }
    const PrintedBox& playerBox(int player) const { return playerBoxes_[std::size_t(player)]; }
    const QStringList& message() const { return message_; }
    bool naviEnabled() const { return naviEnabled_; }
    // Whether the row and column numbers are shown (from the first "navi" after a load).
    bool numbersShown() const { return numbersShown_; }
    bool roundOver() const { return conteggio == ships; }
    bool anyCellOpen() const;

    // The board record, by the names the game gives it.
    int giocatore = 0; // whose turn: 1 or 2; 0 until the first claim
    int conteggio = 0; // ship hits counted this round
    int casella = 0;   // the cell fired at last; 0 until the first shot
    int colonne(int column) const { return colonne_[std::size_t(column)]; }
    int righe(int row) const { return righe_[std::size_t(row)]; }
    int posizioni(int ship) const { return posizioni_[std::size_t(ship)]; }
    // The ship (1..6) hidden in a cell this round; 0: none.
    int shipAt(int cell) const;
    int somme(int cell) const { return righe(rowOf(cell)) + colonne(columnOf(cell)); }
    // Digits of the expected sum: 1 for 0..9, 2 for 10..20.
    int cifre(int cell) const { return int(QString::number(somme(cell)).size()); }

private:
    void drawDifferentNumbers(std::array<int, columns + 1>& table, int count);
    void placeShips();

    RandomSource& random_;
    Clock clock_;
    std::array<int, columns + 1> colonne_{}; // used 1..6
    std::array<int, columns + 1> righe_{};   // used 1..4
    std::array<int, ships + 1> posizioni_{}; // used 1..6
    std::array<Cell, cells + 1> cells_{};    // used 1..24
    std::array<PrintedBox, 3> playerBoxes_{}; // players 1 and 2
    QStringList message_;
    bool naviEnabled_ = true;
    bool numbersShown_ = false;
    // The cell whose ship this turn's shot found: only its answer box takes digits. 0: none.
    int foundThisTurn_ = 0;
};

} // namespace corsalba
