/*
 * Shows the preset browser as a grid of cards under a header with a pack box, category tabs, and
 * search and favourites toggles, all editing the filter it shares with the bar. The grid's rows,
 * each with bounds, a preset index and a divider flag, are rebuilt from
 * PresetBrowser::buildBrowseList whenever the filter, scroll or size changes. selectedRow,
 * hoverRow and deleteConfirmRow are positions in that rows vector, so each rebuild resets or looks
 * them up again. Selecting a card loads it at once and requests an audition note that a timer
 * ends. Return or a double-click closes the overlay keeping the load, and Escape reloads the
 * preset that was current at open. While the send dialog shows, it takes the keys, clicks and
 * wheel.
 */
#include "PresetOverlay.h"

#include "PresetBrowser.h"
#include "TessorixLookAndFeel.h"

namespace
{
    // A wheel deltaY of 1 scrolls 200 pixels; a delta of 0.1 scrolls 20.
    constexpr int wheelPixelsPerStep = 200;
    constexpr int cardGap = 8;
    constexpr int dividerHeight = 6;
    // A divider row is 6 tall, and the first user card starts 14 pixels below its top.
    constexpr int dividerSpace = 14;
}

//==============================================================================
PresetOverlay::PresetOverlay (TessorixProcessor& p, PresetFilterState& f)
    : processor (p), filter (f)
{
    setWantsKeyboardFocus (false);

    // The send dialog's buttons, shown while it is open. Like every control of the overlay they
    // never take the keyboard: Return in the user name field sends.
    sendButton.onClick = [this] { submitSend(); };
    cancelButton.onClick = [this] { closeSendDialog(); };

    for (auto* button : { &sendButton, &cancelButton })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addChildComponent (*button);
    }

    // The header's controls never take the keyboard: the arrows, Return and Escape belong to the
    // grid (a focused combo box would change the pack, a focused tab would click itself).
    packBox.setWantsKeyboardFocus (false);
    packBox.setMouseClickGrabsKeyboardFocus (false);
    // The rows are about to change, so the hover indices would point at other cards.
    packBox.onChange = [this]
    {
        filter.pack = packBox.getText();
        hoverRow = hoverPart = -1;
        filterChanged();
    };
    addAndMakeVisible (packBox);

    const auto& names = getCategoryTabNames();

    for (size_t i = 0; i < categoryTabs.size(); ++i)
    {
        auto& tab = categoryTabs[i];
        tab.setButtonText (names[(int) i]);
        tab.setWantsKeyboardFocus (false);
        tab.setMouseClickGrabsKeyboardFocus (false);
        // Each tab captures its own name, which is exactly its button text, so updateTabColours
        // can match the filter against the text.
        tab.onClick = [this, name = names[(int) i]]
        {
            filter.category = name;
            hoverRow = hoverPart = -1;
            updateTabColours();
            filterChanged();
        };
        addAndMakeVisible (tab);
    }

    updateTabColours();

    // The listener is removed in the destructor under the same null test.
    if (processor.cloudPresetManager != nullptr)
        processor.cloudPresetManager->addListener (this);
}

PresetOverlay::~PresetOverlay()
{
    if (processor.cloudPresetManager != nullptr)
        processor.cloudPresetManager->removeListener (this);

    // An editor closed within 350 ms of a click would otherwise leave the note sounding.
    stopPreview();
}

const juce::StringArray& PresetOverlay::getCategoryTabNames()
{
    // Built once: "All" followed by the category order. categoryTabs is indexed in step with these
    // names, so the list must hold at least as many names as there are tabs.
    static const juce::StringArray names = []
    {
        juce::StringArray result { "All" };
        result.addArray (presetCategoryOrder());
        return result;
    }();
    return names;
}

