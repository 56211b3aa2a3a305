// A preset named in Chinese and Japanese, wherever the editor shows a preset name: the bar, its card,
// the save and send dialogs and the notice draw its characters with an installed face that has
// them, not as the monospaced face's boxes. Snapshots of the card and the bar in both themes.

#include "PresetEditorTestSupport.h"

#include "editor/FallbackTypeface.h"
#include "editor/PresetBrowser.h"
#include "editor/SaveOverlay.h"
#include "editor/Toast.h"

using namespace editortest;
using Access = PresetOverlayTestAccess;

namespace
{
    const juce::String cjkName = juce::String::fromUTF8 ("\xe9\x8b\xbc\xe7\x90\xb4 Keys \xe3\x83\x94\xe3\x82\xa2\xe3\x83\x8e");

    // The same name with each character the monospaced face lacks replaced by one that no installed
    // face has: what the name looks like drawn as boxes.
    juce::String asBoxes (const juce::String& name)
    {
        juce::String boxes;

        for (auto p = name.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            boxes += juce::String::charToString (c < 0x80 ? c : (juce::juce_wchar) 0x10fffd);
        }

        return boxes;
    }
}

class PresetNamesInOtherScriptsTest : public PresetEditorTest
{
protected:
    void SetUp() override
    {
        PresetEditorTest::SetUp();

        if (FallbackTypeface::findFamilyFor (0x92fc).isEmpty() || FallbackTypeface::findFamilyFor (0x30d4).isEmpty())
            GTEST_SKIP() << "no installed font has Chinese and Japanese characters (tools/setup.sh installs fonts-droid-fallback)";
    }

    /** The only user preset, current, named `name`. */
    void makeCurrentUserPreset (const juce::String& name)
    {
        getPresetsFolder().deleteRecursively();
        saveUser (name, "Keys");
        ASSERT_TRUE (processor->loadPresetByIndex (indexOfUser (makeSafeFileName (name))));
    }

    /** Pictures of every place that shows the current preset's name. */
    std::map<juce::String, juce::Image> paintPlaces (const juce::String& name)
    {
        std::map<juce::String, juce::Image> images;

        PresetFilterState filter;
        PresetBrowser bar (*processor, filter);
        bar.setBounds (0, 0, 598, 26);
        bar.refreshPresetName();
        images["bar"] = paintToImage (bar, 2.0f);

        // The user presets alone: a divider, then the card.
        filter.pack = "User";
        PresetOverlay overlay (*processor, filter);
        overlay.setBounds (4, 34, 912, 577);
        overlay.setVisible (true);
        overlay.open();
        const auto& rows = Access::rows (overlay);
        const auto card = std::find_if (rows.begin(), rows.end(), [] (const Access::Row& r) { return ! r.isDivider; });
        EXPECT_NE (card, rows.end());
        const auto cardArea = card != rows.end() ? card->bounds.expanded (6) : juce::Rectangle<int>();
        images["card"] = paintToImage (overlay).getClippedImage (cardArea);

        overlay.mouseDown (mouseEventAtPixel (overlay, cardArea.getCentre(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        EXPECT_TRUE (Access::sendDialogVisible (overlay));
        images["send dialog"] = paintToImage (overlay).getClippedImage (Access::sendPanel (overlay));

        SaveOverlay save (*processor);
        save.setBounds (4, 34, 912, 577);
        save.setVisible (true);
        save.open();
        images["save dialog"] = paintToImage (save).getClippedImage (SaveOverlay::computeLayout (save.getLocalBounds()).nameField);

        bb::Toast notice;
        notice.setText ("Preset not found: " + name, juce::dontSendNotification);
        notice.setFont (monospacedFont (12.0f, juce::Font::bold));
        notice.setJustificationType (juce::Justification::centred);
        notice.setColour (juce::Label::backgroundColourId, juce::Colour (0xcc8b2c2c));
        notice.setColour (juce::Label::textColourId, juce::Colours::white);
        notice.setSize (520, 28);
        images["notice"] = paintToImage (notice);

        return images;
    }
};

TEST_F (PresetNamesInOtherScriptsTest, AreDrawnWithAFaceThatHasTheirCharacters)
{
    makeCurrentUserPreset (asBoxes (cjkName));
    const auto boxes = paintPlaces (asBoxes (cjkName));

    makeCurrentUserPreset (cjkName);
    const auto drawn = paintPlaces (cjkName);

    for (const auto& [place, image] : drawn)
    {
        SCOPED_TRACE (place);
        EXPECT_FALSE (samePixels (image, boxes.at (place))) << "drawn as boxes";
    }
}

TEST_F (PresetNamesInOtherScriptsTest, Snapshots)
{
    makeCurrentUserPreset (cjkName);

    for (const auto dark : { false, true })
    {
        useTheme (dark);
        const auto images = paintPlaces (cjkName);
        writeSnapshot (images.at ("bar"), "preset-names", "bar");
        writeSnapshot (images.at ("card"), "preset-names", "card");
        writeSnapshot (images.at ("send dialog"), "preset-names", "send-dialog");
        writeSnapshot (images.at ("save dialog"), "preset-names", "save-dialog");
        writeSnapshot (images.at ("notice"), "preset-names", "notice");
    }
}
