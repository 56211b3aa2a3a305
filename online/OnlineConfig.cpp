/*
 * Builds the configuration of the online services. defaults() picks each base URL from its
 * environment variable when that holds an acceptable loopback URL, and otherwise from the
 * build-time value when that is acceptable. It makes a loopback sign-in only when the service URL
 * came from the environment and an account is named. forUrls then fills in the folder, the lock
 * name, the clock, the sleeper and the message-thread poster.
 */
#include "online/OnlineConfig.h"

#include "core/LogFile.h"
#include "online/AccountSignIn.h"
#include "online/HttpClient.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

#include <unistd.h>

// The base URLs chosen when the module was built (CMake cache values; empty by default).
#ifndef TESSORIX_SERVICE_URL
 #define TESSORIX_SERVICE_URL ""
#endif

#ifndef TESSORIX_SITE_URL
 #define TESSORIX_SITE_URL ""
#endif

namespace
{
juce::String environmentVariable (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

/** The base URL to use: a loopback URL from the environment, else the built-in one when it is
    acceptable, else none. `fromEnvironment` tells which one was taken. */
juce::String chooseBaseUrl (const char* variable, const juce::String& builtIn, bool& fromEnvironment)
{
    // Reset first, so the flag is false on every path that does not return the environment value.
    fromEnvironment = false;
    const auto fromEnv = environmentVariable (variable);

    if (fromEnv.isNotEmpty())
    {
        if (bb::http::isAcceptableBaseUrl (fromEnv) && bb::http::isLoopbackUrl (fromEnv))
        {
            fromEnvironment = true;
            return fromEnv;
        }

        LogFile::instance().write (LogFile::warning, juce::String ("Online services: ignoring ") + variable
                                                         + " (only a loopback base URL is accepted there)");
    }

    // An empty built-in value passes through as empty, with the service off and no warning. A
    // non-empty one that fails the check, such as one ending in "/", becomes empty too.
    if (builtIn.isNotEmpty() && ! bb::http::isAcceptableBaseUrl (builtIn))
    {
        LogFile::instance().write (LogFile::warning, "Online services: the built-in base URL " + builtIn
                                                         + " is not usable; the service stays off");
        return {};
    }

    return builtIn;
}
} // namespace

OnlineConfig OnlineConfig::forUrls (const juce::String& serviceUrl, const juce::String& siteUrl,
                                    std::shared_ptr<AccountSignIn> signIn)
{
    OnlineConfig config;
    config.serviceUrl = serviceUrl;
    config.siteUrl = siteUrl;
    // A null sign-in is replaced here, so the field is never null.
    config.signIn = signIn != nullptr ? std::move (signIn) : std::make_shared<NoAccountSignIn>();
    config.appDataFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                               .getChildFile ("Brellmar")
                               .getChildFile ("Tessorix");
    // The name differs per user id and per application-data path, so two users, or one user with
    // two data folders, do not block each other's passes.
    config.syncLockName = "BrellmarTessorixCloudSync-" + juce::String ((juce::int64) getuid()) + "-"
                        + juce::String::toHexString (config.appDataFolder.getFullPathName().hashCode64());
    config.now = [] { return juce::Time::currentTimeMillis(); };
    config.sleep = bb::sleepUnlessStopped;
    config.postToMessageThread = [] (std::function<void()> f) { juce::MessageManager::callAsync (std::move (f)); };
    return config;
}

OnlineConfig OnlineConfig::defaults()
{
    bool serviceFromEnvironment = false, siteFromEnvironment = false;
    const auto serviceUrl = chooseBaseUrl ("TESSORIX_SERVICE_URL", TESSORIX_SERVICE_URL, serviceFromEnvironment);
    const auto siteUrl = chooseBaseUrl ("TESSORIX_SITE_URL", TESSORIX_SITE_URL, siteFromEnvironment);

    std::shared_ptr<AccountSignIn> signIn;
    const auto account = environmentVariable ("TESSORIX_ACCOUNT");

    if (serviceFromEnvironment && account.isNotEmpty())
        signIn = std::make_shared<LoopbackAccountSignIn> (serviceUrl, account);

    return forUrls (serviceUrl, siteUrl, std::move (signIn));
}

namespace bb
{
bool sleepUnlessStopped (int milliseconds, const std::atomic<bool>& stop)
{
    constexpr int sliceMs = 100;

    // A 250 ms wait sleeps 100, 100 and 50 ms, with the flag tested before each slice. Zero or a
    // negative value does not sleep and only reports whether stop is raised.
    for (int left = milliseconds; left > 0; left -= sliceMs)
    {
        if (stop.load())
            return false;

        juce::Thread::sleep (juce::jmin (left, sliceMs));
    }

    // A flag raised during the last slice still reports an early stop, though the full time has
    // passed.
    return ! stop.load();
}
} // namespace bb
