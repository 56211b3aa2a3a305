#pragma once

// Helpers for tests of the sound panels: a real processor, a host component that stands in for the
// editor (the knobs' context provider and the drag container), the panels at the sizes the editor
// gives them, parameter access, mouse events and presses through the window system.

#include "EditorTestSupport.h"

#include "core/TessorixProcessor.h"
#include "editor/sections/CarrierSection.h"
#include "editor/sections/FilterSection.h"
#include "editor/sections/GlobalSection.h"
#include "editor/sections/ModMatrixSection.h"
#include "editor/sections/ModulatorSection.h"
#include "editor/sections/PitchEnvSection.h"
#include "editor/sections/TabbedEffectSection.h"

namespace editortest
{
    /** Stands in for the editor: owns the knobs' context and is the drag container. */
    struct PanelHost : juce::Component, ModSliderContextProvider, juce::DragAndDropContainer
    {
        ModSliderContext* getModSliderContext() override    { return &context; }
        ModSliderContext context;

        /** Told the area of every paint of the host (on screen: what the window repaints). */
        std::function<void (juce::Rectangle<int>)> onPaint;

        void paint (juce::Graphics& g) override
        {
            if (onPaint != nullptr)
                onPaint (g.getClipBounds());
        }
    };

    /** The sizes the editor gives the panels. */
    inline const juce::Rectangle<int> modulatorBounds { 0, 0, 292, 147 };
    inline const juce::Rectangle<int> carrierBounds { 0, 0, 292, 220 };
    inline const juce::Rectangle<int> macroBounds { 0, 0, 292, 54 };
    inline const juce::Rectangle<int> filterBounds { 0, 0, 292, 54 };
    inline const juce::Rectangle<int> pitchEnvBounds { 0, 0, 292, 144 };
    inline const juce::Rectangle<int> effectsBounds { 0, 0, 292, 316 };
    inline const juce::Rectangle<int> globalBounds { 0, 0, 292, 59 };
    inline const juce::Rectangle<int> shaperBounds { 0, 0, 292, 139 };
    inline const juce::Rectangle<int> lfoBounds { 0, 0, 292, 154 };

    /** Every sound panel of this kind, built as the editor builds them. */
    struct SoundPanels
    {
        explicit SoundPanels (TessorixProcessor& p)
            : mod1 (p.parameters, p, "MOD1", "ENV1", p.harmonicTables[0]),
              mod2 (p.parameters, p, "MOD2", "ENV2", p.harmonicTables[1]),
              carrier (p.parameters, p, p.harmonicTables[2]),
              macros (p.parameters), filter (p.parameters), pitchEnv (p.parameters),
              effects (p.parameters), global (p.parameters)
        {
            effects.setLayoutMode (1);
        }

        ModulatorSection mod1, mod2;
        CarrierSection carrier;
        ModMatrixSection macros;
        FilterSection filter;
        PitchEnvSection pitchEnv;
        TabbedEffectSection effects;
        GlobalSection global;

        struct Entry
        {
            const char* name;
            juce::Component* panel;
            juce::Rectangle<int> bounds;
        };

        std::vector<Entry> all()
        {
            return { { "mod1", &mod1, modulatorBounds }, { "mod2", &mod2, modulatorBounds },
                     { "carrier", &carrier, carrierBounds }, { "macros", &macros, macroBounds },
                     { "filter", &filter, filterBounds }, { "pitchenv", &pitchEnv, pitchEnvBounds },
                     { "effects", &effects, effectsBounds }, { "global", &global, globalBounds } };
        }
    };

    /** A themed test with a processor and a host for panels. */
    class SectionTest : public ThemedTest
    {
    protected:
        void SetUp() override
        {
            ThemedTest::SetUp();

            // As 300 ms after the processor loaded its first preset, when an editor usually opens.
            processor->dirtySuppressed = 0;

            host.context.voiceBlock = &processor->voiceParameters;
            host.setLookAndFeel (lookAndFeel.get());
        }

        void TearDown() override
        {
            if (host.isOnDesktop())
                host.removeFromDesktop();

            host.setLookAndFeel (nullptr);
            ThemedTest::TearDown();
        }

        /** Puts a panel into the host at its size; the host takes the panel's size. */
        template <typename Panel>
        Panel& place (Panel& panel, juce::Rectangle<int> bounds)
        {
            host.setSize (bounds.getWidth(), bounds.getHeight());
            panel.setBounds (bounds);
            host.addAndMakeVisible (panel);
            return panel;
        }

        juce::RangedAudioParameter& parameter (const juce::String& id)
        {
            auto* p = processor->parameters.getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        void setParameter (const juce::String& id, float plainValue)
        {
            auto& p = parameter (id);
            p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
        }

        float raw (const juce::String& id)
        {
            return processor->parameters.getRawParameterValue (id)->load();
        }

        /** A mouse event on a component at a local position, pressed since `down`. */
        static juce::MouseEvent event (juce::Component& target, juce::Point<float> position,
                                       juce::Point<float> down, bool buttonDown = true)
        {
            const auto now = juce::Time::getCurrentTime();
            const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
            return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                     &target, &target, now, down, now, 1, position != down };
        }

        bool putHostOnScreen()
        {
            installXErrorHandler();

            if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
                return false;

            host.addToDesktop (0);
            host.setVisible (true);
            pumpMessages (100);
            return host.getPeer() != nullptr;
        }

        /** Presses or releases the left button over a component through the host's window, as the
            window system would (the component then reports isMouseButtonDown); a release is also
            a move of the pointer over the component. */
        void pressThroughPeer (juce::Component& target, bool down)
        {
            auto* peer = host.getPeer();
            ASSERT_NE (peer, nullptr);

            const auto position = host.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
            const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        }

        std::unique_ptr<TessorixProcessor> processor = std::make_unique<TessorixProcessor>();
        PanelHost host;
    };
}
