#pragma once

#include "recording_sequencer.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"
#include "scripted_random.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace corsalba {
class FormWindow;
}

namespace corsalba::testing {

// A loaded board on a scripted random source, with its channels recorded.
class BoardFixture {
public:
    BoardFixture();
    ~BoardFixture();

    Form1& board() { return *board_; }
    FormWindow& window();
    ScriptedRandom& random() { return random_; }
    ChannelRecorder& recorder() { return recorder_; }

    // Scripts one accepted draw: column numbers, row numbers, ship cells.
    void scriptRound(const QList<int>& columns, const QList<int>& rows, const QList<int>& shipCells);
    // Scripts one accepted draw and presses "navi".
    void startRound(const QList<int>& columns, const QList<int>& rows, const QList<int>& shipCells);
    void claim(int player);
    void fire(int cell, Qt::MouseButton button = Qt::LeftButton);
    // Types an answer into the box that holds the focus, key by key.
    void answer(const QString& digits);

    // The lines the box printed, joined by '|'.
    QString boxText(const layout::Named<PictureBox>& box);

private:
    ChannelRecorder recorder_;
    ScriptedRandom random_;
    std::unique_ptr<Form1> board_;
};

// A round with known numbers: cell 1 expects 0, cell 5 expects 7, cell 18 expects 13.
inline const QList<int> knownColumns{0, 2, 5, 10, 7, 9};
inline const QList<int> knownRows{0, 6, 4, 1};
inline const QList<int> knownShips{1, 18, 5, 10, 20, 24};

// The board's sound cues as its channels receive them.
QStringList boardCue(const QStringList& stoppedAndClosed, const QString& started);
inline const QStringList player1TurnCue = boardCue({"MMControl1", "MMControl2", "MMControl4"}, "MMControl3");
inline const QStringList player2TurnCue = boardCue({"MMControl1", "MMControl2", "MMControl3"}, "MMControl4");
inline const QStringList rightAnswerCue = boardCue({"MMControl3", "MMControl4", "MMControl1"}, "MMControl2");
inline const QStringList wrongAnswerCue = boardCue({"MMControl3", "MMControl4", "MMControl2"}, "MMControl1");

} // namespace corsalba::testing
