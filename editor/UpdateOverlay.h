#pragma once

#include "online/SafeLink.h"
#include "online/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/**
    The offer of a newer version over the whole editor: a dimmed backdrop and a centred panel with
    "Tessorix <version> is available", the release notes when there are any, and three buttons.

    "Skip this version" and "Remind me later" record the choice through the update checker;
    "Download now" opens the offer's download page in the browser (only a strictly formed https
    link, never through a shell). Each then asks the editor to hide the overlay; a click on the
    backdrop hides it without recording anything, so the same offer may come again.

    None of its buttons takes the keyboard focus: the editor brings the overlay to the front with
    focus, and a focused button would turn a stray Return into a permanent skip.

    Message thread only.
*/
class UpdateOverlay : public juce::Component
{
public:
    /** Records the user's choices in `checker` (the editor's is the process-wide one) and opens
        the download page through `launcher` (the editor's starts the system's browser). */
    UpdateOverlay (bb::UpdateChecker& checker, bb::BrowserLauncher launcher);

    /** Takes the offer to show and lays itself out for it (notes or not). */
    void show (const UpdateInfo& offer);

    /** The offer last shown. */
    const UpdateInfo& getOffer() const noexcept     { return offer; }

    /** Colours of the labels and buttons from the current palette; the editor calls it before it
        shows the overlay and after a theme switch. */
    void applyThemeColours();

    /** Where the pieces go in the overlay's bounds, with or without the notes line: a panel 500
        wide, 168 high with notes and 140 without, centred; the title and notes lines inside its
        24-pixel margins; three buttons of 144 x 28 in a row 20 pixels above its bottom. */
    struct Layout
    {
        juce::Rectangle<int> panel, title, notes;
        std::array<juce::Rectangle<int>, 3> buttons;    // skip, remind, download
    };

    static Layout computeLayout (juce::Rectangle<int> bounds, bool withNotes);

    /** The panel as laid out now. */
    juce::Rectangle<int> getPanelBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Set by the editor: hides the overlay. */
    std::function<void()> onDismiss;

private:
    friend struct UpdateOverlayTestAccess;

    void dismiss();

    bb::UpdateChecker& checker;
    bb::BrowserLauncher launchBrowser;
    UpdateInfo offer;

    juce::Label title, notes;
    juce::TextButton skipButton { "Skip this version" }, remindButton { "Remind me later" },
                     downloadButton { "Download now" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateOverlay)
};
