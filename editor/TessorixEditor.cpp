// TessorixEditor: construction, the 5 Hz timer, keyboard undo, lock boxes, theme, destruction.

#include "editor/TessorixEditor.h"

#include "editor/EditorPreferences.h"
#include "online/CloudSyncGate.h"
#include "presets/EmbeddedResources.h"

namespace
{
// One home-page knob: the parameter ID its slider attachment binds, the text of the label beneath
// it, and the LFO destination its modulation attaches to. buildHomeControls reads these rows by
// index, so row order decides which element of homeKnobs gets which parameter.
struct HomeKnobRow
{
    const char* parameter;
    const char* label;
    bb::LFODest destination; // the LFO destination this knob shows and accepts
};

// Six rows, one per element of homeKnobs; buildHomeControls walks this array up to
// homeKnobs.size(), so the two must grow together.
constexpr HomeKnobRow homeKnobRows[] = {
    { "VOLUME", "Volume", bb::lfoDestVolume }, { "DRIVE", "Drive", bb::lfoDestDrive },
    { "VORTEX", "Vortex", bb::lfoDestVortex }, { "PLASMA", "Plasma", bb::lfoDestPlasma },
    { "DISP_AMT", "Fold", bb::lfoDestFold }, { "HELIX", "Helix", bb::lfoDestHelix },
};

// One home-page effect: a toggle parameter bound to an LED button, a mix parameter bound to a
// knob, the text shared by the toggle and its label, and the mix knob's LFO destination.
struct EffectRow
{
    const char* toggleParameter;
    const char* mixParameter;
    const char* name;
    bb::LFODest destination;
};

// Four rows, indexed up to effectToggles.size() alongside effectMixKnobs, effectLabels and both
// attachment arrays.
constexpr EffectRow effectRows[] = {
    { "DLY_ON", "DLY_MIX", "Delay", bb::lfoDestDlyMix }, { "REV_ON", "REV_MIX", "Reverb", bb::lfoDestRevMix },
    { "LIQ_ON", "LIQ_MIX", "Liquid", bb::lfoDestLiqMix }, { "RUB_ON", "RUB_MIX", "Rubber", bb::lfoDestRubMix },
};

constexpr int statusToastDuration = 40; // ticks of the 5 Hz timer: 8 seconds
// The line limit handed to Toast::sizeFor for status notices.
constexpr int maxStatusToastLines = 3;
} // namespace

//==============================================================================
TessorixEditor::SettingsButton::SettingsButton()
    : juce::TextButton (juce::String::fromUTF8 ("\xe2\x98\xb0"))
{
}

void TessorixEditor::SettingsButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    getLookAndFeel().drawButtonBackground (g, *this, findColour (on ? buttonOnColourId : buttonColourId), highlighted, down);

    const auto centre = getLocalBounds().toFloat().getCentre();
    g.setColour (findColour (on ? textColourOnId : textColourOffId));
    for (int bar = -1; bar <= 1; ++bar)
        g.fillRoundedRectangle (centre.x - 7.0f, centre.y + (float) bar * 4.5f - 0.8f, 14.0f, 1.6f, 0.8f);
}

// Members are constructed in declaration order, and this one comes before lookAndFeel and every
// section. The saved theme is therefore in themeIsDark and themePalette before any of them reads a
// colour.
TessorixEditor::ThemePreferenceLoader::ThemePreferenceLoader()
{
    TessorixLookAndFeel::loadThemePreference();
}

