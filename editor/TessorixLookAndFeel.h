#pragma once

#include "Theme.h"

#include <unordered_map>

/**
    Draws the JUCE controls of the editor in a soft raised-and-inset style from the theme palette
    and its shadow styles, and makes every text monospaced.

    The editor creates one per window and installs it on itself and as the process's default look
    and feel: JUCE resolves every font through the default one, so the monospaced mapping of
    getTypefaceForFont holds while this is the default. Faces that JUCE resolved and cached before
    are not re-resolved; whoever installs it as the default calls juce::Typeface::clearTypefaceCache()
    after doing so. Each face it resolves draws the characters it lacks with an installed face that
    has them (FallbackTypeface).

    Component names that select drawing variants: "presetDisplay" (the preset bar's name button:
    darker pill, left-aligned text, a down arrow) and "lfoSlot" (the LFO panel's slot buttons:
    left-aligned text).

    Threads: the message thread only, as the whole theme (see Theme.h).
*/
class TessorixLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Sets the colour ids from the current palette and restyles the shadows. */
    TessorixLookAndFeel();

    //==============================================================================
    /** Switches the process's theme: sets themeIsDark, writes "dark" or "light" to the theme
        preference file, replaces the palette and restyles the shadows. A failed write is logged
        and the switch holds in memory anyway. Editors then re-apply their colours. */
    static void setDarkMode (bool dark);

    /** The in-memory part of setDarkMode: flag, palette and shadows, with no file written (for
        tools that paint both themes without touching the user's preference). */
    static void switchTheme (bool dark);

    /** Switches to dark when the theme preference file asks for it; anything else (no file, other
        content, an oversized file) leaves the current theme. Called by the editor's constructor
        before any other theme use. */
    static void loadThemePreference();

    /** Recomputes the sixteen themeShadows from shadowLight and shadowDark of the current palette. */
    static void restyleThemeShadows();

    /** How far the pill buttons' shadows reach beyond their bounds (radius 4, offset 2): a panel
        that moves or hides such a button repaints this much around it. */
    static constexpr int pillShadowReach = 6;

    /** Sets this look and feel's JUCE colour ids from the current palette, then restyles the
        shadows. Called at construction and by the editor after each theme switch. */
    void applyColourIds();

    //==============================================================================
    /** Options for a pop-up menu below a control: the target area is the component's screen
        bounds shifted 12 pixels left and trimmed by 8 at the top and the bottom (both scaled by the
        component's scale), which lines the menu's drawn panel up with the control through the
        menu's 18-pixel border. With matchWidth the menu is at least the component's width + 24. */
    static juce::PopupMenu::Options popupMenuOptionsFor (juce::Component& component, bool matchWidth);

    /** Borders and indents for a pill-shaped text field drawn by this look and feel. */
    static void styleTextEditor (juce::TextEditor& editor);

    /** A raised panel: the shadow pair 0/1 around the rectangle, then the face in `background`. */
    static void drawRaisedPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

    /** Draws two shadows that fall inwards from the edges of a shape (clipped to it). */
    static void drawInsetShadow (juce::Graphics& g, const juce::Path& shape,
                                 const juce::DropShadow& a, const juce::DropShadow& b);

    /** Inset shadows of a shape: the pair 10/11, and with style 1 the deeper pair 12/13 as well. */
    static void drawInsetShadows (juce::Graphics& g, const juce::Path& shape, int style);

    /** A knob's cap: the ellipse in `face`, the shadow pair 4/5 kept inside it, and a faint light
        falling from its top left. */
    static void drawKnobCap (juce::Graphics& g, juce::Rectangle<float> cap, juce::Colour face);

    //==============================================================================
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getMenuWindowFlags() override;
    void preparePopupMenuWindow (juce::Component&) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;

    //==============================================================================
    /** The glow level (0 to 1) a toggle button was last drawn with; 0 for one never drawn. */
    float getToggleGlow (const juce::Button& button) const;

private:
    struct GlowEntry
    {
        juce::Component::SafePointer<juce::Component> button;   // null once the button is gone
        float level = 0.0f;
    };

    /** Easing glow level of each toggle button drawn, by address. An entry whose button has died
        is restarted from 0 when a new button at the same address is drawn. */
    std::unordered_map<const juce::Component*, GlowEntry> toggleGlow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessorixLookAndFeel)
};
