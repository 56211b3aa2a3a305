// The preset overlay's send dialog against the reference preset service: which cards open it, its
// layout, the user-name checks, the service's answers as the dialog shows and logs them, the close
// 1400 ms after a success, answers and closes that arrive late, and its snapshots.

#include "PresetEditorTestSupport.h"
#include "../online/OnlineTestSupport.h"

#include "online/CloudPresetManager.h"
#include "online/CloudSyncGate.h"
#include "presets/PresetSyncHooks.h"

using namespace editortest;
using namespace onlinetest;

using Access = PresetOverlayTestAccess;

namespace
{
    using R = juce::Rectangle<int>;
    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
}

/** Account "alice" on the reference service holds her user preset "Pad X"; "bob" exists too. The
    processor's cloud preset manager talks to the service as alice. */
class SendDialogTest : public PresetEditorTest
{
protected:
    void SetUp() override
    {
        PresetEditorTest::SetUp();
        ASSERT_TRUE (service.isRunning());
        service.createUser ("bob");
        const auto token = service.signIn ("alice");

        saveUser ("Pad X", "Pad");
        uuid = processor->presetList[(size_t) indexOfUser ("Pad X")].uuid;
        service.uploadPreset (token, uuid, "Pad X");

        auto config = OnlineConfig::forUrls (service.url(), service.url(), std::make_shared<ScriptedSignIn> (token));
        config.appDataFolder = makeFolder ("appdata");
        config.connectTimeoutMs = 2000;
        config.requestDeadlineMs = 10000;
        processor->setPresetSyncHooks (std::make_unique<PresetSyncHooks>());
        processor->cloudPresetManager = std::make_unique<CloudPresetManager> (config, CloudSyncGate::instance(), [] {});

        overlay = std::make_unique<PresetOverlay> (*processor, filter);
        overlay->setBounds (4, 34, 912, 577);
        overlay->setVisible (true);
        overlay->open();
    }

    void TearDown() override
    {
        overlay.reset();
        PresetEditorTest::TearDown();
    }

    R cardOf (const juce::String& name)
    {
        const auto& rows = Access::rows (*overlay);

        for (int i = 0; i < (int) rows.size(); ++i)
            if (! rows[(size_t) i].isDivider && nameAt (rows[(size_t) i].presetIndex) == name)
            {
                Access::scrollIntoView (*overlay, i);
                return rows[(size_t) i].bounds;
            }

        ADD_FAILURE() << "no card " << name;
        return {};
    }

    void click (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        overlay->mouseDown (mouseEventAtPixel (*overlay, p, mods));
        overlay->mouseUp (mouseEventAtPixel (*overlay, p, {}));
    }

    void openDialog()
    {
        click (cardOf ("Pad X").getCentre(), rightButton);
        ASSERT_TRUE (Access::sendDialogVisible (*overlay));
    }

    /** Types a name and sends it with Return, as a user does. */
    void send (const juce::String& name)
    {
        auto* field = Access::sendField (*overlay);
        ASSERT_NE (field, nullptr);
        field->setText (name, false);
        field->onReturnKey();
    }

    /** Pumps the message loop until the send under way is answered. */
    bool waitForAnswer()
    {
        for (int i = 0; i < 400 && Access::sendBusy (*overlay); ++i)
            pumpMessages (25);

        return ! Access::sendBusy (*overlay);
    }

    int sendRequests() const    { return service.requests ("/sharing/send").size(); }

    ReferenceService service;
    juce::String uuid;
    PresetFilterState filter;
    std::unique_ptr<PresetOverlay> overlay;
};

