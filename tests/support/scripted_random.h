#pragma once

#include "board/random_source.h"

#include <QList>

namespace corsalba::testing {

// Gives back the draws it was scripted with, in order, and counts the re-seeds.
class ScriptedRandom final : public RandomSource {
public:
    // Draws that make floor(u * choices) give each of these values.
    void scriptValues(const QList<int>& values, int choices);
    void reseed(float) override { ++reseeds_; }
    float draw() override;

    int reseeds() const { return reseeds_; }
    bool exhausted() const { return draws_.isEmpty(); }

private:
    QList<float> draws_;
    int reseeds_ = 0;
};

} // namespace corsalba::testing
