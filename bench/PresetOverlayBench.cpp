// The preset overlay with the 154 factory presets and 1000 user presets: opening it (the rescan,
// the grid and the first painted frame) and one keystroke in its search field (the filter, the
// grid and the repaint). Target for each: under 100 ms.

#include "common/UserPresetFolder.h"

#include "editor/PresetOverlay.h"
#include "editor/TessorixLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace juce
{
// JUCE's own message pump (juce_linux_Messaging.cpp), which the plug-in client also uses.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    constexpr int numUserPresets = 1000;

    /** The overlay at the editor's size, with the editor's look and feel, as the editor shows it. */
    struct OverlayRig
    {
        OverlayRig()
        {
            benchsupport::UserPresetFolder::ensure (numUserPresets);
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            juce::Typeface::clearTypefaceCache();
            processor.scheduleDelayedCall = [] (int, std::function<void()>) {};
            overlay.setBounds (4, 34, 912, 577);
            overlay.setVisible (true);
        }

        ~OverlayRig()   { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        juce::Image paint()   { return overlay.createComponentSnapshot (overlay.getLocalBounds()); }

        juce::ScopedJuceInitialiser_GUI juce;
        TessorixLookAndFeel lookAndFeel;
        TessorixProcessor processor;
        PresetFilterState filter;
        PresetOverlay overlay { processor, filter };
    };

    void BM_OpenOverlayToFirstPaint (benchmark::State& state)
    {
        OverlayRig rig;

        for (auto _ : state)
        {
            rig.overlay.open();
            benchmark::DoNotOptimize (rig.paint());
        }

        state.counters["entries"] = (double) rig.processor.presetList.size();
    }

    void BM_SearchKeystroke (benchmark::State& state)
    {
        OverlayRig rig;
        rig.overlay.open();

        // The search toggle opens the field.
        const auto toggle = PresetOverlay::computeHeaderLayout (rig.overlay.getLocalBounds()).searchToggle.getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        rig.overlay.mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), toggle,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &rig.overlay, &rig.overlay, now, toggle, now, 1, false });

        juce::TextEditor* field = nullptr;

        for (auto* child : rig.overlay.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && editor->isVisible())
                field = editor;

        if (field == nullptr)
        {
            state.SkipWithError ("the search field did not open");
            return;
        }

        // Each keystroke adds or removes the last letter: "u" lists every user preset, "us" too.
        bool longer = false;

        for (auto _ : state)
        {
            field->setText ((longer = ! longer) ? "us" : "u", true);

            while (juce::dispatchNextMessageOnSystemQueue (true)) {}    // the field tells the overlay

            benchmark::DoNotOptimize (rig.paint());
        }

        state.counters["entries"] = (double) rig.processor.presetList.size();
    }
}

BENCHMARK (BM_OpenOverlayToFirstPaint)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_SearchKeystroke)->Unit (benchmark::kMillisecond)->MinTime (2.0);
