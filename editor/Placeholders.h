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

/** The preset bar in the header: its callbacks, its name refresh and the area it keeps free. */
class PlaceholderPresetBar : public juce::Component
{
public:
    PlaceholderPresetBar();

    void paint (juce::Graphics&) override;
    void resized() override;

    void refreshPresetName() {}

    /** Keeps `width` pixels free left of the bar's buttons (negative counts as 0). */
    void setReservedWidth (int width);

    /** The kept-free area in the parent's coordinates. */
    juce::Rectangle<int> getReservedArea() const;

    /** Whether a preset sync runs (the sync indicator's state). */
    bool syncActive = false;

    std::function<void()> onRandomize;
    std::function<void (float)> onMutate;
    std::function<void()> onPresetChanged;
    std::function<void()> onPresetNameClicked;
    std::function<void()> onSaveClicked;

private:
    int reservedWidth = 0;
    juce::Rectangle<int> reservedArea;
};

/** The preset overlay and the save overlay over the body of the window. */
class PlaceholderOverlay : public PlaceholderSection
{
public:
    using PlaceholderSection::PlaceholderSection;

    void open() {}
    void stopPreview() {}

    // Preset overlay
    std::function<void()> onLoadAndClose, onCancelAndClose, onPresetLoaded;
    // Save overlay
    std::function<void()> onSaved, onCancelled;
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
