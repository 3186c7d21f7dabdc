/*
 * Plays the program with random input as a child might. Each call of act carries out at most one
 * action, such as a click, some typing, a paste or the end of a tune, and sends mouse and keys
 * through input_, which also knows what is held down. Actions look up the visible windows anew
 * each time, since an earlier one may have closed or opened a screen. The draws come from an
 * engine seeded in the constructor, so one draw more or less changes what later draws give for the
 * same seed.
 */
#include "monkey.h"

#include "board_reading.h"
#include "controls/form_window.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "recording_sequencer.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "screens/form3_instructions.h"
#include "screens/form3_instructions_layout.h"
#include "screens/form4_credits.h"
#include "screens/form4_credits_layout.h"
#include "screens/program.h"
#include "sound/media_control.h"

#include <QClipboard>
#include <QGuiApplication>


namespace corsalba::testing {
namespace {

constexpr int boardCells = Round::cells;

// A control the child likes to click, and how much. The frame's close box is a favourite too.
struct Favourite {
    // Matched against the object name of the window.
    const char* screen;
    QString control;
    int weight;
};

const QString closeBox; // no control has an empty name

// Per screen: the controls of play far more than the ways out, so that rounds get finished.
const std::vector<Favourite>& favourites()
{
    // Built on first use and then shared. Weights count within one screen: Form3 has 40 + 3 + 2 =
    // 45, so draws 0 to 39 choose toBoard, 40 to 42 quitWheel, and 43 and 44 the close box.
    static const std::vector<Favourite> all = [] {
        std::vector<Favourite> list{
            {"Form1", form1::playerBox(1).name, 240}, {"Form1", form1::playerBox(2).name, 240},
            {"Form1", form1::navi.name, 120}};
        for (int cell = 1; cell <= boardCells; ++cell)
            list.push_back({"Form1", form1::casella(cell).name, 20});
        for (int cell = 1; cell <= boardCells; ++cell)
            list.push_back({"Form1", form1::risposta(cell).name, 10});
        list.insert(list.end(), {
            {"Form1", form1::backWheel.name, 1}, {"Form1", form1::esci.name, 1}, {"Form1", closeBox, 1},
            {"Form2", form2::nameZone.name, 40}, {"Form2", form2::notice.name, 40},
            {"Form2", form2::instructionsWheel.name, 15}, {"Form2", form2::info.name, 30},
            {"Form2", form2::quitWheel.name, 2}, {"Form2", closeBox, 4},
            {"Form3", form3::toBoard.name, 40}, {"Form3", form3::quitWheel.name, 3}, {"Form3", closeBox, 2},
            {"Form4", form4::ok.name, 20}, {"Form4", form4::webAddress.name, 10},
            {"Form4", form4::freewareLine.name, 10}, {"Form4", form4::firstContact.name, 5},
            {"Form4", closeBox, 15},
        });
        return list;
    }();
    return all;
}

// The text is UTF-8 and is empty for keys that type nothing.
struct Stroke {
    Qt::Key key;
    const char* text;
};

// Keys beyond the letters and digits: punctuation just outside the digits, accented letters,
// editing and moving keys, function keys, modifiers.
constexpr Stroke otherKeys[] = {
    {Qt::Key_Slash, "/"},    {Qt::Key_Colon, ":"},      {Qt::Key_Minus, "-"},   {Qt::Key_Plus, "+"},
    {Qt::Key_Period, "."},   {Qt::Key_Comma, ","},      {Qt::Key_Space, " "},   {Qt::Key_Egrave, "è"},
    {Qt::Key_Agrave, "à"},   {Qt::Key_Backspace, "\b"}, {Qt::Key_Delete, ""},   {Qt::Key_Left, ""},
    {Qt::Key_Right, ""},     {Qt::Key_Up, ""},          {Qt::Key_Down, ""},     {Qt::Key_Home, ""},
    {Qt::Key_End, ""},       {Qt::Key_PageUp, ""},      {Qt::Key_Insert, ""},   {Qt::Key_F1, ""},
    {Qt::Key_F4, ""},        {Qt::Key_F10, ""},         {Qt::Key_Escape, "\x1b"}, {Qt::Key_Return, "\r"},
    {Qt::Key_Enter, "\r"},   {Qt::Key_Tab, "\t"},       {Qt::Key_Shift, ""},    {Qt::Key_Control, ""},
    {Qt::Key_Alt, ""},       {Qt::Key_Meta, ""},        {Qt::Key_CapsLock, ""},
};
constexpr int letters = 26;
constexpr int letGoPercent = 50;
constexpr Qt::MouseButton mouseButtons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};

constexpr Qt::Key navigationKeys[] = {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter,
                                      Qt::Key_Escape};

// Text children paste: answers, near-answers, junk, other scripts' digits, several lines, and
// now and then a very long text.
const QStringList pastedTexts{"7", "13", "007", " 7 ", "-3", "ciao", "1\n3", "\u0661\u0663", "\uFF11\uFF13",
                              "\U0001F6A2", "12345678901234567890"};
// Together with the spread below this gives lengths from 1000 to 60999 characters.
constexpr int longTextShortest = 1000;
constexpr int longTextSpread = 60000;

const QStringList composedTexts{"è", "7", "13", "ñ", "²", "½"};

// Controls are either windowless or real widgets, and each kind has its own geometry call. A name
// that leads to neither is a mistake in the tables here, so it ends the run at once.
QRect boxOf(const FormWindow& window, const QString& control)
{
    QObject* found = window.control(control);
    if (auto* windowless = qobject_cast<WindowlessControl*>(found))
        return windowless->geometry();
    if (auto* widget = qobject_cast<QWidget*>(found))
        return widget->geometry();
    qFatal("no control %s on %s", qPrintable(control), qPrintable(window.objectName()));
}

} // namespace

