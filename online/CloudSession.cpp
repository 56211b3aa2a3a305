/*
 * Holds what cloud operations share: a token guarded by tokenLock, requests with retries and token
 * renewal, and the handoff between background threads and the message thread. An operation started
 * by launch gets the session by reference, while a shared_ptr captured from shared_from_this keeps
 * the session alive until the operation returns. A typical operation calls ensureToken and then
 * requestWithRenewal, which wraps requestWithRetry, which wraps request. Results go back through
 * postWhileAlive, which tests the alive flag when the posted call runs. The shuttingDown flag is
 * passed to sign-in renewal, sleeps and HTTP requests, and launch and postWhileAlive need the
 * session to be owned by a shared_ptr.
 */
#include "online/CloudSession.h"

#include "core/LogFile.h"
#include "online/AccountSignIn.h"
#include "online/AccountToken.h"
#include "online/OnlineThreads.h"

namespace
{
constexpr int maxAttempts = 5;
// Caps the doubling of the wait base; with a configured base of 2000 the bases run 2000, 4000,
// 8000, 8000.
constexpr int maxRetryWaitBaseMs = 8000;
// A token counts as expired 60 s before its read expiry, so ensureToken renews it ahead of time.
constexpr juce::int64 expiryMarginMs = 60000;
} // namespace

CloudSession::CloudSession (OnlineConfig cfg)
    : config (std::move (cfg))
{
    jassert (config.signIn != nullptr && config.now && config.sleep && config.postToMessageThread);
}

//==================================================================================================
void CloudSession::setToken (const juce::String& newToken)
{
    // The token is checked and its expiry read before the lock is taken; a malformed token clears
    // the held one and sets the expiry to 0, so hasToken then returns false.
    const bool usable = bb::accounttoken::isWellFormed (newToken);
    const auto expiry = usable ? bb::accounttoken::readExpiryMs (newToken) : juce::int64 (0);

    const juce::ScopedLock sl (tokenLock);
    token = usable ? newToken : juce::String();
    tokenExpiryMs = expiry;
}

bool CloudSession::hasToken() const
{
    const juce::ScopedLock sl (tokenLock);
    return token.isNotEmpty();
}

juce::int64 CloudSession::getTokenExpiryMs() const
{
    const juce::ScopedLock sl (tokenLock);
    return tokenExpiryMs;
}

bool CloudSession::isTokenExpired() const
{
    const juce::ScopedLock sl (tokenLock);

    if (token.isEmpty())
        return true;

    // Example: with an expiry of 1,000,000 and a time of 940,001, 1,000,000 − 60,000 = 940,000 <
    // 940,001, so the token has expired; an expiry of 0 never expires by time.
    return tokenExpiryMs != 0 && tokenExpiryMs - expiryMarginMs < config.now();
}

bool CloudSession::ensureToken()
{
    if (! isServiceConfigured())
        return false;

    if (! isTokenExpired())
        return true;

    renewToken();
    // Checked again because a failed renewal keeps the old, still expired token, and this then
    // returns false.
    return ! isTokenExpired();
}

void CloudSession::renewToken()
{
    const auto fresh = config.signIn->renew (shuttingDown);

    // Checked here as well as in setToken, so a bad answer keeps the old token instead of clearing
    // it.
    if (fresh.isEmpty() || ! bb::accounttoken::isWellFormed (fresh))
        return;

    setToken (fresh);
    saveTokenCache();
}

juce::File CloudSession::getTokenCacheFile() const
{
    return config.appDataFolder.getChildFile ("cloud_token.dat");
}

void CloudSession::loadTokenCache()
{
    const auto cached = bb::accounttoken::readCache (getTokenCacheFile());

    if (cached.isNotEmpty())
        setToken (cached);
}

void CloudSession::saveTokenCache()
{
    // The token is copied under the lock so that the file write runs without holding tokenLock.
    juce::String copy;
    {
        const juce::ScopedLock sl (tokenLock);
        copy = token;
    }

    const auto file = getTokenCacheFile();

    switch (bb::accounttoken::writeCache (file, copy))
    {
        case bb::FileWriteResult::written:
            break;

        case bb::FileWriteResult::writeFailed:
            LogFile::instance().write (LogFile::warning, "CloudPresetManager: failed to save token cache to " + file.getFullPathName());
            break;

        case bb::FileWriteResult::replaceFailed:
            LogFile::instance().write (LogFile::warning, "CloudPresetManager: failed to replace token cache at " + file.getFullPathName());
            break;
    }
}

juce::String CloudSession::getAccountUserName() const
{
    return config.signIn->userName();
}

//==================================================================================================
CloudResponse CloudSession::request (const juce::String& path, const juce::String& body)
{
    if (! isServiceConfigured())
        return {};

    bb::http::Request r;
    r.url = config.serviceUrl + path;
    r.body = body;
    r.connectTimeoutMs = config.connectTimeoutMs;
    r.deadlineMs = config.requestDeadlineMs;
    r.maxAnswerBytes = config.maxAnswerBytes;
    r.headers.add ("Content-Type: application/json");

    {
        const juce::ScopedLock sl (tokenLock);

        // Without a token the request goes out with no Authorization header.
        if (token.isNotEmpty())
            r.headers.add ("Authorization: Bearer " + token);
    }

    return bb::http::perform (r, shuttingDown);
}

CloudResponse CloudSession::requestWithRetry (const juce::String& path, const juce::String& body)
{
    juce::Random random;
    int base = config.retryBaseMs;

    for (int attempt = 1;; ++attempt)
    {
        auto response = request (path, body);

        // A non-transient status, or the fifth attempt whatever its status, ends the loop with
        // that response.
        if (! isTransientStatus (response.status) || attempt == maxAttempts)
            return response;

        // Jitter of ±10 %: with a base of 500 this is 500 − 50 + nextInt (101), so 450 to 550 ms.
        const int wait = base - base / 10 + random.nextInt (base / 5 + 1);

        // When sleep returns false, the last transient response is returned as it is.
        if (! config.sleep (wait, shuttingDown))
            return response;

        base = juce::jmin (2 * base, maxRetryWaitBaseMs);
    }
}

std::optional<CloudResponse> CloudSession::requestWithRenewal (const juce::String& path, const juce::String& body)
{
    auto response = requestWithRetry (path, body);

    // Only a 401 leads to renewal, and only once, so a second 401 reaches the caller.
    if (response.status != 401)
        return response;

    if (isShuttingDown())
        return std::nullopt;

    // The request is repeated even when renewal fails, and then it carries the old token.
    renewToken();
    return requestWithRetry (path, body);
}

bool CloudSession::isTransientStatus (int status) noexcept
{
    return status == 0 || status == 408 || status == 429 || (status >= 500 && status <= 599);
}

//==================================================================================================
bool CloudSession::launch (std::function<void (CloudSession&)> operation)
{
    // The count is raised before the thread exists, so getNumActiveOperations counts an operation
    // that is queued but not yet running.
    ++activeOps;

    auto started = bb::OnlineThreads::instance().launch ([self = shared_from_this(), operation = std::move (operation)]
    {
        operation (*self);
        --self->activeOps;
    });

    if (! started)
        --activeOps;

    return started;
}

void CloudSession::postWhileAlive (std::function<void()> f)
{
    config.postToMessageThread ([self = shared_from_this(), f = std::move (f)]
    {
        // The alive flag is tested when the call runs, not when it is posted.
        if (self->isAlive())
            f();
    });
}

void CloudSession::post (std::function<void()> f)
{
    config.postToMessageThread (std::move (f));
}
