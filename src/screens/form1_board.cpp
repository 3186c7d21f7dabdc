/*
 * Connects the board window to a Round, which holds the state of the game, while this code reads
 * that state and passes input to it. A click or key calls the round, then showRound() copies the
 * result back to the controls; sounds, spoken announcements and keyboard focus follow from what
 * the round answered. onLoad() must first take the control pointers, since showing and wiring both
 * go through them. Cells, ships, rows, columns and players are counted from 1, so slot 0 of their
 * arrays stays unused.
 */
#include "screens/form1_board.h"

#include "board/random_source.h"
#include "controls/accessibility.h"
#include "controls/button.h"
#include "controls/keyboard_grid.h"
#include "controls/picture_box.h"
#include "controls/surface.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "screens/form1_board_speech.h"
#include "sound/cues.h"
#include "sound/media_control.h"

namespace corsalba {
namespace {

// Reprints a box when its lines differ from those wanted, so repeated refreshes leave an unchanged
// box alone.
void showPrinted(PictureBox& box, const QStringList& lines)
{
    if (box.printedLines() == lines)
        return;
    box.clear();
    for (const QString& line : lines)
        box.print(line);
}

} // namespace

Form1::Form1(RandomSource& random, SoundSystem& sound)
    : Form(layout::boardScreen(), sound), round_(random, &secondsSinceMidnight)
{
}

// Looks up each control by its layout name and keeps plain pointers that do not own it. They
// belong to the current window, so a later load has to run this again before anything else uses
// controls_.
void Form1::takeControls()
{
    const FormWindow& screen = window();
    controls_.navi = &screen[form1::navi];
    controls_.esci = &screen[form1::esci];
    controls_.back = &screen[form1::backWheel];
    controls_.messageStrip = &screen[form1::messageStrip];
    // The leading null lets a player's number, 1 or 2, index the array directly.
    controls_.playerBoxes = {nullptr, &screen[form1::playerBox(1)], &screen[form1::playerBox(2)]};
    controls_.emptyCell = &screen[form1::emptyCell];
    for (int column = 1; column <= Round::columns; ++column)
        controls_.columnNumbers[column] = &screen[form1::columnNumber(column)];
    for (int row = 1; row <= Round::rows; ++row)
        controls_.rowNumbers[row] = &screen[form1::rowNumber(row)];
    for (int ship = 1; ship <= Round::ships; ++ship) {
        controls_.shipTemplates[ship] = &screen[form1::shipTemplate(ship)];
        controls_.sunkTemplates[ship] = &screen[form1::sunkTemplate(ship)];
    }
    for (int cell = 1; cell <= Round::cells; ++cell) {
        controls_.caselle[cell] = &screen[form1::casella(cell)];
        controls_.risposte[cell] = &screen[form1::risposta(cell)];
        controls_.segni[cell] = &screen[form1::segno(cell)];
    }
    // emplace() discards channels held from an earlier load and builds new ones from this window's
    // media controls.
    controls_.channels.emplace(cues::BoardChannels{screen[form1::wrongAnswerTune], screen[form1::rightAnswerTune],
                                                   screen[form1::player1Music], screen[form1::player2Music]});
}

// The load event: every control as laid out, the templates hidden; the round keeps its record.
void Form1::onLoad()
{
    takeControls();
    controls_.emptyCell->setVisible(false);
    for (int ship = 1; ship <= Round::ships; ++ship) {
        controls_.shipTemplates[ship]->setVisible(false);
        controls_.sunkTemplates[ship]->setVisible(false);
    }
    // The round hears of the load before showRound(), so the first display already reflects its
    // response.
    round_.screenLoaded();
    showRound();
    wireControls();
}

// Must run after takeControls(). In the handlers, showRound() comes before any focus move, because
// choosing the focus reads enabled states that showRound() has just set.
void Form1::wireControls()
{
    FormWindow& screen = window();
    connect(controls_.navi, &Button::clicked, this, [this] {
        round_.setUp();
        showRound();
        followWithTheKeyboard();
        accessibility::announce(speech::numbersDrawn(round_));
    });
    connect(controls_.esci, &Button::clicked, this, &Form1::endRequested);
    connect(controls_.back, &Image::clicked, this, [this] {
        // The channels are built from this window's controls, so they are used before unload().
        cues::leavingBoard(*controls_.channels);
        emit backToTitleRequested();
        unload();
    });
    for (int player : {1, 2}) {
        connect(controls_.playerBoxes[player], &PictureBox::clicked, this, [this, player] {
            play(round_.claim(player));
            showRound();
            followWithTheKeyboard();
            accessibility::announce(speech::turnClaimed(round_));
        });
    }
    for (int cell = 1; cell <= Round::cells; ++cell) {
        TextBox& box = *controls_.risposte[cell];
        // cell is captured by value because the loop changes it; box refers to the control itself,
        // which outlasts the loop pass.
        connect(controls_.caselle[cell], &Image::clicked, this, [this, cell, &box] {
            const bool found = round_.fire(cell);
            showRound();
            // showRound() has to come first: a text box that is still disabled would not accept
            // the focus.
            if (found)
                box.setFocus(Qt::TabFocusReason);
            accessibility::announce(speech::shotFired(found));
        });
        connect(controls_.caselle[cell], &Image::mouseUp, this, [this] {
            round_.release();
            showRound();
            // A hit then gives the keyboard to the cell's answer box.
            followWithTheKeyboard();
        });
        // code is a reference, so the round's verdict replaces the key the box goes on to handle.
        // emptyFirst clears the old text before that key arrives.
        box.onKeyPress = [this, cell, &box](quint16& code) {
            const Round::KeyVerdict verdict = round_.keyPressed(cell, code);
            code = verdict.code;
            if (verdict.emptyFirst)
                box.clear();
        };
        // Keeps the round's answer in step with the box, so the next showRound() finds both equal
        // and does not write the text back.
        connect(&box, &TextBox::textChanged, this, [this, cell](const QString& text) { round_.answerEdited(cell, text); });
        box.onKeyUp = [this, cell] {
            const Round::Cue verdict = round_.keyReleased(cell);
            showRound();
            play(verdict);
            // Without a verdict the focus stays in the box and typing can go on. After one it
            // moves on even if the mouse was used before, since the answer was typed.
            if (verdict != Round::Cue::None) {
                giveKeyboardToNextMove();
                accessibility::announce(speech::answerJudged(round_, round_.casella, verdict));
            }
        };
    }
    cues::loopOnDone(controls_.channels->player1Turn);
    cues::loopOnDone(controls_.channels->player2Turn);

    // The cells for the keyboard: between the message strip and the answer boxes in the
    // focus order.
    screen.surface().setKeyboardGrid({controls_.caselle.begin() + 1, controls_.caselle.end()}, Round::columns);
    QWidget::setTabOrder(controls_.messageStrip, &screen.surface());
    QWidget::setTabOrder(&screen.surface(), controls_.risposte[1]);
}

// Can be called after any change, as it derives the whole display from the round and keeps no
// state of its own.
void Form1::showRound()
{
    for (int cell = 1; cell <= Round::cells; ++cell) {
        const Round::Cell& state = round_.cell(cell);
        const int ship = round_.shipAt(cell);
        Image& picture = *controls_.caselle[cell];
        // ship picks a template only for the two ship sights, where it must be 1 to Round::ships;
        // for open sea it is not used.
        switch (state.sight) {
        case Round::Sight::Sea:
            picture.setPicture(controls_.emptyCell->picture());
            break;
        case Round::Sight::Ship:
            picture.setPicture(controls_.shipTemplates[ship]->picture());
            break;
        case Round::Sight::SunkShip:
            picture.setPicture(controls_.sunkTemplates[ship]->picture());
            break;
        }
        picture.setEnabled(state.open);
        picture.setAccessibleName(speech::cellName(round_, cell));
        TextBox& box = *controls_.risposte[cell];
        if (const QString name = speech::answerBoxName(round_, cell); box.accessibleName() != name)
            box.setAccessibleName(name);
        if (box.text() != state.answer)
            box.setText(state.answer);
        box.setEnabled(!state.answerClosed);
        box.setVisible(state.answerShown);
        Shape& marker = *controls_.segni[cell];
        // Zero means no player has marked the cell, so the colour is left alone and the marker
        // hidden. Player 1's 255 fills the low byte; player 2's 16711680 is 255 x 65536, the third
        // byte.
        if (state.markedFor != 0)
            marker.setFillColor(colourFromNumber(state.markedFor == 1 ? player1Colour : player2Colour));
        marker.setVisible(state.markedFor != 0);
    }
    for (int player : {1, 2}) {
        PictureBox& box = *controls_.playerBoxes[player];
        showPrinted(box, round_.playerBox(player).lines);
        box.setEnabled(round_.playerBox(player).enabled);
    }
    showPrinted(*controls_.messageStrip, round_.message());
    controls_.navi->setEnabled(round_.naviEnabled());
    for (int column = 1; column <= Round::columns; ++column)
        showNumber(*controls_.columnNumbers[column], QStringLiteral("Colonna %1: ").arg(column), round_.colonne(column));
    for (int row = 1; row <= Round::rows; ++row)
        showNumber(*controls_.rowNumbers[row], QStringLiteral("Riga %1: ").arg(row), round_.righe(row));
}

// With a 7 drawn for column 3, the caption is "7" and the accessible name "Colonna 3: 7". Until
// the round shows its numbers both are empty, so a screen reader cannot reveal them early.
void Form1::showNumber(Label& label, const QString& place, int number) const
{
    const QString text = round_.numbersShown() ? QString::number(number) : QString();
    label.setCaption(text);
    label.setAccessibleName(text.isEmpty() ? QString() : place + text);
}

// None plays nothing, so callers can pass on the round's answer without testing it.
void Form1::play(Round::Cue cue)
{
    const cues::BoardChannels& channels = *controls_.channels;
    switch (cue) {
    case Round::Cue::Player1Turn:
        cues::playerTurn(channels, 1);
        break;
    case Round::Cue::Player2Turn:
        cues::playerTurn(channels, 2);
        break;
    case Round::Cue::RightAnswer:
        cues::rightAnswer(channels);
        break;
    case Round::Cue::WrongAnswer:
        cues::wrongAnswer(channels);
        break;
    case Round::Cue::None:
        break;
    }
}

// Needs the grid that wireControls() gives the surface.
void Form1::followWithTheKeyboard()
{
    if (window().surface().keyboardGrid()->keyboardInUse())
        giveKeyboardToNextMove();
}

// Falls back to the message strip when no move is possible. Buttons and player boxes are judged by
// their enabled state, so the controls must already show the current round.
void Form1::giveKeyboardToNextMove()
{
    // A new round when one can be started, else a shot while cells are open, else a claim.
    QWidget* next = controls_.messageStrip;
    Surface& grid = window().surface();
    if (controls_.navi->isEnabled())
        next = controls_.navi;
    else if (round_.anyCellOpen())
        next = &grid;
    else if (controls_.playerBoxes[1]->isEnabled())
        next = controls_.playerBoxes[1];
    else if (controls_.playerBoxes[2]->isEnabled())
        next = controls_.playerBoxes[2];
    next->setFocus(Qt::OtherFocusReason);
}

} // namespace corsalba