//==============================================================================
PresetOverlay::HeaderLayout PresetOverlay::computeHeaderLayout (juce::Rectangle<int> bounds)
{
    HeaderLayout layout;
    // The header sits 8 pixels in from the sides and 4 from the top, with widths and heights
    // clamped at 0.
    const juce::Rectangle<int> inner (bounds.getX() + 8, bounds.getY() + 4,
                                      juce::jmax (bounds.getWidth() - 16, 0), juce::jmax (bounds.getHeight() - 8, 0));
    auto header = inner.withHeight (juce::jmin (26, inner.getHeight()));

    layout.packBox = header.removeFromLeft (90);
    header.removeFromLeft (6);

    layout.favouritesToggle = header.removeFromRight (26);
    header.removeFromRight (4);
    layout.searchToggle = header.removeFromRight (26);
    header.removeFromRight (4);

    // The 32 pixels are the eight 4-pixel gaps between nine tabs. At 800 wide: inner 784, minus
    // the 96 for the pack box and 60 for the two toggles leaves 628, so each tab is (628 - 32) / 9
    // = 66.
    const auto tabWidth = (header.getWidth() - 32) / 9;

    for (size_t i = 0; i < layout.tabs.size(); ++i)
    {
        layout.tabs[i] = header.removeFromLeft (tabWidth);

        if (i + 1 < layout.tabs.size())
            header.removeFromLeft (4);
    }

    // The search field goes one 6-pixel gap below the 26-pixel header row and is clipped to the
    // inner area.
    layout.searchField = juce::Rectangle<int> (inner.getX(), inner.getY() + 26 + 6, inner.getWidth(), 24)
                             .getIntersection (inner);
    return layout;
}

PresetOverlay::Grid PresetOverlay::layoutGrid (const PresetBrowseList& list, juce::Rectangle<int> bounds,
                                               bool searchShown, int scroll)
{
    Grid grid;
    // The grid starts lower while the search field is shown; gridTop is set even for empty bounds,
    // so the clip in rowAt still has a value.
    grid.gridTop = bounds.getY() + (searchShown ? 70 : 36);

    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return grid;

    const auto innerWidth = juce::jmax (bounds.getWidth() - 16, 0);
    const auto left = bounds.getX() + 8;
    // Columns of cards share the inner width with one gap between each pair; if columns were 4 at
    // 784 wide, each card would be (784 - 24) / 4 = 190.
    const auto cardWidth = (innerWidth - columns * cardGap + cardGap) / columns;

    // Rows are placed already shifted up by the scroll, so their bounds are component coordinates.
    auto y = grid.gridTop - scroll;
    auto column = 0;
    grid.rows.reserve (list.indices.size() + 1);

    for (int position = 0; position < (int) list.indices.size(); ++position)
    {
        if (position == list.firstUserIndex)
        {
            // A partly filled line is finished first, so the divider always starts a fresh line.
            if (column > 0)
                y += lineHeight;

            // A divider row carries preset index -1, which entryOf turns into no entry.
            grid.rows.push_back ({ { left, y, innerWidth, dividerHeight }, -1, true });
            y += dividerSpace;
            column = 0;
        }

        grid.rows.push_back ({ { left + column * (cardWidth + cardGap), y, cardWidth, cardHeight },
                               list.indices[(size_t) position], false });

        if (++column == columns)
        {
            column = 0;
            y += lineHeight;
        }
    }

    if (! grid.rows.empty())
        grid.contentHeight = grid.rows.back().bounds.getBottom() + scroll - grid.gridTop;

    return grid;
}

//==============================================================================
void PresetOverlay::resized()
{
    const auto layout = computeHeaderLayout (getLocalBounds());

    packBox.setBounds (layout.packBox);

    for (size_t i = 0; i < categoryTabs.size(); ++i)
        categoryTabs[i].setBounds (layout.tabs[i]);

    searchToggleArea = layout.searchToggle;
    favouritesToggleArea = layout.favouritesToggle;

    if (searchField != nullptr && searchVisible)
        searchField->setBounds (layout.searchField);

    // Card widths depend on the overlay's width, so every resize rebuilds the grid.
    rebuildGrid();
    layoutSendDialog();
}

void PresetOverlay::rebuildGrid()
{
    // Built from the processor's current list and the shared filter each time, so it picks up
    // rescans and favourite changes.
    auto grid = layoutGrid (PresetBrowser::buildBrowseList (processor, filter), getLocalBounds(), searchVisible, scrollOffset);
    rows = std::move (grid.rows);
    gridTop = grid.gridTop;
    contentHeight = grid.contentHeight;
}

const PresetEntry* PresetOverlay::entryOf (int row) const
{
    if (row < 0 || row >= (int) rows.size())
        return nullptr;

    const auto index = rows[(size_t) row].presetIndex;
    // Dividers and indices outside the processor's list give nullptr, which every caller checks.
    return index >= 0 && index < (int) processor.presetList.size() ? &processor.presetList[(size_t) index] : nullptr;
}

