// The preset overlay's send dialog: one of the user's presets sent to another account by user name.

#include "PresetOverlay.h"

#include "FallbackTypeface.h"
#include "TessorixLookAndFeel.h"
#include "core/LogFile.h"
#include "online/ServiceJson.h"

namespace
{
    // The panel's fixed height: title, field, status line and buttons sit at y+16, y+60, y+102 and
    // y+130 inside it.
    constexpr int panelHeight = 180;

    /** Why a user name cannot be sent to; empty when it can. */
    juce::String checkUserName (const juce::String& name)
    {
        // The first failing check wins: "" asks for a name, "bob@x" or "a.b" reads as an email, "a
        // b" as spaced; submitSend has already trimmed and dropped one leading '@'.
        if (name.isEmpty())
            return "Enter a username.";

        if (name.containsAnyOf ("@."))
            return "That looks like an email. Use their account username.";

        if (name.containsAnyOf (" \t"))
            return "A username has no spaces.";

        return {};
    }

    juce::String sendTitle (const juce::String& presetName)    { return "Send  \"" + presetName + "\"  to:"; }
    juce::Font sendTitleFont()                                 { return monospacedFont (12.0f, juce::Font::bold); }

    /** A typed name as it goes into the log: control characters out, at most 200 characters. */
    juce::String loggedName (const juce::String& name)
    {
        return bb::cleanServiceText (name, 200);
    }
}

//==============================================================================
PresetOverlay::SendDialogLayout PresetOverlay::computeSendDialogLayout (juce::Rectangle<int> bounds, int top)
{
    // Worked at 600x400 from the origin with top 40: width min(568, 360) = 360, x 120, y max(52,
    // 200 - 90) = 110, inner 320; the jmax keeps the panel at least 12 px below top on a short
    // overlay.
    SendDialogLayout layout;
    const auto width = juce::jmin (bounds.getWidth() - 32, 360);
    const auto x = bounds.getX() + (bounds.getWidth() - width) / 2;
    const auto y = juce::jmax (top + 12, bounds.getY() + bounds.getHeight() / 2 - panelHeight / 2);
    const auto inner = juce::jmax (width - 40, 0);

    layout.panel = { x, y, width, panelHeight };
    layout.title = { x + 20, y + 16, inner, 32 };
    layout.field = { x + 20, y + 60, inner, 32 };

    // 172 is the two 80 px buttons plus their 12 px gap, centred in the inner width: with inner
    // 320, buttonsX = 140 + 74 = 214, so Cancel spans 214-294 and Send 306-386.
    const auto buttonsX = x + 20 + (inner - 172) / 2;
    layout.cancel = { buttonsX, y + 130, 80, 30 };
    layout.send = { buttonsX + 92, y + 130, 80, 30 };
    return layout;
}

void PresetOverlay::layoutSendDialog()
{
    // Does nothing while hidden, so openSendDialog has to set sendDialogVisible before calling it.
    if (! sendDialogVisible)
        return;

    const auto layout = computeSendDialogLayout (getLocalBounds(), gridTop);
    // These stored areas are what sendDialogMouseDown hit-tests and paintSendDialog draws into.
    sendPanelArea = layout.panel;
    sendFieldArea = layout.field;
    sendButtonArea = layout.send;
    cancelButtonArea = layout.cancel;

    sendButton.setBounds (sendButtonArea);
    cancelButton.setBounds (cancelButtonArea);

    if (sendField != nullptr)
        sendField->setBounds (sendFieldArea);
}

