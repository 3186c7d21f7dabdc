#pragma once

#include "board/random_source.h"

#include <cstdint>
#include <random>

namespace corsalba::testing {

// The board's chance drawn from one fixed seed, so that a run can be replayed exactly. A re-seed
// from the clock carries on the same sequence: the time of day must not make a replay differ.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    void reseed(float) override {}
    float draw() override
    {
        // 24 random bits: every float of [0, 1) on a 2^-24 grid, never 1.
        constexpr int mantissaBits = 24;
        return static_cast<float>(engine_() >> (64 - mantissaBits)) / static_cast<float>(1u << mantissaBits);
    }

private:
    std::mt19937_64 engine_;
};

} // namespace corsalba::testing
