// A blind child plays by ear, with the real Orca screen reader in Italian: the game started on a
// desktop whose screen reader is on, the credits opened and closed from the keyboard (Enter,
// Space, Escape), the board reached in flat review as the README says, then a whole round by
// keys alone (claims, the frame moved with the arrows, shots, answers typed; the first ship
// found answered wrong, the others right) up to the message that ends it. Every step checks exactly what Orca said, as
// its debug output writes it; the sums are worked out from what it said, and its numbers are
// checked against the number labels as the accessibility tree reads them.
#include "accessibility_bus.h"
#include "orca.h"
#include "screen_reader.h"
#include "sound_server.h"
#include "test_output.h"
#include "x_desktop.h"

#include "board/round.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title_layout.h"
#include "screens/form4_credits_layout.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <array>
#include <memory>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kStartMilliseconds = 60000;
// Orca speaks within a second of a key; the limit only stops a step that waits for words that
// never come.
constexpr int kSpeechMilliseconds = 30000;
// Flat review moves line by line: the title screen has a handful.
constexpr int kLongestReview = 8;

const QString programName = QStringLiteral("Corsalba");
const QString frameRole = QStringLiteral("cornice");
const QString dialogRole = QStringLiteral("dialogo");
const QString titleControl = QStringLiteral("AVANTI TUTTA!!!");

// How Orca says what the keyboard is on: the name, then its role (and "non disponibile" for a
// control that cannot be pressed now).
QString button(const QString& name, bool available = true)
{
    return name + (available ? QStringLiteral(" pulsante.") : QStringLiteral(" pulsante non disponibile."));
}

QString playerBox(int player)
{
    return button(QStringLiteral("GIOCATORE %1").arg(player));
}

// What Orca said after a claim, a shot or an answer names the cell's row and column, and the
// two numbers whose sum the cell asks for: "riga 2 colonna 3, 1 più 8".
const QRegularExpression spokenPlace(QStringLiteral("riga (\\d) colonna (\\d), (\\d+) più (\\d+)"));

} // namespace

class OrcaTest : public QObject {
    Q_OBJECT

private:
    XDesktop desktop_;
    std::unique_ptr<AccessibilityBus> session_;
    std::unique_ptr<SoundServer> sound_;
    std::unique_ptr<Orca> orca_;
    std::unique_ptr<ScreenReader> tree_;
    QProcess game_;
    qsizetype heard_ = 0; // lines of Orca's transcript that a step has already checked
    bool stepFailed_ = false; // each step starts where the one before left the game

    // The game as it looks when the board is played, cell by cell.
    struct Cell {
        QString shows = QStringLiteral("mare");
        bool closed = false;
    };
    std::array<int, Round::columns + 1> columns_{};
    std::array<int, Round::rows + 1> rows_{};
    std::array<Cell, Round::cells + 1> cells_{};
    int cursor_ = 0; // the cell under the frame

    // What Orca said since the last step, but for its echo of the keys typed.
    QStringList newWords() const
    {
        QStringList words;
        for (qsizetype line = heard_; line < orca_->spoken().size(); ++line) {
            if (!orca_->spoken()[line].keyEcho)
                words << orca_->spoken()[line].text;
        }
        return words;
    }

    // Presses the keys (X keysym names) and returns the next utterances Orca says, as many as
    // expected (fewer if it says no more).
    QStringList saysAfter(const QStringList& keys, qsizetype count)
    {
        for (const QString& key : keys)
            desktop_.pressKey(key.toLatin1().constData());
        orca_->waitUntil([&] { return newWords().size() >= count; }, kSpeechMilliseconds);
        QStringList words = newWords().mid(0, count);
        // The step ends with its last word.
        qsizetype counted = 0;
        while (heard_ < orca_->spoken().size() && counted < words.size())
            counted += !orca_->spoken()[heard_++].keyEcho;
        return words;
    }

    void expectSays(const QStringList& keys, const QStringList& expected)
    {
        QCOMPARE(saysAfter(keys, expected.size()), expected);
    }

    // A window that opens, then what follows (the control its keyboard starts on). Orca names
    // the window by its title and role ("cornice", "dialogo" and a dialog's texts) when it meets
    // the window's activation before the focus in it, by its title alone when it meets it as
    // the focus's surroundings: the window manager's timing decides which.
    void expectWindow(const QStringList& keys, const QString& caption, const QString& role, const QStringList& then)
    {
        const QStringList said = saysAfter(keys, 1 + then.size());
        QCOMPARE(said.size(), 1 + then.size());
        QVERIFY2(said[0] == caption.trimmed() || said[0].startsWith(caption + u' ' + role), qPrintable(said[0]));
        QCOMPARE(said.mid(1), then);
    }

    QString place(int cell) const
    {
        const int row = Round::rowOf(cell);
        const int column = Round::columnOf(cell);
        return QStringLiteral("riga %1 colonna %2, %3 più %4").arg(row).arg(column).arg(rows_[row]).arg(columns_[column]);
    }

