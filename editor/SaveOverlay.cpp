/*
 * The "Save Preset" dialog: a name field, a row of category buttons, Cancel and Save, placed by
 * the static computeLayout for both resized and paint. commitSave is the one path for Return and
 * the Save button: it refuses an empty, factory or unusable name, asks for a second press when
 * TessorixProcessor::findSaveTarget reports the name's own file, then saves, rescans, selects the
 * new preset and calls onSaved. Three pieces of state drive the look: flashing and
 * confirmingOverwrite pick the field colour in styleNameField, and message is painted below the
 * buttons. Any edit to the name clears the message and the confirmation, and open must run each
 * time the dialog is shown.
 */
#include "SaveOverlay.h"

#include "TessorixLookAndFeel.h"
#include "TextLines.h"

SaveOverlay::SaveOverlay (TessorixProcessor& p)
    : processor (p)
{
    // The overlay itself takes no focus, leaving the keys with the name field.
    setWantsKeyboardFocus (false);

    nameField.setFont (monospacedFont (14.0f));
    nameField.setJustification (juce::Justification::centredLeft);
    TessorixLookAndFeel::styleTextEditor (nameField);
    styleNameField();
    nameField.onReturnKey = [this] { commitSave(); };
    nameField.onEscapeKey = [this] { cancel(); };
    // Any edit drops the refusal text and the pending overwrite, so a changed name has to be
    // confirmed afresh.
    nameField.onTextChange = [this]
    {
        clearMessage();

        if (confirmingOverwrite)
            setConfirming (false);
    };
    addAndMakeVisible (nameField);

    const auto& names = presetCategoryOrder();

    for (size_t i = 0; i < categoryButtons.size(); ++i)
    {
        auto& button = categoryButtons[i];
        button.setButtonText (names[(int) i]);
        // The lambda holds a reference into the categoryButtons array member, which lives as long
        // as the overlay; the clicked button's own text becomes the category.
        button.onClick = [this, &button]
        {
            category = button.getButtonText();
            updateCategoryColours();
            repaint();
        };
        addAndMakeVisible (button);
    }

    saveButton.onClick = [this] { commitSave(); };
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (saveButton);

    // Only the name field takes the keyboard: a focused button would turn Return into its click.
    for (auto* button : std::initializer_list<juce::Button*> { &saveButton, &cancelButton })
        button->setWantsKeyboardFocus (false);

    for (auto& button : categoryButtons)
        button.setWantsKeyboardFocus (false);

    updateCategoryColours();
}

//==============================================================================
SaveOverlay::Layout SaveOverlay::computeLayout (juce::Rectangle<int> bounds)
{
    // Worked at 600x400: blockWidth min(560, 400) = 400, blockX 100, top 120, fieldY 150 and
    // innerWidth 360; Cancel lands at x 214 and Save 92 px to its right at 306, the two 80 px
    // buttons and their 12 px gap (172 px) centred in the block.
    Layout layout;
    const auto blockWidth = juce::jmin (bounds.getWidth() - 40, 400);
    const auto blockX = bounds.getX() + (bounds.getWidth() - blockWidth) / 2;
    const auto top = bounds.getY() + (bounds.getHeight() - 160) / 2;
    const auto fieldY = top + 30;
    const auto innerWidth = juce::jmax (blockWidth - 40, 0);

    layout.block = { blockX, top, blockWidth, 160 };
    layout.title = { blockX, top, blockWidth, 30 };
    layout.nameField = { blockX + 20, fieldY, innerWidth, 32 };

    juce::Rectangle<int> row (blockX + 20, fieldY + 48, innerWidth, 28);
    // Each button gets an eighth of the inner width less 40 px and is followed by a 6 px gap;
    // removeFromLeft takes them from the row left to right.
    const auto buttonWidth = (innerWidth - 40) / 8;

    for (auto& r : layout.categories)
    {
        r = row.removeFromLeft (buttonWidth);
        row.removeFromLeft (6);
    }

    layout.cancel = { blockX + (blockWidth - 172) / 2, fieldY + 96, 80, 30 };
    layout.save = layout.cancel.translated (92, 0);
    // Room for maxMessageLines lines of messageLineHeight, 5 x 15 = 75 px, starting 138 px below
    // the field's top.
    layout.message = { blockX + 20, fieldY + 138, innerWidth, maxMessageLines * messageLineHeight };
    return layout;
}

