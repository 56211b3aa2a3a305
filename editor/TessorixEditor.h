#pragma once

#include "core/TessorixProcessor.h"
#include "editor/EditorLayout.h"
#include "editor/KnobAttachment.h"
#include "editor/ModSlider.h"
#include "editor/PresetBrowser.h"
#include "editor/PresetOverlay.h"
#include "editor/SaveOverlay.h"
#include "editor/TextFieldFocus.h"
#include "editor/sections/FlubberVisualizer.h"
#include "editor/TessorixLookAndFeel.h"
#include "editor/Toast.h"
#include "editor/UpdateOverlay.h"
#include "editor/sections/CarrierSection.h"
#include "editor/sections/FilterSection.h"
#include "editor/sections/GlobalSection.h"
#include "editor/sections/LFOSection.h"
#include "editor/sections/ModMatrixSection.h"
#include "editor/sections/ModulatorSection.h"
#include "editor/sections/PitchEnvSection.h"
#include "editor/sections/TabbedEffectSection.h"
#include "editor/sections/VolumeShaperSection.h"
#include "presets/PatchRandomizer.h"

#include <array>
#include <memory>

/**
    The plug-in's editor window: a fixed logical layout of 920 x 615 with a Home page (visualiser,
    six knobs on an ellipse, four effect controls on an arc) and an Advanced page (ten framed sound
    panels with lock boxes), a header row (algorithm and octave steppers, preset bar, page button,
    settings menu), overlays for presets, saving and update offers, and pop-up notices.

    The UI zoom scales the whole window by a component transform, composed with the host's display
    scale; the layout never changes with it. The editor polls the processor at 5 Hz (status
    messages, the newer-version badge, the theme, the dirty mark, state loads) and begins a new undo
    transaction on every tick. It never calls audio code: parameters change through the
    host-notifying setters and attachments.

    Message thread only. The processor outlives the editor; what must survive a reopen (the page,
    the zoom, the state-load count) lives in the processor.

    The source is split by concern: TessorixEditor.cpp (construction, timer, keyboard, locks,
    theme, destruction), EditorPages.cpp (layout, paint, pages and overlays, steppers) and
    SettingsMenu.cpp (the settings menu and the UI zoom).
*/
class TessorixEditor : public juce::AudioProcessorEditor,
                       public juce::DragAndDropContainer,
                       public ModSliderContextProvider,
                       public juce::Timer
{
public:
    explicit TessorixEditor (TessorixProcessor&);
    ~TessorixEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;

    /** The knobs' shared modulation state; knobs and the LFO panel find it through their parents. */
    ModSliderContext* getModSliderContext() override    { return &modContext; }

    /** An LFO drag onto a knob has ended, dropped or not. */
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;

    /** The host's display scale: composed with the UI zoom into the editor's transform. */
    void setScaleFactor (float newScale) override;

    //==============================================================================
    // Pages and overlays

    void setAdvancedPage (bool advanced);
    void setPresetOverlayVisible (bool show);
    void setSaveOverlayVisible (bool show);
    void showUpdateOverlay (const UpdateInfo& offer);
    void hideUpdateOverlay();

    bool isAdvancedPage() const noexcept            { return advancedPage; }
    bool isPresetOverlayVisible() const noexcept    { return presetOverlayVisible; }
    bool isSaveOverlayVisible() const noexcept      { return saveOverlayVisible; }

    /** Re-applies everything that depends on the palette; a user's switch hides the visualiser
        until the switch has been painted. */
    void applyTheme (bool userSwitch);

    void updateAlgorithmLabel();
    void updateOctaveLabel();
    void updateFxLabelColours();

    //==============================================================================
    // Settings menu and UI zoom

    /** The menu button's action: opens the settings menu below it, or closes it when open. */
    void showSettingsMenu();

    /** What the settings menu does when it closes (result 0 for the zoom row or a dismissal),
        with the state the menu was opened with. */
    void handleSettingsMenuResult (int result, bool openAdvancedWasTicked, int zoomIndex, float zoomAtOpening);

    /** The settings menu as it opens now (for its contents and width). */
    juce::PopupMenu buildSettingsMenu (bool openAdvancedTicked, std::shared_ptr<int> zoomIndex);

    /** The width the settings menu opens with, and the 1 x 1 screen area it opens below. */
    int settingsMenuWidth (const juce::PopupMenu&);
    juce::Rectangle<int> settingsMenuTarget (int menuWidth) const;

    /** Fits the request to the display, then applies it: transform, caches, visualiser; writes
        the preference file only when `persist`. */
    void setUiZoom (float requested, bool persist);

    /** The largest zoom level within the request that fits 90 % of the editor's display; only
        snapped when there is no display. */
    float fitZoomToDisplay (float requested) const;

    float getUiZoom() const noexcept                { return uiZoom; }

    //==============================================================================
    juce::uint32 getLockMask() const noexcept       { return lockMask; }

private:
    friend struct TessorixEditorTestAccess;

    /** The settings button. Its text is the trigram U+2630, which the monospaced face lacks, so
        it draws the trigram's three bars itself. */
    class SettingsButton : public juce::TextButton
    {
    public:
        SettingsButton();
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    /** Loads the theme preference before any member takes a colour from the palette. */
    struct ThemePreferenceLoader { ThemePreferenceLoader(); };

    void buildHomeControls();
    void wireCallbacks();
    void clearCallbacks();
    void refreshAfterPresetLoad();
    void stepAlgorithm (int direction);
    void stepOctave (int direction);
    void onPageButton();
    void showBodyOverlay (juce::Component& overlay, bool show);
    void applyZoomTransform();
    void openAccountPage();
    void applyThemeImages();
    void drawSectionPanel (juce::Graphics&, juce::Rectangle<int> area, const juce::String& title) const;
    void drawLockIcon (juce::Graphics&, juce::Rectangle<int> panel, bool locked) const;
    void setAdvancedControlsVisible (bool visible);
    void setHomeControlsVisible (bool visible);
    void setPageComponentsVisible (bool visible);
    void walkTree (juce::Component&, const std::function<void (juce::Component&)>&);

    std::array<juce::Component*, editorlayout::numPanels> panelSections();

    //==============================================================================
    TessorixProcessor& audioProcessor;
    ThemePreferenceLoader themePreferenceLoader;
    ModSliderContext modContext;
    juce::uint32 lockMask = 0;
    TessorixLookAndFeel lookAndFeel;

    PresetFilterState presetFilter;
    PresetBrowser presetBar { audioProcessor, presetFilter };

    // The eleven panels, in construction and paint order.
    ModulatorSection mod1Section { audioProcessor.parameters, audioProcessor, "MOD1", "ENV1", audioProcessor.harmonicTables[0] };
    ModulatorSection mod2Section { audioProcessor.parameters, audioProcessor, "MOD2", "ENV2", audioProcessor.harmonicTables[1] };
    CarrierSection carrierSection { audioProcessor.parameters, audioProcessor, audioProcessor.harmonicTables[2] };
    ModMatrixSection macroSection { audioProcessor.parameters };
    FilterSection filterSection { audioProcessor.parameters };
    PitchEnvSection pitchEnvSection { audioProcessor.parameters };
    TabbedEffectSection effectSection { audioProcessor.parameters };
    VolumeShaperSection shaperSection { audioProcessor.parameters, &audioProcessor.volumeShaper };
    FlubberVisualizer visualiser { audioProcessor.scopeLeft, audioProcessor.scopeRight };
    LFOSection lfoSection { audioProcessor.parameters, audioProcessor };
    GlobalSection globalSection { audioProcessor.parameters };

    bb::Toast statusToast;
    int statusToastTicks = 0;
    bb::Toast newerVersionBadge;

    juce::ImageComponent advancedImage, logoImage;

    juce::TextButton algorithmDownButton { "<" }, algorithmUpButton { ">" };
    juce::Label algorithmLabel;
    const juce::StringArray algorithmNames = editorlayout::algorithmNames();
    juce::TextButton octaveDownButton { "<" }, octaveUpButton { ">" };
    juce::Label octaveLabel;

    PatchRandomizer randomizer { audioProcessor };

    bool lastDarkFlag = false;
    bool lastDirtyFlag = false;
    int lastStateLoadCount = 0;
    bool advancedPage = false;
    juce::TextButton pageButton { "Advanced" };
    float uiZoom = 1.0f;
    float hostScale = 1.0f;
    std::shared_ptr<int> menuZoomIndex;
    SettingsButton menuButton;

    using SliderAttachment = KnobAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    std::array<ModSlider, 6> homeKnobs;
    std::array<juce::Label, 6> homeKnobLabels;
    std::array<std::unique_ptr<SliderAttachment>, 6> homeKnobAttachments;

    std::array<juce::ToggleButton, 4> effectToggles;
    std::array<ModSlider, 4> effectMixKnobs;
    std::array<juce::Label, 4> effectLabels;
    std::array<std::unique_ptr<ButtonAttachment>, 4> effectToggleAttachments;
    std::array<std::unique_ptr<SliderAttachment>, 4> effectMixAttachments;

    int lastAlgorithm = -1;
    std::array<juce::Rectangle<int>, editorlayout::numPanels> panelBounds;
    juce::Rectangle<int> overlayArea;

    PresetOverlay presetOverlay { audioProcessor, presetFilter };
    bool presetOverlayVisible = false;
    SaveOverlay saveOverlay { audioProcessor };
    bool saveOverlayVisible = false;
    /** Starts the browser on a checked link (the account page, the update's download page). */
    bb::BrowserLauncher browserLauncher = bb::startXdgOpen;
    UpdateOverlay updateOverlay { bb::UpdateChecker::instance(), [this] (const juce::String& url) { return browserLauncher (url); } };

    // Last, so that it stops watching before any field goes.
    TextFieldFocus textFieldFocus { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessorixEditor)
};
