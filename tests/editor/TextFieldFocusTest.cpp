// Typing into the editor's text fields inside a host that moves the X input focus around every
// click, as Ardour does: the host's own window takes the focus when the user clicks into the
// plug-in's window, and the plug-in's window has it again a moment later; on a busy machine the
// host may move it to a window of its own once more, after the plug-in's window took it back. The
// editor sits in a window as a VST3 host shows it (inside a wrapper component that takes no keys
// itself); clicks and keys go through the X server (XTEST), the same input path as a user's.

#include "PresetEditorTestSupport.h"

#include "editor/TessorixEditor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using namespace editortest;
using Access = PresetOverlayTestAccess;

namespace
{
/** The host's side of the X server: a connection and a small window of its own, which holds the
    input focus whenever the host takes it, and the user's mouse and keyboard through XTEST. */
class HostSide
{
public:
    HostSide()
    {
        if (display == nullptr)
            return;

        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        Visual* parentsVisual = nullptr; // CopyFromParent
        window = XCreateWindow (display, DefaultRootWindow (display), 0, 700, 16, 16, 0, CopyFromParent, InputOutput,
                                parentsVisual, CWOverrideRedirect, &attributes);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostSide()
    {
        if (display == nullptr)
            return;

        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    bool isOpen() const     { return display != nullptr; }
    ::Window ownWindow() const  { return window; }

    /** Where the user clicks on the host's own window. */
    juce::Point<int> ownWindowCentre() const    { return { 8, 708 }; }

    void takeFocus()        { setFocus (window); }
    void setFocus (::Window w)
    {
        XSetInputFocus (display, w, RevertToParent, CurrentTime);
        XSync (display, False);
    }

    bool isViewable (::Window w)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    ::Window focusedWindow()
    {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        return focused;
    }

    void click (juce::Point<int> screenPoint, unsigned int button)
    {
        XTestFakeMotionEvent (display, -1, screenPoint.x, screenPoint.y, CurrentTime);
        XTestFakeButtonEvent (display, button, True, CurrentTime);
        XTestFakeButtonEvent (display, button, False, CurrentTime);
        XSync (display, False);
    }

    /** Types lower-case letters, digits and spaces. */
    void type (const char* text)
    {
        for (auto* c = text; *c != 0; ++c)
        {
            const char name[2] = { *c, 0 };
            tap (*c == ' ' ? "space" : name);
        }

        XSync (display, False);
    }

    /** Presses and releases a key named as X names it ("Down", "Escape"). */
    void press (const char* keysymName)
    {
        tap (keysymName);
        XSync (display, False);
    }

private:
    void tap (const char* keysymName)
    {
        const auto keycode = XKeysymToKeycode (display, XStringToKeysym (keysymName));
        XTestFakeKeyEvent (display, keycode, True, CurrentTime);
        XTestFakeKeyEvent (display, keycode, False, CurrentTime);
    }

    Display* display = XOpenDisplay (nullptr);
    ::Window window = 0;
};

/** Runs the message loop until the condition holds, for a few seconds at most (or as long as
    given, in steps of a millisecond). */
template <typename Condition>
bool pumpUntil (Condition&& condition, int milliseconds = 3000, int step = 10)
{
    for (int waited = 0; waited < milliseconds && ! condition(); waited += step)
        pumpMessages (step);

    return condition();
}

juce::Component* findComponent (juce::Component& root, const std::function<bool (juce::Component&)>& matches)
{
    if (matches (root))
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findComponent (*child, matches))
            return found;

    return nullptr;
}

/** Where the user clicks first in a freshly opened editor. */
enum class FirstClick { background, presetName, advanced };

const char* nameOf (FirstClick click)
{
    switch (click)
    {
        case FirstClick::background: return "Background";
        case FirstClick::presetName: return "PresetName";
        case FirstClick::advanced:   return "Advanced";
    }

    return "Unknown";
}

/** What the host does with the X input focus at each click into the plug-in's window. */
enum class HostReaction
{
    givesItBack,    // takes it at the click and hands the window it back a moment later
    keepsIt         // takes it at the click, and again once the window has taken it back, for good
};

const char* nameOf (HostReaction reaction)
{
    return reaction == HostReaction::givesItBack ? "HostGivesItBack" : "HostKeepsIt";
}

using Flow = std::tuple<FirstClick, HostReaction>;

std::string nameOf (const Flow& flow)
{
    return std::string (nameOf (std::get<0> (flow))) + "_" + nameOf (std::get<1> (flow));
}

void PrintTo (const Flow& flow, std::ostream* out)                  { *out << nameOf (flow); }
std::string flowName (const testing::TestParamInfo<Flow>& info)     { return nameOf (info.param); }
} // namespace

/** The editor in a window as a VST3 host shows it, beside a host window of the test's own. */
class WrappedEditorTest : public PresetEditorTest
{
protected:
    void SetUp() override
    {
        PresetEditorTest::SetUp();
        installXErrorHandler();
        ASSERT_TRUE (host.isOpen());
        host.takeFocus(); // the host's window has the keys when the editor opens

        editor.reset (dynamic_cast<TessorixEditor*> (processor->createEditor()));
        wrapper.setBounds (editor->getLocalBounds());
        wrapper.addAndMakeVisible (*editor);
        wrapper.setTopLeftPosition (0, 0);
        wrapper.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        wrapper.setVisible (true);
        wrapper.addMouseListener (&releases, true);
        ASSERT_TRUE (pumpUntil ([this]
        {
            auto* peer = wrapper.getPeer();
            return peer != nullptr && host.isViewable ((::Window) peer->getNativeHandle());
        }));
    }

