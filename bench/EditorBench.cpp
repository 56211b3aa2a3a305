// The editor window's two costs a user notices: the time from construction to the first painted
// frame (target: under 150 ms, also with LFO curves of 100000 points) and the message thread's CPU
// while an open editor sits idle on the Home page (argument 0) or on the Advanced page with its
// sound panels (argument 1), its timers and knob repaints running, over 10 seconds (target: under
// 2 % of one core).
// The idle figure needs an X display: run under xvfb-run.

#include "core/TessorixProcessor.h"
#include "editor/TessorixEditor.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <ctime>

namespace juce
{
// JUCE's own message pump (juce_linux_Messaging.cpp), which the plug-in client also uses.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

/** Runs the message loop as a host's would: it sleeps until an event or message arrives (the
    editor's timers wake it several times a second). */
void runMessageLoop (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

int ignoreXError (Display*, XErrorEvent*) { return 0; }

/** Construction plus one full paint of the window into an image, as the first frame. */
void BM_EditorOpenToFirstPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = std::make_unique<TessorixProcessor>();

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        auto frame = editor->createComponentSnapshot (editor->getLocalBounds());
        benchmark::DoNotOptimize (frame);
        benchmark::ClobberMemory();
    }
}

/** The first paint with the Advanced page open and three LFO curves of 100000 points each, spread
    over the cycle (argument 0) or all at x = 0 but the last (argument 1): such curves come only
    from outside (the curve editor makes a few dozen points, a document keeps a few thousand), and
    the curve display must still cost what its pixels cost (target: under 150 ms, as above). */
void BM_EditorOpenWithHugeCurves (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = std::make_unique<TessorixProcessor>();
    processor->openAdvancedCache = 1;

    constexpr int numPoints = 100000;
    const auto allAtZero = state.range (0) != 0;
    juce::Random random (42);

    for (auto& curve : processor->lfoCurves)
    {
        std::vector<bb::CurvePoint> points ((size_t) numPoints);

        for (int i = 0; i < numPoints; ++i)
            points[(size_t) i] = { allAtZero && i + 1 < numPoints ? 0.0f : (float) i / (float) (numPoints - 1),
                                   random.nextFloat(), random.nextFloat() * 2.0f - 1.0f, random.nextInt (2) };

        curve.setPoints (std::move (points));
    }

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        auto frame = editor->createComponentSnapshot (editor->getLocalBounds());
        benchmark::DoNotOptimize (frame);
        benchmark::ClobberMemory();
    }
}

/** An open editor in a window, left alone for 10 seconds on the page the argument names (0 Home,
    1 Advanced): the message thread's CPU time. */
void BM_EditorIdleMessageThread (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("needs an X display (run under xvfb-run)");
        return;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    XSetErrorHandler (ignoreXError); // no window manager under Xvfb: JUCE asks for missing atoms
    auto processor = std::make_unique<TessorixProcessor>();
    processor->openAdvancedCache = (std::int32_t) state.range (0);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    runMessageLoop (1.0); // first paints and the settling of the knobs

    constexpr double seconds = 10.0;
    double share = 0.0;

    for (auto _ : state)
    {
        const auto before = threadCpuSeconds();
        runMessageLoop (seconds);
        share = (threadCpuSeconds() - before) / seconds;
    }

    state.counters["cpu_percent_of_one_core"] = share * 100.0;
    editor.reset();
    processor.reset();
}
} // namespace

BENCHMARK (BM_EditorOpenToFirstPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorOpenWithHugeCurves)->Unit (benchmark::kMillisecond)->Arg (0)->Arg (1);
BENCHMARK (BM_EditorIdleMessageThread)->Unit (benchmark::kMillisecond)->Iterations (1)->Arg (0)->Arg (1);