TessorixEditor::TessorixEditor (TessorixProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    // Gives knobs reached through the context access to the processor's voice parameter block.
    modContext.voiceBlock = &audioProcessor.voiceParameters;
    // Remembers the starting theme, so the timer re-applies the theme only when themeIsDark later
    // differs from it.
    lastDarkFlag = themeIsDark.load();

    setLookAndFeel (&lookAndFeel);
    // Also becoming the default look and feel means components without this editor as a parent
    // draw with it too. The destructor clears the default only if it is still this one.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::Typeface::clearTypefaceCache(); // faces resolved through an earlier default are cached
    lookAndFeel.applyColourIds();

    using Components = std::initializer_list<juce::Component*>;

    addAndMakeVisible (presetBar);
    for (auto* section : Components { &mod1Section, &mod2Section, &carrierSection, &macroSection, &filterSection,
                                      &pitchEnvSection, &effectSection, &shaperSection, &visualiser, &lfoSection,
                                      &globalSection })
        addAndMakeVisible (section);

    // Shared setup for both notices. They are added hidden, and they ignore the mouse so the
    // controls beneath stay usable.
    auto setUpToast = [this] (bb::Toast& toast, float fontHeight, juce::uint32 colour)
    {
        toast.setJustificationType (juce::Justification::centred);
        toast.setFont (monospacedFont (fontHeight, juce::Font::bold));
        toast.setColour (juce::Label::backgroundColourId, juce::Colour (colour));
        toast.setColour (juce::Label::textColourId, juce::Colours::white);
        toast.setInterceptsMouseClicks (false, false);
        addChildComponent (toast);
    };
    setUpToast (statusToast, 12.0f, 0xcc8b2c2c);
    setUpToast (newerVersionBadge, 11.0f, 0xcca65e00);
    newerVersionBadge.setText ("MADE WITH NEWER VERSION", juce::dontSendNotification);

    applyThemeImages();
    addAndMakeVisible (advancedImage);
    addAndMakeVisible (logoImage);

    for (auto* label : { &algorithmLabel, &octaveLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setFont (monospacedFont (10.0f));
    }
    // Each stepper pair moves its value by one in either direction. The labels are filled right
    // away and then kept current by the timer.
    algorithmDownButton.onClick = [this] { stepAlgorithm (-1); };
    algorithmUpButton.onClick = [this] { stepAlgorithm (+1); };
    octaveDownButton.onClick = [this] { stepOctave (-1); };
    octaveUpButton.onClick = [this] { stepOctave (+1); };
    updateAlgorithmLabel();
    updateOctaveLabel();
    for (auto* c : Components { &algorithmDownButton, &algorithmLabel, &algorithmUpButton, &octaveDownButton, &octaveLabel,
                                &octaveUpButton })
        addAndMakeVisible (c);

    // Hooks up the preset bar and overlay callbacks. The overlays are added hidden; their setters
    // show them.
    wireCallbacks();
    addChildComponent (presetOverlay);
    addChildComponent (saveOverlay);
    addChildComponent (updateOverlay);

    pageButton.onClick = [this] { onPageButton(); };
    menuButton.onClick = [this] { showSettingsMenu(); };
    addAndMakeVisible (pageButton);
    addAndMakeVisible (menuButton);

    buildHomeControls();
    updateFxLabelColours();

    // The badge starts from the processor's flag; timerCallback then follows any change to it.
    newerVersionBadge.setVisible (audioProcessor.newerSchemaVersion.load() != 0);
    // Starts from the current count, so a state load that happened before the editor opened does
    // not trigger refreshAfterPresetLoad on the first tick.
    lastStateLoadCount = audioProcessor.stateLoadCounter.load();

    // Drives the polling in timerCallback, one tick every 200 ms.
    startTimerHz (5);
    setWantsKeyboardFocus (true);
    setSize (editorlayout::editorWidth, editorlayout::editorHeight);

    // A negative cache means the preference file has not been read yet in this process. It is read
    // once and stored as 1 or 0, so a reopened editor reuses the processor's value.
    if (audioProcessor.openAdvancedCache.load() < 0)
        audioProcessor.openAdvancedCache = readOpenAdvancedPreference() ? 1 : 0;
    setAdvancedPage (audioProcessor.openAdvancedCache.load() > 0);

    // The same pattern for zoom: a value of zero or less means unread. persist is false, so
    // opening the editor never rewrites the preference file.
    if (audioProcessor.uiZoomCache.load() <= 0.0f)
        audioProcessor.uiZoomCache = readUiZoomPreference();
    setUiZoom (audioProcessor.uiZoomCache.load(), false);

    // The visualiser shows only on the Home page with no overlay open; applyTheme uses the same
    // condition.
    visualiser.setVisible (! advancedPage && ! presetOverlayVisible && ! saveOverlayVisible);
    // Lays out once more now that the page and the zoom have been set.
    resized();

    bb::UpdateChecker::instance().startCheck(); // once per process; off without a site URL

    // Controls paint without a clip region of their own: their shadows spill over their bounds.
    walkTree (*this, [] (juce::Component& c)
    {
        // Runs after every child has been added, and walkTree reaches nested section controls as
        // well as direct children.
        if (dynamic_cast<juce::Slider*> (&c) != nullptr || dynamic_cast<juce::ToggleButton*> (&c) != nullptr
            || dynamic_cast<juce::TextButton*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr
            || dynamic_cast<juce::Label*> (&c) != nullptr)
            c.setPaintingIsUnclipped (true);
    });
    // The toasts are Labels, so the walk made them unclipped; this sets them back so their
    // painting stays inside their bounds.
    statusToast.setPaintingIsUnclipped (false);
    newerVersionBadge.setPaintingIsUnclipped (false);
    // Header items set explicitly; presetBar matches none of the types tested in the walk.
    for (auto* c : Components { &presetBar, &algorithmDownButton, &algorithmLabel, &algorithmUpButton, &octaveDownButton,
                                &octaveLabel, &octaveUpButton, &menuButton, &pageButton })
        c->setPaintingIsUnclipped (true);
}

TessorixEditor::~TessorixEditor()
{
    // Stops the timer first, so no tick runs while the editor is being torn down.
    stopTimer();
    // Leaves the shared context with no callback into this editor and no link drag marked as
    // running.
    modContext.onKnobPicked = nullptr;
    modContext.linkInProgress = false;
    // The cleared lambdas capture this and must not fire once the editor is gone.
    clearCallbacks();

    // A settings menu still open would deliver its result later: its callback holds only a safe
    // pointer, and the menu itself goes now, while the look and feel it draws with still exists.
    if (menuButton.getToggleState())
        juce::PopupMenu::dismissAllActiveMenus();

    // An offer on screen is offered again by the next window.
    if (updateOverlay.isVisible())
        bb::UpdateChecker::instance().requeueResult (updateOverlay.getOffer());
    // clearCallbacks does not cover this one, so it is cleared here after the offer has been
    // requeued.
    updateOverlay.onDismiss = nullptr;

    // Another editor that has since made its own look and feel the default keeps it.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // The look and feel is a member and is destroyed after this body, so components must stop
    // referring to it first.
    setLookAndFeel (nullptr);
}

void TessorixEditor::buildHomeControls()
{
    auto& tree = audioProcessor.parameters;

    // Knobs are added hidden with addChildComponent; page switching decides when they show.
    auto setUpKnob = [this, &tree] (ModSlider& knob, bb::LFODest destination)
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.attachModulation (tree, destination);
        addChildComponent (knob);
    };

    auto setUpLabel = [this] (juce::Label& label, const char* text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (monospacedFont (9.0f));
        // A starting colour only; updateFxLabelColours replaces it right after construction and
        // again on every tick.
        label.setColour (juce::Label::textColourId, themePalette[ThemeColour::accent]);
        addChildComponent (label);
    };

    for (size_t i = 0; i < homeKnobs.size(); ++i)
    {
        const auto& row = homeKnobRows[i];
        setUpKnob (homeKnobs[i], row.destination);
        homeKnobAttachments[i] = std::make_unique<SliderAttachment> (tree, row.parameter, homeKnobs[i]);

        // Alt + double-click returns the knob to the parameter's default. getDefaultValue is
        // normalised 0 to 1, and convertFrom0to1 maps it into the parameter's own range. An
        // unknown ID leaves the knob without a reset.
        if (auto* parameter = tree.getParameter (row.parameter))
            homeKnobs[i].setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                                    juce::ModifierKeys::altModifier);

        setUpLabel (homeKnobLabels[i], row.label);
    }

    for (size_t i = 0; i < effectToggles.size(); ++i)
    {
        const auto& row = effectRows[i];
        effectToggles[i].setButtonText (row.name);
        addChildComponent (effectToggles[i]);
        effectToggleAttachments[i] = std::make_unique<ButtonAttachment> (tree, row.toggleParameter, effectToggles[i]);

        setUpKnob (effectMixKnobs[i], row.destination);
        effectMixAttachments[i] = std::make_unique<SliderAttachment> (tree, row.mixParameter, effectMixKnobs[i]);

        setUpLabel (effectLabels[i], row.name);
    }
}

