#pragma once

#include "offline_channels.h"
#include "sink_recorder.h"

#include <QString>

#include <vector>

// Measures on what the sink played: the program's stereo output as recorded, set against the
// same tunes rendered offline by the same synthesiser. The output passes the server as float
// samples at full volume, so a sound heard alone matches its rendering sample for sample.
namespace corsalba::testing {

qsizetype framesIn(double seconds);
double millisecondsIn(qsizetype frames);

// EBU R 128 integrated loudness (libebur128) and the largest sample, between two frames.
struct Loudness {
    double integratedLufs = 0.0;
    float samplePeak = 0.0f;
};
Loudness loudnessOf(const std::vector<float>& left, const std::vector<float>& right, qsizetype from, qsizetype to);
Loudness loudnessOf(const Recording& recording, qsizetype from, qsizetype to);

// Where both channels of the program's output (or the reference channel) are exactly zero for
// at least minFrames: what a stream that ran dry leaves in the sink.
struct Gap {
    qsizetype at = 0;
    qsizetype frames = 0;
};
enum class Source { Program, Reference };
std::vector<Gap> gapsIn(const Recording& recording, qsizetype from, qsizetype to, qsizetype minFrames,
                        Source source = Source::Program);
// The gaps of the program's output between two frames, sorted by whose they are, where a plain
// client played a steady tone on the reference channel of the same sink (SteadyTone): a silence
// the tone shares is the server's, lost for every stream; the rest are the program's own.
struct GapsByCause {
    std::vector<Gap> programsOwn;
    std::vector<Gap> lostByServer; // as the tone shows them
    qsizetype firstLost = 0;       // the first frame the server lost, on either; `to` if none

    // Whether the tone only ever lost less than longestFrames at a time: a longer silence of it is
    // the plain client's own, and would excuse anything.
    bool toneHeld(qsizetype longestFrames) const;
};
GapsByCause gapsByCause(const Recording& recording, qsizetype from, qsizetype to, qsizetype minFrames);
// "<n> gaps: <length> ms at <time> s; ...", the times counted from frame `from`.
QString describeGaps(const std::vector<Gap>& gaps, qsizetype from);

// The first frame in [from, to) where the reference channel sounds; -1 if none.
qsizetype referenceOnset(const Recording& recording, qsizetype from, qsizetype to);
// The first frame in [from, to) where the program's output is above -60 dB; -1 if none.
qsizetype programOnset(const Recording& recording, qsizetype from, qsizetype to);
// The first frame of a rendering above -60 dB.
qsizetype firstAudible(const Rendering& rendering);

// The frame in [from, to) where the rendering starts in the recording: from its frame
// `settled` on, the two agree exactly (before that, another sound may still be fading out).
// -1 if nowhere.
qsizetype exactStart(const Recording& recording, const Rendering& rendering, qsizetype from, qsizetype to,
                     qsizetype settled);

// The recording less the rendering placed at `start` (nothing taken away where start is -1),
// between two frames: what else was heard.
std::vector<float> residual(const Recording& recording, const Rendering& rendering, qsizetype start, qsizetype from,
                            qsizetype to);
// The first frame from which the residual stays exactly zero up to `to`; `to` if it never does.
qsizetype silentFrom(const std::vector<float>& residual, qsizetype from);
// The first frame where the residual is not zero, the residual starting at frame `from`; the
// frame after its end if there is none.
qsizetype departureFrom(const std::vector<float>& residual, qsizetype from);

// Where the rendering's opening best matches the recording (normalised cross-correlation),
// for a start in [from, to).
qsizetype bestMatch(const Recording& recording, const Rendering& rendering, qsizetype from, qsizetype to,
                    qsizetype length);

// The largest sample-to-sample change of a stretch of samples (both channels interleaved
// as residual() gives them, or one channel).
float largestStep(const std::vector<float>& samples, qsizetype from, qsizetype to);
// How steep the music itself gets: the 99.9th percentile of its sample-to-sample changes.
float steepestOwnStep(const Recording& recording, qsizetype from, qsizetype to);

} // namespace corsalba::testing
