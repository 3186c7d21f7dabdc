// The speakers with no sound server to be had. This test stands in for the sound card: its
// own new_fluid_audio_driver2 and delete_fluid_audio_driver are found before FluidSynth's, so
// the test sees every card the output opens. However the refused server reports its failure,
// one card plays the mixer: two would pull it from two threads at once.
#include "sound/engine_worker.h"
#include "sound/speaker_output.h"

#include <fluidsynth.h>

#include <QTest>

#include <atomic>

using namespace corsalba;

namespace {

// A path where no sound server can be listening.
constexpr const char* kNoServer = "unix:/nonexistent/corsalba-no-sound-server";
// Long enough for a second card, opened on the engine worker after the first, to come.
constexpr int kSettleMilliseconds = 500;

std::atomic<int> cardsOpened {0};
std::atomic<int> cardsOpen {0};
int cardHandle = 0; // what the stand-in hands out; only it looks behind the pointer

} // namespace

extern "C" fluid_audio_driver_t* new_fluid_audio_driver2(fluid_settings_t*, fluid_audio_func_t, void*)
{
    ++cardsOpened;
    ++cardsOpen;
    return reinterpret_cast<fluid_audio_driver_t*>(&cardHandle);
}

extern "C" void delete_fluid_audio_driver(fluid_audio_driver_t*)
{
    --cardsOpen;
}

class SpeakerOutputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("PULSE_SERVER", kNoServer);
    }

    void oneCardWhenTheServerIsRefused()
    {
        {
            sound::EngineWorker worker;
            worker.start();
            sound::SpeakerOutput speakers(worker);
            speakers.start();
            speakers.want();
            QTRY_VERIFY(cardsOpened.load() > 0);
            QTest::qWait(kSettleMilliseconds);
            QCOMPARE(cardsOpened.load(), 1);
            QCOMPARE(cardsOpen.load(), 1);
        }
        QCOMPARE(cardsOpen.load(), 0);
    }
};

QTEST_MAIN(SpeakerOutputTest)
#include "tst_speaker_output.moc"