void TessorixEditor::wireCallbacks()
{
    presetBar.onRandomize = [this]
    {
        // Panels whose bit is set in lockMask keep their values. The algorithm label is refreshed
        // at once rather than on the next tick, up to 200 ms later.
        randomizer.randomize (lockMask);
        updateAlgorithmLabel();
    };
    presetBar.onMutate = [this] (float amount)
    {
        randomizer.mutate (amount, lockMask);
        updateAlgorithmLabel();
    };
    presetBar.onPresetChanged = [this] { refreshAfterPresetLoad(); };
    // Clicking the name toggles the browser. Closing it this way stops any preview first and shows
    // the current name again.
    presetBar.onPresetNameClicked = [this]
    {
        if (! presetOverlayVisible)
        {
            setPresetOverlayVisible (true);
            return;
        }

        presetOverlay.stopPreview();
        setPresetOverlayVisible (false);
        presetBar.refreshPresetName();
    };

    // Loading and cancelling close the overlay the same way.
    presetOverlay.onLoadAndClose = presetOverlay.onCancelAndClose = [this]
    {
        setPresetOverlayVisible (false);
        presetBar.refreshPresetName();
    };
    // A load from inside the browser updates the bar and the panels while the overlay stays open.
    presetOverlay.onPresetLoaded = [this]
    {
        presetBar.refreshPresetName();
        refreshAfterPresetLoad();
    };

    presetBar.onSaveClicked = [this] { setSaveOverlayVisible (! saveOverlayVisible); };
    saveOverlay.onSaved = [this]
    {
        setSaveOverlayVisible (false);
        presetBar.refreshPresetName();
        lastStateLoadCount = audioProcessor.stateLoadCounter.load(); // a save is not a load
    };
    saveOverlay.onCancelled = [this] { setSaveOverlayVisible (false); };

    updateOverlay.onDismiss = [this] { hideUpdateOverlay(); };
}