// afterEach_ needs its copy before input_ takes the parameter by move, so it has to stay declared
// ahead of input_ in the class. The callback is kept twice because finishATune reports without
// going through input_.
Monkey::Monkey(std::uint64_t seed, ChannelRecorder& recorder, std::function<void(const Delivered&)> afterEach)
    : engine_(seed), recorder_(recorder), afterEach_(afterEach), input_(std::move(afterEach))
{
}

// Half the time it first tries to let go of something held, and that then is the whole action.
// With nothing held, or in the other half, one entry is drawn by weight.
void Monkey::act(Program& program)
{
    using Action = void (Monkey::*)(Program&);
    struct Choice {
        int weight;
        Action action;
    };
    static constexpr Choice choices[] = {
        {250, &Monkey::playAMove},           {200, &Monkey::clickAFavouriteControl},
        {150, &Monkey::typeADigit},          {80, &Monkey::typeTheRightAnswer},
        {40, &Monkey::pressOrReleaseAButton}, {40, &Monkey::clickAnywhere},
        {20, &Monkey::doubleClick},          {60, &Monkey::moveAnywhere},
        {60, &Monkey::pressOrReleaseAKey},   {40, &Monkey::pressANavigationKey},
        {20, &Monkey::paste},                {10, &Monkey::composeText},
        {40, &Monkey::finishATune},
    };
    // Children let go of what they hold soon enough.
    if (chance(letGoPercent) && letGo(program))
        return;
    int total = 0;
    for (const Choice& choice : choices)
        total += choice.weight;
    // The weights sum to 1010. A draw of 500 passes the first entry (250 left) and the second (50
    // left), and 50 is under 150, so a digit is typed.
    int drawn = below(total);
    for (const Choice& choice : choices) {
        if (drawn < choice.weight) {
            (this->*choice.action)(program);
            return;
        }
        drawn -= choice.weight;
    }
}

// Gives 0 to bound - 1, so bound must be at least 1; lists have to be checked for being empty
// before drawing from them.
int Monkey::below(int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(engine_);
}

