/*
 * Implements the operator controls that a panel owns. The constructor attaches the wave box, both
 * knob pairs and the envelope knobs to the tree, and hooks the harmonic editor so that bar edits
 * go into the hidden parameters. View switches leave through setView to the owning panel, which
 * calls showView back. The timer steps keep the Fixed switch, the visible knob of each pair and
 * the table in line with the parameters. harmonicView and lastWave are the state shared by the
 * view button, the wave-box callback and reloadWhileOpen.
 */
#include "OperatorControls.h"

#include "core/TessorixProcessor.h"
#include "editor/Theme.h"

bool isPointerOverBoxMenu (juce::Rectangle<int> boxScreenBounds, juce::Point<float> pointer, float scale)
{
    // For example, a scale of 1.5 accepts the pointer up to 300 pixels above or below the box, but
    // only within its width.
    const auto reach = 200.0f * (scale > 0.0f ? scale : 1.0f);
    const auto box = boxScreenBounds.toFloat();

    return pointer.x >= box.getX() && pointer.x <= box.getRight()
        && pointer.y >= box.getY() - reach && pointer.y <= box.getBottom() + reach;
}

//==============================================================================
OperatorControls::OperatorControls (juce::Component& panel, TessorixProcessor& processorToUse, HarmonicTable& tableToEdit,
                                    Binding bindingToUse)
    : harmonicEditor (tableToEdit),
      processor (processorToUse),
      tree (processorToUse.parameters),
      table (tableToEdit),
      binding (std::move (bindingToUse)),
      waveValue (tree, binding.prefix + "_WAVE"),
      keyboardTracking (tree, binding.keyboardTrackingId, 1.0f)
{
    using namespace sectionkit;
    const auto& prefix = binding.prefix;

    waveBox.setWantsKeyboardFocus (false);
    // Each wave's list position is its value, so "Custom" must stay fifth from zero to match
    // customWave. onWaveChanged compares the selected id with customWave + 1, so it expects ids to
    // run index + 1.
    waveAttachment = setUpChoice (panel, waveBox, { "Sine", "Saw", "Square", "Tri", "Pulse", "Custom", "Noise" },
                                  tree, prefix + "_WAVE");
    waveBox.onChange = [this] { onWaveChanged(); };

    ratioAttachment = setUpKnob (panel, ratioKnob, tree, prefix + "_COARSE", binding.ratioDestination);
    fixedFrequencyAttachment = setUpPlainKnob (panel, fixedFrequencyKnob, tree, prefix + "_FIXED_FREQ");
    setUpLabel (panel, ratioLabel, "x1");
    ratioLabel.setFont (monospacedFont (smallLabelFontHeight));

    // The switch starts on when tracking is at or below 0.5, the same threshold syncFixedSwitch
    // uses later.
    fixedSwitch.setToggleState (keyboardTracking.get() <= 0.5f, juce::dontSendNotification);
    fixedSwitch.onClick = [this] { onFixedClicked(); };
    panel.addAndMakeVisible (fixedSwitch);

    fineAttachment = setUpKnob (panel, fineKnob, tree, prefix + "_FINE", binding.fineDestination);
    multiplierAttachment = setUpPlainKnob (panel, multiplierKnob, tree, prefix + "_MULTI");
    setUpLabel (panel, fineLabel, "Fine");

    static const char* const stageNames[] = { "A", "D", "S", "R" };
    static const char* const stageSuffixes[] = { "_A", "_D", "_S", "_R" };

    // Stage i gets destination firstEnvelopeDestination + i, so the four stage destinations must
    // be consecutive in bb::LFODest. Only stage 2, the sustain, shows sustain text; the others
    // show times.
    for (int i = 0; i < 4; ++i)
        envelopeKnobs[(size_t) i].setUp (panel, tree, binding.envelopePrefix + stageSuffixes[i],
                                         (bb::LFODest) (binding.firstEnvelopeDestination + i), stageNames[i],
                                         i == 2 ? valuetext::sustain : valuetext::envelopeTime);

    if (binding.smallLabels)
    {
        fineLabel.setFont (monospacedFont (smallLabelFontHeight));

        for (auto& knob : envelopeKnobs)
            knob.label.setFont (monospacedFont (smallLabelFontHeight));
    }

    harmonicEditor.onPartialChanged = [this] (int index, float value)
    {
        // A bar edit writes only its parameter, clamped to 0..1; the table itself is not touched
        // here.
        sectionkit::setPlainValueNotifyingHost (tree, harmonicParameterId (index), juce::jlimit (0.0f, 1.0f, value));
    };

    harmonicEditor.onEdited = [this]
    {
        // The wave is written only when it is not already Custom. lastWave becomes Custom so that
        // reloadWhileOpen will not load a shape over the drawing.
        if (readWave() != customWave)
            sectionkit::setPlainValueNotifyingHost (tree, binding.prefix + "_WAVE", (float) customWave);

        lastWave = customWave;
    };

    // addChildComponent adds the editor hidden; only showView makes it visible.
    panel.addChildComponent (harmonicEditor);

    viewButton.onClick = [this] { onViewButton(); };
    panel.addAndMakeVisible (viewButton);
}

