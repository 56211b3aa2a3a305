#pragma once

#include "online/HttpClient.h"
#include "online/OnlineConfig.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

/** The result of one request to the preset service: status 0 means no answer at all. */
using CloudResponse = bb::http::Response;

/**
    What a CloudPresetManager shares with its background operations: the configuration, the
    account token with its cache, the requests to the preset service with their retries, and the
    flags that end the operations.

    The manager and every running operation hold the session in shared ownership, so an operation
    that outlives its manager touches nothing freed. The manager's destructor marks the session
    dead (posted results are then dropped) and shutting down (waits and requests in flight end
    within about 100 ms, and no new request starts).

    Threads: requests, retries and renewals run on background threads only, never on the message
    thread; the token operations take tokenLock briefly and may be called from any thread; the
    flags are atomics.
*/
class CloudSession : public std::enable_shared_from_this<CloudSession>
{
public:
    explicit CloudSession (OnlineConfig config);

    const OnlineConfig& getConfig() const noexcept      { return config; }

    /** True when a preset service URL is set; without one nothing is requested or queued. */
    bool isServiceConfigured() const noexcept           { return config.serviceUrl.isNotEmpty(); }

    //==============================================================================================
    // The account token

    /** Takes a token and reads its expiry. A text outside the token alphabet (see
        bb::accounttoken::isWellFormed) is refused: the session then holds no token. */
    void setToken (const juce::String& token);

    bool hasToken() const;

    /** Expiry in milliseconds since 1970; 0 when none could be read. */
    juce::int64 getTokenExpiryMs() const;

    /** True without a token, and from 60 seconds before a known expiry on; a token whose expiry
        could not be read counts as valid until the service refuses it. */
    bool isTokenExpired() const;

    /** True when a token that has not expired is held, renewing first when needed. */
    bool ensureToken();

    /** Asks the sign-in for a fresh token; when it gives one, takes it and caches it. Otherwise
        the old token stays. */
    void renewToken();

    /** Takes the token from cloud_token.dat when it holds a usable one. */
    void loadTokenCache();

    /** Writes the token to cloud_token.dat (nothing without a token); a failure is logged with
        the path and the token stays in memory. */
    void saveTokenCache();

    juce::File getTokenCacheFile() const;

    /** The account's user name from the sign-in; empty when unknown. */
    juce::String getAccountUserName() const;

    //==============================================================================================
    // Requests (background threads)

    /** POSTs one JSON body to the service's base URL + path with the headers
        "Content-Type: application/json" and, when a token is held, "Authorization: Bearer ...". */
    CloudResponse request (const juce::String& path, const juce::String& body);

    /** request() up to five times while the status is transient, waiting 450-550, 900-1100,
        1800-2200 and 3600-4400 ms between attempts (with the configured base of 500 ms). Returns
        the last response at once when shutting down. */
    CloudResponse requestWithRetry (const juce::String& path, const juce::String& body);

    /** requestWithRetry(); on 401 renews the token once and repeats it, and that second answer
        counts. Empty when the service answered 401 while shutting down: the caller stops there
        without a message. */
    std::optional<CloudResponse> requestWithRenewal (const juce::String& path, const juce::String& body);

    /** 0, 408, 429 and 500 to 599. */
    static bool isTransientStatus (int status) noexcept;

    //==============================================================================================
    // Lifetime

    /** Starts a background operation on a thread of its own: the count of active operations is
        raised now and lowered when `operation` returns. False when no thread could be started (the
        count is back where it was and `operation` is not run). Any thread. */
    bool launch (std::function<void (CloudSession&)> operation);

    /** Runs `f` later on the message thread, only while the session is alive. */
    void postWhileAlive (std::function<void()> f);

    /** Runs `f` later on the message thread whether or not the session is alive (ending the
        process-wide sync gate must never be dropped). */
    void post (std::function<void()> f);

    bool isAlive() const noexcept                       { return alive.load(); }
    bool isShuttingDown() const noexcept                { return shuttingDown.load(); }
    int getNumActiveOperations() const noexcept         { return activeOps.load(); }

    /** Posted results are dropped from now on (message thread, or with it held off). */
    void markDead() noexcept                            { alive.store (false); }

    /** Waits and requests in flight end at once, and no new request is sent. */
    void beginShutdown() noexcept                       { shuttingDown.store (true); }

private:
    const OnlineConfig config;

    mutable juce::CriticalSection tokenLock;
    juce::String token;
    juce::int64 tokenExpiryMs = 0;

    std::atomic<bool> alive { true };
    std::atomic<bool> shuttingDown { false };
    std::atomic<int> activeOps { 0 };

    JUCE_DECLARE_NON_COPYABLE (CloudSession)
};