void SaveOverlay::resized()
{
    const auto layout = computeLayout (getLocalBounds());

    nameField.setBounds (layout.nameField);

    for (size_t i = 0; i < categoryButtons.size(); ++i)
        categoryButtons[i].setBounds (layout.categories[i]);

    cancelButton.setBounds (layout.cancel);
    saveButton.setBounds (layout.save);
}

void SaveOverlay::paint (juce::Graphics& g)
{
    g.fillAll (colourOf (ThemeColour::background));

    const auto layout = computeLayout (getLocalBounds());
    g.setFont (monospacedFont (14.0f, juce::Font::bold));
    // While confirming, the title asks about overwriting in the confirm colour instead of reading
    // "Save Preset".
    g.setColour (confirmingOverwrite ? juce::Colour (confirmColour) : colourOf (ThemeColour::text));
    g.drawText (confirmingOverwrite ? "Overwrite existing preset?" : "Save Preset", layout.title,
                juce::Justification::centred, true);

    if (message.isNotEmpty())
    {
        // From the top of its area down, each line centred.
        const auto font = messageFont();
        const auto lines = breakIntoLines (message, font, (float) layout.message.getWidth(), maxMessageLines);
        g.setFont (font);
        g.setColour (juce::Colour (refusedColour));
        drawLines (g, lines, layout.message.withHeight (lines.size() * messageLineHeight), juce::Justification::centred,
                   messageLineHeight);
    }
}

juce::Font SaveOverlay::messageFont()
{
    return monospacedFont (11.0f);
}

void SaveOverlay::lookAndFeelChanged()
{
    // Colours and fonts come from the look and feel, so the field's text, placeholder and category
    // colours are reapplied; applyFontToAllText re-fonts text already typed.
    styleNameField();
    nameField.applyFontToAllText (monospacedFont (14.0f));
    updateCategoryColours();
    repaint();
}

//==============================================================================
void SaveOverlay::open()
{
    // Clearing flashing and bumping flashGeneration ends a flash from the last opening; its
    // pending timer then sees a newer generation and does nothing.
    flashing = false;
    ++flashGeneration;
    setConfirming (false);
    clearMessage();
    // Set without notification, so onTextChange does not run for the suggested name.
    nameField.setText (processor.getSuggestedPresetName(), false);

    category = "Bass";
    const auto& list = processor.presetList;

    // The current preset's category is kept only when the index is valid and presetCategoryOrder
    // contains it; otherwise "Bass" stays.
    if (const auto index = processor.presetIndex; index >= 0 && index < (int) list.size())
        if (const auto& current = list[(size_t) index].category; presetCategoryOrder().contains (current))
            category = current;

    updateCategoryColours();
    styleNameField();
    nameField.moveCaretToEnd();
    nameField.grabKeyboardFocus();
    repaint();
}

