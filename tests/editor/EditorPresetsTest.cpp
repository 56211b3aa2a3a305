// The preset bar and the two overlays inside the editor window: opening the preset overlay on the
// current preset, the keys a user presses in the window reaching the grid, saving through the
// keyboard, Random and Mutate as one undo step each, and the audition's note-off when the editor
// closes. Mouse and key events go through the window's peer, as the window system delivers them.

#include "PresetEditorTestSupport.h"

#include "editor/PresetBrowser.h"
#include "editor/SaveOverlay.h"
#include "editor/TessorixEditor.h"

using namespace editortest;
using Access = PresetOverlayTestAccess;

namespace
{
    template <typename Child>
    Child& childOf (juce::Component& parent)
    {
        for (auto* c : parent.getChildren())
            if (auto* found = dynamic_cast<Child*> (c))
                return *found;

        throw std::runtime_error ("no such child");
    }

    std::map<juce::String, float> parameterValues (TessorixProcessor& p)
    {
        std::map<juce::String, float> values;

        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values[ranged->getParameterID()] = ranged->getValue();

        return values;
    }
}

class EditorPresetsTest : public PresetEditorTest
{
protected:
    void SetUp() override
    {
        PresetEditorTest::SetUp();
        installXErrorHandler();
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessages (20);
        PresetEditorTest::TearDown();
    }

    void openEditor (bool onScreen)
    {
        editor.reset (dynamic_cast<TessorixEditor*> (processor->createEditor()));

        if (onScreen)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
            editor->toFront (true);
            pumpMessages (100);
        }
    }

    PresetBrowser& bar()            { return childOf<PresetBrowser> (*editor); }
    PresetOverlay& presets()        { return childOf<PresetOverlay> (*editor); }
    SaveOverlay& save()             { return childOf<SaveOverlay> (*editor); }

    /** A left (or another button's) click at a point of the window, through its peer. */
    void clickWindow (juce::Point<int> p, juce::ModifierKeys button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = p.toFloat();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, button, 0.0f, 0.0f, time + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time + 2);
        pumpMessages (30);
    }

    /** A key as the window system delivers it: to the focused component, then up its parents. */
    bool pressInWindow (const juce::KeyPress& key)
    {
        auto* peer = editor->getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    /** Whether the window has the keyboard focus; without it, key tests mean nothing. */
    bool windowHasFocus()   { return juce::Process::isForegroundProcess() && editor->hasKeyboardFocus (true); }

    /** Opens the editor in a window and the preset overlay in it; false when the window did not
        get the keyboard focus. */
    bool openOverlayInFocusedWindow()
    {
        openEditor (true);

        if (! windowHasFocus())
            return false;

        editor->setPresetOverlayVisible (true);
        pumpMessages (30);
        return true;
    }

    std::unique_ptr<TessorixEditor> editor;
};

TEST_F (EditorPresetsTest, FirstOpeningShowsTheCurrentPreset)
{
    const auto list = PresetBrowser::buildBrowseList (*processor, PresetFilterState {});
    ASSERT_TRUE (processor->loadPresetByIndex (list.indices.back()));

    openEditor (false);
    bar().onPresetNameClicked();
    ASSERT_TRUE (editor->isPresetOverlayVisible());

    auto& overlay = presets();
    const auto selected = Access::selectedRow (overlay);
    ASSERT_GE (selected, 0) << "the overlay had its size when it opened";
    EXPECT_EQ (Access::rows (overlay)[(size_t) selected].presetIndex, list.indices.back());
    EXPECT_LE (Access::rows (overlay)[(size_t) selected].bounds.getBottom(), overlay.getHeight()) << "scrolled into view";

    // The name button closes it again.
    bar().onPresetNameClicked();
    EXPECT_FALSE (editor->isPresetOverlayVisible());
}

