// The editor window on a real processor: construction, the timer's notices and badge, theme
// changes, keyboard undo and redo, lock boxes, pages and overlays, steppers, the settings menu and
// the UI zoom. Ticks are direct calls of the timer callback.

#include "EditorTestSupport.h"
#include "../online/OnlineTestSupport.h"

#include "core/TessorixProcessor.h"
#include "editor/EditorPreferences.h"
#include "editor/TessorixEditor.h"
#include "editor/Toast.h"
#include "editor/ZoomStepperItem.h"
#include "online/CloudSyncGate.h"

using R = juce::Rectangle<int>;

/** The editor's private parts that the tests look at. */
struct TessorixEditorTestAccess
{
    explicit TessorixEditorTestAccess (TessorixEditor& e) : editor (e) {}

    TessorixEditor& editor;

    juce::Component& visualiser()         { return editor.visualiser; }
    juce::Component& mod1Section()        { return editor.mod1Section; }
    juce::Component& effectSection()      { return editor.effectSection; }
    ModulatorSection& mod1()              { return editor.mod1Section; }
    ModulatorSection& mod2()              { return editor.mod2Section; }
    CarrierSection& carrier()             { return editor.carrierSection; }
    TabbedEffectSection& effects()        { return editor.effectSection; }
    juce::Component& presetOverlay()      { return editor.presetOverlay; }
    juce::Component& saveOverlay()        { return editor.saveOverlay; }
    PresetBrowser& presetBar()            { return editor.presetBar; }
    UpdateOverlay& updateOverlay()      { return editor.updateOverlay; }
    juce::Label& statusToast()            { return editor.statusToast; }
    juce::Label& badge()                  { return editor.newerVersionBadge; }
    juce::Label& algorithmLabel()         { return editor.algorithmLabel; }
    juce::Label& octaveLabel()            { return editor.octaveLabel; }
    juce::TextButton& pageButton()        { return editor.pageButton; }
    juce::TextButton& menuButton()        { return editor.menuButton; }
    ModSlider& homeKnob (size_t i)        { return editor.homeKnobs[i]; }
    ModSlider& effectMixKnob (size_t i)   { return editor.effectMixKnobs[i]; }
    juce::Label& homeKnobLabel (size_t i) { return editor.homeKnobLabels[i]; }
    juce::ToggleButton& effectToggle (size_t i) { return editor.effectToggles[i]; }
    juce::Label& effectLabel (size_t i)   { return editor.effectLabels[i]; }
    juce::TextButton& algorithmDown()     { return editor.algorithmDownButton; }
    juce::TextButton& algorithmUp()       { return editor.algorithmUpButton; }
    juce::TextButton& octaveDown()        { return editor.octaveDownButton; }
    juce::TextButton& octaveUp()          { return editor.octaveUpButton; }
    float hostScale() const               { return editor.hostScale; }
    bb::BrowserLauncher& browserLauncher() { return editor.browserLauncher; }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            static_cast<juce::Timer&> (editor).timerCallback();
    }

    void click (juce::Point<int> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
                                      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, juce::Time::getCurrentTime(),
                                      position.toFloat(), juce::Time::getCurrentTime(), 1, false);
        editor.mouseDown (event);
    }
};