void PresetOverlay::selectCurrentPresetRow()
{
    const auto found = std::find_if (rows.begin(), rows.end(), [this] (const GridRow& r)
    {
        return r.presetIndex == processor.presetIndex && ! r.isDivider;
    });

    // The selection is -1 when the current preset is filtered out of the grid.
    selectedRow = found != rows.end() ? (int) std::distance (rows.begin(), found) : -1;
}

int PresetOverlay::rowAt (juce::Point<int> point) const
{
    // Cards scrolled up under the header are not drawn, so they take no clicks either.
    if (point.y < gridTop - 4)
        return -1;

    for (int i = 0; i < (int) rows.size(); ++i)
        if (! rows[(size_t) i].isDivider && rows[(size_t) i].bounds.contains (point))
            return i;

    return -1;
}

int PresetOverlay::firstCardRow() const
{
    for (int i = 0; i < (int) rows.size(); ++i)
        if (! rows[(size_t) i].isDivider)
            return i;

    return -1;
}

void PresetOverlay::scrollRowIntoView (int row)
{
    if (row < 0 || row >= (int) rows.size())
        return;

    const auto bounds = rows[(size_t) row].bounds;
    const auto previous = scrollOffset;

    // The scroll moves by just enough to show the whole card. A card whose top is at 30 with
    // gridTop 36 scrolls up by 6, and one ending 20 pixels below the overlay scrolls down by 20.
    if (bounds.getY() < gridTop)
        scrollOffset -= gridTop - bounds.getY();
    else if (bounds.getBottom() > getHeight())
        scrollOffset += bounds.getBottom() - getHeight();

    // The grid is rebuilt only when the offset changed, so the rows' bounds match it.
    if (scrollOffset != previous)
        rebuildGrid();
}

//==============================================================================
void PresetOverlay::open()
{
    // A dialog left open when the overlay was hidden does not come back with it.
    if (sendDialogVisible)
        closeSendDialog();

    // The files are scanned again before the pack names are read, so new or deleted presets show.
    processor.scanPresets();

    const auto packs = processor.getPackNames();
    packBox.clear (juce::dontSendNotification);

    for (int i = 0; i < packs.size(); ++i)
        packBox.addItem (packs[i], i + 1);

    if (! packs.contains (filter.pack))
        filter.pack = "All";

    // A pack missing from the list gives index -1, which jmax turns into the first item.
    packBox.setSelectedItemIndex (juce::jmax (packs.indexOf (filter.pack), 0), juce::dontSendNotification);

    // The field is shown exactly when the filter still holds search text from the last time.
    if (const auto showSearch = filter.searchText.isNotEmpty(); showSearch != searchVisible)
        setSearchVisible (showSearch, false);

    if (searchField != nullptr && searchVisible)
        searchField->setText (filter.searchText, false);

    scrollOffset = 0;
    deleteConfirmRow = -1;
    hoverRow = hoverPart = -1;
    // Remembered so that Escape can return to the preset that was current when the overlay opened.
    openingIdentity = processor.getCurrentPresetIdentity();
    updateTabColours();

    // Order matters: the card texts, then the rows, then the selection found in those rows, then a
    // scroll that uses the selected row's bounds.
    prepareCardTexts();
    rebuildGrid();
    selectCurrentPresetRow();
    scrollRowIntoView (selectedRow);
    repaint();
}

void PresetOverlay::stopPreview()
{
    if (! previewPlaying)
        return;

    // The note-off is only a request through the processor's atomic flag; the local state is
    // cleared at once.
    processor.previewNoteOffRequested.store (1);
    previewPlaying = false;
    stopTimer();
}

void PresetOverlay::timerCallback()
{
    stopPreview();
    // stopPreview returns early when nothing plays, so the timer is stopped here in any case.
    stopTimer();
}

void PresetOverlay::loadRow (int row)
{
    if (row < 0 || row >= (int) rows.size())
        return;

    selectedRow = row;
    // onPresetLoaded is called even when the load fails, so the editor always refreshes.
    const auto ok = processor.loadPresetByIndex (rows[(size_t) row].presetIndex);

    if (onPresetLoaded != nullptr)
        onPresetLoaded();

    if (ok)
    {
        // The load's reset request silences the previous audition in the same block that starts
        // this one. A note-off still pending there would end the new note at once: it is dropped.
        processor.previewNoteOffRequested.store (0);
        processor.previewNoteOnRequested.store (1);
        previewPlaying = true;
        // The timer ends the audition after auditionMs through timerCallback, unless another load
        // restarts it first.
        startTimer (auditionMs);
    }

    scrollRowIntoView (row);
    repaint();
}

