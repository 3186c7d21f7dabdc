#pragma once

#include "score.h"

#include <cstdint>
#include <vector>

namespace midigen {

// A Standard MIDI File, format 1: a conductor track (meter, tempo) and one track per voice,
// every track ending exactly at the end of the score so the tune loops seamlessly.
std::vector<std::uint8_t> writeStandardMidiFile(const Score& score);

} // namespace midigen
