/*
 * Runs a two-player ship hunt on a grid whose columns and rows carry random numbers: a ship found
 * is sunk by typing the sum of its cell's two numbers. onLoad must come first, since the handlers
 * read the tables it fills. After that clicks and keys drive the game: setUpRound draws a round,
 * claimTurn opens the cells, shoot reveals a ship and its answer box, closeAllCells ends the shot,
 * and keyReleased judges the answer. The handlers share the count of ships found, the current
 * player and the last cell fired at.
 */
#include "board/form1.h"

#include "board/random_source.h"
#include "controls/button.h"
#include "controls/media_control.h"
#include "controls/keyboard_grid.h"
#include "controls/picture_box.h"
#include "controls/surface.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "sound/cues.h"

#include <cmath>

namespace corsalba {
namespace {

using layout::boardCells;
using layout::numbered;
using layout::boardColumns;
using layout::columnOfCell;
using layout::rowOfCell;
using layout::shipCount;

constexpr int firstShipTemplate = 25;  // Image25..Image30: ships 1..6
constexpr int firstSunkTemplate = 31;  // Image31..Image36: the same ships answered right
constexpr int firstRowLabel = 7;       // Label7..Label10; Label1..Label6 are the columns
constexpr int numberChoices = 12;      // a draw gives 0..11; 11 is rejected
constexpr int highestNumber = 10;
constexpr int shipsToFind = shipCount;

// The text form of a game number: the plain decimal integer.
QString textForm(float number) { return QString::number(static_cast<int>(number)); }

// What a cell shows, as assistive technology reads it.
const QString emptySea = QStringLiteral("mare");
const QString foundShip = QStringLiteral("nave");
QString sunkShip(float player) { return QStringLiteral("nave affondata dal giocatore %1").arg(textForm(player)); }

QString cellPlace(int cell)
{
    return QStringLiteral("riga %1 colonna %2").arg(rowOfCell(cell)).arg(columnOfCell(cell));
}

bool isDigitOrBackspace(quint16 code)
{
    return code == TextBox::backspaceCode || (code >= '0' && code <= '9');
}

} // namespace

Form1::Form1(RandomSource& random) : Form(layout::boardScreen()), random_(random) {}

// Ship k takes the k-th template of each run, so ship 3 gets Image27 when found and Image33 when
// sunk. Slot 0 stays null because numbering starts at 1.
void Form1::takeControls()
{
    FormWindow& screen = window();
    controls_.navi = &screen.button("Command1");
    controls_.messageStrip = &screen.pictureBox("Picture40");
    controls_.playerBoxes = {nullptr, &screen.pictureBox("Picture37"), &screen.pictureBox("Picture38")};
    controls_.emptyCell = &screen.image("Image44");
    for (int number = 1; number < int(controls_.numbers.size()); ++number)
        controls_.numbers[number] = &screen.label(numbered("Label", number));
    for (int ship = 1; ship <= shipCount; ++ship) {
        controls_.shipTemplates[ship] = &screen.image(numbered("Image", firstShipTemplate + ship - 1));
        controls_.sunkTemplates[ship] = &screen.image(numbered("Image", firstSunkTemplate + ship - 1));
    }
    controls_.channels.emplace(cues::BoardChannels{screen.mediaControl("MMControl1"), screen.mediaControl("MMControl2"),
                                                   screen.mediaControl("MMControl3"), screen.mediaControl("MMControl4")});
}

// The tables must be filled before the loops that hide, disable and name their entries, and before
// wireControls connects them. The templates are hidden because they serve only as sources of
// pictures.
void Form1::onLoad()
{
    FormWindow& screen = window();
    takeControls();
    controls_.emptyCell->setVisible(false);
    for (const auto* templates : {&controls_.shipTemplates, &controls_.sunkTemplates})
        for (int ship = 1; ship <= shipCount; ++ship)
            (*templates)[ship]->setVisible(false);
    for (int cell = 1; cell <= boardCells; ++cell)
        caselle[cell] = &screen.image(numbered("Image", cell));
    for (int cell = 1; cell <= boardCells; ++cell)
        segni[cell] = &screen.shape(numbered("Shape", cell));
    for (int cell = 1; cell <= boardCells; ++cell)
        segni[cell]->setVisible(false);
    for (int cell = 1; cell <= boardCells; ++cell)
        caselle[cell]->setEnabled(false);
    for (int cell = 1; cell <= boardCells; ++cell)
        risposte[cell] = &screen.textBox(numbered("Text", cell));
    for (int cell = 1; cell <= boardCells; ++cell)
        risposte[cell]->setVisible(false);
    for (int cell = 1; cell <= boardCells; ++cell) {
        describeCell(cell, emptySea);
        risposte[cell]->setAccessibleName(QStringLiteral("Risposta per la casella ") + cellPlace(cell));
    }
    wireControls();
}

// Each change of a cell's picture needs a matching call here, or assistive technology would
// announce the old state.
void Form1::describeCell(int cell, const QString& shown)
{
    caselle[cell]->setAccessibleName(QStringLiteral("Casella %1: %2").arg(cellPlace(cell), shown));
}

void Form1::wireControls()
{
    FormWindow& screen = window();
    connect(controls_.navi, &Button::clicked, this, &Form1::setUpRound);
    connect(&screen.button("Command2"), &Button::clicked, this, &Form1::endRequested);
    connect(&screen.image("Image46"), &Image::clicked, this, [this] {
        cues::leavingBoard(*controls_.channels);
        emit backToTitleRequested();
        unload();
    });
    connect(controls_.playerBoxes[1], &PictureBox::clicked, this, [this] { claimTurn(1); });
    connect(controls_.playerBoxes[2], &PictureBox::clicked, this, [this] { claimTurn(2); });
    for (int cell = 1; cell <= boardCells; ++cell) {
        // A click fires, and letting go of the button over any cell closes them all, which limits
        // a turn to one shot.
        connect(caselle[cell], &Image::clicked, this, [this, cell] { shoot(cell); });
        connect(caselle[cell], &Image::mouseUp, this, &Form1::closeAllCells);
        risposte[cell]->onKeyPress = [this, cell](quint16& code) { keyPressed(cell, code); };
        risposte[cell]->onKeyUp = [this, cell] { keyReleased(cell); };
    }
    cues::loopOnDone(controls_.channels->player1Turn);
    cues::loopOnDone(controls_.channels->player2Turn);

    // The cells for the keyboard: between the message strip and the answer boxes in the
    // focus order.
    screen.surface().setKeyboardGrid({caselle.begin() + 1, caselle.begin() + 1 + boardCells}, layout::boardColumns);
    QWidget::setTabOrder(controls_.messageStrip, &screen.surface());
    QWidget::setTabOrder(&screen.surface(), risposte[1]);
}

// Draws come before the tables built from them: the template tables are indexed by the cells
// placeShips chose, and the sums need both sets of numbers. Player 2's box is not enabled here;
// player 1's claim does that. "navi" stays disabled until a claim finds the round over.
void Form1::setUpRound()
{
    const Picture emptyCell = controls_.emptyCell->picture();
    for (int cell = 1; cell <= boardCells; ++cell) {
        caselle[cell]->setPicture(emptyCell);
        describeCell(cell, emptySea);
    }
    // No cell can be fired at until player 1 claims the first turn of the round.
    for (int cell = 1; cell <= boardCells; ++cell)
        caselle[cell]->setEnabled(false);
    for (int cell = 1; cell <= boardCells; ++cell)
        segni[cell]->setVisible(false);
    controls_.navi->setEnabled(false);
    controls_.messageStrip->clear();
    conteggio = 0;
    controls_.playerBoxes[1]->clear();
    controls_.playerBoxes[2]->clear();
    controls_.playerBoxes[1]->setEnabled(true);
    for (int cell = 1; cell <= boardCells; ++cell) {
        risposte[cell]->setVisible(false);
        risposte[cell]->setText(QString());
        risposte[cell]->setEnabled(true);
    }

    drawDifferentNumbers(colonne.data(), layout::boardColumns);
    for (int column = 1; column <= layout::boardColumns; ++column) {
        Label& number = *controls_.numbers[column];
        number.setCaption(textForm(colonne[column]));
        number.setAccessibleName(QStringLiteral("Colonna %1: %2").arg(column).arg(number.caption()));
    }
    drawDifferentNumbers(righe.data(), layout::boardRows);
    for (int row = 1; row <= layout::boardRows; ++row) {
        Label& number = *controls_.numbers[firstRowLabel + row - 1];
        number.setCaption(textForm(righe[row]));
        number.setAccessibleName(QStringLiteral("Riga %1: %2").arg(row).arg(number.caption()));
    }

    placeShips();
    // Indexed by cell: with ship 2 in cell 9, figureNavi[9] holds template 2. Entries of an
    // earlier round may remain, but lookups go through the current posizioni and do not read them.
    for (int ship = 1; ship <= shipCount; ++ship)
        figureNavi[int(posizioni[ship])] = controls_.shipTemplates[ship];
    for (int ship = 1; ship <= shipCount; ++ship)
        figureRisolte[int(posizioni[ship])] = controls_.sunkTemplates[ship];

    // Column number 5 and row number 7 give 12. Sums lie in 0..20, so cifre, the length of a
    // complete answer, is 1 or 2.
    for (int cell = 1; cell <= boardCells; ++cell)
        somme[cell] = righe[rowOfCell(cell)] + colonne[columnOfCell(cell)];
    for (int cell = 1; cell <= boardCells; ++cell)
        cifre[cell] = int(textForm(somme[cell]).size());
    followWithTheKeyboard();
}

// Draws count numbers 0..10 into table[1..count], all different; a rejected attempt is
// drawn again whole after a fresh re-seed.
void Form1::drawDifferentNumbers(float* table, int count)
{
    // A draw of 0.5 gives 6, while 0.95 gives floor(11.4) = 11 and rejects the attempt. With
    // uniform draws, about one attempt in nine succeeds for six numbers.
    for (;;) {
        random_.reseed(secondsSinceMidnight());
        for (int i = 1; i <= count; ++i)
            table[i] = std::floor(random_.draw() * numberChoices);
        bool accepted = true;
        for (int i = 1; i <= count; ++i)
            accepted = accepted && table[i] <= highestNumber;
        for (int j = 1; j <= count; ++j)
            for (int i = 1; i <= count; ++i)
                accepted = accepted && (i == j || table[i] != table[j]);
        if (accepted)
            return;
    }
}

// Puts ship k in cell posizioni[k]. A draw in [0, 1) gives a cell in 1..24: 0.5 * 24 + 1 is cell
// 13. Two ships in one cell reject the attempt, because the template tables hold one entry per
// cell.
void Form1::placeShips()
{
    for (;;) {
        random_.reseed(secondsSinceMidnight());
        for (int ship = 1; ship <= shipCount; ++ship)
            posizioni[ship] = std::floor(random_.draw() * boardCells + 1);
        bool accepted = true;
        for (int j = 1; j <= shipCount; ++j)
            for (int i = 1; i <= shipCount; ++i)
                accepted = accepted && (i == j || posizioni[i] != posizioni[j]);
        if (accepted)
            return;
    }
}

// Starts a player's turn, or ends the round once all six ships are found, answered or not. shoot
// does not test the count, so the sixth ship can still be answered before the next claim.
void Form1::claimTurn(int player)
{
    PictureBox& own = *controls_.playerBoxes[player];
    PictureBox& other = *controls_.playerBoxes[3 - player];
    const bool roundOver = conteggio == shipsToFind;

    cues::playerTurn(*controls_.channels, player);
    giocatore = float(player);
    if (roundOver) {
        controls_.messageStrip->print(roundOverMessage);
        own.setEnabled(false);
        other.setEnabled(false);
        controls_.navi->setEnabled(true);
    }
    if (player == 1 && !roundOver)
        own.print(QStringLiteral("GIOCATORE 1"));
    if (roundOver)
        own.print(QString());
    // An empty answer box reopens its cell: sea, misses and ships found but not answered. A judged
    // cell keeps its text and so stays closed.
    for (int cell = 1; cell <= boardCells; ++cell) {
        if (risposte[cell]->text().isEmpty())
            caselle[cell]->setEnabled(true);
    }
    other.clear();
    if (player == 2)
        own.print(QStringLiteral("GIOCATORE 2"));
    // The boxes alternate, so a player cannot claim twice in a row. After the claim that ends the
    // round, both stay closed until setUpRound.
    if (!roundOver)
        other.setEnabled(true);
    own.setEnabled(false);
    followWithTheKeyboard();
}

// Records the cell even on a miss, because keyPressed accepts digits only for the last cell fired
// at. A miss changes nothing on the board.
void Form1::shoot(int cell)
{
    casella = float(cell);
    for (int ship = 1; ship <= shipCount; ++ship) {
        if (posizioni[ship] != cell)
            continue;
        const Picture shipPicture = figureNavi[cell] ? figureNavi[cell]->picture() : Picture();
        // A ship found again before its answer is typed is shown again but counted once.
        const bool foundBefore = caselle[cell]->picture() == shipPicture;
        // The comparison above must come before this line, or every hit would look like a repeat
        // and conteggio would stay at 0.
        caselle[cell]->setPicture(shipPicture);
        describeCell(cell, foundShip);
        if (!foundBefore)
            conteggio = conteggio + 1;
        risposte[cell]->setVisible(true);
        risposte[cell]->setTabStop(true);
        risposte[cell]->setFocus(Qt::TabFocusReason);
    }
}

void Form1::closeAllCells()
{
    for (int cell = 1; cell <= boardCells; ++cell)
        caselle[cell]->setEnabled(false);
    // A hit then gives the keyboard to the cell's answer box.
    followWithTheKeyboard();
}

void Form1::followWithTheKeyboard()
{
    if (window().surface().keyboardGrid()->keyboardInUse())
        giveKeyboardToNextMove();
}

void Form1::giveKeyboardToNextMove()
{
    // A new round when one can be started, else a shot while cells are open, else a claim.
    QWidget* next = controls_.messageStrip;
    Surface& grid = window().surface();
    // The claim that ends a round opens cells as well as enabling this button, so the button must
    // be tested before the grid.
    if (controls_.navi->isEnabled())
        next = controls_.navi;
    else if (grid.keyboardGrid()->anyOpen())
        next = &grid;
    else if (controls_.playerBoxes[1]->isEnabled())
        next = controls_.playerBoxes[1];
    else if (controls_.playerBoxes[2]->isEnabled())
        next = controls_.playerBoxes[2];
    next->setFocus(Qt::OtherFocusReason);
}

void Form1::keyPressed(int box, quint16& characterCode)
{
    // Digits go only into the box of the cell just fired at: a box left unfinished on an
    // earlier shot must not sink its ship for whoever types there now.
    const bool takesDigits = box == int(casella);
    // Writing 0 through the reference rejects the character. Backspace passes in any box.
    if (!isDigitOrBackspace(characterCode) || (characterCode != TextBox::backspaceCode && !takesDigits))
        characterCode = 0;
    // A full box is emptied before the next key. With the sum 12, a box holding "1" is kept (2 is
    // not above 2), and one holding "12" is cleared (3 is).
    if (risposte[box]->text().size() + 1 > cifre[box])
        risposte[box]->clear();
}

// Judges the text each time a key is let go. With the sum 12, "1" waits for more, "12" is right,
// and "13" is complete but different, so wrong. The ship is recognised by comparing the cell's
// picture with each ship's template; a cell that matches none is not judged.
void Form1::keyReleased(int box)
{
    if (risposte[box]->text().size() > cifre[box])
        risposte[box]->clear();
    // The answer is judged for the cell of the box that took the key.
    const int cell = box;
    for (int ship = 1; ship <= shipCount; ++ship) {
        const QPointer<Image>& found = figureNavi[int(posizioni[ship])];
        const auto showsShip = [&] { return found && caselle[cell]->picture() == found->picture(); };
        const QString answer = risposte[cell]->text();
        const QString expected = textForm(somme[cell]);
        if (showsShip() && answer == expected)
            answerRight(ship, cell);
        if (showsShip() && risposte[cell]->text().size() == cifre[cell] && risposte[cell]->text() != expected)
            answerWrong(cell);
    }
}

// Marks the cell in the colour of the player who made the last claim. The box keeps its text,
// which stops later claims from reopening the cell.
void Form1::answerRight(int ship, int cell)
{
    const QPointer<Image>& sunk = figureRisolte[int(posizioni[ship])];
    caselle[cell]->setPicture(sunk ? sunk->picture() : Picture());
    cues::rightAnswer(*controls_.channels);
    if (giocatore == 1)
        segni[cell]->setFillColor(colourFromNumber(player1Colour));
    else if (giocatore == 2)
        segni[cell]->setFillColor(colourFromNumber(player2Colour));
    segni[cell]->setVisible(true);
    describeCell(cell, sunkShip(giocatore));
    risposte[cell]->setEnabled(false);
    caselle[cell]->setEnabled(false);
    giveKeyboardToNextMove();
}

// The ship's picture stays and no mark appears. The disabled box allows no second try, and its
// text keeps the cell closed for the rest of the round.
void Form1::answerWrong(int cell)
{
    cues::wrongAnswer(*controls_.channels);
    risposte[cell]->setEnabled(false);
    caselle[cell]->setEnabled(false);
    giveKeyboardToNextMove();
}

} // namespace corsalba
