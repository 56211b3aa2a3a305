/*
 * Builds the update offer overlay. Each button's handler records the choice in the checker or
 * opens the link, then calls dismiss, which hands over to the editor's onDismiss. show stores the
 * offer and lays out again, because whether the notes line exists changes the geometry.
 * computeLayout is the single source of that geometry: resized places the children from it, and
 * paint and mouseDown recompute the panel from the notes label's text the same way, so the drawn
 * panel, the hit test and the children agree.
 */
#include "UpdateOverlay.h"

#include "TessorixLookAndFeel.h"

namespace
{
    constexpr int panelWidth = 500;
    constexpr int panelCorner = 14;
}

UpdateOverlay::UpdateOverlay (bb::UpdateChecker& c, bb::BrowserLauncher launcher)
    : checker (c), launchBrowser (std::move (launcher))
{
    title.setJustificationType (juce::Justification::centred);
    title.setFont (monospacedFont (13.0f));
    notes.setJustificationType (juce::Justification::centred);
    notes.setFont (monospacedFont (10.0f));

    for (auto* label : { &title, &notes })
    {
        // Clicks on the labels fall through to this component, where mouseDown finds them inside
        // the panel and keeps the overlay open.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    skipButton.onClick = [this]
    {
        // The version is read at click time, so the offer last passed to show is the one skipped.
        checker.skipVersion (offer.version);
        dismiss();
    };

    remindButton.onClick = [this]
    {
        checker.snooze();
        dismiss();
    };

    downloadButton.onClick = [this]
    {
        // The checker keeps only strictly formed https links; openWebLink checks again before the
        // browser starts, so an offer from anywhere else cannot reach a shell either.
        if (const auto& link = offer.getWindowsUrl(); link.isNotEmpty())
            (void) bb::openWebLink (link, launchBrowser);

        dismiss();
    };

    for (auto* button : { &skipButton, &remindButton, &downloadButton })
    {
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    applyThemeColours();
}

void UpdateOverlay::show (const UpdateInfo& offerToShow)
{
    offer = offerToShow;
    title.setText ("Tessorix " + offer.version + " is available", juce::dontSendNotification);
    notes.setText (offer.notes, juce::dontSendNotification);

    // The panel's height follows the notes even when the bounds stay as they are.
    resized();
    repaint();
}

void UpdateOverlay::applyThemeColours()
{
    title.setColour (juce::Label::textColourId, colourOf (ThemeColour::text));
    notes.setColour (juce::Label::textColourId, colourOf (ThemeColour::text).withAlpha (0.55f));

    for (auto* button : { &skipButton, &remindButton, &downloadButton })
    {
        button->setColour (juce::TextButton::buttonColourId, colourOf (ThemeColour::background));
        button->setColour (juce::TextButton::textColourOffId, colourOf (ThemeColour::text));
        button->setColour (juce::TextButton::textColourOnId, colourOf (ThemeColour::text));
    }

    repaint();
}

//==============================================================================
UpdateOverlay::Layout UpdateOverlay::computeLayout (juce::Rectangle<int> bounds, bool withNotes)
{
    Layout layout;
    const auto height = withNotes ? 168 : 140;

    // For bounds of 920 x 615 with notes, the panel's top-left is (210, 223).
    layout.panel = { bounds.getX() + (bounds.getWidth() - panelWidth) / 2, bounds.getY() + (bounds.getHeight() - height) / 2,
                     panelWidth, height };

    const auto left = layout.panel.getX() + 24;
    const auto top = layout.panel.getY() + 20;
    layout.title = { left, top, 452, 24 };
    layout.notes = withNotes ? juce::Rectangle<int> (left, top + 28, 452, 20) : juce::Rectangle<int>();

    const auto buttonY = top + (withNotes ? 100 : 72);

    // Buttons step by 154, leaving 10-pixel gaps, so the row spans 452, the width of the title.
    for (size_t i = 0; i < layout.buttons.size(); ++i)
        layout.buttons[i] = { left + 154 * (int) i, buttonY, 144, 28 };

    return layout;
}

juce::Rectangle<int> UpdateOverlay::getPanelBounds() const
{
    // Uses the same notes test as resized, so painting and hit-testing match where the children
    // were put.
    return computeLayout (getLocalBounds(), notes.getText().isNotEmpty()).panel;
}

void UpdateOverlay::resized()
{
    const auto withNotes = notes.getText().isNotEmpty();
    const auto layout = computeLayout (getLocalBounds(), withNotes);

    title.setBounds (layout.title);
    notes.setVisible (withNotes);
    notes.setBounds (layout.notes);

    skipButton.setBounds (layout.buttons[0]);
    remindButton.setBounds (layout.buttons[1]);
    downloadButton.setBounds (layout.buttons[2]);
}

void UpdateOverlay::paint (juce::Graphics& g)
{
    const auto background = colourOf (ThemeColour::background);
    g.fillAll (background.withAlpha (0.72f));

    juce::Path panel;
    panel.addRoundedRectangle (getPanelBounds().toFloat(), (float) panelCorner);
    // Both shadows go under the panel before it is filled, so the fill hides their inner part.
    themeShadows[2].drawForPath (g, panel);
    themeShadows[3].drawForPath (g, panel);

    g.setColour (background);
    g.fillPath (panel);
}

void UpdateOverlay::mouseDown (const juce::MouseEvent& e)
{
    // Outside the panel: hidden, nothing recorded.
    if (! getPanelBounds().contains (e.getPosition()))
        dismiss();
}

void UpdateOverlay::dismiss()
{
    // With no handler set, the buttons still record the choice but the overlay stays.
    if (onDismiss != nullptr)
        onDismiss();
}
