// TessorixEditor: the settings menu, the UI zoom and the host's display scale.

#include "editor/TessorixEditor.h"

#include "editor/EditorPreferences.h"
#include "editor/UiZoom.h"
#include "editor/ZoomStepperItem.h"
#include "online/CloudPresetManager.h"
#include "online/SafeLink.h"

namespace
{
// Item ids returned by showMenuAsync; the zoom row's 0 equals a dismissed menu's result, and both
// reach the default case since zoom is read from the shared index instead.
enum SettingsMenuItem
{
    zoomRowItem = 0,
    darkModeItem = 1,
    syncPresetsItem = 3,
    manageAccountItem = 4,
    openAdvancedItem = 6
};

constexpr int minimumMenuWidth = 244;
} // namespace

juce::PopupMenu TessorixEditor::buildSettingsMenu (bool openAdvancedTicked, std::shared_ptr<int> zoomIndex)
{
    // The stepper's top index comes from uizoom::maxIndexFor, asked through fitZoomToDisplay about
    // zooms on the editor's current display.
    const int maxIndex = uizoom::maxIndexFor ([this] (float zoom) { return fitZoomToDisplay (zoom); });

    juce::PopupMenu menu;
    menu.addItem (darkModeItem, "Dark Mode", true, themeIsDark.load());
    menu.addItem (openAdvancedItem, "Open on Advanced Page", true, openAdvancedTicked);
    // The stepper writes each step into the shared int, which the showMenuAsync callback reads
    // when the menu closes.
    menu.addCustomItem (zoomRowItem,
                        std::make_unique<ZoomStepperItem> (*zoomIndex, maxIndex, [zoomIndex] (int index) { *zoomIndex = index; }),
                        nullptr, "UI Size");
    menu.addSeparator();
    // Greyed out in a build without the preset service or the web site.
    const bool syncAvailable = audioProcessor.cloudPresetManager != nullptr
                            && audioProcessor.cloudPresetManager->isServiceConfigured();
    menu.addItem (syncPresetsItem, "Sync Presets", syncAvailable);
    menu.addItem (manageAccountItem, "Manage Account", OnlineConfig::defaults().siteUrl.isNotEmpty());
    return menu;
}

int TessorixEditor::settingsMenuWidth (const juce::PopupMenu& menu)
{
    int widest = 0;

    // The widest ideal item width, custom rows included, plus the border on both sides, never
    // under minimumMenuWidth: a widest item of 200 with a 2 px border gives 204, raised to 244.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int width = 0, height = 0;

        if (item.customComponent != nullptr)
            item.customComponent->getIdealSize (width, height);
        else
            lookAndFeel.getIdealPopupMenuItemSize (item.text, item.isSeparator, 0, width, height);

        widest = juce::jmax (widest, width);
    }

    return juce::jmax (minimumMenuWidth, widest + 2 * lookAndFeel.getPopupMenuBorderSize());
}

juce::Rectangle<int> TessorixEditor::settingsMenuTarget (int menuWidth) const
{
    // Below the button, the menu's right edge in line with the button's through its border.
    const auto button = menuButton.getScreenBounds();
    const float scale = juce::Component::getApproximateScaleFactorForComponent (&menuButton);

    // A 1x1 target: with width 244 at scale 1 its x is the button's right edge minus 232 and its y
    // 9 px above the button's bottom, both scaled with the component.
    return { button.getRight() + juce::roundToInt ((float) (12 - menuWidth) * scale),
             button.getBottom() - juce::roundToInt (8.0f * scale) - 1, 1, 1 };
}