    void TearDown() override
    {
        wrapper.removeMouseListener (&releases);
        wrapper.removeFromDesktop();
        editor.reset();
        pumpMessages (20);
        PresetEditorTest::TearDown();
    }

    ::Window editorWindow()     { return (::Window) wrapper.getPeer()->getNativeHandle(); }
    bool editorWindowHasFocus() { return host.focusedWindow() == editorWindow(); }

    /** A click as the user makes it inside the host: the host takes the input focus, the editor
        handles the click, and its window has the focus again, taken by the editor for the click or
        handed back by the host. */
    void clickThroughHost (juce::Component& target, juce::Point<int> local, unsigned int button = 1)
    {
        host.takeFocus();
        const auto released = releases.count;
        host.click (target.localPointToGlobal (local), button);
        pumpUntil ([&] { return releases.count > released; }, 1000, 1);

        if (! pumpUntil ([this] { return editorWindowHasFocus(); }, 100, 1))
            host.setFocus (editorWindow());
    }

    /** The same; then, when the host keeps the focus, it moves it to its own window once more, a
        few milliseconds later, and leaves it there. */
    void clickInHost (juce::Component& target, juce::Point<int> local, unsigned int button = 1)
    {
        clickThroughHost (target, local, button);

        if (reaction == HostReaction::keepsIt)
        {
            pumpMessages (30); // the editor has done all it does for the click
            host.takeFocus();
        }

        pumpMessages (250);
    }

    void clickInHost (juce::Component& target)    { clickInHost (target, target.getLocalBounds().getCentre()); }

    juce::Component& withName (const juce::String& name)
    {
        auto* found = findComponent (*editor, [&name] (juce::Component& c) { return c.getName() == name; });
        return found != nullptr ? *found : throw std::runtime_error ("no component named " + name.toStdString());
    }

    juce::Component& buttonWithText (const juce::String& text)
    {
        auto* found = findComponent (*editor, [&text] (juce::Component& c)
        {
            auto* button = dynamic_cast<juce::TextButton*> (&c);
            return button != nullptr && button->isShowing() && button->getButtonText() == text;
        });
        return found != nullptr ? *found : throw std::runtime_error ("no button " + text.toStdString());
    }

    /** Opens the preset browser by its name in the bar, as the user does. */
    PresetOverlay& openBrowser()
    {
        if (! editor->isPresetOverlayVisible())
            clickInHost (withName ("presetDisplay"));

        EXPECT_TRUE (pumpUntil ([this] { return editor->isPresetOverlayVisible(); }));
        auto* overlay = findComponent (*editor, [] (juce::Component& c) { return dynamic_cast<PresetOverlay*> (&c) != nullptr; });
        return dynamic_cast<PresetOverlay&> (*overlay);
    }

    /** Shows the browser's search field with its toggle; the field has the keys. */
    juce::TextEditor& showSearch (PresetOverlay& overlay)
    {
        clickInHost (overlay, Access::searchToggle (overlay).getCentre());
        EXPECT_TRUE (pumpUntil ([&overlay] { auto* f = Access::searchField (overlay); return f != nullptr && f->isShowing(); }));
        return *Access::searchField (overlay);
    }

    /** Counts the releases of the mouse buttons that reach the editor. */
    struct Releases : juce::MouseListener
    {
        void mouseUp (const juce::MouseEvent&) override    { ++count; }
        int count = 0;
    };

    HostSide host;
    juce::Component wrapper;
    std::unique_ptr<TessorixEditor> editor;
    Releases releases;
    HostReaction reaction = HostReaction::givesItBack;
};

class TextFieldFocusTest : public WrappedEditorTest, public testing::WithParamInterface<Flow>
{
protected:
    void SetUp() override
    {
        reaction = std::get<1> (GetParam());
        WrappedEditorTest::SetUp();
    }

