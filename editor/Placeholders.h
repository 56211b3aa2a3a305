#pragma once

#include "online/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Stand-ins for the parts of the editor window that are not built yet: each holds the place, size
    and visibility the editor gives the real component, draws its name faintly, and offers the calls
    the editor makes on the real one (doing nothing). Putting the real component in is a change of
    one member and its construction in TessorixEditor.

    Message thread only, as every component.
*/

/** A sound panel or a display. */
class PlaceholderSection : public juce::Component
{
public:
    explicit PlaceholderSection (const juce::String& name);

    void paint (juce::Graphics&) override;

    // Operator panels
    void leaveHarmonicView() {}
    // LFO panel
    void selectLfo (int) {}
    // Tabbed effect panel
    void setLayoutMode (int) {}
};

/** The update offer over the whole window. */
class PlaceholderUpdateOverlay : public PlaceholderSection
{
public:
    PlaceholderUpdateOverlay() : PlaceholderSection ("Update") {}

    /** Keeps the offer to show. */
    void show (const UpdateInfo& offerToShow)   { offer = offerToShow; }
    void applyThemeColours() {}

    std::function<void()> onDismiss;
    UpdateInfo offer;
};