//==============================================================================
TEST_F (SendDialogTest, OnlyTheUsersSyncedPresetsOpenIt)
{
    click (cardOf ("Bright EP").getCentre(), rightButton);
    EXPECT_FALSE (Access::sendDialogVisible (*overlay));

    // A user preset that has never been synced has no uuid: a notice instead of the dialog.
    const auto file = getPresetsFolder().getChildFile ("Pad X.prst");
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    xml->removeAttribute ("uuid");
    ASSERT_TRUE (xml->writeTo (file));
    overlay->open();
    (void) processor->takeStatusMessage();

    click (cardOf ("Pad X").getCentre(), rightButton);
    EXPECT_FALSE (Access::sendDialogVisible (*overlay));
    EXPECT_EQ (processor->takeStatusMessage(), juce::String::fromUTF8 ("This preset has no cloud UUID yet \xe2\x80\x94 save it first."));
    EXPECT_EQ (sendRequests(), 0);
}

TEST_F (SendDialogTest, LayoutAtTheEditorsSize)
{
    // The search field gives way to the dialog and comes back after it.
    click (Access::searchToggle (*overlay).getCentre());
    ASSERT_TRUE (Access::searchField (*overlay)->isVisible());

    openDialog();
    EXPECT_FALSE (Access::searchField (*overlay)->isVisible());
    EXPECT_EQ (Access::sendPanel (*overlay), R (276, 198, 360, 180));
    EXPECT_EQ (Access::sendField (*overlay)->getBounds(), R (296, 258, 320, 32));
    EXPECT_EQ (Access::cancelButton (*overlay).getBounds(), R (370, 328, 80, 30));
    EXPECT_EQ (Access::sendButton (*overlay).getBounds(), R (462, 328, 80, 30));
    EXPECT_EQ (Access::sendPresetName (*overlay), "Pad X");

    // Keys stop at the dialog; a click inside the panel keeps it, one outside closes it.
    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    click ({ 300, 210 });
    EXPECT_TRUE (Access::sendDialogVisible (*overlay));
    click ({ 100, 500 });
    EXPECT_FALSE (Access::sendDialogVisible (*overlay));
    EXPECT_FALSE (Access::sendField (*overlay)->isVisible());
    EXPECT_FALSE (Access::sendButton (*overlay).isVisible());
    EXPECT_TRUE (Access::searchField (*overlay)->isVisible());

    openDialog();
    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (Access::sendDialogVisible (*overlay));
}

TEST_F (SendDialogTest, NamesThatCannotBeSentToAreRefusedHere)
{
    struct Case { const char* typed; const char* message; };

    const Case cases[] = {
        { "", "Enter a username." },
        { "   ", "Enter a username." },
        { "@", "Enter a username." },
        { "bob@example", "That looks like an email. Use their account username." },
        { "b.ob", "That looks like an email. Use their account username." },
        { "@@bob", "That looks like an email. Use their account username." },
        { "bo b", "A username has no spaces." },
        { "bo\tb", "A username has no spaces." },
    };

    openDialog();

    for (const auto& c : cases)
    {
        send (c.typed);
        EXPECT_EQ (Access::sendStatus (*overlay), c.message) << c.typed;
        EXPECT_TRUE (Access::sendStatusIsError (*overlay)) << c.typed;
        EXPECT_FALSE (Access::sendBusy (*overlay)) << c.typed;
        EXPECT_TRUE (Access::sendDialogVisible (*overlay)) << c.typed;
    }

    EXPECT_EQ (sendRequests(), 0);
}

TEST_F (SendDialogTest, ASendReachesTheRecipientAndClosesTheDialogLater)
{
    const LogWatch log;
    openDialog();

    // Spaces and one leading "@" go; a second Send while the first is under way does nothing.
    send ("  @bob  ");
    EXPECT_EQ (Access::sendStatus (*overlay), "Sending...");
    Access::sendButton (*overlay).onClick();
    ASSERT_TRUE (waitForAnswer());

    EXPECT_EQ (Access::sendStatus (*overlay), "Sent to @bob.");
    EXPECT_FALSE (Access::sendStatusIsError (*overlay));
    EXPECT_EQ (sendRequests(), 1);
    EXPECT_EQ (log.count ("Preset sent to @bob"), 1);

    const auto inbox = service.inbox ("bob");
    ASSERT_EQ (inbox.size(), 1);
    EXPECT_EQ (inbox[0]["name"].toString(), "Pad X");

    // Still open a little later, closed after 1400 ms.
    pumpMessages (700);
    EXPECT_TRUE (Access::sendDialogVisible (*overlay));
    pumpMessages (900);
    EXPECT_FALSE (Access::sendDialogVisible (*overlay));
}

