/*
 * Runs the sound probe as a child process and talks to it in lines: step() writes one line and
 * waits for one line back. The constructor already reads a first answer, so later answers stay
 * paired with their steps.
 */
#include "game_under_test.h"

#include "sound_server.h"

namespace corsalba::testing {

GameUnderTest::GameUnderTest(const SoundServer& server, const QProcessEnvironment& settings, const QStringList& launcher)
{
    QProcessEnvironment environment = server.clientEnvironment();
    // Inserted last, so these settings win over the server's.
    environment.insert(settings);
    game_.setProcessEnvironment(environment);
    const QString game = QStringLiteral(CORSALBA_SOUND_PROBE);
    if (launcher.isEmpty())
        game_.start(game, QStringList());
    else
        game_.start(launcher.first(), launcher.mid(1) << game);
    if (game_.waitForStarted(kAnswerMilliseconds))
        started_ = readAnswer();
}

QProcessEnvironment GameUnderTest::mediaFolder(const QString& folder)
{
    QProcessEnvironment settings;
    settings.insert(QStringLiteral("CORSALBA_PROBE_MEDIA_FOLDER"), folder);
    return settings;
}

GameUnderTest::~GameUnderTest()
{
    if (game_.state() != QProcess::NotRunning) {
        game_.kill();
        // Waiting after the kill lets the process be gone before its QProcess is destroyed.
        game_.waitForFinished();
    }
}

qint64 GameUnderTest::step(const QString& line, int answerMilliseconds)
{
    game_.write((line + u'\n').toUtf8());
    return readAnswer(answerMilliseconds);
}

qint64 GameUnderTest::readAnswer(int answerMilliseconds)
{
    // The time limit applies to each wait for more output, not to the whole answer.
    while (!game_.canReadLine()) {
        if (!game_.waitForReadyRead(answerMilliseconds))
            return 0;
    }
    const QList<QByteArray> words = game_.readLine().trimmed().split(' ');
    // An answer is two words, and the second is the number; a line of another shape gives 0, as a
    // timeout does.
    return words.size() == 2 ? words[1].toLongLong() : 0;
}

bool GameUnderTest::waitForEnd(int milliseconds)
{
    return game_.waitForFinished(milliseconds);
}

QByteArray GameUnderTest::errors()
{
    return game_.readAllStandardError();
}

} // namespace corsalba::testing