Qt::MouseButton Monkey::anyButton()
{
    // 0 to 6 is left, 7 and 8 right, 9 middle: 70, 20 and 10 percent.
    const int drawn = below(10);
    return drawn < 7 ? Qt::LeftButton : drawn < 9 ? Qt::RightButton : Qt::MiddleButton;
}

QPoint Monkey::anywhereIn(const FormWindow& window)
{
    return anywhereIn(window.rect());
}

QPoint Monkey::anywhereIn(const QRect& box)
{
    // Braces evaluate from left to right, so x is always drawn before y. The box must not be
    // empty; a width of 10 from left 5 gives 5 to 14.
    return {box.left() + below(box.width()), box.top() + below(box.height())};
}

// Forms without a window yet are passed over, as are hidden windows. The result is null when no
// window is visible, and callers have to check for that.
FormWindow* Monkey::anyVisibleWindow(Program& program)
{
    std::vector<FormWindow*> visible;
    for (Form* form : std::initializer_list<Form*>{&program.board(), &program.title(), &program.instructions(),
                                                   &program.credits()}) {
        if (FormWindow* window = form->windowIfLoaded(); window && window->isVisible())
            visible.push_back(window);
    }
    return visible.empty() ? nullptr : visible[below(int(visible.size()))];
}

QString Monkey::aFavouriteControl(const FormWindow& window)
{
    std::vector<const Favourite*> mine;
    int total = 0;
    for (const Favourite& favourite : favourites()) {
        if (window.objectName() == QLatin1String(favourite.screen)) {
            mine.push_back(&favourite);
            total += favourite.weight;
        }
    }
    // Walks the list taking off each weight, as act does, among the favourites of this window
    // alone.
    int drawn = below(total);
    for (const Favourite* favourite : mine) {
        if (drawn < favourite->weight)
            return favourite->control;
        drawn -= favourite->weight;
    }
    return closeBox;
}

QPoint Monkey::onAFavouriteControl(const FormWindow& window)
{
    const QString control = aFavouriteControl(window);
    // The close box has no geometry to look up, so any point in the window stands in for it. Other
    // controls are cut to the window, as they may reach beyond its edge.
    return control == closeBox ? anywhereIn(window) : anywhereIn(boxOf(window, control).intersected(window.rect()));
}

// Mouse buttons come before keys, and one call lets go of one thing at most. A held button uses up
// the turn even when no window is visible to release it over. False means nothing was held, which
// lets act go on to draw an action.
bool Monkey::letGo(Program& program)
{
    for (Qt::MouseButton button : mouseButtons) {
        if (!input_.isHeld(button))
            continue;
        if (FormWindow* window = anyVisibleWindow(program))
            input_.release(window, anywhereIn(*window), button);
        return true;
    }
    const QList<Qt::Key> held = input_.heldKeys();
    if (held.isEmpty())
        return false;
    const Qt::Key key = held[below(int(held.size()))];
    input_.keyUp(key, textOf(key));
    return true;
}

// The press may lead to the window being deleted; a QPointer then turns null, where a plain
// pointer would dangle by the time of the release. A button still held from an earlier action is
// let go first, so that presses and releases alternate.
void Monkey::click(const QPointer<QWidget>& window, QPoint at, Qt::MouseButton button)
{
    if (input_.isHeld(button))
        input_.release(window, at, button);
    input_.press(window, at, button);
    input_.release(window, at, button);
}

