/*
 * Drives a real board window for the tests, with its random draws scripted beforehand and its
 * channel commands recorded. A round has to be scripted before the press that draws it, which
 * startRound does in that order. Claims, shots and answers then go in as clicks and key presses,
 * and boardCue builds the command lists to compare with the recorder.
 */
#include "board_fixture.h"

#include "controls/form_window.h"
#include "controls/picture_box.h"
#include "screen_driver.h"

#include <QTest>

namespace corsalba::testing {

namespace {
constexpr int numberChoices = 12;
constexpr int cellChoices = 24;
} // namespace

BoardFixture::BoardFixture() : board_(std::make_unique<Form1>(random_, recorder_))
{
    // Typed answers go to the focused box, so a window that never becomes active aborts the run
    // here.
    board_->show();
    if (!QTest::qWaitForWindowActive(&board_->window()))
        qFatal("the board window did not become active");
}

BoardFixture::~BoardFixture() = default;

FormWindow& BoardFixture::window()
{
    return board_->window();
}

void BoardFixture::startRound(const QList<int>& columns, const QList<int>& rows, const QList<int>& shipCells)
{
    scriptRound(columns, rows, shipCells);
    click(window(), form1::navi);
}

void BoardFixture::scriptRound(const QList<int>& columns, const QList<int>& rows, const QList<int>& shipCells)
{
    random_.scriptValues(columns, numberChoices);
    random_.scriptValues(rows, numberChoices);
    QList<int> shipDraws;
    // Cells count from 1 but draws from 0, so cell 18 is scripted as 17.
    for (int cell : shipCells)
        shipDraws << cell - 1;
    random_.scriptValues(shipDraws, cellChoices);
}

void BoardFixture::claim(int player)
{
    click(window(), form1::playerBox(player));
}

void BoardFixture::fire(int cell, Qt::MouseButton button)
{
    click(window(), form1::casella(cell), button);
}

void BoardFixture::answer(const QString& digits)
{
    typeText(digits);
}

QStringList boardCue(const QStringList& stoppedAndClosed, const QString& started)
{
    QStringList commands;
    for (const QString& channel : stoppedAndClosed)
        commands << "Form1." + channel + " Stop" << "Form1." + channel + " Close";
    return commands << "Form1." + started + " Open" << "Form1." + started + " Play";
}

QString BoardFixture::boxText(const layout::Named<PictureBox>& box)
{
    return window()[box].printedLines().join(QLatin1Char('|'));
}

} // namespace corsalba::testing
