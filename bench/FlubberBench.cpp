// The visualiser's CPU work per frame on its render thread: copying the newest samples of both
// scope buffers, the windowed 512-point spectrum with its smoothing, and the scene's uniforms.
// Frames come at most 20 times a second.

#include "core/dsp/ScopeRingBuffer.h"
#include "editor/sections/FlubberAnalysis.h"
#include "editor/sections/FlubberScene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
void BM_FlubberFrameAnalysisAndScene (benchmark::State& state)
{
    ScopeRingBuffer left, right;
    std::vector<float> signal (ScopeRingBuffer::size);

    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.5f * std::sin (0.05f * (float) i) + 0.2f * std::sin (0.73f * (float) i);

    left.write (signal.data(), (int) signal.size());
    right.write (signal.data(), (int) signal.size());

    FlubberAnalysis analysis;
    float t = 0.0f;

    for (auto _ : state)
    {
        analysis.analyse (left, right);
        auto scene = FlubberScene::compute (analysis.spectrum().data(), analysis.waveGrid().data(), t);
        benchmark::DoNotOptimize (scene);
        t += 0.05f;
    }
}

BENCHMARK (BM_FlubberFrameAnalysisAndScene)->Unit (benchmark::kMicrosecond);
}
