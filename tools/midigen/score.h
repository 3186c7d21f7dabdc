#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace midigen {

constexpr int kTicksPerQuarter = 480;

// One MIDI channel message (or tempo change) at a tick, as the score asks for it.
struct TimedEvent {
    int tick = 0;
    std::vector<std::uint8_t> bytes;
};

struct Voice {
    std::string name;
    int channel = 0; // 0-based
    int program = 0; // 0-based
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
    int velocity = 90;
    int legatoPercent = 90;
    int transpose = 0; // semitones added to the pitches that follow
    std::vector<TimedEvent> events; // notes and bends, in the order written
    int ticks = 0;                  // where the next note goes
    int lastBarTick = 0;
    int bars = 0;                   // bars completed so far
    bool bent = false;              // a droop has left the pitch bent down
};

struct Score {
    int quartersPerMinute = 120;
    int meterBeats = 4;
    int meterUnit = 4;
    std::vector<Voice> voices;
    int barTicks() const { return meterBeats * 4 * kTicksPerQuarter / meterUnit; }
    int lengthTicks() const { return voices.empty() ? 0 : voices.front().ticks; }
};

// A mistake in a score, with the line it is on (0: the score as a whole).
class ScoreError : public std::runtime_error {
public:
    ScoreError(int line, const std::string& message)
        : std::runtime_error((line > 0 ? "line " + std::to_string(line) : std::string("at the end")) + ": " + message)
    {
    }
};

// Reads the text score format described in media/Midi/README.md. Throws ScoreError on
// anything it does not understand, on a bar of the wrong length, and on voices that do not
// all end together on a bar line.
Score parseScore(const std::string& text);

} // namespace midigen