OperatorControls::~OperatorControls() = default;

//==============================================================================
juce::String OperatorControls::harmonicParameterId (int index) const
{
    // For example, prefix "MOD1" with index 7 gives "MOD1_H07", and index 31 gives "MOD1_H31".
    return binding.prefix + "_H" + juce::String (index).paddedLeft ('0', 2);
}

int OperatorControls::readWave() const
{
    // The raw float is truncated to the wave index.
    return (int) waveValue.get();
}

void OperatorControls::writeHarmonicParameters()
{
    for (int i = 0; i < HarmonicTable::numPartials; ++i)
        sectionkit::setPlainValueNotifyingHost (tree, harmonicParameterId (i),
                                                juce::jlimit (0.0f, 1.0f, table.partials[i].load (std::memory_order_relaxed)));
}

void OperatorControls::onViewButton()
{
    // Only on opening: a non-Custom wave's shape replaces the table and is written out, while
    // Custom keeps the user's drawing. Recording lastWave stops reloadWhileOpen from loading the
    // same wave again.
    if (! harmonicView)
    {
        const auto wave = readWave();

        if (wave != customWave)
        {
            table.loadWaveShape (wave);
            writeHarmonicParameters();
        }

        lastWave = wave;
    }

    // Without setView the button changes no view, though opening still loads the table.
    if (setView != nullptr)
        setView (! harmonicView);
}

void OperatorControls::onWaveChanged()
{
    // Only a switch to Custom while the knob view is showing may open the view.
    if (harmonicView || waveBox.getSelectedId() != customWave + 1)
        return;

    const auto pointer = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();

    // A Custom choice from automation, undo or a preset load, with the pointer away from the menu,
    // leaves the view closed.
    if (! isPointerOverBoxMenu (waveBox.getScreenBounds(), pointer,
                                juce::Component::getApproximateScaleFactorForComponent (&waveBox)))
        return;

    // The table is not reloaded on this path, so whatever it holds becomes the Custom drawing.
    lastWave = customWave;

    if (setView != nullptr)
        setView (true);
}

void OperatorControls::onFixedClicked()
{
    // Fixed on writes tracking 0 and off writes 1, so the next syncFixedSwitch finds the two in
    // agreement.
    sectionkit::setPlainValueNotifyingHost (tree, binding.keyboardTrackingId, fixedSwitch.getToggleState() ? 0.0f : 1.0f);
}

void OperatorControls::leaveHarmonicView()
{
    // Keeps the view open while the mouse is over the bars, so a drawing in progress is not cut
    // off.
    if (harmonicView && ! harmonicEditor.isMouseOver() && setView != nullptr)
        setView (false);
}

