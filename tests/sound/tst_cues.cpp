// The sound cues send exactly their command sequences, whatever state the channels are in,
// and the looping rule restarts only a play that reached the end.
#include "recording_sequencer.h"

#include "screens/title_music.h"

#include "sound/cues.h"
#include "sound/media_control.h"

#include <QTest>
#include <QWidget>

#include <functional>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// The board's channels inside a window named Form1, as the board screen holds them.
struct Board {
    // Both turn channels play the same file, so only their names tell them apart in the recorded
    // commands. The window gets its name after the channels are built, so the Form1 prefix depends
    // on the name being looked up later than that.
    explicit Board(SoundSystem& sound)
        : wrong(u"MMControl1"_qs, u"C:\\Programmi\\Corsalba20\\Midi\\SILLY.MID"_qs, sound, &surface),
          right(u"MMControl2"_qs, u"C:\\Programmi\\Corsalba20\\Midi\\TAPS.MID"_qs, sound, &surface),
          turn1(u"MMControl3"_qs, u"C:\\Programmi\\Corsalba20\\Midi\\FUTURE.MID"_qs, sound, &surface),
          turn2(u"MMControl4"_qs, u"C:\\Programmi\\Corsalba20\\Midi\\FUTURE.MID"_qs, sound, &surface)
    {
        window.setObjectName(u"Form1"_qs);
    }

    // Declared before what is placed in it. Members are destroyed in reverse order, so the
    // channels and the surface go first; a parent destroyed earlier would try to delete children
    // that are members here.
    QWidget window;
    QWidget surface {&window};
    MediaControl wrong;
    MediaControl right;
    MediaControl turn1;
    MediaControl turn2;
    // The order is wrong, right, turn 1, turn 2, and a swap would still compile. The channels
    // cannot be copied, so this refers to the members above and must come after them.
    cues::BoardChannels channels {wrong, right, turn1, turn2};
};

// The title screen's single channel. It is called MMControl1 like one on the board, and only the
// Form2 prefix separates the two. The window comes first here for the same reason as in Board.
struct Title {
    explicit Title(SoundSystem& sound)
        : music(u"MMControl1"_qs, u"C:\\Programmi\\Corsalba20\\Midi\\ADVENTUR.mid"_qs, sound, &window)
    {
        window.setObjectName(u"Form2"_qs);
    }

    QWidget window;
    MediaControl music;
};

// Turns "MMControl1 Stop" on Form1 into "Form1.MMControl1 Stop", keeping the order, so the tables
// can leave the form out.
QStringList prefixed(const QString& form, const QStringList& commands)
{
    QStringList result;
    for (const QString& command : commands)
        result.append(form + u'.' + command);
    return result;
}

using BoardCue = std::function<void(const cues::BoardChannels&)>;
using TitleCue = void (*)(MediaControl&);

} // namespace

// Lets the cues be stored in test data columns; the macro has to stand outside the unnamed
// namespace. A board cue is a std::function because some rows bind a player number in a lambda,
// while title cues are plain functions.
Q_DECLARE_METATYPE(BoardCue)
Q_DECLARE_METATYPE(TitleCue)

class CuesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row follows one pattern: the other three channels get Stop and then Close, and only
    // then does the cue's own channel get Open and Play. The last column names the one channel
    // left sounding.
    void boardCues_data()
    {
        QTest::addColumn<BoardCue>("cue");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("playing");
        QTest::newRow("player 1's turn")
            << BoardCue([](const auto& board) { cues::playerTurn(board, 1); })
            << QStringList {u"MMControl1 Stop"_qs, u"MMControl1 Close"_qs, u"MMControl2 Stop"_qs, u"MMControl2 Close"_qs,
                            u"MMControl4 Stop"_qs, u"MMControl4 Close"_qs, u"MMControl3 Open"_qs, u"MMControl3 Play"_qs}
            << u"Form1.MMControl3"_qs;
        QTest::newRow("player 2's turn")
            << BoardCue([](const auto& board) { cues::playerTurn(board, 2); })
            << QStringList {u"MMControl1 Stop"_qs, u"MMControl1 Close"_qs, u"MMControl2 Stop"_qs, u"MMControl2 Close"_qs,
                            u"MMControl3 Stop"_qs, u"MMControl3 Close"_qs, u"MMControl4 Open"_qs, u"MMControl4 Play"_qs}
            << u"Form1.MMControl4"_qs;
        // The answer cues silence the turn music first and the opposite answer last, whereas the
        // turn cues begin with the two answers. The comparison is exact, so this order is part of
        // what is tested.
        QTest::newRow("right answer")
            << BoardCue(cues::rightAnswer)
            << QStringList {u"MMControl3 Stop"_qs, u"MMControl3 Close"_qs, u"MMControl4 Stop"_qs, u"MMControl4 Close"_qs,
                            u"MMControl1 Stop"_qs, u"MMControl1 Close"_qs, u"MMControl2 Open"_qs, u"MMControl2 Play"_qs}
            << u"Form1.MMControl2"_qs;
        QTest::newRow("wrong answer")
            << BoardCue(cues::wrongAnswer)
            << QStringList {u"MMControl3 Stop"_qs, u"MMControl3 Close"_qs, u"MMControl4 Stop"_qs, u"MMControl4 Close"_qs,
                            u"MMControl2 Stop"_qs, u"MMControl2 Close"_qs, u"MMControl1 Open"_qs, u"MMControl1 Play"_qs}
            << u"Form1.MMControl1"_qs;
    }

    // Each cue sends its full sequence from every starting state: fresh, after each other
    // cue (so a sound of the other kind is playing), and twice in a row.
    void boardCues()
    {
        QFETCH(BoardCue, cue);
        QFETCH(QStringList, expected);
        QFETCH(QString, playing);
        const QList<BoardCue> before {
            [](const auto&) {},
            [](const auto& board) { cues::playerTurn(board, 1); },
            [](const auto& board) { cues::playerTurn(board, 2); },
            cues::rightAnswer,
            cues::wrongAnswer,
            cue,
        };
        for (const BoardCue& earlier : before) {
            // A new recorder and board for each starting state, so nothing remains from the
            // previous round.
            ChannelRecorder recorder;
            Board board(recorder);
            earlier(board.channels);
            // Drops the earlier cue's commands from the record but leaves its channel playing,
            // which is the state the cue has to deal with.
            recorder.clear();
            cue(board.channels);
            QCOMPARE(recorder.commands(), prefixed(u"Form1"_qs, expected));
            // Exactly one channel may sound: whatever the earlier cue started must have ended.
            QCOMPARE(recorder.playingChannels(), QStringList {playing});
        }
    }

    void leavingTheBoardStopsOnlyTheWrongAnswerChannel()
    {
        ChannelRecorder recorder;
        Board board(recorder);
        // Leaves MMControl2 sounding, so the check below can show that leaving the board does not
        // cut off the right-answer effect.
        cues::rightAnswer(board.channels);
        recorder.clear();
        cues::leavingBoard(board.channels);
        QCOMPARE(recorder.commands(), QStringList {u"Form1.MMControl1 Stop"_qs});
        QCOMPARE(recorder.playingChannels(), QStringList {u"Form1.MMControl2"_qs});
    }

    // The three ways of turning the music off differ in their commands: Close alone, Stop alone,
    // or Stop and then Close. Any of them must end the play.
    void titleCues_data()
    {
        QTest::addColumn<TitleCue>("cue");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("playing");
        QTest::newRow("on") << TitleCue(title_music::on) << QStringList {u"MMControl1 Open"_qs, u"MMControl1 Play"_qs}
                            << true;
        QTest::newRow("off for the credits or the instructions") << TitleCue(title_music::offForCreditsOrInstructions)
                                                                 << QStringList {u"MMControl1 Close"_qs} << false;
        QTest::newRow("off for the board") << TitleCue(title_music::offForBoard)
                                           << QStringList {u"MMControl1 Stop"_qs} << false;
        QTest::newRow("off for quitting") << TitleCue(title_music::offForQuitting)
                                          << QStringList {u"MMControl1 Stop"_qs, u"MMControl1 Close"_qs} << false;
    }

    void titleCues()
    {
        QFETCH(TitleCue, cue);
        QFETCH(QStringList, expected);
        QFETCH(bool, playing);
        ChannelRecorder recorder;
        Title title(recorder);
        // The music is already on before every cue, so the "on" row checks that Open and Play are
        // both sent again to a playing channel.
        title_music::on(title.music);
        recorder.clear();
        cue(title.music);
        QCOMPARE(recorder.commands(), prefixed(u"Form2"_qs, expected));
        QCOMPARE(title.music.isPlaying(), playing);
    }

    void channelOutsideAWindowIsNamedAlone()
    {
        ChannelRecorder recorder;
        // No parent is given, so there is no window to take a form name from.
        MediaControl channel(u"MMControl1"_qs, u"C:\\Programmi\\Corsalba20\\Midi\\TAPS.MID"_qs, recorder);
        channel.setCommand(u"Open");
        channel.setCommand(u"Rewind"); // not a command word: ignored
        channel.setCommand(u"Play");
        // The extra parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(recorder.commands(), (QStringList {u"MMControl1 Open"_qs, u"MMControl1 Play"_qs}));
    }

    void finishedMusicStartsAgain()
    {
        ChannelRecorder recorder;
        Title title(recorder);
        // Connects the rule before the music starts; the restarts below come from it alone, as the
        // test sends no further command.
        cues::loopOnDone(title.music);
        title_music::on(title.music);
        // Several rounds show that a restarted play is itself restarted when it ends.
        for (int round = 0; round < 3; ++round) {
            recorder.clear();
            // Puts the channel at the end of its tune, as if it had played through.
            recorder.finishPlaying(title.music);
            QCOMPARE(title.music.position(), title.music.length());
            QVERIFY(recorder.commands().isEmpty()); // the notification waits for the event loop
            QCoreApplication::processEvents();
            QCOMPARE(recorder.commands(), QStringList {u"Form2.MMControl1 Play"_qs});
            QVERIFY(title.music.isPlaying());
            // Play was sent at the end of the tune, so it must have gone back to the beginning.
            QCOMPARE(title.music.position(), 0);
        }
    }

    void stoppedMusicStaysStopped_data()
    {
        QTest::addColumn<TitleCue>("cue");
        QTest::newRow("stop") << TitleCue(title_music::offForBoard);
        QTest::newRow("close") << TitleCue(title_music::offForCreditsOrInstructions);
    }

    // A play cut short is not restarted, even when its end was reached just before the cut.
    void stoppedMusicStaysStopped()
    {
        QFETCH(TitleCue, cue);
        ChannelRecorder recorder;
        Title title(recorder);
        cues::loopOnDone(title.music);
        title_music::on(title.music);
        // The end is reached but its notification is still waiting, so the cue on the next line
        // comes between the two and must cancel the restart.
        recorder.finishPlaying(title.music);
        cue(title.music);
        // The cue's own Stop or Close is dropped, so any command recorded after this would be a
        // restart.
        recorder.clear();
        QCoreApplication::processEvents();
        QVERIFY(recorder.commands().isEmpty());
        QVERIFY(!title.music.isPlaying());
    }

    void loopingRuleLeavesAPlayCutShort()
    {
        ChannelRecorder recorder;
        Title title(recorder);
        title_music::on(title.music);
        title.music.setCommand(u"Stop");
        recorder.clear();
        // Calls the rule directly, without a notification, to show that it checks for itself
        // whether the play reached the end.
        cues::applyLoopingRule(title.music);
        QVERIFY(recorder.commands().isEmpty());
    }
};

QTEST_MAIN(CuesTest)
#include "tst_cues.moc"
