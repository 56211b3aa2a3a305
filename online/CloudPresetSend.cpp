// Sending a preset to another account: POST "/sharing/send" {"recipientUsername", "presetUuid"}.

#include "online/CloudPresetManager.h"

#include "core/LogFile.h"
#include "online/ServiceJson.h"

namespace
{
constexpr const char* sendPath = "/sharing/send";

// What a log line or a message may carry of a service's answer.
constexpr int maxLoggedBodyLength = 400;
// Logged bodies are cut to 400 characters and shown texts to 200; each part of a details message
// is cut on its own, so "message (path)" can run past 200.
constexpr int maxShownMessageLength = 200;
} // namespace

// The callback runs at most once, on the message thread; a send that ends during shutdown gets no
// call.
void CloudPresetManager::sendPresetToUser (const juce::String& presetUuid, const juce::String& recipientUsername,
                                           SendCallback callback)
{
    if (presetUuid.isEmpty() || recipientUsername.isEmpty())
    {
        // Not through the session: this answer does not depend on the manager.
        session->post ([callback] { callback (false, "Missing preset or recipient username."); });
        return;
    }

    // The strings and the callback are captured by value because the operation runs on a
    // background thread after this call has returned.
    const bool started = session->launch ([presetUuid, recipientUsername, callback] (CloudSession& s)
    {
        performSend (s, presetUuid, recipientUsername, callback);
    });

    // Unlike the empty-input case, this failure is reported only while the session is alive.
    if (! started)
        session->postWhileAlive ([callback] { callback (false, "Could not reach server. Check your internet."); });
}

void CloudPresetManager::performSend (CloudSession& s, const juce::String& presetUuid, const juce::String& recipient,
                                      const SendCallback& callback)
{
    // The message is captured by value because the posted call runs after performSend has
    // returned; once the session is dead, the reply is dropped.
    const auto reply = [&s, &callback] (bool ok, const juce::String& message)
    {
        s.postWhileAlive ([callback, ok, message] { callback (ok, message); });
    };

    // False both without a service URL and when renewal gives no usable token, and both are
    // reported as an authentication failure.
    if (! s.ensureToken())
    {
        reply (false, "Could not authenticate with the server.");
        return;
    }

    // Checked after the possibly slow renewal; a send during shutdown ends silently.
    if (s.isShuttingDown())
        return;

    const auto body = bb::json::toLine (bb::json::object ({ { "recipientUsername", recipient },
                                                            { "presetUuid", presetUuid } }));
    const auto response = s.requestWithRenewal (sendPath, body);

    // Empty only for a 401 during shutdown, and that too ends without a reply.
    if (! response.has_value())
        return;

    const auto status = response->status;
    // Used only in log lines; user messages come from the raw body through
    // errorMessageFromResponse.
    const auto said = bb::cleanServiceText (response->body, maxLoggedBodyLength);

    switch (status)
    {
        // Only 201 counts as sent; any other status, 200 included, goes to default.
        case 201:
            reply (true, "Sent to @" + recipient + ".");
            break;

        case 404:
            LogFile::instance().write (LogFile::warning, "Share rejected (404), server said: " + said);
            reply (false, errorMessageFromResponse (response->body, "User not found."));
            break;

        case 400:
            LogFile::instance().write (LogFile::warning, "Share rejected (400), server said: " + said);
            reply (false, errorMessageFromResponse (response->body, "Send rejected."));
            break;

        // Status 0 means no answer at all, even after the retries, so there is no body to read.
        case 0:
            reply (false, "Could not reach server. Check your internet.");
            break;

        // Example: a 403 whose body has "error":"forbidden" shows "forbidden"; a body without
        // those fields shows "Send failed (HTTP 403)".
        default:
            LogFile::instance().write (LogFile::warning, "Share failed (HTTP " + juce::String (status) + "), server said: " + said);
            reply (false, errorMessageFromResponse (response->body, "Send failed (HTTP " + juce::String (status) + ")"));
            break;
    }
}

juce::String CloudPresetManager::errorMessageFromResponse (const juce::String& body, const juce::String& fallback)
{
    // Tried in order: the first details entry with a non-empty message, then the top-level
    // message, error and detail, then the fallback. Example: {"details":[{"message":"too
    // long","path":["name"]}]} gives "too long (name)".
    const auto answer = bb::json::parseAnswer (body);
    const auto shown = [] (const juce::String& text) { return bb::cleanServiceText (text, maxShownMessageLength); };

    if (const auto* details = answer.getProperty ("details", {}).getArray(); details != nullptr && ! details->isEmpty())
    {
        const auto& first = details->getReference (0);
        auto message = shown (bb::json::getString (first, "message"));

        // A first entry with an empty message does not lead on to later entries; the top-level
        // keys are tried instead.
        if (message.isNotEmpty())
        {
            if (const auto* path = first.getProperty ("path", {}).getArray(); path != nullptr && ! path->isEmpty())
                message << " (" << shown (path->getReference (0).toString()) << ")";

            return message;
        }
    }

    for (const auto* key : { "message", "error", "detail" })
        if (const auto text = shown (bb::json::getString (answer, key)); text.isNotEmpty())
            return text;

    return fallback;
}