//==============================================================================
void PresetOverlay::openSendDialog (int presetIndex)
{
    if (presetIndex < 0 || presetIndex >= (int) processor.presetList.size())
        return;

    const auto& entry = processor.presetList[(size_t) presetIndex];

    // Without a UUID the dialog does not open; only the processor's status message says why.
    if (entry.uuid.isEmpty())
    {
        // Not synced yet: the service does not know the preset.
        processor.setStatusMessage (juce::String::fromUTF8 ("This preset has no cloud UUID yet \xe2\x80\x94 save it first."));
        return;
    }

    // Bumping the generation makes any reply or auto-close timer left from an earlier open see a
    // mismatch and leave this dialog alone.
    ++sendGeneration;
    sendPresetUuid = entry.uuid;
    sendPresetName = entry.name;
    // Given the same title text and font that paintSendDialog later draws with.
    FallbackTypeface::prepare (sendTitle (sendPresetName), sendTitleFont());
    sendDialogVisible = true;
    sendBusy = sendStatusIsError = false;
    sendStatus = {};
    hoverRow = hoverPart = -1;

    // Hidden while the dialog covers it; closeSendDialog shows it again when searchVisible is set.
    if (searchField != nullptr)
        searchField->setVisible (false);

    // Made once and reused by later opens; Return submits and Escape closes, as the buttons do.
    if (sendField == nullptr)
    {
        sendField = std::make_unique<juce::TextEditor>();
        sendField->setMultiLine (false);
        sendField->setReturnKeyStartsNewLine (false);
        sendField->setMouseClickGrabsKeyboardFocus (true);
        sendField->setSelectAllWhenFocused (true);
        sendField->setJustification (juce::Justification::centred);
        TessorixLookAndFeel::styleTextEditor (*sendField);
        sendField->setFont (monospacedFont (14.0f));
        styleField (sendField.get(), sendHint);
        sendField->onReturnKey = [this] { submitSend(); };
        sendField->onEscapeKey = [this] { closeSendDialog(); };
        addChildComponent (*sendField);
    }

    sendField->setText ({}, false);

    // closeSendDialog hides all three, so each open shows and enables them again.
    for (auto* c : std::initializer_list<juce::Component*> { sendField.get(), &sendButton, &cancelButton })
    {
        c->setEnabled (true);
        c->setVisible (true);
    }

    layoutSendDialog();
    sendField->grabKeyboardFocus();
    repaint();
}

void PresetOverlay::closeSendDialog()
{
    // The new generation turns away any reply or auto-close still pending, including one for a
    // send in flight.
    ++sendGeneration;
    sendDialogVisible = sendBusy = sendStatusIsError = false;
    sendStatus = sendPresetUuid = sendPresetName = {};

    if (sendField != nullptr)
    {
        if (sendField->hasKeyboardFocus (true))
            sendField->giveAwayKeyboardFocus();

        sendField->setVisible (false);
    }

    sendButton.setVisible (false);
    cancelButton.setVisible (false);

    // The search the dialog covered is back, with the keys: what the user types next goes there.
    if (searchField != nullptr && searchVisible)
    {
        searchField->setVisible (true);

        if (isShowing())
            searchField->grabKeyboardFocus();
    }

    repaint();
}

void PresetOverlay::submitSend()
{
    // Ignored while a send is in flight, so Return or a second click cannot start a duplicate
    // request.
    if (! sendDialogVisible || sendBusy || sendField == nullptr)
        return;

    auto name = sendField->getText().trim();

    // Only one leading '@' is dropped: "  @alice " becomes "alice", while "@@alice" keeps one '@'
    // and checkUserName refuses it as an email.
    if (name.startsWithChar ('@'))
        name = name.substring (1);

    // A refused name keeps the dialog open with the reason in the error colour and the field
    // focused for another try.
    if (const auto refusal = checkUserName (name); refusal.isNotEmpty())
    {
        sendStatus = refusal;
        sendBusy = false;
        sendStatusIsError = true;
        sendField->grabKeyboardFocus();
        repaint();
        return;
    }

    sendBusy = true;
    sendStatusIsError = false;
    sendStatus = "Sending...";
    repaint();

    // The reply carries this generation back so handleSendResult can tell whether the dialog is
    // still the one that asked.
    const auto generation = ++sendGeneration;
    auto reply = [safe = juce::Component::SafePointer<PresetOverlay> (this), name, generation] (bool ok, const juce::String& message)
    {
        // The manager answers on the message thread; an overlay that has gone takes nothing.
        if (safe != nullptr)
            safe->handleSendResult (ok, message, name, generation);
    };

    // With no manager the reply runs at once, before submitSend returns, through the same path as
    // a server refusal.
    if (processor.cloudPresetManager != nullptr)
        processor.cloudPresetManager->sendPresetToUser (sendPresetUuid, name, std::move (reply));
    else
        reply (false, "Could not authenticate with the server.");
}