// Empties every callback set in the constructor and in wireCallbacks except
// updateOverlay.onDismiss, which the destructor clears after using the overlay.
void TessorixEditor::clearCallbacks()
{
    for (auto* button : std::initializer_list<juce::Button*> { &algorithmDownButton, &algorithmUpButton, &octaveDownButton,
                                                              &octaveUpButton, &pageButton, &menuButton })
        button->onClick = nullptr;

    presetBar.onRandomize = nullptr;
    presetBar.onMutate = nullptr;
    presetBar.onPresetChanged = nullptr;
    presetBar.onPresetNameClicked = nullptr;
    presetBar.onSaveClicked = nullptr;
    presetOverlay.onLoadAndClose = presetOverlay.onCancelAndClose = presetOverlay.onPresetLoaded = nullptr;
    saveOverlay.onSaved = saveOverlay.onCancelled = nullptr;
}

// After any load, the LFO panel shows its first LFO and the three oscillator panels leave their
// harmonic views.
void TessorixEditor::refreshAfterPresetLoad()
{
    lfoSection.selectLfo (0);
    mod1Section.leaveHarmonicView();
    mod2Section.leaveHarmonicView();
    carrierSection.leaveHarmonicView();
}

//==============================================================================
void TessorixEditor::timerCallback()
{
    repaint (0, 0, 1, 1); // keeps the visualiser's activity stamp fresh through paint()

    updateAlgorithmLabel();
    updateOctaveLabel();

    // Sets the spinner every tick from the sync gate; SyncIndicator runs its own faster timer
    // while it fades.
    presetBar.getSyncIndicator().setActive (CloudSyncGate::instance().isSyncInProgress());

    // Closes the current undo transaction on every tick, so parameter edits are grouped in slices
    // of at most 200 ms.
    audioProcessor.undoManager.beginNewTransaction();

    // A new message replaces any notice on screen and restarts the countdown at 40 ticks.
    if (const auto message = audioProcessor.takeStatusMessage(); message.isNotEmpty())
    {
        statusToast.setText (message, juce::dontSendNotification);
        statusToastTicks = statusToastDuration;
        statusToast.setVisible (true);
        statusToast.toFront (false);

        // One line of at most 520 pixels; a longer text wraps, and the notice grows upwards from
        // its bottom edge, up to three lines and the editor's width.
        const auto size = bb::Toast::sizeFor (message, statusToast.getFont(), juce::jmin (getWidth() - 40, 520),
                                              getWidth() - 40, maxStatusToastLines);
        // Centred horizontally, with its bottom edge 10 px above the editor's bottom. For example,
        // with a width of 920 and size.x of 400, x is 260.
        statusToast.setBounds (getWidth() / 2 - size.x / 2, getHeight() - 10 - size.y, size.x, size.y);
        repaint();
    }

    // Counts down only while positive. A notice set to 40 is hidden on the 40th tick after it
    // appears, 8 seconds later.
    if (statusToastTicks > 0 && --statusToastTicks == 0)
        statusToast.setVisible (false);

    // Acts only when the flag and the badge disagree, then lays the editor out again.
    if (const bool newer = audioProcessor.newerSchemaVersion.load() != 0; newer != newerVersionBadge.isVisible())
    {
        newerVersionBadge.setVisible (newer);
        resized();
    }

    // The theme changed without going through this editor's own switch. applyTheme(false) leaves
    // the visualiser shown.
    if (themeIsDark.load() != lastDarkFlag)
        applyTheme (false);

    // Only one offer at a time: the checker is polled only while no offer is on screen.
    if (! updateOverlay.isVisible())
        if (const auto offer = bb::UpdateChecker::instance().pollResult())
            showUpdateOverlay (*offer);

    // Refreshes the preset name only when the dirty flag changes, not on every tick.
    if (const bool dirty = audioProcessor.presetDirty.load() != 0; dirty != lastDirtyFlag)
    {
        lastDirtyFlag = dirty;
        presetBar.refreshPresetName();
    }

    // A changed count means the processor's state was replaced, for example by the host, so the
    // panels are reset as after a preset load.
    if (const int loads = audioProcessor.stateLoadCounter.load(); loads != lastStateLoadCount)
    {
        lastStateLoadCount = loads;
        refreshAfterPresetLoad();
    }

    updateFxLabelColours();
}

