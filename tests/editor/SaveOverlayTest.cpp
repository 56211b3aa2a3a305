// The save dialog: its layout at the editor's size, the suggested name and category, refusals,
// the overwrite question, saves that fail, the keyboard focus, and its snapshots.

#include "PresetEditorTestSupport.h"

#include "editor/SaveOverlay.h"
#include "editor/TextLines.h"
#include "presets/PatchRandomizer.h"

using namespace editortest;

// Tests the save dialog against a real processor and presets folder. Each test opens the dialog,
// types into its name field, presses save through commitSave, and then checks several things: the
// callbacks counted by the fixture, the files written as "<name>.prst" XML, the processor's
// current preset and dirty flag, and the field's colour. The access struct hands out the dialog's
// private field and buttons by reference, so tests can type, click and read colours without a
// window. Refusals, the overwrite question and failed writes are told apart by field colour, save
// button text and the dialog's message.
struct SaveOverlayTestAccess
{
    static juce::TextEditor& field (SaveOverlay& o)               { return o.nameField; }
    static juce::TextButton& saveButton (SaveOverlay& o)          { return o.saveButton; }
    static juce::TextButton& cancelButton (SaveOverlay& o)        { return o.cancelButton; }
    static juce::TextButton& category (SaveOverlay& o, int i)     { return o.categoryButtons[(size_t) i]; }
    static juce::Colour fieldColour (SaveOverlay& o)              { return o.nameField.findColour (juce::TextEditor::textColourId); }
};

using Access = SaveOverlayTestAccess;

namespace
{
    using R = juce::Rectangle<int>;
}

class SaveOverlayTest : public PresetEditorTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first so the processor exists before the dialog is built from it.
        PresetEditorTest::SetUp();
        overlay = std::make_unique<SaveOverlay> (*processor);
        overlay->onSaved = [this] { ++saved; };
        overlay->onCancelled = [this] { ++cancelled; };
        // Local size 912x577 is the rectangle LayoutAtTheEditorsSize passes to computeLayout, so
        // the field's real bounds can be compared with the computed ones; the 4,34 offset does not
        // enter child bounds.
        overlay->setBounds (4, 34, 912, 577);
        overlay->setVisible (true);
    }

    void TearDown() override
    {
        // The dialog goes first, before anything the base fixture tears down.
        overlay.reset();
        PresetEditorTest::TearDown();
    }

    void type (const juce::String& text)
    {
        // Passing true sends the change notification, so the dialog reacts as to typing; this is
        // what withdraws the overwrite question and the message.
        Access::field (*overlay).setText (text, true);
        pumpMessages (30);     // the field reports its changes asynchronously
    }

    juce::String fieldText()    { return Access::field (*overlay).getText(); }

    std::unique_ptr<juce::XmlElement> savedFile (const juce::String& fileName)
    {
        // Returns null when no such file exists or it is not XML; the tests use that as "not
        // saved".
        return juce::parseXML (getPresetsFolder().getChildFile (fileName + ".prst"));
    }

    std::unique_ptr<SaveOverlay> overlay;
    // Bumped by onSaved and onCancelled; tests read them to tell whether a press saved or
    // cancelled.
    int saved = 0, cancelled = 0;
};

TEST_F (SaveOverlayTest, LayoutAtTheEditorsSize)
{
    // Worked centring in 912: title (912-400)/2=256, field (912-360)/2=276, and cancel plus save
    // span 80+12+80=172, starting at (912-172)/2=370.
    const auto layout = SaveOverlay::computeLayout ({ 0, 0, 912, 577 });
    EXPECT_EQ (layout.title, R (256, 208, 400, 30));
    EXPECT_EQ (layout.nameField, R (276, 238, 360, 32));
    EXPECT_EQ (layout.cancel, R (370, 334, 80, 30));
    EXPECT_EQ (layout.save, R (462, 334, 80, 30));

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (layout.categories[(size_t) i], R (276 + 46 * i, 286, 40, 28)) << i;

    // The first seven step by 46 from 276, so the eighth starts at 276+46*7=598 and ends at the
    // field's right edge 276+360=636, giving 38.
    EXPECT_EQ (layout.categories[7], R (598, 286, 38, 28)) << "the eighth gets what is left";

    EXPECT_EQ (Access::field (*overlay).getBounds(), layout.nameField);
    EXPECT_EQ (Access::category (*overlay, 7).getButtonText(), "FX");
}

