/*
 * Builds the volume shaper panel and keeps its preset box in step with the shaper's 32 levels.
 * Edits from the display and preset choices both go through writeStep into the hidden step
 * parameters, so the host hears each change. The panel never reads those parameters back: on every
 * 8 Hz tick it compares the shaper's own atomic steps with each preset and reselects the box
 * silently. Layout is a pure function of the bounds, which resized applies to the components.
 */
#include "VolumeShaperSection.h"

#include "editor/Theme.h"

// Each preset holds exactly numSteps levels in step order. findMatchingShapePreset returns the
// first match, so a shape that matched two entries would always show the earlier one.
const std::array<ShapePreset, numShapePresets> shapePresets { {
    ShapePreset { "Sidechain", { 0.0f, 0.1f, 0.25f, 0.4f, 0.55f, 0.7f, 0.8f, 0.88f, 0.94f, 0.97f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.8f, 0.4f } },
    ShapePreset { "Pump", { 0.0f, 0.2f, 0.5f, 0.75f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.9f, 0.6f,
                            0.0f, 0.2f, 0.5f, 0.75f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.9f, 0.6f } },
    ShapePreset { "Trance", { 0.0f, 0.3f, 0.7f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.7f, 0.3f,
                              0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    ShapePreset { "Choppy", { 0.2f, 0.7f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                              1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.7f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    ShapePreset { "Sine", { 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 1.0f, 1.0f, 1.0f, 1.0f, 0.95f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f,
                            0.4f, 0.3f, 0.2f, 0.1f, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f } },
    ShapePreset { "Saw Down", { 1.0f, 0.97f, 0.94f, 0.9f, 0.87f, 0.84f, 0.8f, 0.77f, 0.74f, 0.7f, 0.67f, 0.64f, 0.6f, 0.57f, 0.54f, 0.5f,
                                0.47f, 0.44f, 0.4f, 0.37f, 0.34f, 0.3f, 0.27f, 0.23f, 0.2f, 0.16f, 0.13f, 0.1f, 0.07f, 0.04f, 0.01f, 0.0f } },
    ShapePreset { "Saw Up", { 0.0f, 0.03f, 0.06f, 0.1f, 0.13f, 0.16f, 0.2f, 0.23f, 0.26f, 0.3f, 0.33f, 0.36f, 0.4f, 0.43f, 0.46f, 0.5f,
                              0.53f, 0.56f, 0.6f, 0.63f, 0.66f, 0.7f, 0.73f, 0.77f, 0.8f, 0.84f, 0.87f, 0.9f, 0.93f, 0.96f, 0.99f, 1.0f } },
    ShapePreset { "Bounce", { 0.0f, 0.3f, 0.7f, 1.0f, 1.0f, 1.0f, 0.8f, 0.5f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              0.0f, 0.3f, 0.7f, 1.0f, 1.0f, 1.0f, 0.8f, 0.5f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    ShapePreset { "Wobble", { 1.0f, 1.0f, 1.0f, 1.0f, 0.95f, 0.85f, 0.7f, 0.5f, 0.3f, 0.15f, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              0.0f, 0.0f, 0.0f, 0.05f, 0.15f, 0.3f, 0.5f, 0.7f, 0.85f, 0.95f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    ShapePreset { "Stutter", { 1.0f, 1.0f, 0.8f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.8f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f,
                               1.0f, 1.0f, 0.8f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.8f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f } },
    ShapePreset { "Breathe", { 0.0f, 0.0f, 0.02f, 0.05f, 0.1f, 0.18f, 0.28f, 0.4f, 0.52f, 0.65f, 0.76f, 0.85f, 0.92f, 0.97f, 1.0f, 1.0f,
                               1.0f, 1.0f, 0.97f, 0.92f, 0.85f, 0.76f, 0.65f, 0.52f, 0.4f, 0.28f, 0.18f, 0.1f, 0.05f, 0.02f, 0.0f, 0.0f } },
    ShapePreset { "SC Hard", { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.05f, 0.12f, 0.25f, 0.4f, 0.6f, 0.75f,
                               0.88f, 0.95f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.9f, 0.7f, 0.45f, 0.2f, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f } },
    ShapePreset { "Swirl", { 0.0f, 0.4f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.9f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    ShapePreset { "Glitch", { 1.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f,
                              0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.8f, 1.0f, 0.8f, 0.0f, 0.0f, 0.4f, 1.0f, 1.0f, 0.4f, 0.0f } },
    ShapePreset { "Flat", { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                            1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } }
} };

namespace
{
    /** How far a step may lie from a preset's level and still match it; a difference of exactly
        0.02 in decimal matches, whatever float rounding adds. */
    constexpr double presetTolerance = 0.02 + 1.0e-6;
}

VolumeShaperSection::VolumeShaperSection (juce::AudioProcessorValueTreeState& treeToUse, VolumeShaper* shaperToUse)
    : tree (treeToUse), shaper (shaperToUse), display (shaperToUse)
{
    // Each step's parameter is looked up once. A missing id leaves a null slot, which writeStep
    // skips and applyShapePreset works around by writing the shaper directly.
    for (int i = 0; i < VolumeShaper::numSteps; ++i)
        stepParameters[(size_t) i] = tree.getParameter (ParameterIds::shaperStepId (i));

    // Drags on the display arrive as (step, level) and take the same parameter path as presets, so
    // every edit notifies the host.
    display.onStepChanged = [this] (int step, float value) { writeStep (step, value); };

    onAttachment = sectionkit::setUpSwitch (*this, onSwitch, "On", tree, "SHAPER_ON");

    // Item ids start at 1 because a JUCE ComboBox reserves id 0 for no selection, so the selected
    // item index equals the preset index.
    for (int i = 0; i < numShapePresets; ++i)
        presetBox.addItem (shapePresets[(size_t) i].name, i + 1);

    presetBox.setWantsKeyboardFocus (false);
    // Only a user selection applies a preset. The programmatic selections made with
    // dontSendNotification never fire this, so resyncing the box never rewrites the steps.
    presetBox.onChange = [this] { applyShapePreset (presetBox.getSelectedItemIndex()); };
    addAndMakeVisible (presetBox);

    sync.bind ("SHAPER_SYNC");
    // updateSyncDisplay is handed to the sync controls to call back into, so a sync change
    // relabels the rate area without waiting for the timer.
    sync.setUp (*this, [this] { updateSyncDisplay(); });
    retrigAttachment = sectionkit::setUpSwitch (*this, retrigSwitch, "Rtrg", tree, "SHAPER_RETRIG");

    // The rate knob gets no title and no formatter here because updateSyncDisplay sets its label
    // text.
    rate.setUp (*this, tree, "SHAPER_RATE", bb::lfoDestShpRate, {}, nullptr);
    rate.label.setFont (monospacedFont (sectionkit::smallLabelFontHeight));

    depth.setUp (*this, tree, "SHAPER_DEPTH", bb::lfoDestShpDep, "Depth", valuetext::percent);
    depth.label.setFont (monospacedFont (sectionkit::smallLabelFontHeight));

    groupButton.setClickingTogglesState (true);
    groupButton.onClick = [this] { onGroupClicked(); };
    addAndMakeVisible (groupButton);
    addAndMakeVisible (display);

    // Shows the preset the steps already match, or -1 for an empty box, without notification so
    // that opening the editor never rewrites the steps.
    presetBox.setSelectedItemIndex (findMatchingShapePreset(), juce::dontSendNotification);

    // Brings the rate area into line with SHAPER_SYNC before the first paint; the 8 Hz timer keeps
    // it there afterwards.
    sync.adoptCurrentSync();
    updateSyncDisplay();
    startTimerHz (8);
}

VolumeShaperSection::~VolumeShaperSection() = default;

//==============================================================================
void VolumeShaperSection::writeStep (int step, float value)
{
    // Steps outside 0 to numSteps - 1 are ignored, which also keeps the array index in bounds.
    if (step < 0 || step >= VolumeShaper::numSteps)
        return;

    // The level is clamped to 0..1 and converted to the parameter's normalised range.
    // setValueNotifyingHost lets the host record the change and the processor's listener copy it
    // into the shaper.
    if (auto* parameter = stepParameters[(size_t) step])
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (juce::jlimit (0.0f, 1.0f, value)));
}

int VolumeShaperSection::findMatchingShapePreset() const
{
    // Without a shaper there is nothing to compare, so the box stays empty.
    if (shaper == nullptr)
        return -1;

    for (int p = 0; p < numShapePresets; ++p)
    {
        const auto& levels = shapePresets[(size_t) p].steps;
        auto matches = true;

        // The loop stops at the first step outside presetTolerance. For example, a step at 0.52
        // against a level of 0.5 differs by about 0.02 and still matches, while 0.53 does not.
        // Relaxed loads suffice because only a current snapshot for display is needed.
        for (int i = 0; i < VolumeShaper::numSteps && matches; ++i)
            matches = std::abs ((double) shaper->steps[i].load (std::memory_order_relaxed) - (double) levels[(size_t) i])
                        <= presetTolerance;

        if (matches)
            return p;
    }

    return -1;
}

void VolumeShaperSection::applyShapePreset (int index)
{
    // Indices outside the list, including -1 from an empty box, do nothing.
    if (index < 0 || index >= numShapePresets)
        return;

    for (int i = 0; i < VolumeShaper::numSteps; ++i)
    {
        const auto value = juce::jlimit (0.0f, 1.0f, shapePresets[(size_t) index].steps[(size_t) i]);

        // A step with a parameter goes through writeStep. A step without one is stored straight
        // into the shaper, and the host never hears of that change.
        if (stepParameters[(size_t) i] != nullptr)
            writeStep (i, value);
        else if (shaper != nullptr)
            shaper->steps[i].store (value, std::memory_order_relaxed);
    }
}

//==============================================================================
void VolumeShaperSection::updateSyncDisplay()
{
    // When sync.update returns false, the label shows the free rate formatted from SHAPER_RATE's
    // raw value.
    if (! sync.update (rate.knob, rate.label))
        rate.label.setText (valuetext::shaperRate (rateValue.get()), juce::dontSendNotification);
}

void VolumeShaperSection::onGroupClicked()
{
    // The toggle state drives the display's grouping. The button then names the mode a click would
    // switch to: x1 while grouped, x4 while not.
    display.grouped = groupButton.getToggleState();
    display.repaint();
    groupButton.setButtonText (display.grouped ? "x1" : "x4");
}

//==============================================================================
VolumeShaperSection::Layout VolumeShaperSection::computeLayout (juce::Rectangle<int> bounds)
{
    // Carves the bounds from the outside in. For 300 × 200 bounds, the 2 px margin leaves 296 ×
    // 196 at (2,2), the header takes y 4 to 22, and the bottom row takes y 158 to 198. After the
    // gaps, the display spans y 24 to 156, which is 132 px high.
    Layout layout;
    auto area = bounds.reduced (2);

    area.removeFromTop (2);
    auto header = area.removeFromTop (18);
    header.removeFromLeft (4);
    layout.onSwitch = header.removeFromLeft (44);
    header.removeFromLeft (4);
    layout.groupButton = header.removeFromRight (28);
    header.removeFromRight (4);
    // With 300 px bounds, the header runs from x 2 to 298. After the on switch (x 6 to 50) and the
    // group button (x 270 to 298), the box gets x 62 to 258 and is 16 px high.
    layout.presetBox = header.reduced (8, 1);

    area.removeFromTop (2);
    auto row = area.removeFromBottom (40);
    area.removeFromBottom (2);
    layout.display = area;

    row.removeFromLeft (4);
    // Each switch is a 56 × 18 box centred in the 40 px row; with 300 px bounds, retrig spans x 6
    // to 62 and sync spans x 66 to 122.
    layout.retrigSwitch = row.removeFromLeft (56).withSizeKeepingCentre (56, 18);
    row.removeFromLeft (4);
    layout.syncSwitch = row.removeFromLeft (56).withSizeKeepingCentre (56, 18);
    // Rate and depth split the rest. With 300 px bounds that is 176 px, giving 88 each; with an
    // odd width, depth gets the extra pixel.
    layout.rate = row.removeFromLeft (row.getWidth() / 2);
    layout.depth = row;
    return layout;
}

void VolumeShaperSection::resized()
{
    const auto layout = computeLayout (getLocalBounds());
    onSwitch.setBounds (layout.onSwitch);
    presetBox.setBounds (layout.presetBox);
    groupButton.setBounds (layout.groupButton);
    display.setBounds (layout.display);
    retrigSwitch.setBounds (layout.retrigSwitch);
    sync.syncSwitch.setBounds (layout.syncSwitch);
    rate.setBounds (layout.rate);
    // This must follow rate.setBounds, because the division knob and its label are laid over the
    // rate knob's and label's fresh bounds.
    sync.setBounds (rate.knob.getBounds(), rate.label.getBounds());
    depth.setBounds (layout.depth);
}

void VolumeShaperSection::timerCallback()
{
    updateSyncDisplay();
    depth.showValueWhileHeld();

    // Reselects only when the match differs, and silently, so the box follows whatever changed the
    // steps without calling applyShapePreset; a match of -1 clears the box.
    if (const auto match = findMatchingShapePreset(); match != presetBox.getSelectedItemIndex())
        presetBox.setSelectedItemIndex (match, juce::dontSendNotification);
}
