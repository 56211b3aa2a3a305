#pragma once

// Shared pieces of the tests of the preset bar and the preset and save overlays: a processor on a
// clean preset folder with the real factory set, user presets saved as a user saves them, and
// mouse events.

#include "EditorTestSupport.h"

#include "core/TessorixProcessor.h"
#include "editor/PresetOverlay.h"
#include "presets/AppData.h"

#include <optional>

namespace editortest
{
    /** A mouse event on a component: a press (or, with clicks = 2, the second press of a double
        click) at a point, or a move without buttons. */
    inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                          juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                          int clicks = 1, std::optional<juce::Point<float>> downPosition = {})
    {
        const auto now = juce::Time::getCurrentTime();
        const auto down = downPosition.value_or (position);
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, now, down, now, clicks, position != down };
    }

    /** The same at a whole pixel. */
    inline juce::MouseEvent mouseEventAtPixel (juce::Component& component, juce::Point<int> position,
                                          juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                          int clicks = 1)
    {
        return mouseEventAt (component, position.toFloat(), mods, clicks);
    }

    inline juce::MouseWheelDetails wheelOf (float deltaY, bool reversed = false)
    {
        juce::MouseWheelDetails wheel;
        wheel.deltaX = 0.0f;
        wheel.deltaY = deltaY;
        wheel.isReversed = reversed;
        wheel.isSmooth = false;
        wheel.isInertial = false;
        return wheel;
    }

    /** A processor with the factory presets and an empty user folder without favourites, in the
        light theme. Its delayed calls (the end of the dirty suppression) never run. */
    class PresetEditorTest : public ThemedTest
    {
    protected:
        void SetUp() override
        {
            ThemedTest::SetUp();
            getPresetsFolder().deleteRecursively();
            favoritesFile().deleteFile();
            processor = std::make_unique<TessorixProcessor>();
            processor->scheduleDelayedCall = [] (int, std::function<void()>) {};
        }

        void TearDown() override
        {
            processor.reset();
            getPresetsFolder().deleteRecursively();
            favoritesFile().deleteFile();
            ThemedTest::TearDown();
        }

        static juce::File favoritesFile()     { return getAppDataFolder().getChildFile ("favorites.txt"); }

        /** Saves the current sound as a user preset and rescans. */
        void saveUser (const juce::String& name, const juce::String& category)
        {
            ASSERT_TRUE (processor->saveUserPreset (name, category)) << name;
            processor->scanPresets();
        }

        int indexOfFactory (const juce::String& name) const
        {
            const auto& list = processor->presetList;

            for (int i = 0; i < (int) list.size(); ++i)
                if (list[(size_t) i].isFactory && list[(size_t) i].name == name)
                    return i;

            ADD_FAILURE() << "no factory preset " << name;
            return -1;
        }

        int indexOfUser (const juce::String& fileName) const    { return processor->findPresetIndex ({ true, fileName }); }

        juce::String nameAt (int index) const
        {
            return index >= 0 && index < (int) processor->presetList.size() ? processor->presetList[(size_t) index].name
                                                                              : juce::String ("<none>");
        }

        juce::String currentName() const    { return nameAt (processor->presetIndex); }

        /** Takes both preview requests, as the next audio block would: "on", "off", "on+off" or "". */
        juce::String takePreviewRequests()
        {
            const auto on = processor->previewNoteOnRequested.exchange (0) != 0;
            const auto off = processor->previewNoteOffRequested.exchange (0) != 0;
            return on && off ? "on+off" : on ? "on" : off ? "off" : "";
        }

        std::unique_ptr<TessorixProcessor> processor;
    };
}

/** The preset overlay's private parts that the tests look at and drive. */
struct PresetOverlayTestAccess
{
    using Row = PresetOverlay::GridRow;

    static const std::vector<Row>& rows (const PresetOverlay& o)     { return o.rows; }
    static int selectedRow (const PresetOverlay& o)                  { return o.selectedRow; }
    static int scrollOffset (const PresetOverlay& o)                 { return o.scrollOffset; }
    static int gridTop (const PresetOverlay& o)                      { return o.gridTop; }
    static int contentHeight (const PresetOverlay& o)                { return o.contentHeight; }
    static int deleteConfirmRow (const PresetOverlay& o)             { return o.deleteConfirmRow; }
    static bool previewPlaying (const PresetOverlay& o)              { return o.previewPlaying; }
    static bool searchVisible (const PresetOverlay& o)               { return o.searchVisible; }
    static juce::TextEditor* searchField (PresetOverlay& o)          { return o.searchField.get(); }
    static juce::ComboBox& packBox (PresetOverlay& o)                { return o.packBox; }
    static juce::TextButton& tab (PresetOverlay& o, int i)           { return o.categoryTabs[(size_t) i]; }
    static juce::Rectangle<int> searchToggle (const PresetOverlay& o)      { return o.searchToggleArea; }
    static juce::Rectangle<int> favouritesToggle (const PresetOverlay& o)  { return o.favouritesToggleArea; }
    static void auditionTimerFires (PresetOverlay& o)                 { static_cast<juce::Timer&> (o).timerCallback(); }
    static bool timerRunning (PresetOverlay& o)                      { return static_cast<juce::Timer&> (o).isTimerRunning(); }
    static int timerInterval (PresetOverlay& o)                      { return static_cast<juce::Timer&> (o).getTimerInterval(); }
    static void setHover (PresetOverlay& o, juce::Point<int> p)      { o.mouseMove (editortest::mouseEventAtPixel (o, p, {})); }
    static void scrollIntoView (PresetOverlay& o, int row)           { o.scrollRowIntoView (row); }

    // The send dialog
    static bool sendDialogVisible (const PresetOverlay& o)           { return o.sendDialogVisible; }
    static bool sendBusy (const PresetOverlay& o)                    { return o.sendBusy; }
    static bool sendStatusIsError (const PresetOverlay& o)           { return o.sendStatusIsError; }
    static const juce::String& sendStatus (const PresetOverlay& o)   { return o.sendStatus; }
    static const juce::String& sendPresetName (const PresetOverlay& o) { return o.sendPresetName; }
    static juce::TextEditor* sendField (PresetOverlay& o)            { return o.sendField.get(); }
    static juce::TextButton& sendButton (PresetOverlay& o)           { return o.sendButton; }
    static juce::TextButton& cancelButton (PresetOverlay& o)         { return o.cancelButton; }
    static juce::Rectangle<int> sendPanel (const PresetOverlay& o)   { return o.sendPanelArea; }
};
