#pragma once

#include "core/TessorixProcessor.h"
#include "editor/PresetBrowseList.h"
#include "online/CloudPresetManager.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

/**
    The preset browser over the editor's body: a header with the pack box, nine category tabs, a
    search toggle and a favourites toggle (and the search field below them while it is on), and a
    scrolling grid of preset cards, four to a line, factory presets first and the user's after a
    divider labelled "User".

    A click on a card loads the preset and auditions it: note 60 sounds for 350 ms. A double click,
    Return, or the editor's Back button or preset name closes the overlay on the loaded preset;
    Escape returns to the preset that was current when it opened. The arrow keys move through the
    cards (the divider is one step of that order), loading each. A card's heart toggles the
    favourite; a user preset's delete box asks inside the card before the file is deleted.

    It listens to the processor's cloud preset manager and refreshes its grid after every completed
    sync pass. The overlay never takes the keyboard focus itself: the search field does while it is typed
    into, and the editor hands the overlay the keys that reach it. Every audition it starts gets
    its note-off, also when the overlay is destroyed mid-audition.

    A right click on a user preset of the "User" pack opens the send dialog over the grid: a user
    name field, Cancel and Send, and a status line. The name is checked here, then sent through the
    cloud preset manager; the dialog shows the answer and closes 1400 ms after a success. Each
    opening and each send has a number of its own, so an answer or a delayed close that belongs to
    an earlier one is only logged and never touches a newer dialog.

    Message thread only. PresetOverlay.cpp holds the layout and the behaviour, PresetOverlayPaint.cpp
    the drawing, PresetOverlaySend.cpp the send dialog.
*/
class PresetOverlay : public juce::Component,
                      private juce::Timer,
                      public CloudPresetManager::Listener
{
public:
    PresetOverlay (TessorixProcessor&, PresetFilterState&);
    ~PresetOverlay() override;

    /** One place in the grid: a card, or the divider before the user presets. Bounds are in the
        overlay's coordinates, already moved by the scroll offset. */
    struct GridRow
    {
        juce::Rectangle<int> bounds;
        int presetIndex = -1;           // into the processor's presetList; -1 for the divider
        bool isDivider = false;
    };

    /** The laid-out grid of a browse list. */
    struct Grid
    {
        std::vector<GridRow> rows;
        int gridTop = 0;                // where the grid starts (below the header or the search field)
        int contentHeight = 0;          // from gridTop to the last row's bottom, unscrolled
    };

    /** Where the header's pieces go at a size (in the overlay's coordinates). */
    struct HeaderLayout
    {
        juce::Rectangle<int> packBox, searchToggle, favouritesToggle, searchField;
        std::array<juce::Rectangle<int>, 9> tabs;
    };

    /** Where the send dialog's pieces go (in the overlay's coordinates): a panel 360 wide at most
        and 180 high, centred, kept 12 pixels below the grid's top. */
    struct SendDialogLayout
    {
        juce::Rectangle<int> panel, title, field, cancel, send;
    };

    static HeaderLayout computeHeaderLayout (juce::Rectangle<int> bounds);
    static SendDialogLayout computeSendDialogLayout (juce::Rectangle<int> bounds, int gridTop);
    static Grid layoutGrid (const PresetBrowseList&, juce::Rectangle<int> bounds, bool searchShown, int scrollOffset);

    static constexpr int columns = 4;
    static constexpr int cardHeight = 48;
    static constexpr int lineHeight = 56;
    static constexpr int auditionMs = 350;
    static constexpr int sendCloseDelayMs = 1400;
    static constexpr juce::uint32 sendErrorColour = 0xffb4483f;

    /** "All" followed by the eight categories: the tabs' texts. */
    static const juce::StringArray& getCategoryTabNames();

    /** A card's delete box and heart. */
    static juce::Rectangle<int> deleteBoxOf (juce::Rectangle<int> card)     { return { card.getX() + 4, card.getY() + 4, 16, 16 }; }
    static juce::Rectangle<int> heartOf (juce::Rectangle<int> card)         { return { card.getRight() - 20, card.getBottom() - 18, 16, 16 }; }

    //==============================================================================
    /** Prepares the overlay each time the editor shows it (after giving it its bounds): rescans
        the presets, refills the pack box, remembers the current preset for Escape, and selects
        that preset's card and scrolls it into view. */
    void open();

    /** Ends a sounding audition. The editor calls it before it hides the overlay. */
    void stopPreview();

    /** After a preset sync pass of the process (the processor has rescanned the presets): a
        completed pass refreshes a visible grid. */
    void cloudSyncFinished (bool completed) override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    //==============================================================================
    /** Set by the editor: close the overlay after a final choice (double click, Return). */
    std::function<void()> onLoadAndClose;

    /** Set by the editor: close the overlay after Escape. */
    std::function<void()> onCancelAndClose;

    /** Set by the editor: a preset was loaded, or its load refused, or a preset was deleted. */
    std::function<void()> onPresetLoaded;

private:
    friend struct PresetOverlayTestAccess;

    /** The search field: Up and Down move through the cards instead of the text. */
    class SearchField : public juce::TextEditor
    {
    public:
        bool keyPressed (const juce::KeyPress&) override;

        std::function<bool (int keyCode)> arrowForwarder;
    };

    void timerCallback() override;

    void rebuildGrid();
    void selectCurrentPresetRow();
    int rowAt (juce::Point<int>) const;
    int hoverPartAt (juce::Point<int>) const;
    int firstCardRow() const;
    void scrollRowIntoView (int row);
    void loadRow (int row);
    void loadAndClose (int row);
    void filterChanged();
    void setSearchVisible (bool show, bool takeFocus);
    void searchTextChanged();
    bool forwardArrowKey (int keyCode);
    void answerDeleteQuestion (juce::Point<int>);
    void updateTabColours();
    /** The search or user-name field's hint, font and text colour from the current palette. */
    static void styleField (juce::TextEditor*, const juce::String& hint);
    static constexpr const char* searchHint = "Search presets...";
    static constexpr const char* sendHint = "username";

    const PresetEntry* entryOf (int row) const;

    // The send dialog (PresetOverlaySend.cpp)
    void openSendDialog (int presetIndex);
    void closeSendDialog();
    void submitSend();
    void layoutSendDialog();
    void paintSendDialog (juce::Graphics&) const;
    void sendDialogMouseDown (juce::Point<int>);
    bool sendDialogKeyPressed (const juce::KeyPress&);

    /** The answer to the send numbered `generation`, to `recipient`. */
    void handleSendResult (bool ok, const juce::String& message, const juce::String& recipient, int generation);

    void paintCard (juce::Graphics&, int row, juce::Point<int> mouse) const;

    /** Finds the faces for the characters of other scripts in every preset's card texts, so that
        the grid does not look them up while it paints. */
    void prepareCardTexts() const;
    void paintDivider (juce::Graphics&, juce::Rectangle<int>) const;
    juce::Rectangle<float> drawToggleCard (juce::Graphics&, juce::Rectangle<int> area, bool on) const;
    static juce::Path heartPath (juce::Rectangle<float>);

    TessorixProcessor& processor;
    PresetFilterState& filter;

    std::array<juce::TextButton, 9> categoryTabs;
    juce::ComboBox packBox;
    std::unique_ptr<SearchField> searchField;

    juce::Rectangle<int> favouritesToggleArea, searchToggleArea;

    std::vector<GridRow> rows;
    int hoverRow = -1;
    int hoverPart = -1;                 // the hovered card and the piece of it under the mouse
    juce::Point<int> lastMousePosition { -1, -1 };
    int selectedRow = -1;
    int scrollOffset = 0;
    int contentHeight = 0;
    int gridTop = 0;
    bool searchVisible = false;
    bool previewPlaying = false;
    PresetIdentity openingIdentity;
    int deleteConfirmRow = -1;

    // The send dialog
    bool sendDialogVisible = false;
    juce::String sendPresetUuid, sendPresetName, sendStatus;
    bool sendBusy = false;
    bool sendStatusIsError = false;
    int sendGeneration = 0;             // counts openings, closings and sends: what a late answer is checked against
    std::unique_ptr<juce::TextEditor> sendField;
    juce::Rectangle<int> sendPanelArea, sendFieldArea, sendButtonArea, cancelButtonArea;
    juce::TextButton sendButton { "Send" }, cancelButton { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetOverlay)
};
