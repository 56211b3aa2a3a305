// TessorixEditor: layout, paint, the pages and overlays, the steppers.

#include "editor/TessorixEditor.h"

#include "editor/ParameterValue.h"

using namespace editorlayout;

// The ten panels in one fixed order. Index i pairs each section with panelBounds[i], panelTitle(i,
// ...) and bit i of lockMask, so reordering this list changes which bounds, title and lock each
// panel gets.
std::array<juce::Component*, numPanels> TessorixEditor::panelSections()
{
    return { &mod1Section, &mod2Section, &carrierSection, &macroSection, &lfoSection,
             &filterSection, &pitchEnvSection, &effectSection, &shaperSection, &globalSection };
}

//==============================================================================
void TessorixEditor::resized()
{
    // The update overlay covers the whole editor, not just overlayArea, and is raised so that
    // everything laid out below stays under it.
    if (updateOverlay.isVisible())
    {
        updateOverlay.setBounds (getLocalBounds());
        updateOverlay.toFront (false);
    }

    const auto header = layoutHeader (getLocalBounds());
    algorithmDownButton.setBounds (header.algorithmDown);
    algorithmLabel.setBounds (header.algorithmLabel);
    algorithmUpButton.setBounds (header.algorithmUp);
    octaveDownButton.setBounds (header.octaveDown);
    octaveLabel.setBounds (header.octaveLabel);
    octaveUpButton.setBounds (header.octaveUp);
    menuButton.setBounds (header.menuButton);
    pageButton.setBounds (header.pageButton);

    // The reserved width must be set before the bar's bounds, because the badge is then placed in
    // the area the bar reserves for it.
    presetBar.setReservedWidth (newerVersionBadge.isVisible() ? 180 : 0);
    presetBar.setBounds (header.presetBar);
    if (newerVersionBadge.isVisible())
        newerVersionBadge.setBounds (presetBar.getReservedArea());

    // Kept so that showBodyOverlay can place an overlay here before opening it.
    overlayArea = header.overlayArea;

    if (advancedPage)
    {
        const auto page = layoutAdvancedPage (overlayArea);
        // A zero-sized visualiser takes no space on the Advanced page.
        visualiser.setBounds ({});
        panelBounds = page.panels;

        // Each section gets sectionBounds of its panel, while panelBounds keeps the full rectangle
        // for paint's panel and lock drawing.
        const auto sections = panelSections();
        for (size_t i = 0; i < sections.size(); ++i)
            sections[i]->setBounds (sectionBounds (panelBounds[i]));

        advancedImage.setBounds (page.image);
    }
    else
    {
        const auto page = layoutHomePage (overlayArea);
        visualiser.setBounds (page.visualiser);

        // page.knobs and page.effects must hold at least as many entries as homeKnobs and
        // effectToggles.
        for (size_t i = 0; i < homeKnobs.size(); ++i)
        {
            homeKnobs[i].setBounds (page.knobs[i].knob);
            homeKnobLabels[i].setBounds (page.knobs[i].label);
        }

        for (size_t i = 0; i < effectToggles.size(); ++i)
        {
            effectToggles[i].setButtonText ({}); // the label under the knob names the effect
            effectToggles[i].setBounds (page.effects[i].toggle);
            effectMixKnobs[i].setBounds (page.effects[i].knob);
            effectLabels[i].setBounds (page.effects[i].label);
        }

        logoImage.setBounds (page.logo);
    }

    // Only an open overlay is resized; showBodyOverlay sets the bounds when one opens.
    if (presetOverlayVisible)
        presetOverlay.setBounds (overlayArea);
    if (saveOverlayVisible)
        saveOverlay.setBounds (overlayArea);
}

void TessorixEditor::paint (juce::Graphics& g)
{
    visualiser.lastActivity = juce::Time::getMillisecondCounter();
    g.fillAll (themePalette[ThemeColour::background]);

    // Panels are drawn only on the Advanced page and not behind the preset overlay; otherwise only
    // the background is filled.
    if (! advancedPage || presetOverlayVisible)
        return;

    // The titles depend on the current algorithm; updateAlgorithmLabel repaints when the algorithm
    // changes.
    const int algorithm = (int) bb::readParameterValue (audioProcessor.parameters.getRawParameterValue ("FM_ALGO"));

    for (int i = 0; i < numPanels; ++i)
        drawSectionPanel (g, panelBounds[(size_t) i], panelTitle (i, algorithm));

    // The lock icons are drawn in a second pass over all panels. Bit i of lockMask locks panel i;
    // for example, a mask of 0b100 marks only carrierSection.
    for (int i = 0; i < numPanels; ++i)
        drawLockIcon (g, panelBounds[(size_t) i], (lockMask & (1u << (juce::uint32) i)) != 0);
}

