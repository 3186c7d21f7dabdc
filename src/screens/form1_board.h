#pragma once

#include "board/round.h"
#include "controls/form.h"
#include "screens/form1_board_layout.h"
#include "sound/cues.h"

#include <array>
#include <optional>

namespace corsalba {

class RandomSource; // the control classes are declared beside the layout

// The board screen: it shows the round and hands the players' actions to it.
class Form1 : public Form {
    Q_OBJECT
public:
    // Player colours as the game sets them: red in the low byte.
    static constexpr quint32 player1Colour = 255;
    static constexpr quint32 player2Colour = 16711680;
    static inline const QString& roundOverMessage = Round::roundOverMessage;

    Form1(RandomSource& random, SoundSystem& sound);

    // The game, which outlives the screen's window.
    const Round& round() const { return round_; }

signals:
    // The ways off the board, carried out by the program.
    void backToTitleRequested();
    void endRequested();

protected:
    void onLoad() override;

private:
    template <typename T>
    using PerCell = std::array<T, Round::cells + 1>; // used 1..24

    void takeControls();
    void wireControls();
    // Shows on the controls what the round holds.
    void showRound();
    // A row or column number, once the round has drawn it.
    void showNumber(Label& label, const QString& place, int number) const;
    void play(Round::Cue cue);
    // Gives the keyboard to where the next move is, never to an answer box.
    void giveKeyboardToNextMove();
    // Does so while the keyboard is in use; a mouse player's focus stays where it was.
    void followWithTheKeyboard();

    // The controls, taken at each load.
    struct Controls {
        Button* navi = nullptr;
        Button* esci = nullptr;
        Image* back = nullptr;
        PictureBox* messageStrip = nullptr;
        std::array<PictureBox*, 3> playerBoxes{}; // players 1 and 2
        Image* emptyCell = nullptr;
        std::array<Label*, Round::columns + 1> columnNumbers{}; // used 1..6
        std::array<Label*, Round::rows + 1> rowNumbers{};       // used 1..4
        std::array<Image*, Round::ships + 1> shipTemplates{};   // used 1..6
        std::array<Image*, Round::ships + 1> sunkTemplates{};
        PerCell<Image*> caselle{};
        PerCell<TextBox*> risposte{};
        PerCell<Shape*> segni{};
        std::optional<cues::BoardChannels> channels;
    };

    Round round_;
    Controls controls_;
};

} // namespace corsalba
