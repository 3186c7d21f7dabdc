#include "game_under_test.h"

#include "sound_server.h"

namespace corsalba::testing {

namespace {
constexpr int kAnswerMilliseconds = 10000;
} // namespace

GameUnderTest::GameUnderTest(const SoundServer& server)
{
    game_.setProcessEnvironment(server.clientEnvironment());
    game_.start(QStringLiteral(CORSALBA_SOUND_PROBE), QStringList());
    if (game_.waitForStarted(kAnswerMilliseconds))
        started_ = readAnswer();
}

GameUnderTest::~GameUnderTest()
{
    if (game_.state() != QProcess::NotRunning) {
        game_.kill();
        game_.waitForFinished();
    }
}

qint64 GameUnderTest::step(const QString& line)
{
    game_.write((line + u'\n').toUtf8());
    return readAnswer();
}

qint64 GameUnderTest::readAnswer()
{
    while (!game_.canReadLine()) {
        if (!game_.waitForReadyRead(kAnswerMilliseconds))
            return 0;
    }
    const QList<QByteArray> words = game_.readLine().trimmed().split(' ');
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