void TessorixEditor::drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title) const
{
    TessorixLookAndFeel::drawRaisedPanel (g, area.toFloat(), 8.0f);

    const auto strip = panelHeaderStrip (area).toFloat();
    juce::Path header;
    // Only the top two corners are rounded, so the strip follows the panel's 8-pixel top corners
    // and ends square at its lower edge.
    header.addRoundedRectangle (strip.getX(), strip.getY(), strip.getWidth(), strip.getHeight(), 8.0f, 8.0f,
                                true, true, false, false);
    g.setColour (themePalette[ThemeColour::panelHeader]);
    g.fillPath (header);

    if (title.isNotEmpty())
    {
        g.setColour (themePalette[ThemeColour::text]);
        g.setFont (monospacedFont (10.0f));
        g.drawText (title, strip, juce::Justification::centred, true);
    }
}

void TessorixEditor::drawLockIcon (juce::Graphics& g, juce::Rectangle<int> panel, bool locked) const
{
    const auto right = (float) panel.getRight();
    const auto top = (float) panel.getY();

    g.setColour (locked ? themePalette[ThemeColour::accent] : themePalette[ThemeColour::text].withAlpha (0.3f));
    // The lock body is 10 by 5.5, placed 16 from the panel's right edge and 7.5 below its top, so
    // its centre lies at right - 11.
    g.fillRoundedRectangle (right - 16.0f, top + 7.5f, 10.0f, 5.5f, 1.5f);

    juce::Path shackle;
    // The arc is centred over the body's middle and starts at 9 o'clock. When locked it runs to
    // 90° (3 o'clock), a closed arch; when unlocked it stops at 9°, just past the top, so it reads
    // as open.
    shackle.addCentredArc (right - 11.0f, top + 7.0f, 3.2f, 3.2f, 0.0f,
                           juce::degreesToRadians (-90.0f), juce::degreesToRadians (locked ? 90.0f : 9.0f), true);
    g.strokePath (shackle, juce::PathStrokeType (1.4f));
}

//==============================================================================
void TessorixEditor::setAdvancedPage (bool advanced)
{
    advancedPage = advanced;
    // Stored on the processor so that a later editor window of the same instance reopens on the
    // same page.
    audioProcessor.openAdvancedCache = advanced ? 1 : 0; // for the next window of this instance

    pageButton.setButtonText (advanced ? "Home" : "Advanced");

    // Both overlays are closed here by flag and visibility directly, not through showBodyOverlay.
    presetOverlayVisible = saveOverlayVisible = false;
    presetOverlay.setVisible (false);
    saveOverlay.setVisible (false);

    setAdvancedControlsVisible (advanced);
    setHomeControlsVisible (! advanced);

    visualiser.setVisible (! advanced);
    if (advanced)
        visualiser.setBounds ({});

    effectSection.setLayoutMode (1);

    // Lays out the page just made visible; repaint lets paint switch between panels and a plain
    // background.
    resized();
    repaint();
}

void TessorixEditor::setAdvancedControlsVisible (bool visible)
{
    for (auto* section : panelSections())
        section->setVisible (visible);
    advancedImage.setVisible (visible);
}

void TessorixEditor::setHomeControlsVisible (bool visible)
{
    for (size_t i = 0; i < homeKnobs.size(); ++i)
    {
        homeKnobs[i].setVisible (visible);
        homeKnobLabels[i].setVisible (visible);
    }
    for (size_t i = 0; i < effectToggles.size(); ++i)
    {
        effectToggles[i].setVisible (visible);
        effectMixKnobs[i].setVisible (visible);
        effectLabels[i].setVisible (visible);
    }
    logoImage.setVisible (visible);
}

void TessorixEditor::setPageComponentsVisible (bool visible)
{
    // While an overlay covers the body, only the current page's components are hidden or shown.
    if (advancedPage)
    {
        setAdvancedControlsVisible (visible);
        return;
    }

    visualiser.setVisible (visible);
    if (! visible)
        visualiser.setBounds ({});

    setHomeControlsVisible (visible);
}

