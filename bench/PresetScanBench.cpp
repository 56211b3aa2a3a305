// The preset list: a rescan with the 154 factory presets and 1000 user presets (what the preset
// browser does each time it opens), and the factory part that every new plug-in instance builds.
// The user presets are real saved presets in a temporary HOME; the user's own files are never
// touched.

#include "common/UserPresetFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    constexpr int numUserPresets = 1000;

    // A new instance's share of the factory list: what scanPresets spends on the factory presets.
    // The first instance of a process reads the compiled-in documents; the figure of that one
    // read is "first_in_process_ms" (this benchmark runs first, before anything else reads them).
    void BM_FactoryListForANewInstance (benchmark::State& state)
    {
        static const double firstReadMs = []
        {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize (scanFactoryPresets().data());
            return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        }();

        for (auto _ : state)
        {
            const auto& factory = scanFactoryPresets();
            std::vector<PresetEntry> copy (factory.begin(), factory.end());
            benchmark::DoNotOptimize (copy.data());
        }

        state.counters["entries"] = (double) scanFactoryPresets().size();
        state.counters["first_in_process_ms"] = firstReadMs;
    }

    // What the preset browser waits for each time it opens.
    void BM_RescanFactoryAnd1000UserPresets (benchmark::State& state)
    {
        benchsupport::UserPresetFolder::ensure (numUserPresets);
        juce::ScopedJuceInitialiser_GUI juce;
        TessorixProcessor processor;
        processor.scheduleDelayedCall = [] (int, std::function<void()>) {};

        for (auto _ : state)
        {
            processor.scanPresets();
            benchmark::DoNotOptimize (processor.presetList.data());
        }

        state.counters["entries"] = (double) processor.presetList.size();
    }
}

BENCHMARK (BM_FactoryListForANewInstance)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_RescanFactoryAnd1000UserPresets)->Unit (benchmark::kMillisecond)->MinTime (2.0);
