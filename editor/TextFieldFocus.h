#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps the keys in the text field that a click gave them to, inside hosts that move the window
    system's focus around a click.

    An embedding host can take the input focus from the plug-in's window when it is clicked and
    hand it back a moment later (Ardour on X11 does, at every click). JUCE lets the click focus the
    field in between, but when the window gets the focus back it returns it to whatever held it
    when the window lost it, the editor or a button clicked earlier, without telling the field: the
    field shows no caret and what the user types goes elsewhere.

    Attached to an editor, this watches every click in it. After each, the text field of the editor
    that has the keys (a clicked field, or one the click's action focused, such as a dialog's name
    field) is remembered; when the focus then moves from it to another component of the same window
    within a second of the click, the field takes the keys back.

    The host may also keep the input focus: on a busy machine its toolkit handles the window
    manager's focus change late and moves the focus to a window of its own after the plug-in's
    window had taken it back for the click. When the plug-in's window loses the input focus within
    the bounce after such a click, while the pointer is still over the editor and no other window
    of the plug-in has it, the window takes it back for the field, at most a few times per click.

    A key pressed in the field, the next click, the field hiding or the time running out ends the
    watch, so that a focus move the user or the program makes later stays as it is; so does the
    pointer leaving the editor (a click on the host's own window). Where the host leaves the focus
    alone (other hosts, the command-line host tool), the field keeps the keys and nothing is done.

    Message thread only. The editor owns it and outlives it.
*/
class TextFieldFocus : private juce::MouseListener,
                       private juce::FocusChangeListener,
                       private juce::KeyListener,
                       private juce::Timer
{
public:
    explicit TextFieldFocus (juce::Component& editor);
    ~TextFieldFocus() override;

private:
    /** How long after a click the focus may still come back to the window from the host. */
    static constexpr juce::uint32 watchMilliseconds = 1000;

    /** How long after a click the host's taking of the input focus counts as its bounce (hosts
        take it within a few milliseconds, a busy machine's in a few hundred), how often the window
        looks for it meanwhile, and how often per click it takes the focus back. A loss that the
        first look after the bounce finds still counts. */
    static constexpr juce::uint32 bounceMilliseconds = 500;
    static constexpr int bounceCheckMilliseconds = 5;
    static constexpr int retakesPerClick = 3;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void timerCallback() override;

    /** The text field of the editor that `c` is or lies in, if any. */
    juce::TextEditor* fieldOf (juce::Component* c) const;

    void watch (juce::TextEditor* field);

    juce::Component& editor;
    juce::Component::SafePointer<juce::TextEditor> watched;
    juce::uint32 clickTime = 0;
    juce::uint32 lastLook = 0;      // when the window last looked for the host's bounce
    int retakesLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldFocus)
};
