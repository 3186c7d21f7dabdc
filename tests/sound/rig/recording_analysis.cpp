/*
 * Compares a recording of the program's output with offline renderings and with a reference
 * channel recorded beside it. Positions are frame numbers counted from the start of the recording,
 * and ranges are half open. A typical path finds a start with exactStart() or bestMatch(),
 * subtracts the rendering there with residual(), and passes the interleaved result to
 * silentFrom(), departureFrom() or largestStep(). The gap functions work on the recording
 * directly, looking for runs of exact zeros.
 */
#include "recording_analysis.h"

#include "sound_server.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace corsalba::testing {

namespace {

constexpr float kReferenceHeard = 1e-3f; // -60 dB
constexpr float kAudible = 1e-3f;
constexpr int kStereo = 2;
constexpr qsizetype kExactRun = 64; // frames that must agree before a start counts as found
constexpr double kSteepPercentile = 0.999;

// Channel 0 is left and any other is right. The frame is not checked, so callers keep it within
// the recording.
float sampleAt(const Recording& recording, qsizetype frame, int channel)
{
    return channel == 0 ? recording.left[frame] : recording.right[frame];
}

float sampleAt(const Rendering& rendering, qsizetype frame, int channel)
{
    return channel == 0 ? rendering.left[frame] : rendering.right[frame];
}

} // namespace

qsizetype framesIn(double seconds)
{
    return qsizetype(std::llround(seconds * SoundServer::kSampleRate));
}

double millisecondsIn(qsizetype frames)
{
    return 1000.0 * double(frames) / SoundServer::kSampleRate;
}

Loudness loudnessOf(const Recording& recording, qsizetype from, qsizetype to)
{
    return loudnessOf(recording.left, recording.right, from, to);
}

// The range is cut to the length of the left channel, so the right one must be at least as long. A
// stretch too short for one 400 ms gating block has an integrated loudness of minus infinity; an
// empty one also has a peak of 0.
Loudness loudnessOf(const std::vector<float>& left, const std::vector<float>& right, qsizetype from, qsizetype to)
{
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, qsizetype(left.size()));
    // Both modes are needed: one for the integrated loudness, the other for the sample peak.
    // ebur128_destroy() takes the address of the pointer, hence the small deleter.
    const std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
        ebur128_init(kStereo, SoundServer::kSampleRate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK),
        [](ebur128_state* state) { ebur128_destroy(&state); });
    std::vector<float> interleaved;
    interleaved.reserve(std::size_t(std::max<qsizetype>(to - from, 0)) * kStereo);
    for (qsizetype frame = from; frame < to; ++frame) {
        interleaved.push_back(left[frame]);
        interleaved.push_back(right[frame]);
    }
    Loudness loudness;
    ebur128_add_frames_float(meter.get(), interleaved.data(), interleaved.size() / kStereo);
    ebur128_loudness_global(meter.get(), &loudness.integratedLufs);
    for (unsigned channel = 0; channel < kStereo; ++channel) {
        double peak = 0.0;
        ebur128_sample_peak(meter.get(), channel, &peak);
        loudness.samplePeak = std::max(loudness.samplePeak, float(peak));
    }
    return loudness;
}

std::vector<Gap> gapsIn(const Recording& recording, qsizetype from, qsizetype to, qsizetype minFrames, Source source)
{
    const auto silentAt = [&](qsizetype frame) {
        return source == Source::Program ? recording.left[frame] == 0.0f && recording.right[frame] == 0.0f
                                         : recording.reference[frame] == 0.0f;
    };
    std::vector<Gap> gaps;
    to = std::min(to, recording.frames());
    qsizetype runStart = -1;
    // Runs one step past the last frame so that a silence reaching the end is closed too; that
    // extra step counts as sound and reads no sample. With zeros in frames 10 to 14, `to` 15 and
    // minFrames 5, frame 15 closes the gap {10, 5}.
    for (qsizetype frame = std::max<qsizetype>(from, 0); frame <= to; ++frame) {
        const bool silent = frame < to && silentAt(frame);
        if (silent && runStart < 0)
            runStart = frame;
        if (!silent && runStart >= 0) {
            if (frame - runStart >= minFrames)
                gaps.push_back({runStart, frame - runStart});
            runStart = -1;
        }
    }
    return gaps;
}

// Strictly less: a loss of exactly longestFrames fails. With no losses the answer is true.
bool GapsByCause::toneHeld(qsizetype longestFrames) const
{
    return std::ranges::all_of(lostByServer, [longestFrames](const Gap& lost) { return lost.frames < longestFrames; });
}