    void clickFirst()
    {
        switch (std::get<0> (GetParam()))
        {
            case FirstClick::background:
                clickInHost (*editor, { 20, 590 }); // the empty corner below the knobs
                break;
            case FirstClick::presetName:
                clickInHost (withName ("presetDisplay"));
                break;
            case FirstClick::advanced:
                clickInHost (buttonWithText ("Advanced"));
                break;
        }
    }
};

TEST_P (TextFieldFocusTest, TheSearchFieldTakesWhatIsTypedAfterEachClick)
{
    clickFirst();
    auto& overlay = openBrowser();

    // The search toggle shows the field and gives it the keys.
    auto* search = &showSearch (overlay);

    host.type ("ba");
    EXPECT_TRUE (pumpUntil ([search] { return search->getText() == "ba"; })) << search->getText();

    // A click into the field keeps them there.
    clickInHost (*search);
    host.type ("ss");
    EXPECT_TRUE (pumpUntil ([search] { return search->getText() == "bass"; })) << search->getText();
    EXPECT_TRUE (search->hasKeyboardFocus (false));
}

TEST_P (TextFieldFocusTest, TheSaveDialogTakesTheNameTyped)
{
    clickFirst();
    clickInHost (buttonWithText ("Save"));
    ASSERT_TRUE (pumpUntil ([this] { return editor->isSaveOverlayVisible(); }));

    auto* field = dynamic_cast<juce::TextEditor*> (findComponent (*editor, [] (juce::Component& c)
    {
        return dynamic_cast<juce::TextEditor*> (&c) != nullptr && c.isShowing();
    }));
    ASSERT_NE (field, nullptr);

    const auto suggested = field->getText();
    host.type (" 2");
    EXPECT_TRUE (pumpUntil ([&] { return field->getText() == suggested + " 2"; })) << field->getText();
}

TEST_P (TextFieldFocusTest, TheSendDialogTakesTheUserName)
{
    saveUser ("Pad X", "Pad");
    clickFirst();
    auto& overlay = openBrowser();

    const auto& rows = Access::rows (overlay);
    int padX = -1;
    for (int i = 0; i < (int) rows.size(); ++i)
        if (! rows[(size_t) i].isDivider && nameAt (rows[(size_t) i].presetIndex) == "Pad X")
            padX = i;

    ASSERT_GE (padX, 0);
    Access::scrollIntoView (overlay, padX);
    clickInHost (overlay, Access::rows (overlay)[(size_t) padX].bounds.getCentre(), 3);
    ASSERT_TRUE (pumpUntil ([&overlay] { return Access::sendDialogVisible (overlay); }));

    auto* field = Access::sendField (overlay);
    host.type ("ann");
    EXPECT_TRUE (pumpUntil ([field] { return field->getText() == "ann"; })) << field->getText();
}

INSTANTIATE_TEST_SUITE_P (FirstClicks, TextFieldFocusTest,
                          testing::Combine (testing::Values (FirstClick::background, FirstClick::presetName, FirstClick::advanced),
                                            testing::Values (HostReaction::givesItBack, HostReaction::keepsIt)),
                          flowName);

TEST_F (WrappedEditorTest, TheFocusTheUserMovesElsewhereStaysThere)
{
    auto& overlay = openBrowser();
    auto& search = showSearch (overlay);

    // A click into the field, then one on the host's own window 300 ms later, or at once, while a
    // host's bounce could still come; and the host taking the focus well after the click while
    // the pointer stays over the editor (the user's shortcut in the host).
    struct Case { int later; bool clickOnHostsWindow; };

    for (const auto c : { Case { 300, true }, Case { 50, true }, Case { 1000, false } })
    {
        SCOPED_TRACE (c.later);
        const auto clicked = juce::Time::getMillisecondCounter();
        clickThroughHost (search, search.getLocalBounds().getCentre());
        pumpMessages (juce::jmax (0, c.later - (int) (juce::Time::getMillisecondCounter() - clicked)));

        if (c.clickOnHostsWindow)
            host.click (host.ownWindowCentre(), 1);

        host.takeFocus(); // as a window manager gives it at a click

        pumpMessages (500);
        EXPECT_EQ (host.focusedWindow(), host.ownWindow());
        host.type ("x");
        pumpMessages (100);
        EXPECT_EQ (search.getText(), "");
    }
}

TEST_F (WrappedEditorTest, TheBrowsersKeysWorkAgainOnceTheSearchFieldHides)
{
    for (const auto* way : { "second Escape", "toggle" })
    {
        SCOPED_TRACE (way);
        auto& overlay = openBrowser();
        auto& search = showSearch (overlay);

        host.type ("pad");
        ASSERT_TRUE (pumpUntil ([&search] { return search.getText() == "pad"; })) << search.getText();

        if (juce::String (way) == "toggle")
        {
            clickInHost (overlay, Access::searchToggle (overlay).getCentre());
        }
        else
        {
            host.press ("Escape"); // the first empties the field
            ASSERT_TRUE (pumpUntil ([&search] { return search.isEmpty(); }));
            host.press ("Escape");
        }

        ASSERT_TRUE (pumpUntil ([&overlay] { return ! Access::searchVisible (overlay); }));

        const auto selected = Access::selectedRow (overlay);
        host.press ("Down");
        EXPECT_TRUE (pumpUntil ([&] { return Access::selectedRow (overlay) != selected; }));

        host.press ("Escape");
        EXPECT_TRUE (pumpUntil ([this] { return ! editor->isPresetOverlayVisible(); }));
    }
}
