#pragma once

#include "LFOWaveDisplay.h"
#include "SectionKit.h"
#include "TempoSyncControls.h"
#include "core/TessorixProcessor.h"

#include <array>

/**
    The panel of the three global LFOs, one at a time: the buttons "1", "2" and "3" choose the LFO;
    the header holds its wave, the reset of a custom curve, the draw switch, "Sync" and the rate
    (or, while synced, the tempo division) with its value; the middle shows and edits its curve
    (LFOWaveDisplay); the bottom row holds "Rtrg" and the routing controls.

    An LFO is routed to a knob's destination in two ways: drag its button onto the knob (the knob
    does the rest), or press "+" and click the knob. While "+" waits ("..." in the accent colour,
    with the hint "Click a knob"), every knob of the editor picks instead of turning; Escape, "+"
    again, another LFO, a preset or state load, closing the editor, and losing the keyboard focus
    the panel had when "+" was pressed all cancel it. A destination is driven by one slot of one LFO
    at most: routing it clears the others. "-" (or a right-click on "+") lists the routed slots and
    removes the chosen one.

    Each finished curve edit is one undo step named "LFO curve edit" in the processor's undo
    manager, so it survives closing the editor.

    "Sync" and the division knob write the selected LFO's sync parameter themselves
    (TempoSyncControls), and the 10 Hz timer re-reads it. The last division used, the selected LFO
    and draw mode live only as long as the editor.

    Message thread only. The LFOs' phases are read from the processor's curves without a lock,
    for drawing.
*/
class LFOSection : public juce::Component,
                   protected juce::Timer
{
    int pendingSlot = -1;
    int lastLoadCount = 0;
    juce::AudioProcessorValueTreeState& tree;
    TessorixProcessor& processor;
    ModSliderContext* modContext = nullptr;
    int selectedLfo = 0;

public:
    LFOSection (juce::AudioProcessorValueTreeState& tree, TessorixProcessor& processor);
    ~LFOSection() override;

    /** Shows LFO 0 to 2 (clamped): cancels a pending assignment and rebinds the controls. The
        editor selects the first LFO after each preset or state load. */
    void selectLfo (int index);
    int getSelectedLfo() const noexcept                 { return selectedLfo; }

    //==============================================================================
    // Routing

    /** "+": waits for a knob click on the first free slot of the selected LFO; a second press
        cancels. Does nothing with all eight slots in use. */
    void beginAssignMode();
    void cancelAssignMode();
    bool isAssignPending() const noexcept               { return pendingSlot >= 0; }

    /** The picked knob's destination goes into the pending slot with amount 0.5, after every slot
        of every LFO that drove it has been cleared. Nothing without a pending slot. */
    void assignDestination (bb::LFODest destination);

    /** One "✖  name  35%" item per routed slot of the selected LFO (id = slot 1 to 8), or the
        disabled "No assignments". */
    juce::PopupMenu buildAssignmentsMenu() const;

    /** Shows that menu below the anchor; a chosen item removes its slot's routing from the LFO
        that was selected when the menu opened. */
    void showAssignmentsMenu (juce::Component& anchor);

    /** Clears slot 1 to 8 of LFO 0 to 2: no destination, amount 0. */
    void removeAssignment (int lfo, int slot);

    /** The number of routed slots of the selected LFO, and what "+", "-", the count and the hint
        show for it. */
    int updateAssignmentCount();

    //==============================================================================
    // Rate and sync

    /** The sync parameter's choice index of the selected LFO: 0 "Free", 1 "8 bar" … 12 "1/16T". */
    int getSyncIndex() const                            { return sync.getSyncIndex(); }
    void setSyncIndex (int index)                       { sync.setSyncIndex (index); }
    int getLastDivision() const noexcept                { return sync.getLastDivision(); }

    /** The rate knob with "1.0Hz" while free, the division knob with its name while synced. */
    void updateRateDisplay();

    //==============================================================================
    // Curve edits

    /** One undo step "LFO curve edit" that takes LFO 0 to 2's curve from `before` to `after`;
        nothing when the two are the same. */
    void pushCurveEdit (int lfo, const LFOWaveDisplay::PointList& before, const LFOWaveDisplay::PointList& after);

    /** The refresh button: the selected curve becomes the flat line at 0.5, as one undo step
        (none when it already is). */
    void resetCurve();

    //==============================================================================
    /** The circular arrow that resets a custom curve: clicks on release inside it. */
    class RefreshButton : public juce::Component
    {
    public:
        std::function<void()> onClick;

        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;
    };

    struct Layout
    {
        std::array<juce::Rectangle<int>, 3> lfoButtons;
        juce::Rectangle<int> waveBox, drawButton, refreshButton, syncSwitch, rateKnob, rateLabel;
        juce::Rectangle<int> display, retrigSwitch, assignmentArea;
    };

    static Layout computeLayout (juce::Rectangle<int> bounds);

    /** "+" (when shown), the count and "-" from the right of the assignment area, the hint in the
        right two thirds of what is left. */
    struct AssignmentLayout
    {
        juce::Rectangle<int> addButton, countLabel, removeButton, hintLabel;
    };

    static AssignmentLayout computeAssignmentLayout (juce::Rectangle<int> area, bool addVisible);

    void layoutAssignmentControls();

    //==============================================================================
    /** The accent ring over the selected LFO's button, and over the draw button while drawing. */
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;

    /** Feeds the display, follows the sync, wave and routing parameters, and cancels a pending
        assignment after a state load or when the focus it began with has gone. */
    void timerCallback() override;

    std::array<juce::TextButton, 3> lfoButtons;
    juce::ComboBox waveBox;
    juce::Slider rateKnob;
    juce::Label rateLabel;
    TempoSyncControls sync { tree, 12, 3, valuetext::lfoDivision };
    LFOWaveDisplay display;
    RefreshButton refreshButton;
    juce::TextButton drawButton;

    /** A slot button ("lfoSlot", drawn left-aligned): only a left click clicks it, so that a
        right-click can open the assignments menu instead. */
    class SlotButton : public juce::TextButton
    {
    public:
        explicit SlotButton (const juce::String& buttonText);

        std::function<void()> onLeftClick;

    protected:
        using juce::TextButton::clicked;
        void clicked (const juce::ModifierKeys&) override;
    };

    SlotButton addButton { "+" }, removeButton { "-" };
    juce::Label countLabel, hintLabel;
    juce::ToggleButton retrigSwitch;

private:
    juce::String parameterId (const juce::String& suffix) const;
    juce::String parameterId (int lfo, const juce::String& suffix) const;
    static int read (const std::atomic<float>* value);
    void onDrawClicked();
    void updateSlotButtons();
    void updateColours();

    /** The raw values of each LFO's parameters that the panel reads, looked up once. */
    struct LfoValues
    {
        const std::atomic<float>* wave = nullptr;
        const std::atomic<float>* rate = nullptr;
        std::array<const std::atomic<float>*, ParameterIds::numLfoSlots> destinations {}, amounts {};
    };

    std::array<LfoValues, ParameterIds::numLfos> lfoValues;
    bool assignBeganWithFocus = false;
    juce::Rectangle<int> assignmentArea;

    std::unique_ptr<sectionkit::ComboBoxAttachment> waveAttachment;
    std::unique_ptr<sectionkit::SliderAttachment> rateAttachment;
    std::unique_ptr<sectionkit::ButtonAttachment> retrigAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOSection)
};