// Clicks one of the board controls that can be used right now, each with the same chance, so that
// rounds move on more often than by blind clicking. Without a visible board, or with nothing open
// on it, a favourite control is clicked instead.
void Monkey::playAMove(Program& program)
{
    FormWindow* board = program.board().windowIfLoaded();
    if (!board || !board->isVisible())
        return clickAFavouriteControl(program);
    QStringList open;
    for (const QString& control : {form1::navi.name, form1::playerBox(1).name, form1::playerBox(2).name}) {
        if (qobject_cast<QWidget*>(board->control(control))->isEnabled())
            open << control;
    }
    for (int cell = 1; cell <= boardCells; ++cell) {
        if ((*board)[form1::casella(cell)].isEnabled())
            open << form1::casella(cell).name;
        // Answer boxes must be visible as well as enabled; for the other controls being enabled is
        // enough.
        if (const QWidget& box = (*board)[form1::risposta(cell)]; box.isVisible() && box.isEnabled())
            open << form1::risposta(cell).name;
    }
    if (open.isEmpty())
        return clickAFavouriteControl(program);
    click(board, anywhereIn(boxOf(*board, open[below(int(open.size()))])), Qt::LeftButton);
}

void Monkey::clickAFavouriteControl(Program& program)
{
    FormWindow* window = anyVisibleWindow(program);
    if (!window)
        return;
    const QString control = aFavouriteControl(*window);
    // Closing has its own input call, as there is no control to click.
    if (control == closeBox)
        input_.close(*window);
    else
        click(window, anywhereIn(boxOf(*window, control).intersected(window->rect())), anyButton());
}

void Monkey::clickAnywhere(Program& program)
{
    if (FormWindow* window = anyVisibleWindow(program))
        click(window, anywhereIn(*window), anyButton());
}

void Monkey::doubleClick(Program& program)
{
    if (FormWindow* window = anyVisibleWindow(program)) {
        const QPoint at = chance(70) ? onAFavouriteControl(*window) : anywhereIn(*window);
        const Qt::MouseButton button = anyButton();
        // Kept across both calls below, because the release may already cause the window to be
        // deleted.
        const QPointer<QWidget> alive(window);
        if (input_.isHeld(button))
            input_.release(alive, at, button);
        input_.doubleClick(alive, at, button);
    }
}

// Changes the state of one button and leaves it so. A press can stay down across later actions,
// such as a move, until this action, a click with the same button or letGo ends it.
void Monkey::pressOrReleaseAButton(Program& program)
{
    if (FormWindow* window = anyVisibleWindow(program)) {
        const QPoint at = chance(50) ? onAFavouriteControl(*window) : anywhereIn(*window);
        const Qt::MouseButton button = anyButton();
        if (input_.isHeld(button))
            input_.release(window, at, button);
        else
            input_.press(window, at, button);
    }
}

void Monkey::moveAnywhere(Program& program)
{
    if (FormWindow* window = anyVisibleWindow(program))
        input_.move(window, chance(50) ? onAFavouriteControl(*window) : anywhereIn(*window));
}

