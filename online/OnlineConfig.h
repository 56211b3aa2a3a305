#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

class AccountSignIn;

/**
    Where the online services talk to and how long they wait: one value handed to the cloud preset
    manager and the update checker when they are built.

    The plug-in builds it with defaults(); tests build their own, pointing at a service on the
    loopback interface and replacing the clock, the sleeper and the message-thread poster. It holds
    no token, key or password: the account's token comes from `signIn`.

    An empty base URL turns a service off: no request is made and nothing is queued.
*/
struct OnlineConfig
{
    /** Base URL of the preset service, without a trailing "/" (empty: off). */
    juce::String serviceUrl;

    /** Base URL of the maker's web site, which serves the update manifest (empty: off). */
    juce::String siteUrl;

    /** Folder of the online services' files (cloud_token.dat, update_state.json, ...) and of the
        user's presets (its "Presets" folder). It is not created until a file is written into it. */
    juce::File appDataFolder;

    /** The account sign-in that yields the bearer token; never null (defaults() gives one that
        provides none). */
    std::shared_ptr<AccountSignIn> signIn;

    // Preset service requests.
    int connectTimeoutMs = 10000;                       ///< also the time a stalled answer may take
    int requestDeadlineMs = 60000;                      ///< one attempt, from connecting to the last byte
    std::size_t maxAnswerBytes = 16 * 1024 * 1024;      ///< larger answers count as no answer
    int retryBaseMs = 500;                              ///< first wait of the retry back-off

    // Sync passes of this user's other processes on the same presets folder are kept out by a lock
    // file in a folder every user shares: its name carries the user id and a hash of the
    // application-data folder's path. A pass tries to take it this many times, 100 ms each, before
    // it gives up.
    juce::String syncLockName;
    int syncLockAttempts = 150;

    // The update manifest.
    int manifestTimeoutMs = 5000;
    int manifestDeadlineMs = 15000;
    std::size_t maxManifestBytes = 64 * 1024;

    /** Wall-clock time in milliseconds (juce::Time::currentTimeMillis). */
    std::function<juce::int64()> now;

    /** Waits `milliseconds` unless `stop` is raised first; false when it stopped early. The
        default sleeps in slices of at most 100 ms and tests `stop` before each. */
    std::function<bool (int milliseconds, const std::atomic<bool>& stop)> sleep;

    /** Runs a function on the message thread later (juce::MessageManager::callAsync). */
    std::function<void (std::function<void()>)> postToMessageThread;

    /** The plug-in's settings: the base URLs chosen when the module was built (CMake cache values
        TESSORIX_SERVICE_URL and TESSORIX_SITE_URL, empty unless set), the user's folder, and the
        default sign-in, which provides no token.

        For trying the plug-in end to end against a local service, the environment variables
        TESSORIX_SERVICE_URL and TESSORIX_SITE_URL replace the built-in URLs, but only with a URL
        on the loopback interface; with such a service URL, TESSORIX_ACCOUNT names a user to sign
        in as on that service (LoopbackAccountSignIn). Anything else in them is ignored and logged. */
    static OnlineConfig defaults();

    /** A configuration with the default clock, sleeper, poster and folder, the given URLs and the
        given sign-in (tests fill in the rest). */
    static OnlineConfig forUrls (const juce::String& serviceUrl, const juce::String& siteUrl,
                                 std::shared_ptr<AccountSignIn> signIn);
};

namespace bb
{
/** The default sleeper of OnlineConfig: slices of at most 100 ms, `stop` tested before each. */
bool sleepUnlessStopped (int milliseconds, const std::atomic<bool>& stop);
} // namespace bb
