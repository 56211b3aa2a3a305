// The editor in a real window on the X server: the settings menu as a user opens and uses it, a
// menu left open when the window closes, keyboard focus in a text field, and the zoom fit on the
// screen the tests run on.

#include "EditorTestSupport.h"

#include "core/TessorixProcessor.h"
#include "editor/EditorPreferences.h"
#include "editor/TessorixEditor.h"
#include "editor/UiZoom.h"
#include "editor/ZoomStepperItem.h"

#include <cmath>
#include <limits>

namespace
{
/** A processor and its editor on the desktop, light theme, no preference files. */
class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editortest::installXErrorHandler();
        TessorixLookAndFeel::setDarkMode (false);
        getUiZoomFile().deleteRecursively();
        getOpenAdvancedFile().deleteRecursively();
        processor = std::make_unique<TessorixProcessor>();
        openWindow();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        editortest::pumpMessages (20);
        TessorixLookAndFeel::setDarkMode (false);
        getUiZoomFile().deleteRecursively();
    }

    void openWindow()
    {
        editor.reset (dynamic_cast<TessorixEditor*> (processor->createEditor()));
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        editor->toFront (true); // JUCE keeps pop-up menus open only while a window of the process has the focus
        editortest::pumpMessages (50);
    }

    static int modalCount()
    {
        return juce::ModalComponentManager::getInstance()->getNumModalComponents();
    }

    static ZoomStepperItem* findZoomRow()
    {
        std::function<ZoomStepperItem* (juce::Component&)> find = [&find] (juce::Component& c) -> ZoomStepperItem*
        {
            if (auto* row = dynamic_cast<ZoomStepperItem*> (&c))
                return row;
            for (auto* child : c.getChildren())
                if (auto* row = find (*child))
                    return row;
            return nullptr;
        };

        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* row = find (*juce::Desktop::getInstance().getComponent (i)))
                return row;

        return nullptr;
    }

    juce::Button& menuButton()
    {
        for (auto* child : editor->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == juce::String::fromUTF8 ("\xe2\x98\xb0"))
                    return *button;

        throw std::runtime_error ("no menu button");
    }

    std::unique_ptr<TessorixProcessor> processor;
    std::unique_ptr<TessorixEditor> editor;
};
} // namespace

TEST_F (EditorWindowTest, TheZoomRowStepsOneLevelAndTheMenuClosesWithIt)
{
    menuButton().triggerClick();
    editortest::pumpMessages (200);
    ASSERT_GT (modalCount(), 0);
    EXPECT_TRUE (menuButton().getToggleState());

    auto* row = findZoomRow();
    ASSERT_NE (row, nullptr);
    EXPECT_GE (row->getWidth(), 196); // the menu stretches its items to its own width

    const juce::Point<float> plus ((float) row->getWidth() - 11.0f, (float) row->getHeight() / 2.0f);
    const auto now = juce::Time::getCurrentTime();
    row->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), plus, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, row, row, now, plus, now, 1, false));
    editortest::pumpMessages (200);

    EXPECT_EQ (modalCount(), 0);
    EXPECT_FALSE (menuButton().getToggleState());
    EXPECT_EQ (editor->getUiZoom(), 1.25f); // the test screen fits up to 125 %
    EXPECT_EQ (getUiZoomFile().loadFileAsString(), "1.25");
    EXPECT_EQ (editor->getTransform().mat00, 1.25f);
}

TEST_F (EditorWindowTest, AMenuLeftOpenWhenTheWindowClosesDeliversNothing)
{
    for (int i = 0; i < 3; ++i)
    {
        menuButton().triggerClick();
        editortest::pumpMessages (100);
        ASSERT_GT (modalCount(), 0);

        editor.reset(); // the result would arrive after this; the menu goes with the editor
        editortest::pumpMessages (100);
        EXPECT_EQ (modalCount(), 0);

        openWindow();
    }
}

TEST_F (EditorWindowTest, ASecondClickOnTheMenuButtonOnlyClosesTheMenu)
{
    menuButton().triggerClick();
    editortest::pumpMessages (100);
    ASSERT_GT (modalCount(), 0);

    static_cast<TessorixEditor&> (*editor).showSettingsMenu();
    editortest::pumpMessages (100);
    EXPECT_EQ (modalCount(), 0);
    EXPECT_FALSE (menuButton().getToggleState());
}