void TessorixEditor::showBodyOverlay (juce::Component& overlay, bool show)
{
    // One routine serves both overlays; which flag it sets is chosen by comparing the overlay's
    // address.
    const bool isPresetOverlay = &overlay == &presetOverlay;
    (isPresetOverlay ? presetOverlayVisible : saveOverlayVisible) = show;
    overlay.setVisible (show);
    setPageComponentsVisible (! show);

    if (show)
    {
        // The overlay gets its place before it opens, so that it opens at its real size.
        overlay.setBounds (overlayArea);

        if (isPresetOverlay)
            presetOverlay.open();
        else
            saveOverlay.open();

        overlay.toFront (false);
        pageButton.setButtonText ("Back");
    }
    else
    {
        // The button reads "Back" while the preset overlay is still open, otherwise it names the
        // other page. resized re-lays out the components that had been hidden.
        pageButton.setButtonText (presetOverlayVisible ? "Back" : (advancedPage ? "Home" : "Advanced"));
        resized();
    }

    repaint();
}

void TessorixEditor::setPresetOverlayVisible (bool show)
{
    // Only one body overlay is open at a time: opening the preset overlay closes the save overlay
    // first.
    if (show && saveOverlayVisible)
        setSaveOverlayVisible (false);

    showBodyOverlay (presetOverlay, show);
}

void TessorixEditor::setSaveOverlayVisible (bool show)
{
    if (show && presetOverlayVisible)
    {
        // Switching from the preset overlay to the save overlay stops the preview, closes the
        // preset overlay and refreshes the bar's name, in that order.
        presetOverlay.stopPreview(); // the audition ends before its overlay closes
        setPresetOverlayVisible (false);
        presetBar.refreshPresetName();
    }

    showBodyOverlay (saveOverlay, show);
}

void TessorixEditor::onPageButton()
{
    // While an overlay is open the page button acts as Back: it closes the save overlay first,
    // then the preset overlay; otherwise it toggles the page.
    if (saveOverlayVisible)
    {
        setSaveOverlayVisible (false);
    }
    else if (! presetOverlayVisible)
    {
        setAdvancedPage (! advancedPage);
    }
    else
    {
        presetOverlay.stopPreview();
        setPresetOverlayVisible (false);
        presetBar.refreshPresetName();
    }
}

void TessorixEditor::showUpdateOverlay (const UpdateInfo& offer)
{
    updateOverlay.show (offer);
    updateOverlay.applyThemeColours();
    visualiser.setVisible (false);
    visualiser.setBounds ({});
    updateOverlay.setVisible (true);
    updateOverlay.setBounds (getLocalBounds());
    // toFront(true) also takes keyboard focus. The visualiser is hidden beneath the overlay.
    updateOverlay.toFront (true);
}

void TessorixEditor::hideUpdateOverlay()
{
    updateOverlay.setVisible (false);
    // The visualiser comes back only on the Home page with neither body overlay open.
    visualiser.setVisible (! advancedPage && ! presetOverlayVisible && ! saveOverlayVisible);
    resized();
}

//==============================================================================
void TessorixEditor::stepAlgorithm (int direction)
{
    if (auto* parameter = audioProcessor.parameters.getParameter ("FM_ALGO"))
    {
        // The normalised value is converted back to the algorithm index. The write is wrapped in a
        // gesture so the host records one change.
        const int current = (int) parameter->convertFrom0to1 (parameter->getValue());
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) editorlayout::stepAlgorithm (current, direction)));
        parameter->endChangeGesture();
    }

    // The label is refreshed even when the parameter is missing.
    updateAlgorithmLabel();
}

void TessorixEditor::stepOctave (int direction)
{
    if (auto* parameter = audioProcessor.parameters.getParameter ("OCTAVE"))
    {
        const int current = (int) parameter->convertFrom0to1 (parameter->getValue());
        const int next = editorlayout::stepOctave (current, direction);

        // Nothing is sent to the host when the step returns the current octave.
        if (next != current)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) next));
            parameter->endChangeGesture();
        }
    }

    updateOctaveLabel();
}

void TessorixEditor::updateAlgorithmLabel()
{
    const int algorithm = (int) bb::readParameterValue (audioProcessor.parameters.getRawParameterValue ("FM_ALGO"));

    // An index outside algorithmNames leaves the previous label text in place.
    if (algorithm >= 0 && algorithm < algorithmNames.size())
        algorithmLabel.setText (algorithmNames[algorithm], juce::dontSendNotification);

    // Repaints only when the algorithm actually changed, not on every label refresh.
    if (algorithm != lastAlgorithm)
    {
        lastAlgorithm = algorithm;
        repaint(); // the panel titles follow the routing
    }
}

void TessorixEditor::updateOctaveLabel()
{
    const int octave = (int) bb::readParameterValue (audioProcessor.parameters.getRawParameterValue ("OCTAVE"));
    octaveLabel.setText (octaveLabelText (octave), juce::dontSendNotification);
}
