/*
 * Tests CloudPresetManager::sendPresetToUser against a local ReferenceService. Each case checks
 * the reply's ok flag and message, how many requests reached /sharing/send, and the one warning
 * line logged. Missing inputs must reply on the message thread without any request, and an
 * unreachable server must give a fixed message after its retries. SendRig bundles the message
 * queue, the recording sleeper, the gate and the manager built from them, and its send waits for
 * exactly one reply.
 */
#include "OnlineTestSupport.h"

#include "online/CloudPresetManager.h"

using namespace onlinetest;

namespace
{
// 32 lower-case hex characters, the only uuid form bb::isPresetUuid accepts.
const juce::String presetUuid = "6f1c0a3e9b7d4e2f8a5c1d0b3e7f9a21";

struct SendRig
{
    // The queue, sleeper and gate are declared before manager, so C++ builds them first and the
    // manager's constructor can safely take them by reference or pointer.
    SendRig (const juce::String& url, std::shared_ptr<AccountSignIn> signIn)
        : manager (makeConfig (url, std::move (signIn), queue, &sleeper), gate, {}) {}

    /** Sends, then waits for the one reply. */
    void send (const juce::String& uuid, const juce::String& recipient)
    {
        // The rig is reused across cases, so the counter is reset to count only this send's
        // replies.
        replies = 0;
        manager.sendPresetToUser (uuid, recipient, [this] (bool ok, const juce::String& m) { ++replies; lastOk = ok; lastMessage = m; });
        EXPECT_TRUE (queue.runUntil ([this] { return replies > 0; }));
        // The short sleep and the final drain give a duplicate reply time to arrive, so a second
        // callback makes replies 2 and fails the check below.
        juce::Thread::sleep (20);
        queue.drain();
        EXPECT_EQ (replies, 1);
    }

    MessageQueue queue;
    RecordingSleeper sleeper;
    CloudSyncGate gate;
    CloudPresetManager manager;

    int replies = 0;
    bool lastOk = false;
    juce::String lastMessage;
};
} // namespace

TEST (SendPreset, EveryOutcomeWithItsMessageAndLogLine)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    service.createUser ("bob");
    // Expiry is in seconds since the epoch, one hour ahead, so the token stays valid for the whole
    // test.
    const auto token = service.mintToken ("alice", juce::Time::currentTimeMillis() / 1000 + 3600);
    service.uploadPreset (token, presetUuid, "Glass Keys");

    SendRig rig (service.url(), std::make_shared<ScriptedSignIn> (token));
    const auto thousand = juce::String::repeatedString ("0123456789", 100);

    struct Case
    {
        const char* what;
        juce::Array<juce::var> faults;
        juce::String recipient;
        bool ok;
        juce::String message;
        juce::String warning;       // the whole warning line's text; empty: none
        // Requests the service saw: 5 in the 502 case shows the retries, and 1 everywhere else
        // shows no retry on 4xx or 200.
        int requests;
    };

    // The message is the service's "message" text, trimmed and cleaned of control characters. It
    // can also be a details message followed by its path in parentheses. Otherwise 404 falls back
    // to "User not found." and other 4xx to "Send rejected.", while 5xx and even 200 give "Send
    // failed (HTTP n)". The log line keeps the raw body cut to 400 characters, with line breaks
    // and control characters removed. A body too deeply nested, or holding a number too large to
    // parse, counts as having no usable message.
    const Case cases[] = {
        { "sent", {}, "bob", true, "Sent to @bob.", {}, 1 },
        { "unknown user", {}, "nobody", false, "No such user",
          "Share rejected (404), server said: {\"message\": \"No such user\"}", 1 },
        { "blank name, details with a path", {}, "   ", false, "must not be blank (recipientUsername)",
          "Share rejected (400), server said: {\"details\": [{\"message\": \"must not be blank\", \"path\": [\"recipientUsername\"]}]}", 1 },
        { "404 without a body", { fault (404) }, "bob", false, "User not found.", "Share rejected (404), server said:", 1 },
        { "message with blanks around it", { fault (404, "{\"message\":\"  No such user  \"}") }, "bob", false, "No such user",
          "Share rejected (404), server said: {\"message\":\"  No such user  \"}", 1 },
        { "error that is not a text", { fault (400, "{\"error\":42}") }, "bob", false, "Send rejected.",
          "Share rejected (400), server said: {\"error\":42}", 1 },
        { "502 after every retry", repeated (fault (502, "<html>Bad Gateway</html>"), 5),
          "bob", false, "Send failed (HTTP 502)", "Share failed (HTTP 502), server said: <html>Bad Gateway</html>", 5 },
        { "200 is not sent", { fault (200, "{}") }, "bob", false, "Send failed (HTTP 200)",
          "Share failed (HTTP 200), server said: {}", 1 },
        { "a long answer is cut for the log", { fault (400, thousand) }, "bob", false, "Send rejected.",
          "Share rejected (400), server said: " + thousand.substring (0, 400), 1 },
        { "line breaks cannot forge log lines", { fault (400, "oops\r\n2030-01-01 00:00:00 [ERROR] forged\a") },
          "bob", false, "Send rejected.", "Share rejected (400), server said: oops2030-01-01 00:00:00 [ERROR] forged", 1 },
        { "nesting deeper than the parser reads safely", { fault (400, juce::String::repeatedString ("{\"message\":", 5000)) },
          "bob", false, "Send rejected.",
          "Share rejected (400), server said: " + juce::String::repeatedString ("{\"message\":", 5000).substring (0, 400), 1 },
        { "a number that would overflow the parser", { fault (404, "{\"message\":1" + juce::String::repeatedString ("0", 40) + "}") },
          "bob", false, "User not found.",
          "Share rejected (404), server said: {\"message\":1" + juce::String::repeatedString ("0", 40) + "}", 1 },
        { "control characters leave the message", { fault (400, "{\"message\":\"bad\\r\\nname\\u0007\"}") },
          "bob", false, "badname", "Share rejected (400), server said: {\"message\":\"bad\\r\\nname\\u0007\"}", 1 },
    };

    for (const auto& c : cases)
    {
        // Clearing the service's log makes the request count below cover this case alone.
        service.control ("/control/requests/clear");
        service.addFaults ("/sharing/send", c.faults);

        // A watch is created for each case, so lines() holds only the output of this one send.
        const LogWatch log;
        rig.send (presetUuid, c.recipient);

        EXPECT_EQ (rig.lastOk, c.ok) << c.what;
        EXPECT_EQ (rig.lastMessage, c.message) << c.what;
        EXPECT_EQ (service.requests ("/sharing/send").size(), c.requests) << c.what;

        const auto lines = log.lines();
        EXPECT_EQ (lines.size(), c.warning.isEmpty() ? 0 : 1) << c.what;

        if (c.warning.isNotEmpty() && ! lines.isEmpty())
        {
            // Only the text after the "[WARN ] " tag is compared, so any timestamp or prefix
            // before it does not matter.
            EXPECT_EQ (lines[0].fromFirstOccurrenceOf ("[WARN ] ", false, false).trimEnd(), c.warning) << c.what;
        }
    }

    // The body: the two keys in order on one line; control and non-ASCII characters as JSON escapes
    // that a strict server reads (this one answers 404 for an unknown name, not 400 for bad JSON).
    service.control ("/control/requests/clear");
    rig.send (presetUuid, juce::String::fromUTF8 ("b\x07\xc3\xa9"));
    EXPECT_EQ (rig.lastMessage, "No such user");
    EXPECT_EQ (service.requests ("/sharing/send")[0]["body"].toString(),
               "{\"recipientUsername\":\"b\\u0007\\u00e9\",\"presetUuid\":\"" + presetUuid + "\"}");

    // Only the first "sent" case delivered anything, so bob's inbox holds exactly one preset.
    EXPECT_EQ (service.inbox ("bob").getArray()->size(), 1);
}