TEST_F (EditorWindowTest, TextFieldsKeepTheirOwnUndo)
{
    juce::TextEditor field;
    editor->addAndMakeVisible (field);
    field.setBounds (300, 300, 100, 24);

    processor->parameters.getParameter ("VOLUME")->setValueNotifyingHost (0.1f);
    (void) processor->parameters.copyState();

    // The window gets the X focus asynchronously; a field can only take the focus inside it.
    for (int attempt = 0; attempt < 100 && ! field.hasKeyboardFocus (false); ++attempt)
    {
        field.grabKeyboardFocus();
        editortest::pumpMessages (20);
    }
    ASSERT_TRUE (field.hasKeyboardFocus (false));

    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FLOAT_EQ (processor->parameters.getParameter ("VOLUME")->getValue(), 0.1f);

    editor->grabKeyboardFocus();
    editortest::pumpMessages (50);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    editor->removeChildComponent (&field);
}

// However a parameter came to hold a value that is not a number (a host may set one), the window
// opens on both pages and every control shows a number: JUCE's slider handed NaN posts it back to
// itself for ever, and the host waiting on the message thread freezes. (The values are checked
// before the window pumps messages, which would never end.)
TEST_F (EditorWindowTest, ParametersThatAreNotNumbersOpenNormallyAndShowNumbers)
{
    editor.reset();

    const auto expectNumbersEverywhere = [this] (const char* when)
    {
        int sliders = 0, notNumbers = 0;
        std::function<void (juce::Component&)> count = [&] (juce::Component& c)
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (&c))
            {
                ++sliders;
                notNumbers += std::isfinite (slider->getValue()) ? 0 : 1;
            }

            for (auto* child : c.getChildren())
                count (*child);
        };

        count (*editor);
        EXPECT_GT (sliders, 50) << when;
        ASSERT_EQ (notNumbers, 0) << when;
    };

    // LFO 1 routed to the cutoff knob with an amount that is no number either.
    auto* route = processor->parameters.getParameter ("LFO1_DEST1");
    route->setValueNotifyingHost (route->convertTo0to1 ((float) bb::lfoDestCutoff));

    for (auto* parameter : processor->getParameters())
        if (parameter != route)
            parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    for (const auto advanced : { 1, 0 })
    {
        processor->openAdvancedCache = advanced;
        editor.reset (dynamic_cast<TessorixEditor*> (processor->createEditor()));
        ASSERT_NO_FATAL_FAILURE (expectNumbersEverywhere ("created"));

        editor.reset();
        openWindow();
        editortest::pumpMessages (300);
        ASSERT_NO_FATAL_FAILURE (expectNumbersEverywhere (advanced != 0 ? "Advanced page" : "Home page"));
        EXPECT_TRUE (editor->createComponentSnapshot (editor->getLocalBounds()).isValid());
        editor.reset();
    }

    // Values that stop being numbers while the window is open.
    processor->openAdvancedCache = 1;

    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (0.5f);

    openWindow();
    processor->parameters.getParameter ("FILT_CUTOFF")->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    processor->parameters.getParameter ("VOLUME")->setValueNotifyingHost (std::numeric_limits<float>::infinity());

    // The attachments hand parameter changes over asynchronously: one dispatch each.
    for (int i = 0; i < 20; ++i)
        juce::dispatchNextMessageOnSystemQueue (true);

    ASSERT_NO_FATAL_FAILURE (expectNumbersEverywhere ("changed"));
    editortest::pumpMessages (300);
    ASSERT_NO_FATAL_FAILURE (expectNumbersEverywhere ("changed, after a while"));
}

// The fit on the screen this runs on. Without TESSORIX_EXPECT_MAX_ZOOM_INDEX it checks against
// the pure fit of the primary display; ctest also runs it on screens of several sizes.
TEST_F (EditorWindowTest, ZoomFitOnThisScreen)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);

    int expected = uizoom::maxIndexFor ([display] (float z) { return uizoom::fit (z, display->userArea, { 920, 615 }); });
    if (const auto* env = std::getenv ("TESSORIX_EXPECT_MAX_ZOOM_INDEX"))
        expected = juce::String (env).getIntValue();

    auto zoomIndex = std::make_shared<int> (0);
    const auto menu = editor->buildSettingsMenu (false, zoomIndex);
    ZoomStepperItem* row = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (auto* custom = dynamic_cast<ZoomStepperItem*> (it.getItem().customComponent.get()))
            row = custom;

    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getMaxIndex(), expected) << display->userArea.toString();

    // A stored 2.00 opens at the largest level that fits.
    writeUiZoomPreference (2.0f);
    editor.reset();
    processor = std::make_unique<TessorixProcessor>();
    openWindow();
    EXPECT_EQ (editor->getUiZoom(), uizoom::levels[(size_t) expected]);
}