// The dark theme uses the accent as it is; the light theme uses it darkened by a quarter for
// contrast on the lighter background.
void TessorixEditor::updateFxLabelColours()
{
    const auto accent = themePalette[ThemeColour::accent];
    const auto colour = themeIsDark.load() ? accent : accent.darker (0.25f);

    for (auto& label : homeKnobLabels)
        label.setColour (juce::Label::textColourId, colour);
    for (auto& label : effectLabels)
        label.setColour (juce::Label::textColourId, colour);
}

void TessorixEditor::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    // Called whether the drag was dropped on a knob or not, so a link never stays marked as
    // running.
    modContext.linkInProgress = false;
}

//==============================================================================
bool TessorixEditor::keyPressed (const juce::KeyPress& key)
{
    // On X11, Ctrl+Z arrives as 'z' and Ctrl+Shift+Z as 'Z'.
    if (! key.getModifiers().isCommandDown() || juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) != 'Z')
    {
        // The preset overlay never takes the focus itself: the arrows, Return and Escape that
        // reach the window are its own.
        return presetOverlayVisible && presetOverlay.keyPressed (key);
    }

    // A focused text field keeps Ctrl+Z for its own text; returning false passes the key on.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false; // text fields keep their own undo

    auto& undo = audioProcessor.undoManager;

    // Command+Shift+Z redoes; the return value reports whether anything was redone.
    if (key.getModifiers().isShiftDown())
        return undo.redo();

    // Closes the transaction first, so edits since the last tick form one completed step that undo
    // reverts as a whole.
    undo.beginNewTransaction();
    return undo.undo();
}

