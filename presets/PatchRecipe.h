#pragma once

#include "RandomShapes.h"

#include <array>
#include <utility>
#include <vector>

/** A small fixed set of settings for one kind of sound, laid over a random patch. */
struct PatchRecipe
{
    enum Kind
    {
        none = 0,
        filterWobble = 1,
        metallicBell = 2,
        driveGrowl = 3,
        formant = 4,
        rhythmGate = 5,
        layeredPad = 6,
        slowFm = 7
    };

    /** 32 values (harmonic amplitudes or shaper steps) and whether they are given. */
    struct Steps
    {
        std::array<float, 32> values {};
        bool set = false;
    };

    int kind = none;
    std::vector<std::pair<juce::String, float>> values;        // parameter ID, plain value
    std::array<int, 3> waves { -1, -1, -1 };                    // LFO1 ... LFO3 wave, -1 none
    std::array<RandomShapes::CurvePoints, 3> curves;            // empty: none
    std::array<Steps, 3> partials;                              // MOD1, MOD2, CAR
    Steps shaper;

    void set (const juce::String& id, float plainValue)     { values.emplace_back (id, plainValue); }
    void remove (const juce::String& id);

    /** Builds the recipe of the given kind, drawing its random parts from random. */
    static PatchRecipe build (int kind, juce::Random& random);
};
