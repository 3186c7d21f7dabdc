#include "board/random_source.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <ctime>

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
    // QTime::currentTime() reads the time zone file again at every call, and a round re-seeds
    // a dozen times or more; localtime_r reads it once.
    using namespace std::chrono;
    constexpr int secondsPerMinute = 60;
    constexpr int secondsPerHour = 60 * secondsPerMinute;
    constexpr float millisecondsPerSecond = 1000.0f;
    const system_clock::time_point now = system_clock::now();
    const std::time_t wholeSeconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&wholeSeconds, &local);
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const int seconds = local.tm_hour * secondsPerHour + local.tm_min * secondsPerMinute + local.tm_sec;
    return static_cast<float>(seconds) + static_cast<float>(milliseconds) / millisecondsPerSecond;
}

} // namespace corsalba
