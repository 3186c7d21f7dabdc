#pragma once

#include "controls/form.h"
#include "layouts/board_layout.h"
#include "sound/cues.h"

#include <QPointer>

#include <array>
#include <optional>

namespace corsalba {

class Image;
class Label;
class Shape;
class TextBox;
class Button;
class PictureBox;
class MediaControl;
class RandomSource;

// The board screen and its game: the board record and the handlers of its controls.
class Form1 : public Form {
    Q_OBJECT
public:
    // Player colours as the game sets them: red in the low byte.
    static constexpr quint32 player1Colour = 255;
    static constexpr quint32 player2Colour = 16711680;
    static inline const QString roundOverMessage = QStringLiteral(" PREMI NAVI PER CONTINUARE");

    explicit Form1(RandomSource& random);

    // The board record; giocatore and conteggio are public, as the other screens may read them.
    float giocatore = 0;
    float conteggio = 0;

signals:
    // The ways off the board, carried out by the program.
    void backToTitleRequested();
    void endRequested();

protected:
    void onLoad() override;

private:
    template <typename T, std::size_t N>
    using Table = std::array<T, N>;
    static constexpr std::size_t cellSlots = layout::boardCells + 2;   // 0..25, used 1..24
    static constexpr std::size_t columnSlots = layout::boardColumns + 1; // 0..6
    static constexpr std::size_t rowSlots = layout::boardRows + 1;       // 0..4

    void wireControls();
    void setUpRound();
    void drawDifferentNumbers(float* table, int count);
    void placeShips();
    void claimTurn(int player);
    void shoot(int cell);
    void closeAllCells();
    // Gives the keyboard to where the next move is, never to an answer box.
    void giveKeyboardToNextMove();
    // Does so while the keyboard is in use; a mouse player's focus stays where it was.
    void followWithTheKeyboard();
    void keyPressed(int box, quint16& characterCode);
    void keyReleased(int box);
    void answerRight(int ship, int cell);
    void answerWrong(int cell);
    // Names for assistive technology: where a cell lies and what it shows.
    void describeCell(int cell, const QString& shown);

    // The other controls the handlers use, taken at each load.
    struct Controls {
        Button* navi = nullptr;
        PictureBox* messageStrip = nullptr;
        Table<PictureBox*, 3> playerBoxes{}; // players 1 and 2
        Image* emptyCell = nullptr;
        Table<Label*, columnSlots + rowSlots - 1> numbers{}; // Label1..Label10
        Table<Image*, layout::shipCount + 1> shipTemplates{};
        Table<Image*, layout::shipCount + 1> sunkTemplates{};
        std::optional<cues::BoardChannels> channels;
    };
    void takeControls();

    RandomSource& random_;
    Controls controls_;

    float casella = 0;
    Table<float, columnSlots> colonne{};
    Table<float, rowSlots> righe{};
    Table<float, cellSlots> posizioni{};
    Table<Image*, cellSlots> caselle{};
    Table<TextBox*, cellSlots> risposte{};
    Table<float, cellSlots> somme{};
    Table<int, cellSlots> cifre{};
    // Templates outlive no load: a pointer to a template of an earlier load reads as none.
    Table<QPointer<Image>, cellSlots> figureRisolte{};
    Table<QPointer<Image>, cellSlots> figureNavi{};
    Table<Shape*, cellSlots> segni{};
};

} // namespace corsalba