TEST_F (SaveOverlayTest, OpensWithTheSuggestedNameAndTheCurrentCategory)
{
    // Each setUp picks what is loaded before open. A factory preset keeps its name and category,
    // while Init, a randomized patch and a user preset of category "User" open with "Bass".
    struct Case { const char* what; std::function<void()> setUp; const char* name; const char* category; };
    const Case cases[] {
        { "a factory preset", [&] { ASSERT_TRUE (processor->loadPresetByIndex (indexOfFactory ("Bright EP"))); }, "Bright EP", "Keys" },
        { "the Init preset", [&] { ASSERT_TRUE (processor->loadPresetByIndex (indexOfFactory ("Init"))); }, "", "Bass" },
        { "a user preset of category User",
          [&] { saveUser ("Loose", "User"); ASSERT_TRUE (processor->loadPresetByIndex (indexOfUser ("Loose"))); }, "Loose", "Bass" },
        { "after Randomize", [&] { PatchRandomizer (*processor, 3).randomize (0); }, "", "Bass" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.setUp();
        // Set to "FX" before each open so the case proves open() chooses the category rather than
        // keeping the previous one.
        overlay->category = "FX";
        overlay->open();
        EXPECT_EQ (fieldText(), c.name);
        EXPECT_EQ (overlay->category, c.category);
        EXPECT_EQ (Access::saveButton (*overlay).getButtonText(), "Save");
    }

    // The chosen category is the one drawn in the accent colour.
    Access::category (*overlay, 4).onClick();
    // Button 4 is "Pad"; only the chosen button's text uses the accent colour, the others use the
    // plain text colour.
    EXPECT_EQ (overlay->category, "Pad");
    EXPECT_EQ (Access::category (*overlay, 4).findColour (juce::TextButton::textColourOffId), themePalette[ThemeColour::accent]);
    EXPECT_EQ (Access::category (*overlay, 0).findColour (juce::TextButton::textColourOffId), themePalette[ThemeColour::text]);
}

TEST_F (SaveOverlayTest, SavesUnderTheTrimmedNameAndMakesItCurrent)
{
    overlay->open();
    Access::category (*overlay, 4).onClick();
    // Leading and trailing spaces are trimmed, so "  Pad Y  " is written as "Pad Y.prst" with name
    // "Pad Y".
    type ("  Pad Y  ");
    // Marked dirty so the check below shows that a save clears the flag.
    processor->presetDirty.store (1);
    overlay->commitSave();

    EXPECT_EQ (saved, 1);
    const auto xml = savedFile ("Pad Y");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "Pad Y");
    EXPECT_EQ (xml->getStringAttribute ("category"), "Pad");
    EXPECT_EQ (currentName(), "Pad Y");
    EXPECT_TRUE (processor->isUserPreset);
    EXPECT_EQ (processor->presetDirty.load(), 0);

    // Spaces only: nothing at all.
    type ("   ");
    // Spaces trim to an empty name: no file, no onSaved, so saved stays 1.
    overlay->commitSave();
    EXPECT_EQ (saved, 1);
}

TEST_F (SaveOverlayTest, RefusesFactoryNamesAndNamesWithoutAFile)
{
    overlay->open();
    const auto normal = Access::fieldColour (*overlay);

    for (const auto* name : { "Init", "Bright EP", "???" })
    {
        type (name);
        overlay->commitSave();
        EXPECT_EQ (saved, 0) << name;
        EXPECT_EQ (Access::fieldColour (*overlay), juce::Colour (SaveOverlay::refusedColour)) << name;
    }

    // None of the three refusals wrote a file.
    EXPECT_EQ (getPresetsFolder().findChildFiles (juce::File::findFiles, false).size(), 0);

    // The flash ends after 800 ms.
    pumpMessages (SaveOverlay::refusalFlashMs + 150);
    // Pumping refusalFlashMs plus a 150 ms margin lets the flash end and the field return to its
    // opening colour.
    EXPECT_EQ (Access::fieldColour (*overlay), normal);

    // Another capitalisation of a factory name is a name of its own.
    type ("init");
    // The factory-name check is case sensitive, so "init" saves.
    overlay->commitSave();
    EXPECT_EQ (saved, 1);
    EXPECT_NE (savedFile ("init"), nullptr);
}