void TessorixEditor::showSettingsMenu()
{
    // Any open menu, this one included, is dismissed first; if the button was already toggled on,
    // that is all the click does.
    juce::PopupMenu::dismissAllActiveMenus();

    if (menuButton.getToggleState())
    {
        menuButton.setToggleState (false, juce::dontSendNotification); // a second click only closes it
        return;
    }

    menuButton.setToggleState (true, juce::dontSendNotification);

    const bool openAdvancedTicked = readOpenAdvancedPreference();
    // A fresh shared index per opening, starting at the current zoom, so the callback reads only
    // this menu's stepper.
    menuZoomIndex = std::make_shared<int> (uizoom::indexOf (uiZoom));

    auto menu = buildSettingsMenu (openAdvancedTicked, menuZoomIndex);
    const int width = settingsMenuWidth (menu);

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&menuButton)
                             .withTargetScreenArea (settingsMenuTarget (width))
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
                             .withMinimumWidth (width);

    // The result arrives asynchronously, possibly after this editor is gone.
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<TessorixEditor> (this), openAdvancedTicked,
                                  zoomIndex = menuZoomIndex, zoomAtOpening = uiZoom] (int result)
    {
        if (safe != nullptr)
            safe->handleSettingsMenuResult (result, openAdvancedTicked, *zoomIndex, zoomAtOpening);
    });
}

void TessorixEditor::handleSettingsMenuResult (int result, bool openAdvancedWasTicked, int zoomIndex, float zoomAtOpening)
{
    menuButton.setToggleState (false, juce::dontSendNotification);

    // Clamped into uizoom::levels; a level within 1e-4 of the zoom at opening counts as unchanged
    // and is not written. This runs for every result, a dismissal included, before the chosen
    // item.
    const float level = uizoom::levels[(size_t) juce::jlimit (0, uizoom::maxLevelIndex, zoomIndex)];
    if (std::abs (level - zoomAtOpening) > 1.0e-4f)
        setUiZoom (level, true);

    switch (result)
    {
        case darkModeItem:
            // Flips from the current theme, not the state shown when the menu opened.
            TessorixLookAndFeel::setDarkMode (! themeIsDark.load());
            applyTheme (true);
            break;

        case openAdvancedItem:
            // Writes the opposite of the tick shown when the menu opened.
            writeOpenAdvancedPreference (! openAdvancedWasTicked);
            break;

        case syncPresetsItem:
            if (audioProcessor.cloudPresetManager != nullptr)
                audioProcessor.cloudPresetManager->startSync (true); // not held back by the 10-minute rule
            break;

        case manageAccountItem:
            openAccountPage();
            break;

        default:
            break;
    }
}

void TessorixEditor::openAccountPage()
{
    // The browser gets the link as one argument, without a shell, and only a strictly formed https
    // link (on Linux, juce::URL::launchInDefaultBrowser would hand it to /bin/sh).
    if (const auto site = OnlineConfig::defaults().siteUrl; site.isNotEmpty())
        (void) bb::openWebLink (site + "/dashboard", browserLauncher);
}

//==============================================================================
float TessorixEditor::fitZoomToDisplay (float requested) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // The display holding the editor's screen bounds, else the primary one; with neither, the
    // request is only snapped to a level.
    const auto* display = displays.getDisplayForRect (getScreenBounds());

    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    if (display == nullptr)
        return uizoom::snap (requested);

    return uizoom::fit (requested, display->userArea, { getWidth(), getHeight() });
}

void TessorixEditor::setUiZoom (float requested, bool persist)
{
    const float zoom = fitZoomToDisplay (requested);

    uiZoom = zoom;
    audioProcessor.uiZoomCache = zoom;
    // The visualiser gets 1.0 in place of a zoom that is not positive.
    visualiser.uiZoom = zoom > 0.0f ? zoom : 1.0f;

    applyZoomTransform();
    visualiser.triggerRepaint();

    if (persist)
        writeUiZoomPreference (zoom);
}

void TessorixEditor::setScaleFactor (float newScale)
{
    // JUCE's version replaces the editor's transform with the host's scale, which would drop the
    // UI zoom: keep both.
    if (std::isfinite (newScale) && newScale > 0.0f)
        hostScale = newScale;

    // A bad scale is ignored, but the transform is still rebuilt from the stored values.
    applyZoomTransform();
}

void TessorixEditor::applyZoomTransform()
{
    // Both factors go into one transform, so changing either keeps the other.
    setTransform (uizoom::transformFor (uiZoom, hostScale));
}