// The tone's silences are filtered by minFrames as well, so a shorter one excuses nothing and the
// program's gap beside it counts as its own.
GapsByCause gapsByCause(const Recording& recording, qsizetype from, qsizetype to, qsizetype minFrames)
{
    GapsByCause sorted;
    sorted.lostByServer = gapsIn(recording, from, to, minFrames, Source::Reference);
    const auto sharedWithTone = [&](const Gap& gap) {
        return std::ranges::any_of(sorted.lostByServer, [&](const Gap& lost) {
            // Two half-open stretches overlap when each starts before the other ends. A gap of 50
            // frames at 100 shares nothing with a loss at 150, but does with one at 149.
            return gap.at < lost.at + lost.frames && lost.at < gap.at + gap.frames;
        });
    };
    // Gaps come in ascending order, so the front one is the earliest. The loop below moves this
    // back if a shared silence began sooner in the program's output: a gap at 90 overlapping a
    // loss at 100 gives 90.
    sorted.firstLost = sorted.lostByServer.empty() ? to : sorted.lostByServer.front().at;
    for (const Gap& gap : gapsIn(recording, from, to, minFrames)) {
        if (!sharedWithTone(gap))
            sorted.programsOwn.push_back(gap);
        else
            sorted.firstLost = std::min(sorted.firstLost, gap.at);
    }
    return sorted;
}

QString describeGaps(const std::vector<Gap>& gaps, qsizetype from)
{
    QString description = QStringLiteral("%1 gaps:").arg(gaps.size());
    for (const Gap& gap : gaps)
        description += QStringLiteral(" %1 ms at %2 s;")
                           .arg(millisecondsIn(gap.frames), 0, 'f', 1)
                           .arg(millisecondsIn(gap.at - from) / 1000, 0, 'f', 2);
    return description;
}

qsizetype referenceOnset(const Recording& recording, qsizetype from, qsizetype to)
{
    for (qsizetype frame = std::max<qsizetype>(from, 0); frame < std::min(to, recording.frames()); ++frame) {
        if (std::abs(recording.reference[frame]) > kReferenceHeard)
            return frame;
    }
    return -1;
}

qsizetype programOnset(const Recording& recording, qsizetype from, qsizetype to)
{
    for (qsizetype frame = std::max<qsizetype>(from, 0); frame < std::min(to, recording.frames()); ++frame) {
        if (std::max(std::abs(recording.left[frame]), std::abs(recording.right[frame])) > kAudible)
            return frame;
    }
    return -1;
}

// Magnitudes hold one value per frame, so the index found is a frame number; -1 if the rendering
// stays at or below the threshold.
qsizetype firstAudible(const Rendering& rendering)
{
    const auto found = std::ranges::find_if(rendering.magnitudes, [](float magnitude) { return magnitude > kAudible; });
    return found == rendering.magnitudes.end() ? -1 : qsizetype(found - rendering.magnitudes.begin());
}

// With `settled` 1000, frames 1000 to 1063 of the rendering are compared with the same frames
// after each candidate start. Zeros agree with zeros, so `settled` should fall where the rendering
// sounds.
qsizetype exactStart(const Recording& recording, const Rendering& rendering, qsizetype from, qsizetype to,
                     qsizetype settled)
{
    const qsizetype renderingFrames = qsizetype(rendering.left.size());
    for (qsizetype start = std::max<qsizetype>(from, 0); start < to; ++start) {
        // Later starts need even more of the recording, so once the run no longer fits the search
        // is over.
        if (start + settled + kExactRun > recording.frames() || settled + kExactRun > renderingFrames)
            return -1;
        bool agrees = true;
        for (qsizetype frame = settled; agrees && frame < settled + kExactRun; ++frame) {
            for (int channel = 0; channel < kStereo; ++channel)
                agrees = agrees && sampleAt(recording, start + frame, channel) == sampleAt(rendering, frame, channel);
        }
        if (agrees)
            return start;
    }
    return -1;
}