TEST_F (SaveOverlayTest, AsksBeforeReplacingAPresetInTheSameFile)
{
    saveUser ("Pad X", "Pad");
    overlay->open();

    // First press asks, second replaces.
    type ("Pad X");
    overlay->commitSave();
    // A name whose file already exists first sets confirmingOverwrite, relabels the button
    // "Overwrite" and colours the field confirmColour. The version attribute still reading 1 shows
    // nothing was written yet.
    EXPECT_TRUE (overlay->confirmingOverwrite);
    EXPECT_EQ (Access::saveButton (*overlay).getButtonText(), "Overwrite");
    EXPECT_EQ (Access::fieldColour (*overlay), juce::Colour (SaveOverlay::confirmColour));
    EXPECT_EQ (savedFile ("Pad X")->getIntAttribute ("version"), 1);
    EXPECT_EQ (saved, 0);

    overlay->commitSave();
    EXPECT_EQ (savedFile ("Pad X")->getIntAttribute ("version"), 2);
    EXPECT_EQ (saved, 1);
    EXPECT_FALSE (overlay->confirmingOverwrite);

    // Editing the name in between withdraws the question; so do Cancel and reopening.
    overlay->open();
    type ("Pad X");
    overlay->commitSave();
    // A typed change resets the question, so the button reads "Save" again.
    type ("Pad X2");
    EXPECT_FALSE (overlay->confirmingOverwrite);
    EXPECT_EQ (Access::saveButton (*overlay).getButtonText(), "Save");
    type ("Pad X");
    overlay->commitSave();
    // Cancel both withdraws the question and fires onCancelled; version stays 2 because the
    // pending overwrite never ran.
    overlay->cancel();
    EXPECT_FALSE (overlay->confirmingOverwrite);
    EXPECT_EQ (cancelled, 1);
    EXPECT_EQ (savedFile ("Pad X")->getIntAttribute ("version"), 2);

    // A preset saved as "Lead: One" lives in "Lead One": both names ask before replacing it.
    saveUser ("Lead: One", "Lead");

    // The colon is dropped from the file name, so both spellings reach the same file of the same
    // preset. That is an overwrite question with no message, unlike the next test, where the file
    // belongs to a preset of another name.
    for (const auto* name : { "Lead: One", "Lead One" })
    {
        overlay->open();
        type (name);
        overlay->commitSave();
        EXPECT_TRUE (overlay->confirmingOverwrite) << name;
        EXPECT_EQ (overlay->message, "") << name;
    }
}

TEST_F (SaveOverlayTest, RefusesAtOnceANameItCannotSaveAndSaysWhyInFull)
{
    saveUser ("Bass Deep", "Bass");
    saveUser ("A long name for a deep bass take two", "Bass");

    const struct { const char* name; const char* message; } cases[] = {
        { "Bass: Deep", "The preset \"Bass Deep\" already uses that file name." },
        { "A long name for a deep bass: take two", "The preset \"A long name for a deep bass take two\" already uses that file name." },
        { "..", "That name cannot be used as a file name." },
        { "???", "That name cannot be used as a file name." },
    };

    const auto originals = getPresetsFolder().findChildFiles (juce::File::findFiles, false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from Bright EP, marked dirty with the status message emptied, so the
        // checks below see only what this refusal did.
        ASSERT_TRUE (processor->loadPresetByIndex (indexOfFactory ("Bright EP")));
        processor->presetDirty.store (1);
        processor->takeStatusMessage();
        overlay->open();
        type (c.name);

        // No question: the first press refuses, and so does a second.
        for (int press = 0; press < 2; ++press)
        {
            // Pressed twice: a refusal never turns into an overwrite question on a second press.
            overlay->commitSave();
            EXPECT_FALSE (overlay->confirmingOverwrite);
            EXPECT_EQ (Access::saveButton (*overlay).getButtonText(), "Save");
            EXPECT_EQ (overlay->message, c.message);
            EXPECT_EQ (Access::fieldColour (*overlay), juce::Colour (SaveOverlay::refusedColour));
        }

        EXPECT_EQ (saved, 0);
        EXPECT_EQ (processor->presetDirty.load(), 1) << "still unsaved";
        EXPECT_EQ (processor->takeStatusMessage(), "") << "the dialog said it; no notice";

        // The whole message, in as many lines as it takes, drawn below the buttons.
        const auto layout = SaveOverlay::computeLayout (overlay->getLocalBounds());
        // Wraps the message at the message area's width; fitting within maxMessageLines and
        // rejoining to the whole text shows nothing was cut.
        const auto lines = breakIntoLines (c.message, SaveOverlay::messageFont(), (float) layout.message.getWidth(), 0);
        ASSERT_LE (lines.size(), SaveOverlay::maxMessageLines);
        EXPECT_EQ (lines.joinIntoString (" "), c.message);

        const auto image = paintToImage (*overlay);

        for (int line = 0; line < SaveOverlay::maxMessageLines; ++line)
        {
            // Each row is one messageLineHeight band below layout.message's top. A row shows
            // pixels within 40 of refusedColour exactly when a wrapped line falls in it, so no
            // text is drawn past the last line.
            const auto row = image.getClippedImage (layout.message.withY (layout.message.getY() + line * SaveOverlay::messageLineHeight)
                                                                  .withHeight (SaveOverlay::messageLineHeight));
            const auto red = countPixels (row, [] (juce::Colour p) { return isNear (p, juce::Colour (SaveOverlay::refusedColour), 40); });
            EXPECT_EQ (red > 0, line < lines.size()) << "line " << line;
        }

        // Changing the name withdraws the message.
        type (juce::String (c.name) + "x");
        EXPECT_EQ (overlay->message, "");
    }

    // The refusals left the folder with the files it had before.
    EXPECT_EQ (getPresetsFolder().findChildFiles (juce::File::findFiles, false).size(), originals.size());
    EXPECT_EQ (savedFile ("Bass Deep")->getStringAttribute ("name"), "Bass Deep") << "the other preset is untouched";
}

