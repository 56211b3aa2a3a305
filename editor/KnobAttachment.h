#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    Binds a slider to a parameter of the tree, as juce::AudioProcessorValueTreeState::SliderAttachment
    does: the slider takes the parameter's range, text conversions and default (its double-click
    value), follows the parameter's changes and writes its own moves as gestures through the tree's
    undo manager.

    Unlike JUCE's attachment it never hands the slider a value that is not a finite number: such a
    parameter value (a host can set one) shows as the parameter's default. A juce::Slider given NaN
    posts the value back to itself for ever, since NaN never equals the value it last held, and a
    host waiting on the message thread freezes.

    A parameter the tree does not have binds nothing. Message thread only; parameter changes from
    other threads arrive asynchronously, as with JUCE's attachment.
*/
class KnobAttachment : private juce::Slider::Listener
{
public:
    KnobAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::Slider& slider);
    ~KnobAttachment() override;

private:
    void setSliderValue (float value);

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobAttachment)
};
