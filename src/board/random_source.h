#pragma once

#include <random>

namespace corsalba {

// The board's source of chance: uniform draws in [0, 1) and a re-seed from a number.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseed(float seed) = 0;
    virtual float draw() = 0;
};

// A good generator seeded from the system. A re-seed mixes the number into the state it
// already has, so re-seeding with the same clock value never repeats earlier draws.
class SystemRandomSource final : public RandomSource {
public:
    SystemRandomSource();
    void reseed(float seed) override;
    float draw() override;

private:
    std::mt19937_64 engine_;
};

// The time of day in seconds since midnight, fractional part included.
float secondsSinceMidnight();

} // namespace corsalba