TEST_F (SaveOverlayTest, AFailedSaveIsShownAsAFailure)
{
    // A folder where the file should go: the write itself fails.
    const auto folder = getPresetsFolder().getChildFile ("Blocked.prst");
    // A directory holding a file occupies the path "Blocked.prst", so writing the preset there
    // fails.
    ASSERT_TRUE (folder.createDirectory() && folder.getChildFile ("keep").replaceWithText ("x"));
    ASSERT_TRUE (processor->loadPresetByIndex (indexOfFactory ("Bright EP")));
    processor->presetDirty.store (1);
    processor->takeStatusMessage();
    overlay->open();
    type ("Blocked");
    overlay->commitSave();

    EXPECT_EQ (saved, 0);
    EXPECT_EQ (currentName(), "Bright EP") << "nothing selected";
    EXPECT_FALSE (processor->isUserPreset);
    EXPECT_EQ (processor->presetDirty.load(), 1) << "still unsaved";
    // The failure is reported through the processor's status message, so the dialog's own message
    // stays empty.
    EXPECT_TRUE (processor->takeStatusMessage().endsWith ("the file could not be written.")) << "left for the notice";
    EXPECT_EQ (Access::fieldColour (*overlay), juce::Colour (SaveOverlay::refusedColour));
    EXPECT_EQ (overlay->message, "") << "the notice says it";
}

TEST_F (SaveOverlayTest, ButtonsAndKeys)
{
    overlay->open();
    type ("Keyed");

    // Return and Escape reach the dialog through the field; the buttons never take the focus.
    Access::field (*overlay).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The field handles the key, and the dialog's reaction is only seen after pumping.
    pumpMessages (30);
    EXPECT_EQ (saved, 1);

    Access::field (*overlay).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (30);
    EXPECT_EQ (cancelled, 1);

    Access::cancelButton (*overlay).onClick();
    EXPECT_EQ (cancelled, 2);

    // No button takes keyboard focus, so the name field keeps it while buttons are clicked.
    for (auto* button : { &Access::saveButton (*overlay), &Access::cancelButton (*overlay), &Access::category (*overlay, 0) })
        EXPECT_FALSE (button->getWantsKeyboardFocus());

    EXPECT_FALSE (overlay->getWantsKeyboardFocus());
}

TEST_F (SaveOverlayTest, OpeningOnScreenFocusesTheName)
{
    // Installed before any desktop call; without a display the test is skipped rather than failed.
    installXErrorHandler();

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    juce::Component window;
    window.setSize (920, 615);
    window.addChildComponent (*overlay);
    // Keyboard focus needs a real window peer, so the dialog is shown inside an on-screen
    // component.
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true);
    pumpMessages (200);

    overlay->open();
    pumpMessages (100);

    // Focus can only be granted to a foreground process, so the test skips otherwise.
    if (! juce::Process::isForegroundProcess())
        GTEST_SKIP() << "the window did not get the focus";

    EXPECT_TRUE (Access::field (*overlay).hasKeyboardFocus (false));
    window.removeFromDesktop();
    // The local window is destroyed at scope end while the fixture still owns the dialog, so it is
    // detached first.
    window.removeChildComponent (overlay.get());
}

TEST_F (SaveOverlayTest, Snapshots)
{
    // "My Pad" is loaded so open() suggests its name and the first commitSave asks to overwrite.
    // The long name's colon spelling later maps to that second preset's file, giving a refusal
    // message long enough to wrap.
    saveUser ("My Pad", "Pad");
    saveUser ("My pad of a name long enough to wrap", "Pad");
    ASSERT_TRUE (processor->loadPresetByIndex (indexOfUser ("My Pad")));

    for (const auto dark : { false, true })
    {
        useTheme (dark);
        // Sent after switching theme so the dialog picks up the new colours before each snapshot.
        overlay->sendLookAndFeelChange();
        overlay->open();
        writeSnapshot (paintToImage (*overlay), "save-overlay", "idle");

        overlay->commitSave();
        ASSERT_TRUE (overlay->confirmingOverwrite);
        writeSnapshot (paintToImage (*overlay), "save-overlay", "confirming");

        // An empty name withdraws the overwrite question, giving the "empty" state.
        type ("");
        writeSnapshot (paintToImage (*overlay), "save-overlay", "empty");

        type ("My pad of a name long enough: to wrap");
        overlay->commitSave();
        writeSnapshot (paintToImage (*overlay), "save-overlay", "refused");
    }
}