void PresetOverlay::loadAndClose (int row)
{
    // An out-of-range row, such as -1 when nothing is selected, closes without loading.
    if (row >= 0 && row < (int) rows.size())
        (void) processor.loadPresetByIndex (rows[(size_t) row].presetIndex);

    stopPreview();

    if (onLoadAndClose != nullptr)
        onLoadAndClose();
}

void PresetOverlay::cloudSyncFinished (bool completed)
{
    // Only a completed sync refreshes a visible overlay; a hidden one is refreshed by open.
    if (! completed || ! isVisible())
        return;

    deleteConfirmRow = -1;
    hoverRow = hoverPart = -1;
    prepareCardTexts();
    rebuildGrid();
    selectCurrentPresetRow();
    repaint();
}

//==============================================================================
void PresetOverlay::filterChanged()
{
    // A new filter starts at the top of the grid and cancels any delete question, whose row index
    // would now name another card.
    scrollOffset = 0;
    deleteConfirmRow = -1;
    rebuildGrid();

    // The keys go on from the current preset's card in the new grid, not from a position that
    // now holds another card.
    selectCurrentPresetRow();
    repaint();
}

void PresetOverlay::updateTabColours()
{
    for (auto& tab : categoryTabs)
    {
        // Only the tab whose text equals the filter's category is drawn in the accent colour.
        const auto colour = colourOf (tab.getButtonText() == filter.category ? ThemeColour::accent : ThemeColour::text);
        tab.setColour (juce::TextButton::textColourOffId, colour);
        tab.setColour (juce::TextButton::textColourOnId, colour);
    }
}

void PresetOverlay::styleField (juce::TextEditor* field, const juce::String& hint)
{
    if (field == nullptr)
        return;

    field->setTextToShowWhenEmpty (hint, colourOf (ThemeColour::text).withAlpha (0.35f));
    field->applyFontToAllText (monospacedFont (14.0f));
    // From the palette: applying a colour to all text also pins it as the field's own text colour,
    // so reading it back from the field would keep the theme it was created in.
    field->applyColourToAllText (colourOf (ThemeColour::text));
}

void PresetOverlay::setSearchVisible (bool show, bool takeFocus)
{
    if (show == searchVisible)
        return;

    searchVisible = show;

    if (show)
    {
        if (searchField == nullptr)
        {
            // The field is created on first show and kept afterwards; later hides only empty and
            // hide it.
            searchField = std::make_unique<SearchField>();
            searchField->setJustification (juce::Justification::centredLeft);
            TessorixLookAndFeel::styleTextEditor (*searchField);
            searchField->setFont (monospacedFont (14.0f));
            styleField (searchField.get(), searchHint);
            searchField->onTextChange = [this] { searchTextChanged(); };
            // Return loads and closes the selected card, or the first card when nothing is
            // selected.
            searchField->onReturnKey = [this] { loadAndClose (selectedRow >= 0 ? selectedRow : firstCardRow()); };
            searchField->onEscapeKey = [this]
            {
                // Escape first clears the text, with notification so that the grid follows, and
                // only a second Escape on an empty field hides it.
                if (searchField->isEmpty())
                    setSearchVisible (false, false);
                else
                    searchField->setText ({}, true);
            };
            searchField->arrowForwarder = [this] (int keyCode) { return forwardArrowKey (keyCode); };
            addChildComponent (*searchField);
        }

        // The text is set without notification; filterChanged at the end rebuilds the grid once.
        searchField->setText (filter.searchText, false);
        searchField->setVisible (true);
        resized();

        if (takeFocus)
            searchField->grabKeyboardFocus();
    }
    else
    {
        // Hiding the field also ends the search, so the grid shows everything the other filters
        // let pass.
        filter.searchText = {};

        if (searchField != nullptr)
        {
            // The browser's own keys (the arrows, Return, Escape) reach it through the editor, which
            // has them when the browser opens: it takes the keys the field had, so that they work
            // again at once.
            if (searchField->hasKeyboardFocus (true))
                if (auto* parent = getParentComponent())
                    parent->grabKeyboardFocus();

            searchField->setText ({}, false);
            searchField->setVisible (false); // gives the keys away if nothing took them
        }

        resized();
    }

    // Both paths end here, so the scroll resets and the selection is found again in the new grid.
    filterChanged();
}