namespace
{
void setPlain (TessorixProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float plain (TessorixProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

/** A processor and its editor, in the light theme, with no preference files. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TessorixLookAndFeel::setDarkMode (false);
        getThemePreferenceFile().deleteFile();
        getUiZoomFile().deleteRecursively();
        getOpenAdvancedFile().deleteRecursively();
        openEditor();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        TessorixLookAndFeel::setDarkMode (false);
        getThemePreferenceFile().deleteFile();
        getUiZoomFile().deleteRecursively();
        getOpenAdvancedFile().deleteRecursively();
    }

    void openEditor()
    {
        if (processor == nullptr)
            processor = std::make_unique<TessorixProcessor>();

        editor.reset (dynamic_cast<TessorixEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        access = std::make_unique<TessorixEditorTestAccess> (*editor);
    }

    void closeEditor()
    {
        access.reset();
        editor.reset();
    }

    std::unique_ptr<TessorixProcessor> processor;
    std::unique_ptr<TessorixEditor> editor;
    std::unique_ptr<TessorixEditorTestAccess> access;
};
} // namespace

TEST_F (EditorTest, OpensOnTheHomePageAtItsLogicalSize)
{
    EXPECT_EQ (editor->getWidth(), 920);
    EXPECT_EQ (editor->getHeight(), 615);
    EXPECT_TRUE (editor->getTransform().isIdentity());
    EXPECT_EQ (access->pageButton().getButtonText(), "Advanced");
    EXPECT_TRUE (access->visualiser().isVisible());
    EXPECT_EQ (access->visualiser().getBounds(), R (177, 82, 565, 380));
    EXPECT_FALSE (access->mod1Section().isVisible());
    EXPECT_TRUE (access->homeKnob (5).isVisible());
    EXPECT_EQ (access->homeKnob (5).getBounds(), R (63, 243, 58, 58));
    EXPECT_EQ (access->homeKnobLabel (4).getText(), "Fold");
    EXPECT_EQ (access->effectToggle (0).getButtonText(), ""); // the label under the knob names it
    EXPECT_EQ (access->effectLabel (3).getText(), "Rubber");
    EXPECT_EQ (access->algorithmLabel().getText(), "Series");
    EXPECT_EQ (access->octaveLabel().getText(), "Oct 0");
    EXPECT_EQ (processor->openAdvancedCache.load(), 0);
    EXPECT_EQ (processor->uiZoomCache.load(), 1.0f);

    // The knobs show and accept the modulation of their LFO destinations, through the editor's context.
    const int knobDestinations[] = { 6, 7, 61, 63, 10, 62 };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ ((int) access->homeKnob (i).getDestination(), knobDestinations[i]) << i;
    const int mixDestinations[] = { 17, 19, 21, 23 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ ((int) access->effectMixKnob (i).getDestination(), mixDestinations[i]) << i;
    EXPECT_EQ (findModSliderContext (access->homeKnob (0)), editor->getModSliderContext());
    EXPECT_EQ (editor->getModSliderContext()->voiceBlock, &processor->voiceParameters);

    editor->getModSliderContext()->linkInProgress = true;
    editor->dragOperationEnded ({ "LFO_0", nullptr, {} });
    EXPECT_FALSE (editor->getModSliderContext()->linkInProgress);

    // The controls paint unclipped (their shadows spill); the notices stay clipped.
    EXPECT_TRUE (access->homeKnob (0).isPaintingUnclipped());
    EXPECT_TRUE (access->pageButton().isPaintingUnclipped());
    EXPECT_FALSE (access->statusToast().isPaintingUnclipped());
    EXPECT_FALSE (access->badge().isPaintingUnclipped());

    // The Home knob attachments drive the parameters, with Alt+double-click back to the default.
    access->homeKnob (0).setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plain (*processor, "VOLUME"), 0.25f);
    EXPECT_TRUE (access->homeKnob (0).isDoubleClickReturnEnabled());
    EXPECT_FLOAT_EQ ((float) access->homeKnob (0).getDoubleClickReturnValue(),
                     processor->parameters.getParameter ("VOLUME")->convertFrom0to1 (
                         processor->parameters.getParameter ("VOLUME")->getDefaultValue()));
}

TEST_F (EditorTest, StatusNoticeShowsForFortyTicks)
{
    auto& toast = access->statusToast();

    processor->setStatusMessage ("Preset saved");
    access->tick();
    EXPECT_TRUE (toast.isVisible());
    EXPECT_EQ (toast.getText(), "Preset saved");
    EXPECT_EQ (toast.getBounds(), R (200, 577, 520, 28));

    access->tick (19);
    processor->setStatusMessage ("Second"); // restarts the count
    access->tick();
    EXPECT_EQ (toast.getText(), "Second");

    processor->setStatusMessage ({}); // an empty message changes nothing
    access->tick (38);
    EXPECT_TRUE (toast.isVisible()); // 39 ticks after "Second"
    access->tick();
    EXPECT_FALSE (toast.isVisible());
    EXPECT_EQ (toast.getText(), "Second");
}

TEST_F (EditorTest, ANoticeShowsItsWholeText)
{
    auto& toast = access->statusToast();
    const auto font = toast.getFont();
    const auto lineHeight = bb::Toast::heightFor (2, font) - bb::Toast::heightFor (1, font);

    // The longest message the program sets without a name in it: two lines of the usual width,
    // growing upwards from the usual bottom edge.
    const auto newerProject = juce::String::fromUTF8 ("This project was saved with a newer version of Tessorix \xe2\x80\x94 settings "
                                                      "this version doesn't know are kept but inactive. Please update.");
    processor->setStatusMessage (newerProject);
    access->tick();
    EXPECT_EQ (toast.getBounds(), R (200, 577 - lineHeight, 520, 28 + lineHeight));

    // A save refused for a long name: as wide as the editor allows, three lines.
    const auto name = juce::String::repeatedString ("Deep ", 24).trim();
    processor->setStatusMessage ("Could not save preset \"" + name + "?\" " + juce::String::fromUTF8 ("\xe2\x80\x94")
                                 + " the preset \"" + name + "\" already uses that file name.");
    access->tick();
    EXPECT_EQ (toast.getBounds(), R (20, 577 - 2 * lineHeight, 880, 28 + 2 * lineHeight));

    // A short one afterwards is the one-line notice again.
    processor->setStatusMessage ("Preset saved");
    access->tick();
    EXPECT_EQ (toast.getBounds(), R (200, 577, 520, 28));
}

TEST_F (EditorTest, BadgeFollowsANewerSchemaWithoutMovingThePresetBar)
{
    EXPECT_FALSE (access->badge().isVisible());

    processor->newerSchemaVersion = 9;
    access->tick();
    EXPECT_TRUE (access->badge().isVisible());
    EXPECT_EQ (access->badge().getText(), "MADE WITH NEWER VERSION");
    EXPECT_EQ (access->badge().getBounds(), R (422, 4, 180, 26));
    EXPECT_EQ (access->presetBar().getBounds(), R (208, 4, 598, 26));

    processor->newerSchemaVersion = 0;
    access->tick();
    EXPECT_FALSE (access->badge().isVisible());

    // A window opened on a newer document shows it at once.
    processor->newerSchemaVersion = 9;
    closeEditor();
    openEditor();
    EXPECT_TRUE (access->badge().isVisible());
}

TEST_F (EditorTest, FollowsAThemeSwitchMadeElsewhere)
{
    TessorixLookAndFeel::switchTheme (true); // as another editor's menu would
    access->tick();

    EXPECT_EQ (editor->findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff2e3440));
    EXPECT_TRUE (access->visualiser().isVisible()); // only a switch made here hides it for a moment
    EXPECT_EQ (access->homeKnobLabel (0).findColour (juce::Label::textColourId), themePalette[ThemeColour::accent]);

    TessorixLookAndFeel::switchTheme (false);
    access->tick();
    EXPECT_EQ (access->homeKnobLabel (0).findColour (juce::Label::textColourId),
               themePalette[ThemeColour::accent].darker (0.25f));
}

TEST_F (EditorTest, KeyboardUndoAndRedo)
{
    const float before = plain (*processor, "VOLUME");
    setPlain (*processor, "VOLUME", 0.1f);
    (void) processor->parameters.copyState(); // records the change in the undoable state
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;

    struct Case { int key; int mods; bool handled; float volume; };
    const Case cases[] = {
        { 'y', ctrl, false, 0.1f },          // not ours
        { 'z', 0, false, 0.1f },             // no Ctrl
        { 'z', ctrl, true, before },         // Ctrl+Z as X11 sends it
        { 'Z', ctrlShift, true, 0.1f },      // Ctrl+Shift+Z redoes
        { 'Z', ctrlShift, false, 0.1f },     // nothing left to redo: the host may use the key
        { 'Z', ctrl, true, before },
        { 'z', ctrl, false, before },        // nothing left to undo
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::charToString ((juce::juce_wchar) c.key) + " mods " + juce::String (c.mods));
        EXPECT_EQ (editor->keyPressed (juce::KeyPress (c.key, juce::ModifierKeys (c.mods), 0)), c.handled);
        EXPECT_FLOAT_EQ (plain (*processor, "VOLUME"), c.volume);
    }
}

TEST_F (EditorTest, TheTimerStartsANewUndoStepOnEveryTick)
{
    const float before = plain (*processor, "DRIVE");
    setPlain (*processor, "DRIVE", 3.0f);
    (void) processor->parameters.copyState();
    access->tick();
    setPlain (*processor, "DRIVE", 5.0f);
    (void) processor->parameters.copyState();

    ASSERT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FLOAT_EQ (plain (*processor, "DRIVE"), 3.0f);
    ASSERT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FLOAT_EQ (plain (*processor, "DRIVE"), before);
}

TEST_F (EditorTest, LockBoxesOnlyOnTheAdvancedPageWithoutOverlays)
{
    // Panel 0 is (4, 34, 300, 163): its box covers 284 <= x < 302, 33 <= y < 51.
    access->click ({ 290, 40 });
    EXPECT_EQ (editor->getLockMask(), 0u); // Home page

    editor->setAdvancedPage (true);
    struct Probe { int x, y; juce::uint32 mask; };
    const Probe probes[] = { { 284, 33, 1u }, { 301, 50, 0u }, { 283, 40, 0u }, { 302, 40, 0u },
                             { 290, 51, 0u }, { 900, 540, 1u << 9 }, { 900, 540, 0u } };
    for (const auto& p : probes)
    {
        access->click ({ p.x, p.y });
        EXPECT_EQ (editor->getLockMask(), p.mask) << p.x << ", " << p.y;
    }

    access->click ({ 290, 40 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (editor->getLockMask(), 0u);

    editor->setPresetOverlayVisible (true);
    access->click ({ 290, 40 });
    editor->setSaveOverlayVisible (true);
    access->click ({ 290, 40 });
    EXPECT_EQ (editor->getLockMask(), 0u);
}

TEST_F (EditorTest, PageAndOverlayStates)
{
    auto& page = access->pageButton();
    auto& presets = access->presetOverlay();
    auto& save = access->saveOverlay();

    page.triggerClick();
    editortest::pumpMessages (5);
    EXPECT_TRUE (editor->isAdvancedPage());
    EXPECT_EQ (processor->openAdvancedCache.load(), 1);
    EXPECT_EQ (page.getButtonText(), "Home");
    EXPECT_TRUE (access->mod1Section().isVisible());
    EXPECT_TRUE (access->effectSection().isVisible());
    EXPECT_FALSE (access->visualiser().isVisible());
    EXPECT_TRUE (access->visualiser().getBounds().isEmpty());
    EXPECT_EQ (access->mod1Section().getBounds(), R (8, 50, 292, 147));

    editor->setPresetOverlayVisible (true);
    EXPECT_TRUE (presets.isVisible());
    EXPECT_EQ (presets.getBounds(), R (4, 34, 912, 577));
    EXPECT_EQ (page.getButtonText(), "Back");
    EXPECT_FALSE (access->mod1Section().isVisible());

    editor->setSaveOverlayVisible (true); // the two body overlays exclude each other
    EXPECT_FALSE (presets.isVisible());
    EXPECT_FALSE (editor->isPresetOverlayVisible());
    EXPECT_TRUE (save.isVisible());
    EXPECT_EQ (page.getButtonText(), "Back");

    editor->setPresetOverlayVisible (true);
    EXPECT_FALSE (save.isVisible());
    EXPECT_TRUE (presets.isVisible());

    // "Back" closes the overlay and stays on the page.
    page.triggerClick();
    editortest::pumpMessages (5);
    EXPECT_FALSE (presets.isVisible());
    EXPECT_TRUE (editor->isAdvancedPage());
    EXPECT_EQ (page.getButtonText(), "Home");
    EXPECT_TRUE (access->mod1Section().isVisible());

    // A page switch closes both overlays.
    editor->setSaveOverlayVisible (true);
    editor->setAdvancedPage (false);
    EXPECT_FALSE (save.isVisible());
    EXPECT_FALSE (editor->isSaveOverlayVisible());
    EXPECT_EQ (page.getButtonText(), "Advanced");
    EXPECT_TRUE (access->visualiser().isVisible());

    // On the Home page an overlay hides the visualiser and the knobs.
    editor->setPresetOverlayVisible (true);
    EXPECT_FALSE (access->visualiser().isVisible());
    EXPECT_TRUE (access->visualiser().getBounds().isEmpty());
    EXPECT_FALSE (access->homeKnob (0).isVisible());
    editor->setPresetOverlayVisible (false);
    EXPECT_TRUE (access->visualiser().isVisible());
    EXPECT_EQ (access->visualiser().getBounds(), R (177, 82, 565, 380));
    EXPECT_TRUE (access->homeKnob (0).isVisible());

    // The update offer covers everything and gives the visualiser back when dismissed.
    editor->showUpdateOverlay ({ "9.0.0", {}, {}, {} });
    EXPECT_FALSE (access->visualiser().isVisible());
    editor->hideUpdateOverlay();
    EXPECT_TRUE (access->visualiser().isVisible());
}

TEST_F (EditorTest, AnUpdateOfferOnScreenIsOfferedAgainByTheNextWindow)
{
    auto& checker = bb::UpdateChecker::instance();
    checker.requeueResult ({ "9.9.9", "https://example.com/tessorix", "https://example.com/tessorix/win", "Notes" });

    access->tick();
    EXPECT_TRUE (access->updateOverlay().isVisible());
    EXPECT_EQ (access->updateOverlay().getBounds(), editor->getLocalBounds()); // the header too
    EXPECT_EQ (access->updateOverlay().getOffer().version, "9.9.9");
    EXPECT_FALSE (access->visualiser().isVisible());

    closeEditor();
    openEditor();
    EXPECT_FALSE (access->updateOverlay().isVisible());
    access->tick();
    ASSERT_TRUE (access->updateOverlay().isVisible());
    EXPECT_EQ (access->updateOverlay().getOffer().version, "9.9.9");

    // Dismissed, it is gone for good, and the visualiser is back.
    access->updateOverlay().onDismiss();
    EXPECT_FALSE (access->updateOverlay().isVisible());
    EXPECT_TRUE (access->visualiser().isVisible());
    closeEditor();
    openEditor();
    access->tick();
    EXPECT_FALSE (access->updateOverlay().isVisible());
    EXPECT_FALSE (checker.pollResult().has_value());
}

TEST_F (EditorTest, TheSyncIndicatorFollowsTheSyncGate)
{
    auto& gate = CloudSyncGate::instance();
    auto& spinner = access->presetBar().getSyncIndicator();
    ASSERT_EQ (gate.tryBegin (true), CloudSyncGate::started);
    access->tick();
    EXPECT_TRUE (spinner.active);
    EXPECT_TRUE (spinner.isTimerRunning()) << "it turns and fades in at 30 Hz";

    gate.end (true);
    access->tick();
    EXPECT_FALSE (spinner.active);
}

TEST_F (EditorTest, SoundPanelsStackTheEffectsAndCloseHarmonicViewsAfterALoad)
{
    editor->setAdvancedPage (true);
    EXPECT_EQ (access->effects().getLayoutMode(), 1) << "the effects in four stacked rows";

    access->mod1().setHarmonicView (true);
    access->mod2().setHarmonicView (true);
    access->carrier().setHarmonicView (true);
    access->tick();
    EXPECT_TRUE (access->mod1().isHarmonicView()) << "open until a load";

    ASSERT_TRUE (processor->loadPresetByIndex (1));
    access->tick();
    EXPECT_FALSE (access->mod1().isHarmonicView());
    EXPECT_FALSE (access->mod2().isHarmonicView());
    EXPECT_FALSE (access->carrier().isHarmonicView());
}

TEST_F (EditorTest, SteppersWrapTheRoutingAndHoldTheOctave)
{
    struct Step { juce::TextButton& button; const char* id; float from, to; const char* label; };
    const Step steps[] = {
        { access->algorithmUp(), "FM_ALGO", 5.0f, 0.0f, "Series" },
        { access->algorithmDown(), "FM_ALGO", 0.0f, 5.0f, "Additive" },
        { access->algorithmUp(), "FM_ALGO", 1.0f, 2.0f, "Split" },
        { access->octaveDown(), "OCTAVE", -4.0f, -4.0f, "Oct -4" },
        { access->octaveDown(), "OCTAVE", -3.0f, -4.0f, "Oct -4" },
        { access->octaveUp(), "OCTAVE", 4.0f, 4.0f, "Oct 4" },
        { access->octaveUp(), "OCTAVE", 2.0f, 3.0f, "Oct 3" },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.id) + " from " + juce::String (s.from));
        setPlain (*processor, s.id, s.from);
        s.button.triggerClick();
        editortest::pumpMessages (5);
        EXPECT_EQ (plain (*processor, s.id), s.to);
        auto& label = juce::String (s.id) == "FM_ALGO" ? access->algorithmLabel() : access->octaveLabel();
        EXPECT_EQ (label.getText(), s.label);
    }

    // Host automation shows up on the next tick.
    setPlain (*processor, "FM_ALGO", 3.0f);
    access->tick();
    EXPECT_EQ (access->algorithmLabel().getText(), "Ring");
}

TEST_F (EditorTest, AReopenedWindowKeepsPageAndZoomFromTheProcessorNotTheFiles)
{
    writeOpenAdvancedPreference (true);
    writeUiZoomPreference (1.25f);

    // The first window of the instance already read the files (none then): Home at 100 %.
    closeEditor();
    openEditor();
    EXPECT_FALSE (editor->isAdvancedPage());
    EXPECT_EQ (editor->getUiZoom(), 1.0f);

    editor->setAdvancedPage (true);
    closeEditor();
    openEditor();
    EXPECT_TRUE (editor->isAdvancedPage());

    // A new instance reads them.
    closeEditor();
    processor.reset();
    openEditor();
    EXPECT_TRUE (editor->isAdvancedPage());
    EXPECT_EQ (editor->getUiZoom(), 1.25f);
    EXPECT_EQ (editor->getTransform().mat00, 1.25f);
}

TEST_F (EditorTest, UiZoomIsATransformComposedWithTheHostScale)
{
    editor->setUiZoom (1.25f, false);
    EXPECT_EQ (editor->getTransform().mat00, 1.25f);
    EXPECT_EQ (editor->getBoundsInParent().getWidth(), 1150);
    EXPECT_EQ (editor->getBoundsInParent().getHeight(), 769);
    EXPECT_EQ (editor->getWidth(), 920); // the layout never changes
    EXPECT_EQ (processor->uiZoomCache.load(), 1.25f);
    EXPECT_FALSE (getUiZoomFile().exists()); // written only when persisting

    // JUCE's VST3 wrapper calls setScaleFactor right after construction and on each DPI change.
    editor->setScaleFactor (2.0f);
    EXPECT_EQ (editor->getTransform().mat00, 2.5f);
    editor->setUiZoom (1.0f, false);
    EXPECT_EQ (editor->getTransform().mat00, 2.0f);
    editor->setScaleFactor (1.0f);
    EXPECT_TRUE (editor->getTransform().isIdentity());
    editor->setScaleFactor (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (access->hostScale(), 1.0f);
}

TEST_F (EditorTest, SettingsMenuContentsWidthAndPlace)
{
    writeOpenAdvancedPreference (true);
    TessorixLookAndFeel::switchTheme (true);
    auto zoomIndex = std::make_shared<int> (0);
    const auto menu = editor->buildSettingsMenu (readOpenAdvancedPreference(), zoomIndex);

    juce::StringArray rows;
    ZoomStepperItem* zoomRow = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (auto* custom = dynamic_cast<ZoomStepperItem*> (item.customComponent.get()))
            zoomRow = custom;
        rows.add (item.isSeparator ? "-" : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " [x]" : "")
                                               + (item.isEnabled ? "" : " (greyed)"));
    }

    // This build has no preset service or web site: their items are greyed out.
    EXPECT_EQ (rows.joinIntoString ("|"),
               "1 Dark Mode [x]|6 Open on Advanced Page [x]|0 UI Size|-|3 Sync Presets (greyed)|4 Manage Account (greyed)");
    ASSERT_NE (zoomRow, nullptr);

    // Widest item + 2 x 18 of border, at least 244; it opens below the button, right edges in line.
    const int width = editor->settingsMenuWidth (menu);
    EXPECT_EQ (width, 244);
    EXPECT_EQ (editor->settingsMenuTarget (width), R (684, 21, 1, 1));
}

TEST_F (EditorTest, SettingsMenuResults)
{
    // Dark Mode: the theme flips, is stored, and the visualiser is back after the switch is painted.
    editor->handleSettingsMenuResult (1, false, 0, 1.0f);
    EXPECT_TRUE (themeIsDark.load());
    EXPECT_EQ (getThemePreferenceFile().loadFileAsString(), "dark");
    EXPECT_FALSE (access->visualiser().isVisible());
    editortest::pumpMessages (20);
    EXPECT_TRUE (access->visualiser().isVisible());

    // Open on Advanced Page writes the opposite of the tick shown; the page does not change.
    editor->handleSettingsMenuResult (6, false, 0, 1.0f);
    EXPECT_TRUE (readOpenAdvancedPreference());
    EXPECT_FALSE (editor->isAdvancedPage());
    editor->handleSettingsMenuResult (6, true, 0, 1.0f);
    EXPECT_FALSE (readOpenAdvancedPreference());

    // The zoom row's index is applied and stored whatever the result; an unchanged zoom writes nothing.
    editor->handleSettingsMenuResult (0, false, 0, 1.0f);
    EXPECT_FALSE (getUiZoomFile().exists());
    editor->handleSettingsMenuResult (0, false, 1, 1.0f);
    EXPECT_EQ (editor->getUiZoom(), 1.25f);
    EXPECT_EQ (getUiZoomFile().loadFileAsString(), "1.25");
    editor->handleSettingsMenuResult (0, false, 99, 1.25f); // clamped to 2.0, then fitted
    EXPECT_GE (editor->getUiZoom(), 1.0f);
}

TEST_F (EditorTest, SyncPresetsAndManageAccountReachTheServices)
{
    using namespace onlinetest;

    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    auto& gate = CloudSyncGate::instance();

    // A plug-in instance signed in as "alice" on the service; its first pass runs as it starts.
    editor.reset();
    processor.reset();
    const ScopedEnvironment environment { { "TESSORIX_SERVICE_URL", service.url() }, { "TESSORIX_ACCOUNT", "alice" } };
    openEditor();

    const auto passes = [&service] { return service.requests ("/v2/presets/sync").size(); };

    // With a service and a site both items can be chosen.
    {
        const ScopedEnvironment siteUrl { { "TESSORIX_SITE_URL", service.url() } };
        const auto menu = editor->buildSettingsMenu (false, std::make_shared<int> (0));
        juce::StringArray enabled;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isEnabled && ! it.getItem().isSeparator)
                enabled.add (it.getItem().text);

        EXPECT_EQ (enabled.joinIntoString ("|"), "Dark Mode|Open on Advanced Page|UI Size|Sync Presets|Manage Account");
    }

    for (int i = 0; i < 400 && (passes() < 1 || gate.isSyncInProgress()); ++i)
        editortest::pumpMessages (25);

    ASSERT_EQ (passes(), 1);

    // "Sync Presets" starts another pass at once, not held back by the ten-minute rule; the
    // spinner turns while it runs.
    service.addFaults ("/v2/presets/sync", { bb::json::object ({ { "delay", 0.5 }, { "status", 400 } }) });
    editor->handleSettingsMenuResult (3, false, 0, 1.0f);
    access->tick();
    EXPECT_TRUE (access->presetBar().getSyncIndicator().active);

    for (int i = 0; i < 400 && gate.isSyncInProgress(); ++i)
        editortest::pumpMessages (25);

    access->tick();
    EXPECT_FALSE (access->presetBar().getSyncIndicator().active);
    EXPECT_EQ (passes(), 2);

    // "Manage Account" hands the site's account page to the browser: a strictly formed https link only.
    juce::StringArray opened;
    access->browserLauncher() = [&opened] (const juce::String& url) { opened.add (url); return true; };

    for (const auto* site : { "https://127.0.0.1:8443", "http://127.0.0.1:8080" })
    {
        const ScopedEnvironment siteUrl { { "TESSORIX_SITE_URL", site } };
        editor->handleSettingsMenuResult (4, false, 0, 1.0f);
    }

    EXPECT_EQ (opened.joinIntoString ("|"), "https://127.0.0.1:8443/dashboard");
}

TEST (ZoomStepperItem, StepBoxesAndLimits)
{
    int reported = -1;
    ZoomStepperItem row (0, 1, [&] (int index) { reported = index; });
    row.setSize (196, 28);

    struct Probe { int x, y, step; };
    const Probe probes[] = { { 115, 14, -1 }, { 110, 2, -1 }, { 131, 25, -1 }, { 180, 14, 1 }, { 195, 14, 1 },
                             { 150, 14, 0 }, { 115, 1, 0 }, { 115, 26, 0 }, { 109, 14, 0 }, { 20, 14, 0 } };
    for (const auto& p : probes)
        EXPECT_EQ (row.stepAt ({ p.x, p.y }), p.step) << p.x << ", " << p.y;

    // The menu stretches the row: the boxes follow its right edge.
    row.setSize (208, 28);
    EXPECT_EQ (row.stepAt ({ 200, 14 }), 1);
    EXPECT_EQ (row.stepAt ({ 125, 14 }), -1);

    auto release = [&row] (int x)
    {
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, 14.0f }, {},
                                      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &row, &row, juce::Time::getCurrentTime(),
                                      { (float) x, 14.0f }, juce::Time::getCurrentTime(), 1, false);
        row.mouseUp (event);
    };

    release (125); // minus at index 0: nothing
    EXPECT_EQ (reported, -1);
    release (200); // plus: index 1 (the menu would close)
    EXPECT_EQ (reported, 1);
    reported = -1;
    release (200); // plus at the largest fitting index: nothing
    EXPECT_EQ (reported, -1);
    EXPECT_EQ (row.getCurrentIndex(), 1);
}