void TessorixEditor::mouseDown (const juce::MouseEvent& event)
{
    // Lock boxes exist only on the Advanced page and are hidden behind either overlay.
    if (advancedPage && ! presetOverlayVisible && ! saveOverlayVisible && event.mods.isLeftButtonDown())
    {
        // lockBoxAt gives the index of the panel whose lock box contains the point, or a negative
        // value for none.
        const int panel = editorlayout::lockBoxAt (panelBounds, event.getPosition());

        if (panel >= 0)
        {
            // Toggles that panel's bit in lockMask; for example, panel 3 flips bit value 8. The
            // randomizer reads lockMask.
            lockMask ^= 1u << (juce::uint32) panel;
            // Repaints only that panel's header strip, where the lock icon sits.
            repaint (editorlayout::panelHeaderStrip (panelBounds[(size_t) panel]));
            return;
        }
    }

    juce::AudioProcessorEditor::mouseDown (event);
}

//==============================================================================
void TessorixEditor::applyTheme (bool userSwitch)
{
    lastDarkFlag = themeIsDark.load();

    // A user's switch hides the visualiser, and the async call below shows it again once the
    // switch has been painted.
    if (userSwitch)
        visualiser.setVisible (false);

    lookAndFeel.applyColourIds();
    applyThemeImages();
    updateOverlay.applyThemeColours();
    repaint();

    // sendLookAndFeelChange makes every descendant pick up the new colour ids set by
    // applyColourIds just above.
    sendLookAndFeelChange(); // reaches every descendant
    visualiser.triggerRepaint();

    if (userSwitch)
    {
        // The SafePointer drops the call if the editor closes first. The visualiser returns only
        // if the page and overlays still allow it.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<TessorixEditor> (this)]
        {
            if (safe != nullptr && ! safe->advancedPage && ! safe->presetOverlayVisible && ! safe->saveOverlayVisible)
                safe->visualiser.setVisible (true);
        });
    }
}

void TessorixEditor::applyThemeImages()
{
    const bool dark = themeIsDark.load();
    const auto placement = juce::RectanglePlacement::centred;

    // Each theme has its own images; ImageCache decodes each embedded image once and hands back
    // the cached copy on later switches.
    advancedImage.setImage (dark ? juce::ImageCache::getFromMemory (BinaryData::tessorix_advanced_dark_png, BinaryData::tessorix_advanced_dark_pngSize)
                                 : juce::ImageCache::getFromMemory (BinaryData::tessorix_advanced_light_png, BinaryData::tessorix_advanced_light_pngSize),
                            placement);
    logoImage.setImage (dark ? juce::ImageCache::getFromMemory (BinaryData::tessorix_logo_neutral_dark_png, BinaryData::tessorix_logo_neutral_dark_pngSize)
                             : juce::ImageCache::getFromMemory (BinaryData::tessorix_logo_neutral_png, BinaryData::tessorix_logo_neutral_pngSize),
                        placement);
}

// Depth-first and pre-order: each child is visited before its own children. The parent itself is
// never visited.
void TessorixEditor::walkTree (juce::Component& parent, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : parent.getChildren())
    {
        visit (*child);
        walkTree (*child, visit);
    }
}