void PresetOverlay::searchTextChanged()
{
    filter.searchText = searchField != nullptr ? searchField->getText() : juce::String();
    filterChanged();
}

bool PresetOverlay::SearchField::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Only up and down go to the grid; left and right stay caret moves in the text.
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && arrowForwarder != nullptr)
        return arrowForwarder (code);

    return juce::TextEditor::keyPressed (key);
}

bool PresetOverlay::forwardArrowKey (int keyCode)
{
    // The arrow counts as handled even with an empty grid, so the field never acts on it.
    if (rows.empty())
        return true;

    const auto last = (int) rows.size() - 1;

    if (keyCode == juce::KeyPress::downKey)
        loadRow (selectedRow < 0 ? firstCardRow() : juce::jmin (last, selectedRow + columns));
    else if (selectedRow > 0)
        loadRow (juce::jmax (0, selectedRow - columns));

    return true;
}

void PresetOverlay::visibilityChanged()
{
    if (isVisible())
        return;

    // Either field holding the keyboard gives it away when the overlay hides.
    for (auto* field : { static_cast<juce::TextEditor*> (searchField.get()), sendField.get() })
        if (field != nullptr && field->hasKeyboardFocus (true))
            field->giveAwayKeyboardFocus();
}

void PresetOverlay::lookAndFeelChanged()
{
    updateTabColours();
    // The fields' colours were pinned when styled, so a theme change must apply them again.
    styleField (searchField.get(), searchHint);
    styleField (sendField.get(), sendHint);
    repaint();
}

//==============================================================================
bool PresetOverlay::keyPressed (const juce::KeyPress& key)
{
    // While the send dialog is open, every key goes to it.
    if (sendDialogVisible)
        return sendDialogKeyPressed (key);

    if (rows.empty())
        return false;

    const auto last = (int) rows.size() - 1;
    const auto s = selectedRow;
    // c treats no selection as row 0: with nothing selected, Right loads row 1 and Down loads row
    // columns, while Left uses s and loads row 0.
    const auto c = juce::jmax (s, 0);
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::rightKey)       loadRow (juce::jmin (last, c + 1));
    else if (code == juce::KeyPress::leftKey)   loadRow (juce::jmax (s - 1, 0));
    else if (code == juce::KeyPress::downKey)   loadRow (juce::jmin (last, c + columns));
    else if (code == juce::KeyPress::upKey)     loadRow (juce::jmax (0, c - columns));
    else if (code == juce::KeyPress::returnKey) loadAndClose (s);
    else if (code == juce::KeyPress::escapeKey)
    {
        stopPreview();

        // The opening preset is looked up by identity, since rescans can move its index; it is
        // reloaded only if it still exists and is not already current.
        if (const auto opening = processor.findPresetIndex (openingIdentity); opening >= 0 && opening != processor.presetIndex)
            (void) processor.loadPresetByIndex (opening);

        if (onCancelAndClose != nullptr)
            onCancelAndClose();
    }
    else
    {
        // Other keys are left for the parent.
        return false;
    }

    return true;
}

//==============================================================================
int PresetOverlay::hoverPartAt (juce::Point<int> point) const
{
    const auto row = rowAt (point);

    if (row < 0)
        return -1;

    const auto card = rows[(size_t) row].bounds;
    auto part = 0;

    if (deleteBoxOf (card).contains (point))
        part = 1;
    else if (heartOf (card).contains (point))
        part = 2;
    else if (row == deleteConfirmRow && point.y >= card.getY() + card.getHeight() / 2)
        part = point.x < card.getX() + card.getWidth() / 2 ? 3 : 4;

    // Packs the row and the part under the pointer into one number: part 0 is the body, 1 the
    // delete box, 2 the heart, and 3 and 4 the lower left and right halves of a card asking about
    // deletion. A heart on row 3 gives 17, and any change of row or part repaints.
    return row * 5 + part;
}

void PresetOverlay::mouseMove (const juce::MouseEvent& e)
{
    if (sendDialogVisible)
    {
        repaint();
        return;
    }

    const auto point = e.getPosition();
    const auto part = hoverPartAt (point);

    lastMousePosition = point;
    // hoverRow is kept on every move, but a repaint happens only when the packed part changes.
    hoverRow = rowAt (point);

    if (part != hoverPart)
    {
        hoverPart = part;
        repaint();
    }
}