// Depends on the modifiers held at the moment of the call, so it has to be asked right before the
// key is sent. With Control, Alt or Meta down a key types nothing; otherwise A gives "a", or "A"
// with Shift. Keys missing from the tables, such as Backtab, give an empty text.
QString Monkey::textOf(Qt::Key key) const
{
    if (input_.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar letter(u'a' + (key - Qt::Key_A));
        return input_.modifiers() & Qt::ShiftModifier ? QString(letter.toUpper()) : QString(letter);
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    for (const Stroke& stroke : otherKeys) {
        if (stroke.key == key)
            return QString::fromUtf8(stroke.text);
    }
    return {};
}

void Monkey::type(Qt::Key key)
{
    input_.keyDown(key, textOf(key));
    input_.keyUp(key, textOf(key));
}

// A modifier that was already down stays down afterwards, so this leaves what is held as it found
// it.
void Monkey::typeKeepingHeld(Qt::Key modifier, Qt::Key key)
{
    const bool wasHeld = input_.isHeld(modifier);
    if (!wasHeld)
        input_.keyDown(modifier, {});
    type(key);
    if (!wasHeld)
        input_.keyUp(modifier, {});
}

void Monkey::typeADigit(Program&)
{
    type(Qt::Key(Qt::Key_0 + below(10)));
}

// Works when the keys now go to an answer box and the board shows both numbers for its cell;
// otherwise a random digit is typed. Blind digits would seldom be right, and this lets rounds be
// won.
void Monkey::typeTheRightAnswer(Program& program)
{
    QWidget* target = input_.keyTarget();
    Form1& board = program.board();
    const int cell = target ? cellOfAnswerBox(*target) : 0;
    // The board is asked for its window only once it is known to be loaded.
    const std::optional<int> sum = cell != 0 && board.isLoaded() ? shownSum(board.window(), cell) : std::nullopt;
    if (!sum)
        return typeADigit(program);
    // A sum of 13 is typed as two strokes, 1 and then 3.
    for (const QChar digit : QString::number(*sum))
        type(Qt::Key(Qt::Key_0 + digit.digitValue()));
}

void Monkey::pressOrReleaseAKey(Program&)
{
    const QList<Qt::Key> held = input_.heldKeys();
    if (!held.isEmpty() && chance(40)) {
        const Qt::Key key = held[below(int(held.size()))];
        if (chance(30)) { // held down long enough to repeat
            // A repeat is sent as a release and a press, both marked as repeats, after which the
            // key still counts as down.
            input_.keyUp(key, textOf(key), true);
            input_.keyDown(key, textOf(key), true);
        } else {
            input_.keyUp(key, textOf(key));
        }
        return;
    }
    // One range covers both tables: 0 to 25 are the letters, and 26 is the first of otherKeys, the
    // slash.
    const int drawn = below(letters + int(std::size(otherKeys)));
    const Qt::Key key = drawn < letters ? Qt::Key(Qt::Key_A + drawn) : otherKeys[drawn - letters].key;
    if (input_.isHeld(key))
        input_.keyUp(key, textOf(key));
    else
        input_.keyDown(key, textOf(key));
}

void Monkey::pressANavigationKey(Program&)
{
    const Qt::Key key = navigationKeys[below(int(std::size(navigationKeys)))];
    // Qt reports Tab with Shift as Backtab, so Shift is held around it to make the modifiers agree
    // with the key.
    if (key == Qt::Key_Backtab)
        typeKeepingHeld(Qt::Key_Shift, key);
    else
        type(key);
}

void Monkey::paste(Program&)
{
    QString text;
    // One paste in five is a very long text, about four fifths of it digits.
    if (chance(20)) {
        const int length = longTextShortest + below(longTextSpread);
        text.reserve(length);
        for (int i = 0; i < length; ++i)
            text += QChar(chance(80) ? u'0' + below(10) : u'a' + below(letters));
    } else {
        text = pastedTexts[below(int(pastedTexts.size()))];
    }
    // The clipboard has to be filled before the keys that paste from it.
    QGuiApplication::clipboard()->setText(text);
    if (chance(70))
        typeKeepingHeld(Qt::Key_Control, Qt::Key_V);
    else
        typeKeepingHeld(Qt::Key_Shift, Qt::Key_Insert);
}

// Commits text without key strokes, as an input method does, so it can bring in characters that no
// single key above types.
void Monkey::composeText(Program&)
{
    input_.commitText(composedTexts[below(int(composedTexts.size()))]);
}

// Ends one playing tune of a visible window, so that whatever waits for the end of a tune can go
// on. No playing channel there means nothing happens.
void Monkey::finishATune(Program& program)
{
    FormWindow* window = anyVisibleWindow(program);
    if (!window)
        return;
    std::vector<MediaControl*> playing;
    for (MediaControl* channel : window->findChildren<MediaControl*>()) {
        if (channel->isPlaying())
            playing.push_back(channel);
    }
    if (playing.empty())
        return;
    MediaControl& channel = *playing[below(int(playing.size()))];
    // Put together before the tune ends, because the program's reaction to the end may do away
    // with the window or the channel.
    const QString what = QStringLiteral("the tune of %1.%2 reaches its end").arg(window->objectName(), channel.name());
    recorder_.finishPlaying(channel);
    // This is no mouse or key input, so the callback is called here by hand, with no target
    // widget.
    afterEach_({what, nullptr});
}

} // namespace corsalba::testing
