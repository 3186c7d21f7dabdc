#pragma once

namespace corsalba::sound {

// Every synth, mixer and output of the program runs at this rate.
inline constexpr int kSampleRate = 44100;

} // namespace corsalba::sound