void PresetOverlay::handleSendResult (bool ok, const juce::String& message, const juce::String& recipient, int generation)
{
    // Every answer is logged, even one the dialog no longer waits for.
    if (ok)
        LogFile::instance().write (LogFile::info, "Preset sent to @" + loggedName (recipient));
    else
        LogFile::instance().write (LogFile::warning, "Preset send to @" + loggedName (recipient) + " rejected: " + message);

    // The dialog was closed, or opened again, since this send: the answer is not for it.
    if (generation != sendGeneration)
        return;

    sendBusy = false;
    sendStatusIsError = ! ok;
    sendStatus = message;
    repaint();

    if (! ok)
    {
        // After a failure the field gets the keys back so the name can be corrected and sent
        // again.
        if (sendField != nullptr)
            sendField->grabKeyboardFocus();

        return;
    }

    // On success the dialog closes itself after sendCloseDelayMs, but only if it is still visible
    // on this generation with no error or new send; closing or reopening bumps the generation and
    // so cancels it.
    juce::Timer::callAfterDelay (sendCloseDelayMs, [safe = juce::Component::SafePointer<PresetOverlay> (this), generation]
    {
        if (safe != nullptr && safe->sendDialogVisible && safe->sendGeneration == generation
            && ! safe->sendStatusIsError && ! safe->sendBusy)
            safe->closeSendDialog();
    });
}

//==============================================================================
void PresetOverlay::sendDialogMouseDown (juce::Point<int> point)
{
    // While busy every click is ignored, even outside the panel, so the dialog cannot be dismissed
    // mid-send.
    if (sendBusy)
        return;

    // A click outside the panel counts as Cancel; a click elsewhere inside it does nothing here.
    if (sendButtonArea.contains (point))
        submitSend();
    else if (cancelButtonArea.contains (point) || ! sendPanelArea.contains (point))
        closeSendDialog();
}

bool PresetOverlay::sendDialogKeyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        closeSendDialog();

    return true;    // nothing reaches the grid behind the dialog
}

void PresetOverlay::paintSendDialog (juce::Graphics& g) const
{
    if (! sendDialogVisible)
        return;

    const auto text = colourOf (ThemeColour::text);
    g.fillAll (colourOf (ThemeColour::background).withAlpha (0.78f));

    TessorixLookAndFeel::drawRaisedPanel (g, sendPanelArea.toFloat(), 10.0f);

    g.setColour (text);
    g.setFont (sendTitleFont());
    // The title rectangle is not stored by layoutSendDialog, so it is recomputed from the same
    // bounds and gridTop.
    g.drawText (sendTitle (sendPresetName), computeSendDialogLayout (getLocalBounds(), gridTop).title,
                juce::Justification::centredLeft, true);

    if (sendStatus.isEmpty())
        return;

    // Busy shows in the accent colour, a refusal in sendErrorColour, a success in text at 70%; the
    // line sits 10 px below the field.
    g.setColour (sendBusy ? colourOf (ThemeColour::accent)
                          : sendStatusIsError ? juce::Colour (sendErrorColour) : text.withAlpha (0.7f));
    g.setFont (monospacedFont (10.0f));
    g.drawText (sendStatus, sendFieldArea.withY (sendFieldArea.getBottom() + 10).withHeight (16),
                juce::Justification::centredLeft, true);
}