void SaveOverlay::commitSave()
{
    const auto name = nameField.getText().trim();

    // An empty or all-space name does nothing at all, not even a flash.
    if (name.isEmpty())
        return;

    // A factory preset's name: the flash alone says no.
    const auto& list = processor.presetList;

    // Exact comparison against every factory entry, made before findSaveTarget so a factory name
    // never reaches the file checks.
    if (std::any_of (list.begin(), list.end(), [&] (const PresetEntry& e) { return e.isFactory && e.name == name; }))
    {
        flashRefusal();
        return;
    }

    // Decided before anything is asked: a name the save would refuse is refused here, with why.
    const auto target = processor.findSaveTarget (name);

    if (target.kind == TessorixProcessor::SaveTarget::Kind::noFileName)
    {
        refuse ("That name cannot be used as a file name.");
        return;
    }

    if (target.kind == TessorixProcessor::SaveTarget::Kind::otherPresetsFile)
    {
        refuse ("The preset \"" + target.otherPreset + "\" already uses that file name.");
        return;
    }

    // The preset in that file is replaced only after a second press.
    if (target.kind == TessorixProcessor::SaveTarget::Kind::ownFile && ! confirmingOverwrite)
    {
        // The first press only switches to confirming and returns; the second finds
        // confirmingOverwrite set and falls through. Other target kinds are saved straight away.
        setConfirming (true);
        return;
    }

    // Cleared before saving so a failed save does not leave the button reading Overwrite.
    setConfirming (false);

    // A failed save leaves the sound unsaved and the dialog open; the library has logged it and
    // left its message for the editor's notice.
    if (! processor.saveUserPreset (name, category))
    {
        flashRefusal();
        return;
    }

    // The rescan comes first so selectUserPreset can find the new preset by name; its result is
    // not used.
    processor.scanPresets();
    (void) processor.selectUserPreset (name);

    if (onSaved != nullptr)
        onSaved();
}

void SaveOverlay::cancel()
{
    setConfirming (false);
    clearMessage();

    if (onCancelled != nullptr)
        onCancelled();
}

//==============================================================================
void SaveOverlay::setConfirming (bool shouldConfirm)
{
    // Save's label and the field colour both follow this flag.
    confirmingOverwrite = shouldConfirm;
    saveButton.setButtonText (shouldConfirm ? "Overwrite" : "Save");
    styleNameField();
    repaint();
}

void SaveOverlay::styleNameField()
{
    const auto text = colourOf (ThemeColour::text);
    // Flashing outranks confirming, which outranks the normal colour, the text colour blended 30%
    // toward the background; applyColourToAllText recolours what is already typed.
    const auto colour = flashing ? juce::Colour (refusedColour)
                                 : confirmingOverwrite ? juce::Colour (confirmColour)
                                                       : text.interpolatedWith (colourOf (ThemeColour::background), 0.3f);

    nameField.setColour (juce::TextEditor::textColourId, colour);
    nameField.applyColourToAllText (colour);
    nameField.setTextToShowWhenEmpty ("Preset name...", text.withAlpha (0.35f));
    nameField.repaint();
}

void SaveOverlay::flashRefusal()
{
    flashing = true;
    styleNameField();

    // The generation is bumped as the timer is set, so a second flash within refusalFlashMs makes
    // the first timer's check fail and only the latest one restores the colour.
    juce::Timer::callAfterDelay (refusalFlashMs, [safe = juce::Component::SafePointer<SaveOverlay> (this),
                                                  generation = ++flashGeneration]
    {
        if (safe != nullptr && safe->flashGeneration == generation)
        {
            safe->flashing = false;
            safe->styleNameField();
        }
    });
}

void SaveOverlay::refuse (const juce::String& reason)
{
    // A refusal ends any pending overwrite, shows its reason and flashes the field.
    setConfirming (false);
    message = reason;
    flashRefusal();
    repaint();
}

void SaveOverlay::clearMessage()
{
    // Skips the repaint when there is nothing to clear, since onTextChange calls this on every
    // edit.
    if (message.isEmpty())
        return;

    message = {};
    repaint();
}

void SaveOverlay::updateCategoryColours()
{
    for (auto& button : categoryButtons)
    {
        // Both on and off text colours are set so the selected button shows the accent whatever
        // its toggle state.
        const auto colour = colourOf (button.getButtonText() == category ? ThemeColour::accent : ThemeColour::text);
        button.setColour (juce::TextButton::textColourOffId, colour);
        button.setColour (juce::TextButton::textColourOnId, colour);
    }
}
