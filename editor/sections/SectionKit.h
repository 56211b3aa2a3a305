#pragma once

#include "editor/KnobAttachment.h"
#include "editor/ModSlider.h"
#include "editor/ParameterValue.h"
#include "editor/ValueText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    What every sound panel is built from: the knob recipe, the name label under each knob with its
    hold-to-show rule, switches and choice boxes bound by attachments, the knob-above-label column,
    and the small reads and writes of parameters that panels make outside the attachments.

    A panel is a juce::Component and a juce::Timer (no common base class). It draws nothing of its
    own: the editor draws the raised panel and its header behind it, and the panel lays its controls
    out in the bounds it is given. Its members are the controls, their labels and then the owning
    pointers of the attachments, which are created after the control is configured and go first
    when the panel is destroyed. Its constructor ends by starting its timer (panelTimerHz for a
    panel, displayTimerHz for a small display); a panel whose labels must be right before the first
    paint runs its timerCallback once before that.

    The timer of a panel applies the hold-to-show rule to each labelled knob: while the knob itself
    is pressed (children not included) the label shows the knob's value as text, otherwise its
    name. Labels that always show a value (ratio, fine, division, rate) are set on every tick.

    Parameters are read through their atomic raw values and written only through attachments or the
    host-notifying setter. A parameter that the tree does not have reads as the fallback and is not
    written. Message thread only.
*/
namespace sectionkit
{
    using Tree = juce::AudioProcessorValueTreeState;
    using SliderAttachment = KnobAttachment;
    using ButtonAttachment = Tree::ButtonAttachment;
    using ComboBoxAttachment = Tree::ComboBoxAttachment;

    inline constexpr int panelTimerHz = 5;
    inline constexpr int displayTimerHz = 15;

    /** Pixels of mouse travel for a knob's full range. */
    inline constexpr int defaultDragSensitivity = 200;

    /** A knob's column: the label takes the bottom labelHeight pixels, the knob at most knobHeight
        above it. */
    inline constexpr int labelHeight = 12;
    inline constexpr int knobHeight = 36;
    inline constexpr int rowHeight = knobHeight + labelHeight;

    /** The font height of the carrier panel's labels and the operators' ratio label. The look and
        feel draws every label in its own label font, so this is the label's stored font only. */
    inline constexpr float smallLabelFontHeight = 9.0f;

    //==============================================================================
    /** The knob recipe for a ModSlider: binds it to its LFO destination, then styles it, adds it to
        the panel visible and attaches it to the parameter (which sets its range and makes the
        parameter's default its double-click value). */
    std::unique_ptr<SliderAttachment> setUpKnob (juce::Component& panel, ModSlider& knob, Tree& tree,
                                                 const juce::String& parameterId, bb::LFODest destination,
                                                 int dragSensitivity = defaultDragSensitivity);

    /** The same recipe for a plain juce::Slider (a parameter that is no LFO destination). */
    std::unique_ptr<SliderAttachment> setUpPlainKnob (juce::Component& panel, juce::Slider& knob, Tree& tree,
                                                      const juce::String& parameterId,
                                                      int dragSensitivity = defaultDragSensitivity);

    /** The styling part of the recipe alone, for knobs that no attachment binds: rotary vertical
        drag, no snapping to the mouse, the drag sensitivity, no text box, added visible. */
    void styleKnob (juce::Component& panel, juce::Slider& knob, int dragSensitivity = defaultDragSensitivity);

    /** A knob's label: centred, showing the name, added visible. */
    void setUpLabel (juce::Component& panel, juce::Label& label, const juce::String& name);

    /** A switch with its short text, added visible and bound to a boolean parameter. */
    std::unique_ptr<ButtonAttachment> setUpSwitch (juce::Component& panel, juce::ToggleButton& button,
                                                   const juce::String& text, Tree& tree, const juce::String& parameterId);

    /** A choice box with the items in the parameter's choice order (item id = choice index + 1),
        added visible and bound to the choice parameter. */
    std::unique_ptr<ComboBoxAttachment> setUpChoice (juce::Component& panel, juce::ComboBox& box,
                                                     const juce::StringArray& items, Tree& tree,
                                                     const juce::String& parameterId);

    /** The hold-to-show rule for one label: the formatted value while the knob is pressed, the name
        otherwise. */
    void showValueWhileHeld (const juce::Slider& knob, juce::Label& label, const juce::String& name,
                             valuetext::Format format);

    //==============================================================================
    /** A knob's place: the label the bottom labelHeight pixels of the column, the knob the
        knobHeight pixels above it (less when the column is lower). */
    struct KnobPlace
    {
        juce::Rectangle<int> knob, label;
    };

    KnobPlace knobAboveLabel (juce::Rectangle<int> column);

    /** `count` columns of equal width (the area's width / count, cut from its left). */
    std::vector<juce::Rectangle<int>> columns (juce::Rectangle<int> area, int count);

    //==============================================================================
    /** A ModSlider with its name label, its value format and its attachment: the most common
        control of a panel. */
    struct LabelledKnob
    {
        ModSlider knob;
        juce::Label label;
        juce::String name;
        valuetext::Format format = nullptr;
        std::unique_ptr<SliderAttachment> attachment;

        /** The knob recipe and the label. */
        void setUp (juce::Component& panel, Tree& tree, const juce::String& parameterId, bb::LFODest destination,
                    const juce::String& labelName, valuetext::Format valueFormat,
                    int dragSensitivity = defaultDragSensitivity);

        /** The hold-to-show rule, at each tick of the panel. */
        void showValueWhileHeld()                           { sectionkit::showValueWhileHeld (knob, label, name, format); }

        void setBounds (juce::Rectangle<int> column);
        void setVisible (bool visible);
    };

    //==============================================================================
    /** A parameter's raw value, looked up once: what the timers and paints of a panel read. A
        parameter that the tree does not have, or a value that is not a finite number, reads as
        the fallback. */
    class RawValue
    {
    public:
        RawValue (Tree& tree, const juce::String& parameterId, float fallbackValue = 0.0f)
            : value (tree.getRawParameterValue (parameterId)), fallback (fallbackValue) {}

        float get() const noexcept      { return bb::readParameterValue (value, fallback); }

    private:
        const std::atomic<float>* value;
        float fallback;
    };

    /** Sends a plain value, clamped to the parameter's range, through the host-notifying setter;
        skipped when the tree does not have the parameter. */
    void setPlainValueNotifyingHost (Tree& tree, const juce::String& parameterId, float plainValue);
}