    QString cellSaid(int cell) const
    {
        return button(QStringLiteral("Casella %1: %2").arg(place(cell), cells_[cell].shows), !cells_[cell].closed);
    }

    // The round's numbers as the accessibility tree reads their labels: "Colonna 3: 7".
    void readNumbers()
    {
        Accessible application;
        for (const Accessible& candidate : tree_->applications()) {
            if (candidate.processId() == game_.processId())
                application = candidate;
        }
        QVERIFY2(application, "the game is not on the accessibility bus");
        QCOMPARE(application.name(), programName);
        const auto numberOf = [&](const QString& label) {
            const Accessible found = application.find(label);
            return found ? found.name().section(QStringLiteral(": "), 1).toInt() : -1;
        };
        for (int column = 1; column <= Round::columns; ++column)
            columns_[column] = numberOf(QStringLiteral("Colonna %1: ").arg(column));
        for (int row = 1; row <= Round::rows; ++row)
            rows_[row] = numberOf(QStringLiteral("Riga %1: ").arg(row));
    }

    // The frame moved onto the cell with the arrow keys, one step at a time, each cell said
    // as the frame reaches it.
    void moveTo(int cell)
    {
        while (cursor_ != cell) {
            const int columnStep = Round::columnOf(cell) - Round::columnOf(cursor_);
            const int rowStep = Round::rowOf(cell) - Round::rowOf(cursor_);
            const char* key = columnStep > 0 ? "Right" : columnStep < 0 ? "Left" : rowStep > 0 ? "Down" : "Up";
            cursor_ += columnStep > 0 ? 1 : columnStep < 0 ? -1 : rowStep > 0 ? Round::columns : -Round::columns;
            expectSays({key}, {cellSaid(cursor_)});
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The cell a sentence names, as the frame or an answer box is on it.
    int cellNamedIn(const QString& said) const
    {
        const QRegularExpressionMatch named = spokenPlace.match(said);
        if (!named.hasMatch())
            return 0;
        return (named.captured(1).toInt() - 1) * Round::columns + named.captured(2).toInt();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(desktop_.isOpen(), "no X display: run under tests/desktop/on-desktop");
        session_ = std::make_unique<AccessibilityBus>();
        const QString failure = session_->start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        sound_ = std::make_unique<SoundServer>();
        QVERIFY2(sound_->isRunning(), qPrintable(sound_->failure()));
        orca_ = std::make_unique<Orca>(*session_);
        const QString silent = orca_->start();
        QVERIFY2(silent.isEmpty(), qPrintable(silent));
        heard_ = orca_->spoken().size();

        // The tree is read as Orca reads it, through the desktop session.
        qputenv("DBUS_SESSION_BUS_ADDRESS", session_->sessionAddress().toUtf8());
        qunsetenv("AT_SPI_BUS_ADDRESS");
        tree_ = std::make_unique<ScreenReader>(QStringList{});

        // Started from the desktop, which says that assistive technology is on.
        QProcessEnvironment environment = session_->sessionEnvironment();
        const QProcessEnvironment sound = sound_->clientEnvironment();
        for (const char* name : {"PULSE_SERVER", "PULSE_CLIENTCONFIG"})
            environment.insert(QString::fromLatin1(name), sound.value(QString::fromLatin1(name)));
        game_.setProcessEnvironment(environment);
        game_.setProcessChannelMode(QProcess::ForwardedChannels);
        game_.start(QStringLiteral(CORSALBA_PROGRAM), {});
        QVERIFY(game_.waitForStarted());
        // Its title screen, read as it opens.
        expectWindow({}, layout::titleScreen().caption, frameRole, {button(QStringLiteral("info"))});
    }

    void init()
    {
        if (stepFailed_)
            QSKIP("an earlier step failed: the game is not where this step starts");
    }

    void cleanup() { stepFailed_ = stepFailed_ || QTest::currentTestFailed(); }

    void cleanupTestCase()
    {
        // For a person to read: all that Orca said, keys echoed included.
        if (orca_) {
            QFile transcript(outputFolder() + QStringLiteral("/orca-transcript.txt"));
            if (transcript.open(QIODevice::WriteOnly | QIODevice::Text))
                transcript.write(orca_->transcript().join(u'\n').toUtf8() + '\n');
        }
        if (game_.state() != QProcess::NotRunning) {
            game_.kill();
            game_.waitForFinished();
        }
        tree_.reset();
        orca_.reset();
        sound_.reset();
        session_.reset();
    }

    // The credits start with the keyboard on OK; Enter, Space and Escape close them as OK does,
    // and the title screen has the keyboard again.
    void theCreditsOpenAndCloseFromTheKeyboard()
    {
        for (const QString& closing : {QStringLiteral("Return"), QStringLiteral("space"), QStringLiteral("Escape")}) {
            expectWindow({QStringLiteral("space")}, layout::creditsScreen().caption, dialogRole,
                         {button(QStringLiteral("OK"))});
            if (QTest::currentTestFailed())
                return;
            expectWindow({closing}, layout::titleScreen().caption, frameRole, {button(QStringLiteral("info"))});
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The title's pictures take no keys: flat review reaches the program's name, and Orca's
    // click on it opens the board, whose keyboard is on "navi".
    void theBoardOpensFromFlatReview()
    {
        QStringList reviewed = saysAfter({QStringLiteral("KP_Subtract")}, 2);
        for (int line = 0; !reviewed.contains(titleControl) && line < kLongestReview; ++line)
            reviewed += saysAfter({QStringLiteral("KP_Home")}, 1);
        QVERIFY2(reviewed.contains(titleControl), qPrintable(reviewed.join(u'|')));
        expectWindow({QStringLiteral("KP_Divide")}, layout::boardScreen().caption, frameRole,
                     {button(QStringLiteral("navi")), QStringLiteral("DISPONI LE NAVI.")});
    }

    void aWholeRoundByEar()
    {
        // "navi": the keyboard goes to the red box, and the numbers are said.
        QStringList drawn = saysAfter({QStringLiteral("space")}, 2);
        readNumbers();
        if (QTest::currentTestFailed())
            return;
        QStringList columnNumbers, rowNumbers;
        for (int column = 1; column <= Round::columns; ++column)
            columnNumbers << QString::number(columns_[column]);
        for (int row = 1; row <= Round::rows; ++row)
            rowNumbers << QString::number(rows_[row]);
        QCOMPARE(drawn, QStringList({playerBox(1), QStringLiteral("Colonne: %1. Righe: %2.")
                                                       .arg(columnNumbers.join(QStringLiteral(", ")),
                                                            rowNumbers.join(QStringLiteral(", ")))}));

        // Each turn a claim and one shot, at the cells in order.
        int player = 1;
        int found = 0;
        bool toldAMiss = false;
        for (int target = 1; found < Round::ships; ++target, player = 3 - player) {
            QVERIFY2(target <= Round::cells, "six ships were not found");
            // The claim: the keyboard goes onto the sea, on the cell under the frame.
            const QStringList claimed = saysAfter({QStringLiteral("space")}, 2);
            QCOMPARE(claimed.size(), 2);
            cursor_ = cellNamedIn(claimed[0]);
            QVERIFY2(cursor_ != 0, qPrintable(claimed[0]));
            QCOMPARE(claimed, QStringList({cellSaid(cursor_), QStringLiteral("Tocca al giocatore %1.").arg(player)}));
            if (target == 1) {
                // Where am I: the cell, and what the claim changed.
                QString cell = cellSaid(cursor_);
                cell.chop(1);
                expectSays({QStringLiteral("KP_Enter")}, {cell + QStringLiteral(" Tocca al giocatore 1.")});
            }
            moveTo(target);
            if (QTest::currentTestFailed())
                return;

            const QStringList shot = saysAfter({QStringLiteral("space")}, 2);
            if (shot == QStringList{playerBox(3 - player), QStringLiteral("Acqua!")}) {
                if (!toldAMiss) {
                    // The message strip is named when it prints nothing, and the keyboard
                    // comes back to the box.
                    expectSays({QStringLiteral("Tab")}, {QStringLiteral("Nessun messaggio etichetta.")});
                    desktop_.pressKey("Tab", {"Shift_L"});
                    expectSays({}, {playerBox(3 - player)});
                    toldAMiss = true;
                }
                continue;
            }
            // A hit: the answer box takes the keys, named with the two numbers to add.
            const QString box = QStringLiteral("Risposta per la casella %1 testo.").arg(place(target));
            QCOMPARE(shot, QStringList({box, QStringLiteral("Colpito!")}));
            ++found;
            cells_[target] = {QStringLiteral("nave"), true};
            const QRegularExpressionMatch said = spokenPlace.match(shot[0]);
            const int sum = said.captured(3).toInt() + said.captured(4).toInt();
            const bool right = found > 1;
            const int wrong = sum == 9 || sum == 20 ? sum - 1 : sum + 1;
            const QString answer = QString::number(right ? sum : wrong);
            QStringList keys;
            for (const QChar digit : answer)
                keys << QString(digit);
            if (right) {
                cells_[target].shows = QStringLiteral("nave affondata dal giocatore %1").arg(player);
                expectSays(keys, {playerBox(3 - player), QStringLiteral("Giusto! Nave affondata dal giocatore %1.").arg(player)});
            } else {
                expectSays(keys, {playerBox(3 - player), QStringLiteral("Sbagliato! La nave resta a galla.")});
            }
            if (QTest::currentTestFailed())
                return;
        }

        // Six ships found: the next claim ends the round, and the keyboard goes to "navi".
        expectSays({QStringLiteral("space")}, {button(QStringLiteral("navi")), QStringLiteral("PREMI NAVI PER CONTINUARE.")});
    }
};

QTEST_GUILESS_MAIN(OrcaTest)
#include "tst_orca.moc"