TEST_F (EditorPresetsTest, KeysInTheWindowMoveThroughTheGrid)
{
    if (! openOverlayInFocusedWindow())
        GTEST_SKIP() << "the window did not get the keyboard focus";

    auto& overlay = presets();

    // A click on a card loads it; the focus stays where the keys reach the grid (not on the pack
    // box, which would turn the arrows into pack changes).
    const auto firstCard = Access::rows (overlay)[0].bounds + overlay.getPosition();
    clickWindow (firstCard.getCentre());
    EXPECT_EQ (Access::selectedRow (overlay), 0);
    EXPECT_EQ (processor->presetIndex, Access::rows (overlay)[0].presetIndex);
    EXPECT_EQ (dynamic_cast<juce::ComboBox*> (juce::Component::getCurrentlyFocusedComponent()), nullptr);

    EXPECT_TRUE (pressInWindow (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (Access::selectedRow (overlay), 4);
    EXPECT_EQ (Access::packBox (overlay).getText(), "All");

    // A tab clicked with the mouse does not take the keys either; the keys go on from the
    // current preset's card in the new grid.
    clickWindow (Access::tab (overlay, 1).getBounds().getCentre() + overlay.getPosition());
    ASSERT_EQ (Access::rows (overlay).size(), 19u) << "Bass";
    const auto current = Access::selectedRow (overlay);
    ASSERT_GE (current, 0);
    EXPECT_EQ (Access::rows (overlay)[(size_t) current].presetIndex, processor->presetIndex);
    EXPECT_TRUE (pressInWindow (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (Access::selectedRow (overlay), current + 1);

    // Return keeps the choice and closes the overlay.
    const auto chosen = processor->presetIndex;
    EXPECT_TRUE (pressInWindow (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (editor->isPresetOverlayVisible());
    EXPECT_EQ (processor->presetIndex, chosen);

    // The search toggle gives the field the keys; hiding the overlay takes them away again.
    editor->setPresetOverlayVisible (true);
    clickWindow (Access::searchToggle (overlay).getCentre() + overlay.getPosition());
    ASSERT_NE (Access::searchField (overlay), nullptr);
    EXPECT_TRUE (Access::searchField (overlay)->hasKeyboardFocus (false));

    // The window system may say only now that the window has the keys: the field takes them back.
    editor->getPeer()->handleFocusGain();
    pumpMessages (30);
    EXPECT_TRUE (Access::searchField (overlay)->hasKeyboardFocus (false));
    pressInWindow (juce::KeyPress ('k', {}, 'k'));
    pumpMessages (30);
    EXPECT_EQ (Access::searchField (overlay)->getText(), "k");
    EXPECT_LT (Access::rows (overlay).size(), 19u);

    editor->setPresetOverlayVisible (false);
    EXPECT_FALSE (Access::searchField (overlay)->hasKeyboardFocus (true));

    // Closed, the overlay takes no keys.
    EXPECT_FALSE (pressInWindow (juce::KeyPress (juce::KeyPress::downKey)));
}

TEST_F (EditorPresetsTest, TheSearchFieldHasTheKeysAgainAfterTheSendDialog)
{
    saveUser ("Pad X", "Pad");
    if (! openOverlayInFocusedWindow())
        GTEST_SKIP() << "the window did not get the keyboard focus";

    auto& overlay = presets();
    clickWindow (Access::searchToggle (overlay).getCentre() + overlay.getPosition());
    auto* search = Access::searchField (overlay);
    ASSERT_NE (search, nullptr);

    const auto cardOfPadX = [&]
    {
        for (int i = 0; i < (int) Access::rows (overlay).size(); ++i)
            if (const auto& row = Access::rows (overlay)[(size_t) i]; ! row.isDivider && nameAt (row.presetIndex) == "Pad X")
            {
                Access::scrollIntoView (overlay, i);
                return Access::rows (overlay)[(size_t) i].bounds + overlay.getPosition();
            }

        return juce::Rectangle<int>();
    };

    // Each way of closing the dialog without sending: Escape in its field, its Cancel button.
    for (const auto closeByEscape : { true, false })
    {
        SCOPED_TRACE (closeByEscape ? "Escape" : "Cancel");
        const auto card = cardOfPadX();
        ASSERT_FALSE (card.isEmpty());
        clickWindow (card.getCentre(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        ASSERT_TRUE (Access::sendDialogVisible (overlay));
        ASSERT_TRUE (Access::sendField (overlay)->hasKeyboardFocus (false));

        if (closeByEscape)
            pressInWindow (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            clickWindow (Access::cancelButton (overlay).getBounds().getCentre() + overlay.getPosition());

        pumpMessages (30);

        ASSERT_FALSE (Access::sendDialogVisible (overlay));
        EXPECT_TRUE (search->isVisible());
        EXPECT_TRUE (search->hasKeyboardFocus (false));

        // What the user types next lands in the search.
        search->clear();
        pressInWindow (juce::KeyPress ('p', {}, 'p'));
        pumpMessages (30);
        EXPECT_EQ (search->getText(), "p");
    }
}

TEST_F (EditorPresetsTest, SavingFromTheKeyboard)
{
    openEditor (true);

    if (! windowHasFocus())
        GTEST_SKIP() << "the window did not get the keyboard focus";

    ASSERT_TRUE (processor->loadPresetByIndex (indexOfFactory ("Bright EP")));
    processor->presetDirty.store (1);

    // The bar's Save button: 562 + 18, 13 within the bar at 208, 4.
    clickWindow ({ 208 + 580, 4 + 13 });
    ASSERT_TRUE (editor->isSaveOverlayVisible());
    EXPECT_TRUE (childOf<juce::TextEditor> (save()).hasKeyboardFocus (false)) << "the name field has the focus";
    editor->getPeer()->handleFocusGain();
    pumpMessages (30);
    EXPECT_TRUE (childOf<juce::TextEditor> (save()).hasKeyboardFocus (false)) << "and has it again when the window gains it late";

    for (auto c : juce::String (" 2"))
        pressInWindow (juce::KeyPress (0, {}, c));

    pressInWindow (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (50);

    EXPECT_FALSE (editor->isSaveOverlayVisible());
    EXPECT_TRUE (getPresetsFolder().getChildFile ("Bright EP 2.prst").existsAsFile());
    EXPECT_EQ (currentName(), "Bright EP 2");
    EXPECT_EQ (processor->presetDirty.load(), 0);

    // Escape cancels.
    editor->setSaveOverlayVisible (true);
    pressInWindow (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (50);
    EXPECT_FALSE (editor->isSaveOverlayVisible());
}

TEST_F (EditorPresetsTest, RandomAndMutateAreOneUndoStepEach)
{
    openEditor (false);

    // How many parameters differ between two sets of values.
    const auto differences = [] (const std::map<juce::String, float>& a, const std::map<juce::String, float>& b)
    {
        int count = 0;

        for (const auto& [id, value] : a)
            if (std::abs (b.at (id) - value) > 1.0e-5f)
                ++count;

        return count;
    };

    const auto before = parameterValues (*processor);

    for (auto* c : bar().getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (c); button != nullptr && button->getButtonText() == "Random")
            button->onClick();

    const auto randomized = parameterValues (*processor);
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Randomize");
    EXPECT_GT (differences (before, randomized), 50);
    EXPECT_EQ (processor->getDisplayName(), "Random");

    childOf<MutateControl> (bar()).onMutate (0.8f);
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Mutate");
    EXPECT_GT (differences (randomized, parameterValues (*processor)), 10);

    // Each undo takes back exactly one of them.
    EXPECT_TRUE (processor->undoManager.undo());
    EXPECT_EQ (differences (randomized, parameterValues (*processor)), 0);
    EXPECT_TRUE (processor->undoManager.undo());
    EXPECT_EQ (differences (before, parameterValues (*processor)), 0);
    EXPECT_FALSE (processor->undoManager.canUndo());
}

TEST_F (EditorPresetsTest, ClosingTheEditorEndsTheAudition)
{
    openEditor (false);
    editor->setPresetOverlayVisible (true);
    auto& overlay = presets();
    const auto card = Access::rows (overlay)[2].bounds.getCentre();
    overlay.mouseDown (mouseEventAtPixel (overlay, card));
    ASSERT_TRUE (Access::previewPlaying (overlay));
    ASSERT_EQ (takePreviewRequests(), "on");

    editor.reset();
    EXPECT_EQ (takePreviewRequests(), "off");
}
