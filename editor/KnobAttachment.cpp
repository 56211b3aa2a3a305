/*
 * Binds a slider to one parameter of a value tree state. The constructor copies the parameter's
 * range, text conversion and default onto the slider. A juce::ParameterAttachment then pushes
 * parameter changes into setSliderValue, while the slider's listener callbacks send user moves
 * back as gestures. The ignoreCallbacks flag is raised only while setSliderValue writes the
 * slider, so a parameter-driven update is not echoed back to the parameter. A missing parameter
 * leaves attachment null, so no listener is added and the destructor removes none.
 */
#include "KnobAttachment.h"

#include <cmath>

KnobAttachment::KnobAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                juce::Slider& sliderToBind)
    : slider (sliderToBind), parameter (tree.getParameter (parameterId))
{
    if (parameter == nullptr)
        return;

    auto& p = *parameter;
    // Text is parsed to a normalised value and then converted to the real range, so the text box
    // accepts the parameter's own text format. The lambdas hold the parameter by reference.
    slider.valueFromTextFunction = [&p] (const juce::String& text)
    {
        return (double) p.convertFrom0to1 (p.getValueForText (text));
    };
    slider.textFromValueFunction = [&p] (double value) { return p.getText (p.convertTo0to1 ((float) value), 0); };
    // The parameter keeps its default normalised, so it is converted to the real range before the
    // slider uses it as the double-click value.
    slider.setDoubleClickReturnValue (true, p.convertFrom0to1 (p.getDefaultValue()));

    // The slider works in doubles; every conversion goes through the parameter's own float range
    // (with the slider's current ends), as JUCE's attachment does.
    const auto range = p.getNormalisableRange();

    juce::NormalisableRange<double> sliderRange {
        (double) range.start,
        (double) range.end,
        [r = range] (double start, double end, double normalised) mutable
        {
            // Each call puts the slider's current ends into a copy of the parameter's range, so
            // the parameter's skew and interval still apply if the slider's ends change.
            r.start = (float) start;
            r.end = (float) end;
            return (double) r.convertFrom0to1 ((float) normalised);
        },
        [r = range] (double start, double end, double value) mutable
        {
            r.start = (float) start;
            r.end = (float) end;
            return (double) r.convertTo0to1 ((float) value);
        },
        [r = range] (double start, double end, double value) mutable
        {
            r.start = (float) start;
            r.end = (float) end;
            return (double) r.snapToLegalValue ((float) value);
        }
    };

    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    attachment = std::make_unique<juce::ParameterAttachment> (p, [this] (float value) { setSliderValue (value); },
                                                              tree.undoManager);
    // The first value arrives before addListener, so it sets the slider without being written back
    // to the parameter.
    attachment->sendInitialUpdate();
    slider.valueChanged();
    slider.addListener (this);
}

KnobAttachment::~KnobAttachment()
{
    if (attachment != nullptr)
        slider.removeListener (this);
}

void KnobAttachment::setSliderValue (float value)
{
    // A NaN or infinite value is replaced by the default in the real range, the same value the
    // double-click returns to.
    if (! std::isfinite (value))
        value = parameter->convertFrom0to1 (parameter->getDefaultValue());

    // The flag is raised only for this synchronous setValue, so the sliderValueChanged it triggers
    // does not send the value back.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    slider.setValue (value, juce::sendNotificationSync);
}

void KnobAttachment::sliderValueChanged (juce::Slider*)
{
    // Only moves that do not come from the attachment reach the parameter.
    if (! ignoreCallbacks)
        attachment->setValueAsPartOfGesture ((float) slider.getValue());
}

void KnobAttachment::sliderDragStarted (juce::Slider*)
{
    attachment->beginGesture();
}

void KnobAttachment::sliderDragEnded (juce::Slider*)
{
    attachment->endGesture();
}
