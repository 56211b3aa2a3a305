/*
 * Builds and binds the controls of a sound panel. The knob recipe styles a slider, adds it to the
 * panel and returns its attachment, and for a ModSlider it first binds the LFO destination.
 * Labels, switches and choice boxes follow the same add-then-bind order. LabelledKnob keeps its
 * name and value format so the panel's timer can apply the hold-to-show rule on each tick. The
 * layout helpers cut columns into knob and label rectangles, and writes made outside attachments
 * clamp to the parameter's range first.
 */
#include "SectionKit.h"

namespace sectionkit
{
    void styleKnob (juce::Component& panel, juce::Slider& knob, int dragSensitivity)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setSliderSnapsToMousePosition (false);
        knob.setMouseDragSensitivity (dragSensitivity);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        panel.addAndMakeVisible (knob);
    }

    std::unique_ptr<SliderAttachment> setUpKnob (juce::Component& panel, ModSlider& knob, Tree& tree,
                                                 const juce::String& parameterId, bb::LFODest destination,
                                                 int dragSensitivity)
    {
        // The modulation binding comes before the shared recipe, so this step is the only
        // difference between a ModSlider and a plain knob.
        knob.attachModulation (tree, destination);
        return setUpPlainKnob (panel, knob, tree, parameterId, dragSensitivity);
    }

    std::unique_ptr<SliderAttachment> setUpPlainKnob (juce::Component& panel, juce::Slider& knob, Tree& tree,
                                                      const juce::String& parameterId, int dragSensitivity)
    {
        styleKnob (panel, knob, dragSensitivity);
        // The attachment is made last, once the knob is styled and on the panel, and the caller
        // keeps the returned pointer.
        return std::make_unique<SliderAttachment> (tree, parameterId, knob);
    }

    void setUpLabel (juce::Component& panel, juce::Label& label, const juce::String& name)
    {
        label.setJustificationType (juce::Justification::centred);
        label.setText (name, juce::dontSendNotification);
        panel.addAndMakeVisible (label);
    }

    std::unique_ptr<ButtonAttachment> setUpSwitch (juce::Component& panel, juce::ToggleButton& button,
                                                   const juce::String& text, Tree& tree, const juce::String& parameterId)
    {
        button.setButtonText (text);
        panel.addAndMakeVisible (button);
        return std::make_unique<ButtonAttachment> (tree, parameterId, button);
    }

    std::unique_ptr<ComboBoxAttachment> setUpChoice (juce::Component& panel, juce::ComboBox& box,
                                                     const juce::StringArray& items, Tree& tree,
                                                     const juce::String& parameterId)
    {
        // Ids start at 1 because a ComboBox treats id 0 as no selection, so choice index 0 becomes
        // item id 1.
        box.addItemList (items, 1);
        panel.addAndMakeVisible (box);
        return std::make_unique<ComboBoxAttachment> (tree, parameterId, box);
    }

    void showValueWhileHeld (const juce::Slider& knob, juce::Label& label, const juce::String& name,
                             valuetext::Format format)
    {
        // Without a format the label always shows the name; passing false leaves out presses on
        // the knob's children.
        const auto held = format != nullptr && knob.isMouseButtonDown (false);
        label.setText (held ? format (knob.getValue()) : name, juce::dontSendNotification);
    }

    //==============================================================================
    KnobPlace knobAboveLabel (juce::Rectangle<int> column)
    {
        auto area = column;
        // The label is cut first so it stays at the bottom. A 30-pixel column gives a 12-pixel
        // label and an 18-pixel knob, and a 60-pixel column leaves 12 pixels unused at the top.
        const auto label = area.removeFromBottom (labelHeight);
        return { area.removeFromBottom (knobHeight), label };
    }

    std::vector<juce::Rectangle<int>> columns (juce::Rectangle<int> area, int count)
    {
        std::vector<juce::Rectangle<int>> result;
        // Integer division drops the remainder: 100 pixels in 3 columns give three 33-pixel
        // columns and one unused pixel on the right. A count of 0 or less returns an empty vector.
        const auto width = count > 0 ? area.getWidth() / count : 0;

        for (int i = 0; i < count; ++i)
            result.push_back (area.removeFromLeft (width));

        return result;
    }

    //==============================================================================
    void LabelledKnob::setUp (juce::Component& panel, Tree& tree, const juce::String& parameterId,
                              bb::LFODest destination, const juce::String& labelName, valuetext::Format valueFormat,
                              int dragSensitivity)
    {
        name = labelName;
        format = valueFormat;
        attachment = setUpKnob (panel, knob, tree, parameterId, destination, dragSensitivity);
        // The label starts on the name, and the panel's tick swaps in the value while the knob is
        // held.
        setUpLabel (panel, label, name);
    }

    void LabelledKnob::setBounds (juce::Rectangle<int> column)
    {
        const auto place = knobAboveLabel (column);
        knob.setBounds (place.knob);
        label.setBounds (place.label);
    }

    void LabelledKnob::setVisible (bool visible)
    {
        knob.setVisible (visible);
        label.setVisible (visible);
    }

    //==============================================================================
    void setPlainValueNotifyingHost (Tree& tree, const juce::String& parameterId, float plainValue)
    {
        auto* parameter = tree.getParameter (parameterId);

        // Non-finite values are rejected before clamping, because jlimit passes NaN through
        // unchanged.
        if (parameter == nullptr || ! std::isfinite (plainValue))
            return;

        const auto& range = parameter->getNormalisableRange();
        // The value is clamped in plain units and then normalised: with a range of 0 to 24,
        // sending 30 stores 24, which normalises to 1.0.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (juce::jlimit (range.start, range.end, plainValue)));
    }
}