// Frames outside the rendering have nothing subtracted. With `start` 100 and `from` 90, frames 90
// to 99 are kept as recorded and frame 100 loses the rendering's frame 0. `from` must not be
// negative, as it is not clamped here.
std::vector<float> residual(const Recording& recording, const Rendering& rendering, qsizetype start, qsizetype from,
                            qsizetype to)
{
    std::vector<float> samples;
    for (qsizetype frame = from; frame < std::min(to, recording.frames()); ++frame) {
        const qsizetype inRendering = frame - start;
        const bool rendered = start >= 0 && inRendering >= 0 && inRendering < qsizetype(rendering.left.size());
        for (int channel = 0; channel < kStereo; ++channel)
            samples.push_back(sampleAt(recording, frame, channel) - (rendered ? sampleAt(rendering, inRendering, channel) : 0.0f));
    }
    return samples;
}

// Walks back over frames that are zero in both channels. If the last sound is in frame 2 of a
// residual that begins at frame 100, the answer is 103; a residual of zeros gives `from` itself.
qsizetype silentFrom(const std::vector<float>& residual, qsizetype from)
{
    qsizetype frames = qsizetype(residual.size()) / kStereo;
    while (frames > 0 && residual[std::size_t(frames - 1) * kStereo] == 0.0f && residual[std::size_t(frames - 1) * kStereo + 1] == 0.0f)
        --frames;
    return from + frames;
}

qsizetype departureFrom(const std::vector<float>& residual, qsizetype from)
{
    const auto departure = std::ranges::find_if(residual, [](float sample) { return sample != 0.0f; });
    // Halving the sample index gives the frame for either channel: sample 7 is the right channel
    // of frame 3.
    return from + qsizetype(departure - residual.begin()) / kStereo;
}

// Tries each start in turn, so the work grows with the number of starts times `length`. Gives -1
// if the opening fits nowhere in the range.
qsizetype bestMatch(const Recording& recording, const Rendering& rendering, qsizetype from, qsizetype to,
                    qsizetype length)
{
    length = std::min(length, qsizetype(rendering.left.size()));
    double renderingEnergy = 0.0;
    for (qsizetype frame = 0; frame < length; ++frame)
        renderingEnergy += double(rendering.left[frame]) * rendering.left[frame] + double(rendering.right[frame]) * rendering.right[frame];
    qsizetype best = -1;
    double bestScore = -1.0;
    for (qsizetype start = std::max<qsizetype>(from, 0); start < to && start + length <= recording.frames(); ++start) {
        double product = 0.0;
        double energy = 0.0;
        for (qsizetype frame = 0; frame < length; ++frame) {
            for (int channel = 0; channel < kStereo; ++channel) {
                const double heard = sampleAt(recording, start + frame, channel);
                product += heard * sampleAt(rendering, frame, channel);
                energy += heard * heard;
            }
        }
        // Dividing by both energies makes the score independent of volume, so a loud passage does
        // not win by loudness alone; an exact copy at half volume still scores about 1. A silent
        // stretch of the recording scores 0, which avoids dividing by its zero energy.
        const double score = energy > 0.0 ? product / std::sqrt(energy * renderingEnergy) : 0.0;
        // Strictly greater, so the earliest of equal scores is kept.
        if (score > bestScore) {
            bestScore = score;
            best = start;
        }
    }
    return best;
}

float largestStep(const std::vector<float>& samples, qsizetype from, qsizetype to)
{
    float largest = 0.0f;
    // Starts at frame 1 at the earliest because each frame is compared with the one before. For a
    // later `from`, the step into the stretch from the frame before it counts too.
    for (qsizetype frame = std::max<qsizetype>(from, 1); frame < std::min(to, qsizetype(samples.size()) / kStereo); ++frame) {
        for (int channel = 0; channel < kStereo; ++channel) {
            const std::size_t at = std::size_t(frame) * kStereo + channel;
            largest = std::max(largest, std::abs(samples[at] - samples[at - kStereo]));
        }
    }
    return largest;
}

float steepestOwnStep(const Recording& recording, qsizetype from, qsizetype to)
{
    std::vector<float> steps;
    for (qsizetype frame = std::max<qsizetype>(from, 1); frame < std::min(to, recording.frames()); ++frame) {
        steps.push_back(std::abs(recording.left[frame] - recording.left[frame - 1]));
        steps.push_back(std::abs(recording.right[frame] - recording.right[frame - 1]));
    }
    if (steps.empty())
        return 0.0f;
    // With 2000 steps the index is 1999 * 0.999, cut to 1997, so the two steepest are passed over
    // and a stray click does not set the measure. nth_element() then puts the right value there
    // without sorting the rest.
    const auto at = steps.begin() + qsizetype(double(steps.size() - 1) * kSteepPercentile);
    std::ranges::nth_element(steps, at);
    return *at;
}

} // namespace corsalba::testing