//==============================================================================
void OperatorControls::showView (bool harmonic, bool envelopeStaysVisible)
{
    harmonicView = harmonic;
    viewButton.setButtonText (harmonic ? "Back" : "Harmo");

    // In the harmonic view all four pair knobs hide. In the knob view the Fixed switch picks
    // either ratio and fine or fixed frequency and multiplier.
    const auto fixed = fixedSwitch.getToggleState();
    ratioKnob.setVisible (! harmonic && ! fixed);
    fineKnob.setVisible (! harmonic && ! fixed);
    fixedFrequencyKnob.setVisible (! harmonic && fixed);
    multiplierKnob.setVisible (! harmonic && fixed);
    ratioLabel.setVisible (! harmonic);
    fineLabel.setVisible (! harmonic);

    for (auto& knob : envelopeKnobs)
        knob.setVisible (envelopeStaysVisible || ! harmonic);

    harmonicEditor.setVisible (harmonic);
}

void OperatorControls::syncFixedSwitch()
{
    const auto tracked = keyboardTracking.get() > 0.5f;

    // The state is only set when it disagrees with tracking. dontSendNotification keeps onClick
    // from firing and writing the parameter back.
    if (fixedSwitch.getToggleState() == tracked)
        fixedSwitch.setToggleState (! tracked, juce::dontSendNotification);
}

void OperatorControls::showFrequencyKnobs()
{
    if (harmonicView)
        return;

    const auto fixed = fixedSwitch.getToggleState();
    ratioKnob.setVisible (! fixed);
    fineKnob.setVisible (! fixed);
    fixedFrequencyKnob.setVisible (fixed);
    multiplierKnob.setVisible (fixed);

    // Fixed mode labels show the frequency and the multiplier; otherwise they show the ratio and
    // the fine tune, each read from its knob.
    ratioLabel.setText (fixed ? valuetext::operatorFrequency (fixedFrequencyKnob.getValue())
                              : valuetext::ratio (ratioKnob.getValue()), juce::dontSendNotification);
    fineLabel.setText (fixed ? valuetext::multiplier (multiplierKnob.getValue())
                             : valuetext::fineTune (fineKnob.getValue()), juce::dontSendNotification);
}

void OperatorControls::reloadWhileOpen()
{
    if (! harmonicView)
        return;

    const auto wave = readWave();

    if (processor.dirtySuppressed.load (std::memory_order_relaxed) != 0)
    {
        // Right after a load the table holds the preset's spectrum: keep it, and remember the
        // loaded wave so that the end of the suppression does not bring a reload.
        lastWave = wave;
        return;
    }

    // For example, with lastWave 0 and the wave now 2: the shape of 2 is loaded and written, and
    // lastWave becomes 2, so later ticks with 2 do nothing. Custom never loads.
    if (wave != customWave && wave != lastWave)
    {
        table.loadWaveShape (wave);
        writeHarmonicParameters();
        lastWave = wave;
    }
}

void OperatorControls::showHeldEnvelopeValues()
{
    for (auto& knob : envelopeKnobs)
        knob.showValueWhileHeld();
}

//==============================================================================
void OperatorControls::placeFrequencyKnobs (juce::Rectangle<int> column)
{
    // Both partners get the same rectangle; showView and showFrequencyKnobs keep only one of them
    // visible.
    const auto place = sectionkit::knobAboveLabel (column);
    ratioKnob.setBounds (place.knob);
    fixedFrequencyKnob.setBounds (place.knob);
    ratioLabel.setBounds (place.label);
}

void OperatorControls::placeFineKnobs (juce::Rectangle<int> column)
{
    const auto place = sectionkit::knobAboveLabel (column);
    fineKnob.setBounds (place.knob);
    multiplierKnob.setBounds (place.knob);
    fineLabel.setBounds (place.label);
}
