#include "board/random_source.h"

#include <QTime>

#include <bit>
#include <cstdint>

namespace corsalba {

SystemRandomSource::SystemRandomSource()
{
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
    engine_.seed(seed);
}

void SystemRandomSource::reseed(float seed)
{
    const auto clockBits = std::bit_cast<std::uint32_t>(seed);
    const auto carried = engine_();
    std::seed_seq mixed{static_cast<std::uint32_t>(carried), static_cast<std::uint32_t>(carried >> 32), clockBits};
    engine_.seed(mixed);
}

float SystemRandomSource::draw()
{
    // 24 random bits make every float in [0, 1) on a 2^-24 grid equally likely, never 1.
    constexpr int mantissaBits = 24;
    return static_cast<float>(engine_() >> (64 - mantissaBits)) / static_cast<float>(1u << mantissaBits);
}

float secondsSinceMidnight()
{
    constexpr float millisecondsPerSecond = 1000.0f;
    return static_cast<float>(QTime::currentTime().msecsSinceStartOfDay()) / millisecondsPerSecond;
}

} // namespace corsalba