void PresetOverlay::mouseExit (const juce::MouseEvent&)
{
    if (hoverRow >= 0)
    {
        hoverRow = hoverPart = -1;
        repaint();
    }
}

void PresetOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();

    if (sendDialogVisible)
    {
        sendDialogMouseDown (point);
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        const auto row = rowAt (point);

        // Only user presets in the "User" pack open the send dialog on a right click.
        if (const auto* entry = entryOf (row); entry != nullptr && ! entry->isFactory && entry->pack == "User")
            openSendDialog (rows[(size_t) row].presetIndex);

        return;
    }

    if (favouritesToggleArea.contains (point))
    {
        filter.favouritesOnly = ! filter.favouritesOnly;
        filterChanged();
        return;
    }

    if (searchToggleArea.contains (point))
    {
        setSearchVisible (! searchVisible, true);
        return;
    }

    if (deleteConfirmRow >= 0 && deleteConfirmRow < (int) rows.size())
    {
        // A click on the card that is asking answers the question; a click anywhere else cancels
        // it and is then handled as usual.
        if (rows[(size_t) deleteConfirmRow].bounds.contains (point))
        {
            answerDeleteQuestion (point);
            repaint();
            return;
        }

        deleteConfirmRow = -1;
        repaint();
    }

    const auto row = rowAt (point);
    const auto* entry = entryOf (row);

    if (entry == nullptr)
        return;

    const auto card = rows[(size_t) row].bounds;

    // Factory cards have no delete box, so a click there falls through to the heart test or loads
    // the card.
    if (! entry->isFactory && deleteBoxOf (card).contains (point))
    {
        deleteConfirmRow = row;
    }
    else if (heartOf (card).contains (point))
    {
        processor.toggleFavorite (entry->name);

        // With favourites only, an unfavourited card must leave the grid at once.
        if (filter.favouritesOnly)
            rebuildGrid();
    }
    else
    {
        loadRow (row);
        return;
    }

    repaint();
}

void PresetOverlay::answerDeleteQuestion (juce::Point<int> point)
{
    const auto card = rows[(size_t) deleteConfirmRow].bounds;
    const auto* entry = entryOf (deleteConfirmRow);
    // The yes area is the lower-left half; height minus half the height covers odd heights, so a
    // 41-tall card's half starts 20 down and is 21 tall.
    const juce::Rectangle<int> yes (card.getX(), card.getY() + card.getHeight() / 2, card.getWidth() / 2,
                                    card.getHeight() - card.getHeight() / 2);

    // The question is cleared before the answer is tested, so any click on the card ends it.
    deleteConfirmRow = -1;

    if (! yes.contains (point) || entry == nullptr || entry->isFactory)
        return;

    // The library reports a deletion that fails; the list is read again either way.
    (void) processor.deleteUserPreset (entry->fileName);
    // The rows are rebuilt from a fresh scan and the selection is found again by preset index,
    // since positions shift after a deletion.
    processor.scanPresets();
    rebuildGrid();
    selectCurrentPresetRow();

    if (onPresetLoaded != nullptr)
        onPresetLoaded();
}

void PresetOverlay::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Only the card's body closes the overlay: a quick second click on a heart or a delete box is
    // another toggle or question, not a choice.
    const auto point = e.getPosition();
    const auto row = rowAt (point);
    const auto* entry = entryOf (row);

    if (sendDialogVisible || entry == nullptr || row == deleteConfirmRow)
        return;

    const auto card = rows[(size_t) row].bounds;

    if (heartOf (card).contains (point) || (! entry->isFactory && deleteBoxOf (card).contains (point)))
        return;

    // The first click of the pair has already loaded the card in mouseDown, so this only ends the
    // audition and closes.
    stopPreview();

    if (onLoadAndClose != nullptr)
        onLoadAndClose();
}

void PresetOverlay::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (sendDialogVisible)
        return;

    // The largest scroll brings the grid's bottom to the overlay's bottom, and it is 0 when
    // everything fits: gridTop 36, content 600 and height 400 allow 236.
    const auto maximum = juce::jmax (0, gridTop + contentHeight - getHeight());
    // A positive deltaY lowers the offset and moves the grid back toward its top.
    scrollOffset = juce::jlimit (0, maximum, scrollOffset - (int) (wheel.deltaY * (float) wheelPixelsPerStep));
    rebuildGrid();
    repaint();
}
