#pragma once

#include "ModSliderContext.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The rotary knob of every parameter that is an LFO destination.

    Beyond a juce::Slider it shows one arc per LFO slot routed to its destination and a needle for
    the live modulation; an LFO dragged from the LFO panel ("LFO_0" … "LFO_2") can be dropped on
    it; a click on the ring around it drags the amount of the nearest arc; its right-click menu
    removes routings and resets the value; and while the LFO panel waits for a destination
    (ModSliderContext::onKnobPicked), a click picks the knob's destination instead of editing it.

    A knob is created unattached and behaves as a slider with a fine value drag: no arcs, no menu,
    no drop. attachModulation binds it once for its life; the owner attaches the value separately
    with a KnobAttachment (which also sets the double-click return to the parameter's default, the
    value "Reset to Default" restores). The owner sets style, text box and rotary angles.

    Threads: everything runs on the message thread. The modulation sums and LFO levels of the
    voice block are relaxed atomics written by the audio thread; slot parameters are read through
    their atomic raw values (a value that is not a number reads as 0) and written through the
    host-notifying setters.
*/
class ModSlider : public juce::Slider,
                  public juce::DragAndDropTarget,
                  protected juce::Timer
{
public:
    ModSlider();
    ~ModSlider() override;

    /** Binds the knob to the slot parameters of a tree and to the destination it stands for: paints
        unclipped, caches the 48 slot parameters' raw values and starts the 20 Hz timer. Once. */
    void attachModulation (juce::AudioProcessorValueTreeState& tree, bb::LFODest destination);

    bool isAttached() const noexcept                         { return parameterTree != nullptr; }
    bb::LFODest getDestination() const noexcept              { return (bb::LFODest) destination; }

    /** The live modulation sum of the knob's destination, or 0 without a voice block or for a knob
        without a destination (1 to 64). */
    float getLiveModulation() const;

    /** Where a click on the ring picks an arc: takes the routed slot whose arc end lies nearest
        the click (the earlier slot on a tie) and starts dragging its amount. False when the
        position is off the ring or nothing is routed here. */
    bool hitModulationHandle (juce::Point<float> position);

    /** The right-click menu: one "✖  LFOn  p%" item per routed slot (ids 1, 2, … in LFO then slot
        order), a separator, "↺  Reset to Default" (id 100), then the owner's items from id 200.
        The slots behind ids 1, 2, … are written to menuSlots. */
    struct MenuSlot { int lfo = 0, slot = 0; float amount = 0.0f; };
    juce::PopupMenu buildModulationMenu (std::vector<MenuSlot>& menuSlots);

    /** Shows the menu asynchronously below the knob (attached knobs only). */
    void showModulationMenu();

    /** Acts on a menu result: 100 resets the value, 1 … n removes that remembered slot's routing
        (only when it still routes to this knob), 200 and above go to onExtraMenuItem. */
    void handleModulationMenuResult (int itemId, const std::vector<MenuSlot>& menuSlots);

    /** Lets an owner add its own items to the right-click menu, with ids from the counter (200 up). */
    std::function<void (juce::PopupMenu&, int& nextItemId)> addExtraMenuItems;

    /** Receives a chosen item of id 200 and above. */
    std::function<void (int itemId)> onExtraMenuItem;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** The 20 Hz scan: repaints when an arc, the live value or a flag changed visibly, or on the
        first tick after the knob was hidden; does nothing while hidden. */
    void timerCallback() override;

private:
    struct Ring
    {
        juce::Point<float> centre;
        float radius = 0.0f;

        bool contains (juce::Point<float> p) const noexcept;
    };

    Ring getRing() const noexcept;
    float getValueAngle();
    bool isRoutedHere (int slotIndex) const noexcept;
    float getArcLength (int slotIndex) const noexcept;
    float getArcEnd (int slotIndex, float valueAngle) const noexcept;
    float getSlotAmount (int slotIndex) const noexcept;
    void setSlotParameter (const juce::String& parameterId, float value);
    void clearSlot (int slotIndex);
    void updateRingHover (const juce::MouseEvent&);

    bool hasModulation = false;
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;
    ModSliderContext* context = nullptr;
    int destination = bb::lfoDestNone;
    bool dropHighlight = false;
    bool ringHover = false;
    bool valueDragActive = false;
    double dragValue = 0.0;
    juce::Point<float> lastMousePosition;
    bool amountDragActive = false;
    int dragLfo = -1, dragSlot = -1;
    float dragAmount = 0.0f;
    bool lastLinkInProgress = false;
    std::array<std::atomic<float>*, numLfoSlotsTotal> destinationValues {};
    std::array<std::atomic<float>*, numLfoSlotsTotal> amountValues {};
    float lastLiveModulation = 0.0f;
    std::array<float, numLfoSlotsTotal> lastArcLengths {};
    bool timerPrimed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSlider)
};
