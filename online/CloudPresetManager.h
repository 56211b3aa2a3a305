#pragma once

#include "online/CloudSession.h"
#include "online/CloudSyncGate.h"
#include "online/PresetSync.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/**
    The plug-in instance's client of the preset service: one per processor, built by its
    constructor and destroyed by its destructor.

    It holds the account's bearer token (with its cache and renewal, in the shared CloudSession)
    and starts the cloud work of the instance: sync passes, uploads after saves, deletions for the
    next pass, and sending a preset to another account. Every such operation runs on a background
    thread of its own; results come back as calls posted to the message thread, which are dropped
    once the manager is gone. Listeners hear the end of every sync pass in the process.

    Without a service URL (OnlineConfig) every entry point does nothing, except that a send answers
    that it could not authenticate.

    All public members are called on the message thread (a Linux host may call the constructor and
    destructor on its own thread while the message thread is held off).
*/
class CloudPresetManager
{
public:
    /** Told, on the message thread, when a sync pass of the process has ended. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** completed: the pass ran to its end and its results were applied. */
        virtual void cloudSyncFinished (bool completed) = 0;
    };

    /** The answer to a send: called once, on the message thread, with ok and a short message for
        the user ("Sent to @name." or why it failed). Never called after the manager is gone. */
    using SendCallback = std::function<void (bool ok, const juce::String& message)>;

    /** Reads the cached token (or takes the sign-in's) and registers with the gate.
        onPresetsChanged runs on the message thread after presets changed on disk. */
    CloudPresetManager (OnlineConfig config, CloudSyncGate& gate, std::function<void()> onPresetsChanged);

    /** Leaves the gate, drops every result still to be posted, cancels the requests and waits in
        flight, then waits (100 ms at a time, at most 12 s) for the running operations to return;
        in practice they end within about 100 ms. */
    ~CloudPresetManager();

    /** True when a preset service URL is set. */
    bool isServiceConfigured() const noexcept       { return session->isServiceConfigured(); }

    /** Starts a sync pass in the background unless the gate refuses (a pass runs, or an unforced
        start within 10 minutes of the last one). First gives every user preset a uuid (local file
        work on the calling thread). Reports nothing to the caller; listeners hear the end of the
        pass. A pass that the manager's destruction cuts short gives the gate's 10-minute slot
        back. See CloudSync.cpp for the pass. */
    void startSync (bool force);

    /** A user preset with this uuid was written: upload it on a background thread (empty uuid:
        nothing). An upload that fails for a transient reason is queued in cloud_pending.json and
        tried again after the next pass. */
    void uploadAfterSave (const juce::String& uuid);

    /** A user preset with this uuid was deleted: appends it to cloud_deletions.json at once, for
        the next pass to send as a tombstone (empty: nothing). */
    void recordDeletion (const juce::String& uuid);

    /** Uploads every queued preset, one after another on one background thread, logging "Draining
        N pending cloud uploads" (nothing when the queue is empty). A queued preset whose file is
        gone leaves the queue. Called at the end of every pass. */
    void drainPendingUploads();

    /** Sends one of the user's synced presets to another account. Returns at once; the callback
        gets (false, "Missing preset or recipient username.") without any request when either text
        is empty, otherwise the outcome of POST "/sharing/send" (see CloudPresetSend.cpp). A send
        that the service answers with a transient status is repeated, so the recipient may get the
        preset twice. */
    void sendPresetToUser (const juce::String& presetUuid, const juce::String& recipientUsername, SendCallback callback);

    /** The signed-in account's user name; empty when unknown. */
    juce::String getAccountUserName() const         { return session->getAccountUserName(); }

    void addListener (Listener* listener)           { listeners.add (listener); }
    void removeListener (Listener* listener)        { listeners.remove (listener); }

    /** The message for a refused send: the first "details" entry's message (with its first
        "path" element in brackets), else "message", "error" or "detail", else the fallback. Text
        from the service has its control characters removed and is cut to 200 characters. */
    static juce::String errorMessageFromResponse (const juce::String& body, const juce::String& fallback);

    /** The shared state of the manager's operations (the sync pass and tests use it). */
    CloudSession& getSession() noexcept             { return *session; }

private:
    static void performSend (CloudSession&, const juce::String& presetUuid, const juce::String& recipientUsername,
                             const SendCallback& callback);

    /** The pass on its background thread; its results are applied by applySyncResults, which
        `owner` stands for only while the session is alive. */
    static void runSync (CloudSession&, CloudSyncGate&, CloudPresetManager* owner);

    /** The end of a pass, on the message thread: conflict copies, downloads, deletions,
        acknowledged tombstones, the cursor, then the queue and the gate. */
    void applySyncResults (const SyncPassResult& result);

    /** Uploads one user preset (background thread). */
    static void uploadPreset (CloudSession&, const juce::String& uuid);

    std::shared_ptr<CloudSession> session;
    CloudSyncGate& gate;
    int gateCallbackId = 0;
    std::function<void()> onPresetsChanged;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudPresetManager)
};