TEST_F (SendDialogTest, RefusalsAreShownLoggedAndLeaveTheDialogOpen)
{
    struct Case { const char* recipient; juce::var fault; const char* message; };

    const Case cases[] = {
        { "carol", {}, "No such user" },
        { "bob", fault (400, R"({"error": "That preset is not in your account."})"), "That preset is not in your account." },
        { "bob", fault (403), "Send failed (HTTP 403)" },
        { "bob", fault (400, R"({"details": [{"message": "must not be blank", "path": ["recipientUsername"]}]})"),
          "must not be blank (recipientUsername)" },
    };

    openDialog();

    for (const auto& c : cases)
    {
        const LogWatch log;

        if (! c.fault.isVoid())
            service.addFaults ("/sharing/send", { c.fault });

        send (c.recipient);
        ASSERT_TRUE (waitForAnswer()) << c.message;
        EXPECT_EQ (Access::sendStatus (*overlay), c.message);
        EXPECT_TRUE (Access::sendStatusIsError (*overlay)) << c.message;
        EXPECT_EQ (log.count ("Preset send to @" + juce::String (c.recipient) + " rejected: " + c.message), 1) << c.message;
    }

    // The dialog stays for another try, and never closes by itself after a failure.
    pumpMessages (1600);
    EXPECT_TRUE (Access::sendDialogVisible (*overlay));
    EXPECT_EQ (service.inbox ("bob").size(), 0);
}

TEST_F (SendDialogTest, LateAnswersAndClosesBelongToTheirOwnDialog)
{
    const LogWatch log;

    // Closed while its send is under way, opened again: the first send's answer is only logged.
    service.addFaults ("/sharing/send", { bb::json::object ({ { "delay", 0.5 }, { "status", 201 } }) });
    openDialog();
    send ("bob");
    Access::cancelButton (*overlay).onClick();
    openDialog();

    for (int i = 0; i < 200 && log.count ("Preset sent to @bob") == 0; ++i)
        pumpMessages (25);

    EXPECT_EQ (log.count ("Preset sent to @bob"), 1);
    EXPECT_TRUE (Access::sendStatus (*overlay).isEmpty());
    EXPECT_FALSE (Access::sendBusy (*overlay));

    // A success, then the dialog closed and opened again within 1400 ms: the new one stays.
    send ("bob");
    ASSERT_TRUE (waitForAnswer());
    EXPECT_EQ (Access::sendStatus (*overlay), "Sent to @bob.");
    Access::cancelButton (*overlay).onClick();
    openDialog();
    pumpMessages (1600);
    EXPECT_TRUE (Access::sendDialogVisible (*overlay));

    // An overlay destroyed before its answer arrives takes nothing.
    service.addFaults ("/sharing/send", { bb::json::object ({ { "delay", 0.3 }, { "status", 201 } }) });
    send ("bob");
    overlay.reset();
    pumpMessages (800);
}

TEST_F (SendDialogTest, Snapshots)
{
    for (const auto dark : { false, true })
    {
        useTheme (dark);
        overlay->sendLookAndFeelChange();
        overlay->open();
        openDialog();
        writeSnapshot (paintToImage (*overlay), "send-dialog", "empty");

        send ("b.ob");
        EXPECT_EQ (Access::sendField (*overlay)->findColour (juce::TextEditor::textColourId), themePalette[ThemeColour::text]);
        writeSnapshot (paintToImage (*overlay), "send-dialog", "refused");

        service.addFaults ("/sharing/send", { bb::json::object ({ { "delay", 0.5 }, { "status", 201 } }) });
        send ("bob");
        writeSnapshot (paintToImage (*overlay), "send-dialog", "sending");
        ASSERT_TRUE (waitForAnswer());
        writeSnapshot (paintToImage (*overlay), "send-dialog", "sent");
        Access::cancelButton (*overlay).onClick();
    }
}