TEST (SendPreset, RepliesWithoutARequestWhenSomethingIsMissing)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    struct Case { const char* what; bool withToken; juce::String url; juce::String uuid, recipient; juce::String message; };
    // A missing preset or recipient gets one message. A missing token or an empty service URL both
    // get the authentication message.
    const Case cases[] = {
        { "no recipient",     true,  service.url(), presetUuid, {},    "Missing preset or recipient username." },
        { "no preset",        true,  service.url(), {},         "bob", "Missing preset or recipient username." },
        { "no token",         false, service.url(), presetUuid, "bob", "Could not authenticate with the server." },
        { "no service",       true,  {},            presetUuid, "bob", "Could not authenticate with the server." },
    };

    const auto token = service.mintToken ("alice", juce::Time::currentTimeMillis() / 1000 + 3600);

    for (const auto& c : cases)
    {
        SendRig rig (c.url, std::make_shared<ScriptedSignIn> (c.withToken ? token : juce::String()));

        bool called = false;
        rig.manager.sendPresetToUser (c.uuid, c.recipient, [&] (bool ok, const juce::String& m)
        {
            called = true;
            EXPECT_FALSE (ok) << c.what;
            EXPECT_EQ (m, c.message) << c.what;
        });

        // Even an immediate failure is not reported from inside the call: the reply is queued and
        // arrives when the queue runs.
        EXPECT_FALSE (called) << c.what << ": the reply arrives later, on the message thread";
        EXPECT_TRUE (rig.queue.runUntil ([&] { return called; })) << c.what;
    }

    // None of the four cases sent anything to the service.
    EXPECT_TRUE (service.requests().isEmpty());
}

TEST (SendPreset, NoAnswerAtAllIsCouldNotReachServer)
{
    // Nothing is expected to listen on port 1 of the loopback address, so every attempt fails to
    // connect.
    SendRig rig ("http://127.0.0.1:1", std::make_shared<ScriptedSignIn> ("abc.def.ghi"));
    rig.send (presetUuid, "bob");

    EXPECT_FALSE (rig.lastOk);
    EXPECT_EQ (rig.lastMessage, "Could not reach server. Check your internet.");
    // Four recorded waits fit the five attempts that the 502 case shows: one wait between each
    // pair of tries.
    EXPECT_EQ (rig.sleeper.recorded().size(), 4u);
}
