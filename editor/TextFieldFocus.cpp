#include "editor/TextFieldFocus.h"

#include <utility>

TextFieldFocus::TextFieldFocus (juce::Component& editorToWatch)
    : editor (editorToWatch)
{
    editor.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

TextFieldFocus::~TextFieldFocus()
{
    watch (nullptr);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor.removeMouseListener (this);
}

juce::TextEditor* TextFieldFocus::fieldOf (juce::Component* c) const
{
    if (c == nullptr)
        return nullptr;

    auto* field = dynamic_cast<juce::TextEditor*> (c);
    if (field == nullptr)
        field = c->findParentComponentOfClass<juce::TextEditor>(); // the field's text area was clicked

    return field != nullptr && editor.isParentOf (field) ? field : nullptr;
}

void TextFieldFocus::mouseDown (const juce::MouseEvent& event)
{
    // JUCE has handled the click by now: a field it focused has the keys. A field clicked while
    // the host kept the window from taking the focus is the one the user means as well.
    auto* field = fieldOf (juce::Component::getCurrentlyFocusedComponent());

    if (field == nullptr)
        if (auto* clicked = fieldOf (event.originalComponent); clicked != nullptr && clicked->getMouseClickGrabsKeyboardFocus())
            field = clicked;

    retakesLeft = retakesPerClick;
    watch (field);
}

void TextFieldFocus::mouseUp (const juce::MouseEvent&)
{
    // A button's action runs on the release and may focus a field (Save opens its dialog on the
    // name field). Without one, the watch the press began goes on: the host may have moved the
    // focus back in between.
    if (auto* field = fieldOf (juce::Component::getCurrentlyFocusedComponent()))
        watch (field);
}

void TextFieldFocus::globalFocusChanged (juce::Component* focusedComponent)
{
    auto* field = watched.getComponent();

    if (field == nullptr || focusedComponent == field)
        return;

    if (juce::Time::getMillisecondCounter() - clickTime > watchMilliseconds || ! field->isShowing()
        || ! field->getWantsKeyboardFocus())
    {
        watch (nullptr);
        return;
    }

    // The window has lost the focus (it may come back), or another window of the process took it
    // (a pop-up menu): neither is the host handing the window its focus back.
    if (focusedComponent == nullptr || focusedComponent->getTopLevelComponent() != editor.getTopLevelComponent())
        return;

    field->grabKeyboardFocus();
}

void TextFieldFocus::timerCallback()
{
    auto* field = watched.getComponent();
    auto* peer = editor.getPeer();

    // A loss counts as the host's bounce when the look before this one was still within it: on a
    // busy machine the looks come late, and a late look still sees what the host did early.
    const auto previousLook = std::exchange (lastLook, juce::Time::getMillisecondCounter());

    if (field == nullptr || peer == nullptr || previousLook - clickTime > bounceMilliseconds)
    {
        stopTimer();
        return;
    }

    if (peer->isFocused())
        return;

    // The user's own choice stands: a click outside the editor took the focus (the pointer has
    // left it), or a window of the plug-in's own has it (a pop-up menu).
    const auto otherWindowOfOurs = [peer]
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* other = juce::ComponentPeer::getPeer (i); other != peer && other->isFocused())
                return true;

        return false;
    };

    if (retakesLeft <= 0 || ! field->isShowing() || ! field->getWantsKeyboardFocus()
        || ! editor.getScreenBounds().contains (juce::Desktop::getMousePosition()) || otherWindowOfOurs())
    {
        stopTimer();
        return;
    }

    --retakesLeft;
    peer->grabFocus();           // the window system's focus, which JUCE does not ask for while it thinks the field has it
    field->grabKeyboardFocus();
}

bool TextFieldFocus::keyPressed (const juce::KeyPress&, juce::Component*)
{
    watch (nullptr); // the field has the keys; whatever a key does with the focus now is the user's
    return false;
}

void TextFieldFocus::watch (juce::TextEditor* field)
{
    clickTime = lastLook = juce::Time::getMillisecondCounter();

    if (field != nullptr)
        startTimer (bounceCheckMilliseconds);
    else
        stopTimer();

    if (watched.getComponent() == field)
        return;

    if (auto* previous = watched.getComponent())
        previous->removeKeyListener (this);

    watched = field;

    if (field != nullptr)
        field->addKeyListener (this);
}
